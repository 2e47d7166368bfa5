/*
 * Pins the startup decisions about picture width and the rule that ends a run after a number of
 * frames. The functions are called directly with plain values, so the cases start no game. The
 * width planner returns its messages inside the plan, while the resize decision prints them to
 * stderr, which is captured around the call.
 */
#include "runner/startup/view_setup.h"

#include <gtest/gtest.h>

#include "runner/loop/frame_limit.h"

namespace gbavantro {
namespace {

using Env = std::optional<std::string>;

TEST(ExtendedView, WidthsMarginsAndNotes) {
  struct Case {
    const char* name;
    std::int32_t requested;
    Env view_width, widescreen;
    bool ws_wip;
    std::uint32_t effective, left, right;
    const char* note;  // substring of the one expected note, or null for none
  };
  // Columns beyond the native 240 are split between the sides, an odd one going right: 401 - 240 =
  // 161 gives 80 and 81. The widescreen value counts columns per side, so 20 gives 240 + 2 * 20 =
  // 280.
  const Case cases[] = {
      {"native", 240, {}, {}, false, 240, 0, 0, nullptr},
      {"not opted in", 400, {}, {}, false, 240, 0, 0, "extended view requested at 400x160, but this game has not opted in"},
      {"wip even", 400, {}, {}, true, 400, 80, 80, nullptr},
      {"wip odd column right", 401, {}, {}, true, 401, 80, 81, nullptr},
      {"wip clamped", 1000, {}, {}, true, 576, 168, 168, "requested view 1000x160 exceeds this game's validated maximum; clamping to 576x160"},
      {"env width too small", 240, Env{"239"}, {}, true, 240, 0, 0, "ignoring invalid GBAVANTRO_VIEW_WIDTH='239'"},
      {"env width beats widescreen", 240, Env{"300"}, Env{"100"}, true, 300, 30, 30, nullptr},
      {"widescreen extra columns", 240, {}, Env{"20"}, true, 280, 20, 20, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExtendedViewPlan plan = plan_extended_view(c.requested, c.view_width, c.widescreen, c.ws_wip, 240);
    EXPECT_EQ(plan.effective, c.effective);
    EXPECT_EQ(plan.left, c.left);
    EXPECT_EQ(plan.right, c.right);
    if (c.note == nullptr) {
      EXPECT_TRUE(plan.notes.empty());
    } else {
      // Must stop the test here on a wrong count, since the next line reads notes[0].
      ASSERT_EQ(plan.notes.size(), 1u);
      EXPECT_NE(plan.notes[0].find(c.note), std::string::npos) << plan.notes[0];
    }
  }
}

TEST(ResizeView, ThisGameNeverFollowsTheWindow) {
  Args args;
  args.resize_view = true;
  args.window = true;
  RunOptions options;  // not capable
  ::testing::internal::CaptureStderr();
  const ResizeDecision decision = decide_resize_view(args, options);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(decision.active);
  EXPECT_EQ(decision.requested_width, args.view_width);
  EXPECT_NE(err.find("resize-driven request: capability=no window=yes max=0 enabled=no"), std::string::npos) << err;
  EXPECT_NE(err.find("this game has not opted in; rendering faithful/fixed view"), std::string::npos) << err;
}

TEST(FrameLimit, ReachedOrPassedEndsTheRunAndNegativeMeansNone) {
  EXPECT_TRUE(frame_limit_reached(0, 0));
  EXPECT_TRUE(frame_limit_reached(0, 1));  // a window run presents once before it checks
  EXPECT_FALSE(frame_limit_reached(5, 4));
  EXPECT_TRUE(frame_limit_reached(5, 5));
  EXPECT_TRUE(frame_limit_reached(5, 6));
  // The largest count matters here: -1 converted to 64 unsigned bits equals it, so a limit
  // compared as unsigned would wrongly count as reached.
  EXPECT_FALSE(frame_limit_reached(-1, ~std::uint64_t{0}));
}

}  // namespace
}  // namespace gbavantro
