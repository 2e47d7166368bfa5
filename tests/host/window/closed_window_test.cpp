// A window that never opened (or has closed) answers with fixed defaults, and setters on it do
// nothing; the environment readers keep their fallbacks.
#include "host/window/host_window.h"

#include <gtest/gtest.h>

namespace gbavantro {
namespace {

// Pins what a HostWindow answers when open() is never called on it, then how the text of the
// safe-area insets is parsed, which needs no window. The setters run before the getters, so the
// defaults read back show that no request was stored.
TEST(ClosedWindow, Defaults) {
  HostWindow w;
  EXPECT_FALSE(w.is_open());
  EXPECT_TRUE(HostWindow::is_available());
  w.set_volume(5);
  w.set_fullscreen(2);
  w.adjust_scale(3);
  w.set_fps_readout(true);
  w.set_linear_filter(true);
  EXPECT_TRUE(w.assist_tools_enabled());
  EXPECT_EQ(w.fast_forward_multiplier(), 4);
  EXPECT_EQ(w.fullscreen(), 0);
  EXPECT_EQ(w.window_scale(), 1);
  EXPECT_EQ(w.volume(), 100);
  EXPECT_FALSE(w.linear_filter());
  EXPECT_FALSE(w.fps_readout());
  EXPECT_FALSE(w.audio_enabled());
  EXPECT_FLOAT_EQ(w.px_per_mm(), 3.7795277f);
  // Starting at -7 shows that a refused drawable_size() writes neither output; a start of 0 could
  // hide a written zero.
  int dw = -7;
  int dh = -7;
  EXPECT_FALSE(w.drawable_size(&dw, &dh));
  EXPECT_FALSE(w.set_surface_size(400, 160));
  EXPECT_EQ(dw, -7);
  EXPECT_EQ(dh, -7);
  const HostInput in = w.pump();
  EXPECT_TRUE(in.quit);
  // Key bits are low while pressed, so all ten set means no key is held.
  EXPECT_EQ(in.keyinput, 0x3FF);
  EXPECT_EQ(in.save_slot, 0);
  EXPECT_FALSE(in.fast_forward);
  EXPECT_FALSE(w.wait_for_foreground());
  w.close();
  EXPECT_FALSE(w.is_open());
}

TEST(SafeInsets, ParsedOrIgnored) {
  // Every element starts at 9, so each result must have been written: -5 is raised to 0, and 10, 0
  // and 3 pass unchanged.
  int out[4] = {9, 9, 9, 9};
  EXPECT_EQ(parse_safe_insets("-5,10,0,3", out), EnvValue::kTaken);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 10);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 3);
  int kept[4] = {1, 2, 3, 4};
  EXPECT_EQ(parse_safe_insets("1,2,3", kept), EnvValue::kMalformed);
  EXPECT_EQ(parse_safe_insets("a,b,c,d", kept), EnvValue::kMalformed);
  EXPECT_EQ(parse_safe_insets(nullptr, kept), EnvValue::kMalformed);
  EXPECT_EQ(kept[0], 1);
}

}  // namespace
}  // namespace gbavantro
