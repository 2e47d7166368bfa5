// A frame the window already shows is not drawn again, but whatever changes the window draws it
// again: here the window grows between two presents of the same frame, and the capture must show
// the picture at the new size, not a stale or empty one.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <vector>

#include "host/window/host_window.h"
#include "host/support/x_session.h"
#include "support/outside_tool.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;
constexpr int kPresents = 30;

void present_for_a_while(HostWindow& w, const std::vector<std::uint8_t>& frame) {
  const timespec frame_time{0, 16000000};
  for (int i = 0; i < kPresents; ++i) {
    w.present(frame.data());
    w.pump();
    nanosleep(&frame_time, nullptr);
  }
}

// Left half one colour, right half another, so a picture drawn at the wrong size shows.
std::vector<std::uint8_t> two_halves() {
  std::vector<std::uint8_t> frame(std::size_t{kWidth} * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = frame.data() + (std::size_t(y) * kWidth + x) * 3;
      p[0] = x < kWidth / 2 ? 0xF8 : 0x00;
      p[1] = 0x00;
      p[2] = x < kWidth / 2 ? 0x00 : 0xF8;
    }
  }
  return frame;
}

void expect_two_halves(const testing::Capture& c, int scale) {
  ASSERT_TRUE(c.ok);
  ASSERT_EQ(c.width, kWidth * scale);
  ASSERT_EQ(c.height, kHeight * scale);
  for (int y = 2; y < c.height; y += c.height / 8) {
    for (int x = 2; x < c.width; x += c.width / 16) {
      const std::uint8_t* p = c.at(x, y);
      const bool left = x < c.width / 2;
      EXPECT_EQ(p[0], left ? 0xF8 : 0x00) << x << "," << y << " scale " << scale;
      EXPECT_EQ(p[2], left ? 0x00 : 0xF8) << x << "," << y << " scale " << scale;
    }
  }
}

TEST(WindowRedraw, SameFrameAfterTheWindowGrewIsShownAtTheNewSize) {
  GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
  GBAVANTRO_NEED_TOOL("xwd", "x11-apps");
  testing::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  testing::TempDir dir;
  setenv("DISPLAY", x.display().c_str(), 1);
  unsetenv("GBAVANTRO_PRESENT_CADENCE");  // recording presents would draw every one of them
  unsetenv("GBAVANTRO_SCREEN");
  HostWindow w;
  ASSERT_TRUE(w.open(1, kWidth, kHeight, "redraw", nullptr, false, false, false, false));
  const std::vector<std::uint8_t> frame = two_halves();
  present_for_a_while(w, frame);
  const std::uint64_t id = x.find_window("redraw");
  ASSERT_NE(id, 0u);
  expect_two_halves(testing::capture_window(x, id, dir.path().string()), 1);

  w.adjust_scale(+1);
  present_for_a_while(w, frame);
  expect_two_halves(testing::capture_window(x, id, dir.path().string()), 2);
  w.close();
}

}  // namespace
}  // namespace gbavantro
