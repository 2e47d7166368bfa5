// Where the picture goes in the drawable, for each presentation mode, as a table of edges.
#include "host/window/window_layout.h"

#include <gtest/gtest.h>

namespace gbavantro {
namespace {

// Checks the layout functions as plain arithmetic, with no window open. Each table row gives a
// mode, a drawable size and a surface size, and layout_for must return the expected rectangle. A
// second test moves finished rectangles with anchor_top and checks their y.
struct LayoutCase {
  LayoutMode mode;
  int dw, dh, sw, sh;
  GameRect want;
};

TEST(WindowLayout, Table) {
  using M = LayoutMode;
  // Fit, first row: height limits, 500 * 240 / 160 = 750 wide, and (1000 - 750) / 2 = 125 to the
  // left. Aspect steps, first row: 400 x 160 reduces to 5 x 2, 1920 / 5 = 384 steps fit, giving
  // 1920 x 768.
  const LayoutCase cases[] = {
      // fit (resize-driven view)
      {M::kFit, 1000, 500, 240, 160, {125, 0, 750, 500, 0}},
      {M::kFit, 960, 640, 240, 160, {0, 0, 960, 640, 4}},
      {M::kFit, 1000, 666, 240, 160, {0, 0, 999, 666, 0}},
      {M::kFit, 240, 1000, 240, 160, {0, 420, 240, 160, 1}},
      {M::kFit, 1, 1000, 240, 160, {0, 499, 1, 1, 0}},  // never thinner than one pixel
      // aspect-exact steps (custom surface)
      {M::kAspectSteps, 1920, 1080, 400, 160, {0, 156, 1920, 768, 0}},
      {M::kAspectSteps, 1200, 480, 400, 160, {0, 0, 1200, 480, 3}},
      {M::kAspectSteps, 4, 1, 400, 160, {0, 0, 0, 0, 0}},  // not one step fits
      // fixed 240 x 160 (renderer letterboxing)
      {M::kFixed, 1280, 720, 240, 160, {100, 0, 1080, 720, 0}},
      {M::kFixed, 720, 480, 240, 160, {0, 0, 720, 480, 0}},
      {M::kFixed, 720, 1280, 240, 160, {0, 400, 720, 480, 0}},
      // empty inputs
      {M::kFixed, 0, 480, 240, 160, {}},
      {M::kFit, 720, -1, 240, 160, {}},
      {M::kAspectSteps, 720, 480, 0, 160, {}},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(layout_for(c.mode, c.dw, c.dh, c.sw, c.sh), c.want)
        << static_cast<int>(c.mode) << " " << c.dw << "x" << c.dh << " surface " << c.sw << "x" << c.sh;
  }
}

TEST(WindowLayout, AnchorTopOnlyInPortraitOutsideTheFixedMode) {
  GameRect portrait = fit_layout(1080, 2400, 240, 160);
  anchor_top(portrait, LayoutMode::kFit, true, 1080, 2400, 80);
  EXPECT_EQ(portrait.y, 80);
  GameRect off = fit_layout(1080, 2400, 240, 160);
  const int centred = off.y;
  anchor_top(off, LayoutMode::kFit, false, 1080, 2400, 80);
  EXPECT_EQ(off.y, centred);
  GameRect landscape = fit_layout(1000, 500, 240, 160);
  anchor_top(landscape, LayoutMode::kFit, true, 1000, 500, 80);
  EXPECT_EQ(landscape.y, 0);
  GameRect fixed = fixed_layout(720, 1280, 240, 160);
  anchor_top(fixed, LayoutMode::kFixed, true, 720, 1280, 80);
  EXPECT_EQ(fixed.y, 400);
  // The picture is 720 high here, so an inset of 5000 stops at 2400 - 720 = 1680, with the
  // picture's bottom edge on the drawable's.
  GameRect big_inset = fit_layout(1080, 2400, 240, 160);
  anchor_top(big_inset, LayoutMode::kFit, true, 1080, 2400, 5000);
  EXPECT_EQ(big_inset.y, 2400 - big_inset.h);
}

}  // namespace
}  // namespace gbavantro
