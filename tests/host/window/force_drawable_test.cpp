// GBAVANTRO_FORCE_DRAWABLE is read once for the process (this executable sets it to 1280x720).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "host/window/host_window.h"

namespace gbavantro {
namespace {

TEST(ForceDrawable, ReadOnceAndKept) {
  int w = 0;
  int h = 0;
  ASSERT_TRUE(forced_drawable_size(&w, &h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  setenv("GBAVANTRO_FORCE_DRAWABLE", "0x720", 1);
  ASSERT_TRUE(forced_drawable_size(&w, &h));
  EXPECT_EQ(w, 1280);
}

}  // namespace
}  // namespace gbavantro
