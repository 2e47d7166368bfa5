/*
 * Fills one Args record for a run by letting each source write over the one before. build_args()
 * does the part that can fail; the window default and the environment overrides are separate steps
 * for the caller to run afterwards on the same record. Their order matters, because
 * apply_window_default() judges the limits and the window choice that the command line has left
 * there.
 */
#include "runner/config/args_build.h"

#include <cstdlib>
#include <optional>
#include <system_error>
#include <filesystem>

#include "host/window/host_window.h"
#include "platform/env_switch.h"
#include "runner/config/cli.h"
#include "runner/config/expected_digests.h"
#include "runner/config/game_config.h"
#include "runner/config/text_parse.h"

namespace gbavantro {
namespace {

constexpr long kMaxObservePort = 65535;
constexpr double kMinViewZoom = 0.25;
constexpr double kMaxViewZoom = 4.0;

void override_bool(const char* name, bool* field) {
  if (const std::optional<bool> on = env::override_flag(name)) *field = *on;
}

}  // namespace

Args default_args() {
  Args args;
  args.bios_sha1 = lower_ascii(expected_digests().bios_sha1);
  return args;
}

void apply_launch_description(const RunOptions& options, Args* args) {
  if (options.title != nullptr && options.title[0] != '\0') args->short_name = options.title;
  if (options.expected_rom_sha1 != nullptr && options.expected_rom_sha1[0] != '\0') {
    args->rom_sha1 = lower_ascii(options.expected_rom_sha1);
  }
  if (options.expected_rom_crc32 != 0) args->rom_crc32 = options.expected_rom_crc32;
}

bool build_args(int argc, char** argv, const RunOptions& options, Args* args, std::string* error) {
  *args = default_args();
  apply_launch_description(options, args);
  // Has to precede load_config(), which reads the file named by config_path; the full command line
  // is parsed after that file so that its options win.
  prescan_config_path(argc, argv, args);

  std::string config_error;
  if (!load_config(args, &config_error)) {
    std::error_code ec;
    // Existence is asked only after a failed load: a missing file is passed over, while one that
    // is there but cannot be used ends the build.
    if (std::filesystem::exists(args->config_path, ec)) {
      if (error) *error = config_error;
      return false;
    }
  }
  return parse_cli(argc, argv, args, error);
}

void apply_window_default(bool window_available, Args* args) {
  if (args->has_steps || args->has_frames || args->tcp_port >= 1) return;
  if (!args->window_set && window_available) {
    args->quiet = true;
    args->window = true;
  } else if (!args->window) {
    // Reached with "--no-window", or when no choice was made and no window can open; the one-frame
    // limit keeps a run without a window from going on without end.
    args->frames = 1;
    args->has_frames = true;
  }
}

WindowChoice apply_window_default(Args* args) {
  if (args->tcp_port >= 1) return WindowChoice::kSettled;  // the debug server shows no window
  // The display is asked about only where its answer decides: whether a run that did not
  // choose gets a window, and whether a window asked for can open.
  if (!args->has_steps && !args->has_frames && !args->window_set) {
    const bool display = HostWindow::is_available() && HostWindow::display_available();
    apply_window_default(display, args);
    return display ? WindowChoice::kSettled : WindowChoice::kHeadlessWithoutDisplay;
  }
  // Availability matters only to a run that did not choose, so false is passed without asking:
  // "--window" keeps its window, and "--no-window" without a limit gets the single frame.
  apply_window_default(false, args);
  if (args->window && !HostWindow::display_available()) return WindowChoice::kWindowWithoutDisplay;
  return WindowChoice::kSettled;
}

void apply_bios_env_overrides(Args* args) {
  override_bool("GBAVANTRO_BIOS_HLE", &args->bios_hle);                        // both directions
  override_bool("GBAVANTRO_BIOS_HLE_KEEP_INTRO", &args->bios_hle_keep_intro);  // both directions
  if (const std::optional<bool> skip = env::override_flag("GBAVANTRO_BIOS_SKIP_INTRO")) {
    args->bios_skip_intro = *skip ? 1 : 0;
  }
}

void apply_view_env_overrides(Args* args) {
  override_bool("GBAVANTRO_RESIZE_VIEW", &args->resize_view);          // both directions
  override_bool("GBAVANTRO_TOUCH_EMULATION", &args->touch_emulation);  // both directions
  override_bool("GBAVANTRO_VIEW_DENSITY", &args->view_density);        // both directions

  // Plain values read the way atoi and atof read them: leading number, trailing text ignored.
  if (const std::optional<std::string> port = env::value("GBAVANTRO_TCP_OBSERVE")) {
    const long value = std::strtol(port->c_str(), nullptr, 10);
    // Numbers out of range are dropped, not clamped: "70000", and "abc", which reads as 0, both
    // leave the earlier port.
    if (value >= 1 && value <= kMaxObservePort) args->tcp_observe_port = static_cast<std::int32_t>(value);
  }
  if (const std::optional<std::string> zoom = env::value("GBAVANTRO_VIEW_ZOOM")) {
    const double value = std::strtod(zoom->c_str(), nullptr);
    // "8" is ignored rather than cut to 4, and "nan" fails both comparisons, so neither reaches
    // the field.
    if (value >= kMinViewZoom && value <= kMaxViewZoom) args->view_zoom = static_cast<float>(value);
  }
}

void apply_env_overrides(Args* args) {
  apply_bios_env_overrides(args);
  apply_view_env_overrides(args);
}

}  // namespace gbavantro
