/*
 * Settles the width of the picture at start-up. decide_resize_view turns the options into a yes or
 * no and a starting width; plan_extended_view lets the environment replace a requested width,
 * clamps it and splits the extra columns without touching shared state. apply_extended_view then
 * sets the picture processor's margins and copies what the processor holds into the g_ws_ globals
 * and args.view_width. Messages about a changed request wait in the plan's notes until it is
 * applied.
 */
#include "runner/startup/view_setup.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/wide/gba_ppu_wide.h"
#include "runner/startup/game_session.h"
#include "runner/config/text_parse.h"

namespace gbavantro {
namespace {

constexpr std::int32_t kNativeWidth = static_cast<std::int32_t>(gba::kScreenWidth);
constexpr std::int32_t kHalfNativeWidth = kNativeWidth / 2;
constexpr std::int32_t kLargestView = static_cast<std::int32_t>(gba::kMaxViewWidth);  // 576
// Beyond this, 240 + 2n no longer fits the width's 32 bits.
constexpr std::int32_t kWidescreenExtraLimit = 0x3FFFFF88;

const char* yes_no(bool value) { return value ? "yes" : "no"; }

__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...) {
  // Longer text is cut at 255 characters but still terminated, so an overlong environment value
  // only shortens its note.
  char line[256];
  std::va_list values;
  va_start(values, pattern);
  std::vsnprintf(line, sizeof line, pattern, values);
  va_end(values);
  return line;
}

}  // namespace

// Without a request, or when it is refused, the result keeps args.view_width, so a configured
// fixed view still works.
ResizeDecision decide_resize_view(const Args& args, const RunOptions& options) {
  ResizeDecision decision{false, args.view_width};
  if (!args.resize_view) return decision;
  const bool capable = options.resize_view_capable;
  const std::uint32_t max = options.resize_view_max_width;
  const bool enabled = capable && max > gba::kScreenWidth && args.window;
  decision.active = enabled;
  if (!args.quiet) {
    std::fprintf(stderr, "[gbavantro:runtime] resize-driven request: capability=%s window=%s max=%u enabled=%s\n",
                 yes_no(capable), yes_no(args.window), max, yes_no(enabled));
    // A game that has not opted in is named before a missing window, so one reason is printed even
    // when both hold.
    if (!enabled && (!capable || max <= gba::kScreenWidth)) {
      std::fprintf(stderr,
                   "[gbavantro:runtime] resize-driven view requested, but this game has not opted in; rendering "
                   "faithful/fixed view\n");
    } else if (!enabled) {
      std::fprintf(stderr,
                   "[gbavantro:runtime] resize-driven view requires a host window; rendering the configured fixed "
                   "view\n");
    }
  }
  // Fullscreen starts from the native 240 whatever args.view_width says; update_resize_view then
  // derives the size from the drawable.
  if (decision.active) decision.requested_width = args.fullscreen != 0 ? kNativeWidth : args.view_width;
  return decision;
}

// A valid view_width_env wins over widescreen_env, which wins over the caller's width; a rejected
// value falls through to the next source.
ExtendedViewPlan plan_extended_view(std::int32_t requested, const std::optional<std::string>& view_width_env,
                                    const std::optional<std::string>& widescreen_env, bool ws_wip,
                                    std::uint16_t max_view_width) {
  ExtendedViewPlan plan;
  bool width_from_env = false;
  if (view_width_env) {
    int value = 0;
    if (parse_int(*view_width_env, &value) && value >= kNativeWidth) {
      requested = value;
      width_from_env = true;
    } else {
      plan.notes.push_back(format("[gbavantro:runtime] ignoring invalid GBAVANTRO_VIEW_WIDTH='%s' (expected >= 240)",
                                  view_width_env->c_str()));
    }
  }
  if (!width_from_env && widescreen_env) {
    int extra = 0;
    // The bound is checked before the arithmetic: the largest accepted extra, 0x3FFFFF87, gives
    // 2147483646, which still fits. An extra of 40 gives 320. Unlike the view width, a bad value
    // here leaves no note.
    if (parse_int(*widescreen_env, &extra) && extra >= 0 && extra < kWidescreenExtraLimit) {
      requested = kNativeWidth + 2 * extra;
    }
  }
  plan.requested = requested;

  const std::int32_t wanted = std::max(requested, kNativeWidth);
  // A game maximum of 0 becomes 240, so the limit never drops below the native width.
  const std::int32_t limit = ws_wip ? kLargestView : std::clamp<std::int32_t>(max_view_width, kNativeWidth, kLargestView);
  const std::int32_t effective = std::min(wanted, limit);
  plan.effective = static_cast<std::uint32_t>(effective);
  // At an effective width of 301, left is 150 - 120 = 30 and right is 61 - 30 = 31.
  plan.left = static_cast<std::uint32_t>((effective >> 1) - kHalfNativeWidth);
  plan.right = static_cast<std::uint32_t>(effective - kNativeWidth) - plan.left;

  // Tested first because a request of 320 against a maximum of 240 meets both conditions, and the
  // missing opt-in is the more exact reason.
  if (effective == kNativeWidth && requested != kNativeWidth && max_view_width <= kNativeWidth) {
    plan.notes.push_back(format(
        "[gbavantro:runtime] extended view requested at %dx160, but this game has not opted in; rendering faithful "
        "240x160",
        requested));
  } else if (effective < requested) {
    plan.notes.push_back(format(
        "[gbavantro:runtime] requested view %dx160 exceeds this game's validated maximum; clamping to %ux160", requested,
        plan.effective));
  }
  return plan;
}

void apply_extended_view(GameSession& session, const ExtendedViewPlan& plan) {
  const bool quiet = session.args.quiet;
  if (!quiet) {
    for (const std::string& note : plan.notes) std::fprintf(stderr, "%s\n", note.c_str());
  }
  gba::GbaPpu& ppu = *session.ppu;
  ppu.set_view_margins(plan.left, plan.right, 0, 0);
  // Read back from the picture processor rather than the plan, so the globals match the margins it
  // really uses.
  g_ws_extra_left = ppu.margin_left;
  g_ws_extra_right = ppu.margin_right;
  g_ws_extra = std::max(g_ws_extra_left, g_ws_extra_right);
  g_ws_view_width = gba::kScreenWidth + g_ws_extra_left + g_ws_extra_right;
  session.args.view_width = static_cast<std::int32_t>(g_ws_view_width);
  g_ws_active = ppu.has_margins() ? 1 : 0;
  // A native-width view has its globals written too, but the game is not called and no line is
  // printed.
  if (g_ws_active == 0) return;
  if (session.options.view_margins_changed != nullptr) {
    session.services.margins_reported = true;  // the resize-driven view does not tell it again
    session.options.view_margins_changed(g_ws_extra_left);
    // The callback runs game code, so the margins are looked at again before the view is announced
    // as on.
    if (!ppu.has_margins()) return;
  }
  if (!quiet) {
    std::fprintf(stderr,
                 "[gbavantro:runtime] extended view ON: requested=%dx160 effective=%ux%u margins=%u/%u; set "
                 "--view-width 240 for the faithful view\n",
                 plan.requested, ppu.view_width(), ppu.view_height(), ppu.margin_left, ppu.margin_right);
  }
}

}  // namespace gbavantro
