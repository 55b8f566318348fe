#pragma once

#include <string>

namespace vivozezaz::platform {

// Asks the desktop to open `url` in the user's default browser and waits for that request to be
// handed over. False when the opener could not be started or reported a failure.
bool OpenInBrowser(const std::string& url);

}  // namespace vivozezaz::platform
