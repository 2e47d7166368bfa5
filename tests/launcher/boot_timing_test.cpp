// Boot timing is decided, and its clock started, once per process at the first mark: each
// timing case sets the switches and makes its marks in a process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "launcher/core/launcher_boot_timing.h"
#include "launcher/core/launcher_i18n.h"
#include "support/fresh_process.h"

namespace {

using gbavantro::testing::in_fresh_process;

// Returns what two marks print to stderr. The first mark settles the switches for the whole
// process, so the environment must be set before this is called.
std::string marks(const char* first, const char* second) {
  ::testing::internal::CaptureStderr();
  launcher_boot_timing_mark(first);
  launcher_boot_timing_mark(second);
  return ::testing::internal::GetCapturedStderr();
}

// A "0" in the first switch is an answer in itself, and the "1" in the second is not consulted.
TEST(LauncherBootTiming, ZeroInTheFirstSwitchKeepsItOff) {
  in_fresh_process([] {
    setenv("PSX_LAUNCHER_BOOT_TIMING", "0", 1);
    setenv("LNG_BOOT_TIMING", "1", 1);
    EXPECT_EQ(marks("vui:run_window:enter", "vui:platform_closed"), "");
  });
}

// An empty value counts as not set, so the second switch decides.
TEST(LauncherBootTiming, SecondSwitchWhenTheFirstIsEmpty) {
  in_fresh_process([] {
    setenv("PSX_LAUNCHER_BOOT_TIMING", "", 1);
    setenv("LNG_BOOT_TIMING", "1", 1);
    // A null name is allowed and is printed as "?".
    const std::string out = marks("vui:run_window:enter", nullptr);
    // The numbers are padded with spaces to a width, hence " *" before each; the group catches the
    // mark's name.
    const std::regex line(R"(\[boot-timing\] \+ *[0-9]+\.[0-9] ms  total  *[0-9]+\.[0-9] ms  (\S+)\n)");
    auto it = std::sregex_iterator(out.begin(), out.end(), line);
    ASSERT_NE(it, std::sregex_iterator()) << out;
    EXPECT_EQ((*it)[1], "vui:run_window:enter");
    ASSERT_NE(++it, std::sregex_iterator()) << out;
    EXPECT_EQ((*it)[1], "?");
    // The first mark starts the clock, so both of its times are exactly 0.0.
    EXPECT_EQ(out.rfind("[boot-timing] +    0.0 ms  total     0.0 ms  vui:run_window:enter\n", 0), 0u) << out;
  });
}

TEST(LauncherBootTiming, UnsetMeansOff) {
  in_fresh_process([] {
    unsetenv("PSX_LAUNCHER_BOOT_TIMING");
    unsetenv("LNG_BOOT_TIMING");
    EXPECT_EQ(marks("a", "b"), "");
  });
}

TEST(LauncherI18n, TextPassesThrough) {
  EXPECT_STREQ(launcher_i18n_language(), "en");
  EXPECT_STREQ(launcher_i18n_text(nullptr), "");
  // EXPECT_EQ on the pointers checks that the same string comes back, not a copy.
  const char* text = "Play";
  EXPECT_EQ(launcher_i18n_text(text), text);
}

}  // namespace
