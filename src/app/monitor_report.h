#pragma once

#include "config/monitor_info.h"

namespace vivozezaz {

// Logs a description of one monitor at info level, for diagnosis.
void print_monitor_info(const MonitorInfo& monitor);

}  // namespace vivozezaz
