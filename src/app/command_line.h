#pragma once

#include <string>

namespace vivozezaz {

struct AppState;

// Reads the application options into the state, the controller and `app`, stepping over the logging
// options. Returns false after printing the help text, true otherwise.
bool ParseCommandLine(int argc, char** argv, AppState* app);

// The full help text as printed by -h/--help.
std::string GetHelpText();

}  // namespace vivozezaz
