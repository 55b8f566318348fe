#pragma once

#include <vector>

#include "config/monitor_info.h"

namespace vivozezaz::platform {

// The monitors the video subsystem knows, in its order. Ids start at 1. Needs the video subsystem to
// be initialised; otherwise the list is empty.
std::vector<MonitorInfo> ListDisplays();

}  // namespace vivozezaz::platform
