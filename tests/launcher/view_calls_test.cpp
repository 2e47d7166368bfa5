// The C file that takes the address of every function the launcher's views and entry function
// call links against the core, the window layer and the emoji library.
#include <cstddef>

#include <gtest/gtest.h>

extern "C" std::size_t launcher_view_calls_count(void);

TEST(ViewCalls, EveryFunctionLinks) { EXPECT_EQ(launcher_view_calls_count(), 228u); }
