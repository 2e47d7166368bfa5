// Makes rename() fail on demand inside the test executable that links failing_rename.cpp, so
// the save writer's last step can be broken without special file-system rights.
#pragma once

#include <atomic>

namespace gbavantro::testing {

extern std::atomic<bool> g_fail_rename;  // while set, rename() fails with EXDEV

}  // namespace gbavantro::testing
