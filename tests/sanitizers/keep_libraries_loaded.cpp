// Linked into programs only in sanitizer builds. The graphics drivers are loaded and unloaded at run
// time; once a library is unloaded, a leak report about memory it allocated can no longer name it, so
// the report can neither be read nor suppressed for that library. Defining dlclose in the program
// takes precedence over the C library's, and keeping every library loaded until the process ends
// costs nothing in a test run.

extern "C" int dlclose(void* /*handle*/) { return 0; }
