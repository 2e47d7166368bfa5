/*
 * Turns the launcher's settings into command-line options, written after whatever the list already
 * holds. Scale, volume, linear filter and screen are written on every call; the other rows depend
 * on the game's options or on the setting itself. The view options come last and can add nothing
 * at all.
 */
#include "launcher/boot/seam_args.h"

#include <cstdio>

namespace gbavantro_seam {
namespace {

// Widths at or below the native one add no view option.
constexpr int kNativeWidth = 240;

const char* flag(std::int32_t value) { return value != 0 ? "1" : "0"; }

void add(std::vector<std::string>& args, const char* name, std::string value) {
  args.emplace_back(name);
  args.push_back(std::move(value));
}

void add_width(std::vector<std::string>& args, int width) {
  if (width > kNativeWidth) add(args, "--view-width", std::to_string(width));
}

// The preset of the chosen aspect, or the first one when the index is out of range.
void add_preset(std::vector<std::string>& args, const SeamConfig& c, const gbavantro::RunOptions& o) {
  // The cast turns a negative index into a huge one, so a single comparison rejects both ends: -1
  // becomes 4294967295 and picks preset 0.
  const auto index = static_cast<std::uint32_t>(c.aspect_index);
  add_width(args, o.view_presets[index < static_cast<std::uint32_t>(o.aspect_count) ? index : 0]);
}

// With an adaptive view, --resize-view and a start width can both be added, the width only when
// windowed. Otherwise they exclude each other: presets win, then resizing, then the fixed
// widescreen width.
void add_view_options(std::vector<std::string>& args, const SeamConfig& c, const gbavantro::RunOptions& o) {
  const bool adaptive = c.adaptive_view != 0 && o.adaptive_view_offered;
  const bool presets = o.aspect_count > 0 && o.view_presets != nullptr;
  const bool resize = o.resize_view_capable && o.resize_view_max_width > kNativeWidth;
  if (adaptive) {
    if (resize) args.emplace_back("--resize-view");
    if (c.fullscreen != 0) return;
    if (presets) return add_preset(args, c, o);
    if (c.widescreen == 0) return;
    return add_width(args, o.widescreen_width);
  }
  if (presets) return add_preset(args, c, o);
  if (c.widescreen == 0) return;
  if (resize) {
    args.emplace_back("--resize-view");
    return;
  }
  add_width(args, o.widescreen_width);
}

}  // namespace

void seam_append_setting_args(std::vector<std::string>& args, const SeamConfig& c, const gbavantro::RunOptions& o) {
  add(args, "--scale", std::to_string(c.scale));
  add(args, "--volume", std::to_string(c.volume));
  add(args, "--linear-filter", flag(c.linear_filter));
  if (o.sharp_filter_row) add(args, "--sharp-filter", flag(c.sharp_filter));
  if (o.affine_filter_row) add(args, "--affine-filter", flag(c.affine_filter));
  const int screen = c.screen >= 0 && c.screen < kScreenTokenCount ? c.screen : 0;
  add(args, "--screen", kScreenTokens[screen]);
  if (c.fullscreen != 0) args.push_back("--fullscreen=" + std::to_string(c.fullscreen));
  if (o.gyro_row) {
    char text[64];
    // Six decimals, so 1.0 becomes "1.000000"; the largest finite float needs 47 characters with
    // its sign and fits.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(c.gyro_sensitivity));
    add(args, "--gyro-sensitivity", text);
  }
  add_view_options(args, c, o);
}

}  // namespace gbavantro_seam
