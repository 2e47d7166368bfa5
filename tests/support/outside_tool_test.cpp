// The outside-tool guard: finding tools on PATH, and a missing tool failing the case when CI=true
// (a skip there would hide a broken CI image).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "support/outside_tool.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;

TEST(OutsideTool, FoundOnlyAsAnExecutableOnPath) {
  TempDir dir;
  fs::create_directory(dir.path() / "bin");
  // The access call follows links, so a link to an executable counts as one.
  fs::create_symlink("/bin/true", dir.path() / "bin" / "present");
  dir.write("bin/not-executable", std::string("#!/bin/sh\n"));
  fs::permissions(dir.path() / "bin" / "not-executable", fs::perms::owner_read | fs::perms::owner_write);
  const std::string bin = (dir.path() / "bin").string();
  // The search has to get past a folder that does not exist and an empty entry before it reaches
  // bin, so neither may end it early.
  ScopedEnv path("PATH", ("/nonexistent::" + bin).c_str());
  EXPECT_EQ(find_outside_tool("present"), bin + "/present");
  EXPECT_EQ(find_outside_tool("missing"), "");
  EXPECT_EQ(find_outside_tool(""), "");
  EXPECT_EQ(find_outside_tool("/bin/true"), "/bin/true");
  EXPECT_EQ(find_outside_tool(bin + "/missing"), "");
  if (geteuid() != 0) EXPECT_EQ(find_outside_tool("not-executable"), "");  // root may execute anything
}

TEST(OutsideTool, OnlyCiTrueTurnsSkipsIntoFailures) {
  // Near misses of "true", the empty string among them, must all leave a missing tool as a skip.
  for (const char* value : {"1", "TRUE", "yes", ""}) {
    ScopedEnv ci("CI", value);
    EXPECT_FALSE(skips_fail_the_run()) << value;
  }
  ScopedEnv ci("CI", "true");
  EXPECT_TRUE(skips_fail_the_run());
}

// Needs a function of its own because the macro returns from whatever function it is used in; here
// that ends only this helper, and the test goes on to examine the failure.
void need_missing_tool() { GBAVANTRO_NEED_TOOL("gbavantro-missing-tool", "none"); }

TEST(OutsideTool, MissingToolFailsTheCaseInCi) {
  // Without this the macro would take its skip branch and there would be no fatal failure to
  // catch.
  ScopedEnv ci("CI", "true");
  EXPECT_FATAL_FAILURE(need_missing_tool(), "with CI=true a missing outside tool fails the test");
}

}  // namespace
}  // namespace gbavantro::testing
