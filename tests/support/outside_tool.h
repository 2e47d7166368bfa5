// Tests that need a program from outside the build (qemu-arm, Xvfb, xdotool, tcc) say so with
// GBAVANTRO_NEED_TOOL at the top of the case: without the program the case reports itself
// skipped to ctest, never passed. In CI (CI=true) scripts/setup has installed every such
// program, so a missing one fails the case instead.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace gbavantro::testing {

// Full path of name found on PATH (or name itself when it holds a '/' and is executable);
// empty when missing.
std::string find_outside_tool(const std::string& name);

// CI is exactly "true".
bool skips_fail_the_run();

}  // namespace gbavantro::testing

// Fails or skips the current case (see above) when tool is missing; package names its Debian
// package for the message.
#define GBAVANTRO_NEED_TOOL(tool, package)                                                       \
  do {                                                                                           \
    if (::gbavantro::testing::find_outside_tool(tool).empty()) {                                 \
      if (::gbavantro::testing::skips_fail_the_run())                                            \
        FAIL() << (tool) << " is not on PATH (Debian package " << (package)                      \
               << "); with CI=true a missing outside tool fails the test";                       \
      GTEST_SKIP() << (tool) << " is not on PATH (Debian package " << (package)                  \
                   << ", installed by scripts/setup)";                                           \
    }                                                                                            \
  } while (false)
