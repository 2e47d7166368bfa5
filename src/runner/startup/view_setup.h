// The run's view: the resize-driven view decision and the extended view's width and margins,
// decided once at start-up from the options, the launch description and the environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/config/args.h"
#include "runner/config/launch_description.h"

namespace gbavantro {

struct GameSession;

struct ResizeDecision {
  bool active = false;           // the view follows the window's drawable size
  std::int32_t requested_width;  // what the extended view set-up starts from
};

// Prints its request and refusal lines on standard error unless quiet.
ResizeDecision decide_resize_view(const Args& args, const RunOptions& options);

struct ExtendedViewPlan {
  std::int32_t requested = 0;  // after the environment overrides
  std::uint32_t effective = 240;
  std::uint32_t left = 0;
  std::uint32_t right = 0;     // an odd extra column goes to the right
  std::vector<std::string> notes;  // lines for standard error (printed unless quiet)
};

// view_width_env and widescreen_env are the raw values of GBAVANTRO_VIEW_WIDTH and
// GBAVANTRO_WIDESCREEN; ws_wip lifts the limit to the largest view the picture processor has.
ExtendedViewPlan plan_extended_view(std::int32_t requested, const std::optional<std::string>& view_width_env,
                                    const std::optional<std::string>& widescreen_env, bool ws_wip,
                                    std::uint16_t max_view_width);

// Sets the margins on the picture processor, publishes the geometry and args.view_width, tells
// the game about the margins and prints the plan's lines and the "extended view ON" line.
void apply_extended_view(GameSession& session, const ExtendedViewPlan& plan);

}  // namespace gbavantro
