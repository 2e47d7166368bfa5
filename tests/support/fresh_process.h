// Runs part of a test case in a process of its own, for state the program sets up once per
// process (a switch read at first need, a library opened at first use, a clock started at the
// first mark) that no test may undo. GoogleTest's "threadsafe" death-test style starts the
// executable again and runs only this case up to here, so the body sees that state fresh
// whatever the earlier cases of a whole run did, and what the body changes (switches set with
// setenv included) stays in the child. The body's own assertions decide: the child prints the
// ones that failed to its standard error, which the parent shows, and exits 0 only when none did.
// The child runs the case's fixture again, its own; the TempDirs it makes are removed at its exit.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace gbavantro::testing {

inline void exit_with_the_case_result() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result->GetTestPartResult(i);
    if (!part.failed()) continue;
    std::fprintf(stderr, "%s:%d: %s\n", part.file_name() != nullptr ? part.file_name() : "?",
                 part.line_number(), part.message());
  }
  std::fflush(stderr);
  std::exit(result->Failed() ? 1 : 0);
}

template <class Body>
void in_fresh_process(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        exit_with_the_case_result();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace gbavantro::testing
