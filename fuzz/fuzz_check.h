#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the fuzzer with a message when a property of the code under test does not hold; libFuzzer
// records the input that led here as a crash.
#define FUZZ_CHECK(condition, what)                                                            \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
