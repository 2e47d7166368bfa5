/*
 * Reads the command line into Args in two separate walks over argv. prescan_config_path looks only
 * for the config file's path and reports no errors; parse_cli works through the options with one
 * table for those that take a value and one for plain switches, and stops at the first argument it
 * refuses. parse_cli stores no config path, so the pre-scan has to run for one to be picked up.
 * Both walks must agree on which options consume the next argument, and kCliValueFlags is the list
 * that ties them together.
 */
#include "runner/config/cli.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "host/window/color_lut.h"
#include "runner/config/text_parse.h"

namespace gbavantro {
namespace {

constexpr int kMaxPort = 65535;
// 2 * 1073741703 + 240 is 2147483646; one more would give 2147483648, past the int32 maximum of
// 2147483647.
constexpr int kMaxWidescreenExtra = 1073741703;  // largest N with 2*N + 240 in an int32
constexpr float kMinGyroSensitivity = 0.25f;
constexpr float kMaxGyroSensitivity = 4.0f;
constexpr int kMaxVolume = 100;
constexpr int kMaxFullscreenMode = 2;
constexpr std::string_view kFullscreenPrefix = "--fullscreen=";

bool is_value_flag(std::string_view option) {
  return std::find(kCliValueFlags.begin(), kCliValueFlags.end(), option) != kCliValueFlags.end();
}

// An empty argument does not count as bare, so the pre-scan passes over it and parse_cli refuses
// it as unknown.
bool is_bare_argument(std::string_view arg) { return !arg.empty() && arg[0] != '-'; }

// A value option's conversion: stores into args, or returns false to refuse with its message.
using ValueApply = bool (*)(const std::string& value, Args* args);

struct ValueOption {
  std::string_view name;
  ValueApply apply;
  // An entry whose apply can return false needs a text here, because parse_cli builds a
  // std::string from this pointer on refusal.
  const char* refusal;  // null: every value is accepted
};

// *out is written only when the value is in range.
bool int_in(const std::string& value, int low, int high, int* out) {
  int parsed = 0;
  if (!parse_int(value, &parsed) || parsed < low || parsed > high) return false;
  *out = parsed;
  return true;
}

bool parse_gyro(const std::string& value, float* out) {
  if (value.empty()) return false;
  char* end = nullptr;
  const float parsed = std::strtof(value.c_str(), &end);
  // strtof stops at the first character it cannot use, so end must have reached the terminator:
  // "1.5x" is refused. The finite test is what stops a NaN, which would pass both range
  // comparisons below, since each is false for it.
  if (*end != '\0' || !std::isfinite(parsed)) return false;
  if (parsed < kMinGyroSensitivity || parsed > kMaxGyroSensitivity) return false;
  *out = parsed;
  return true;
}

// clang-format off
constexpr ValueOption kValueOptions[] = {
  {"--config", [](const std::string&, Args*) { return true; }, nullptr},
  {"--bios", [](const std::string& v, Args* a) { a->bios_path = v; return true; }, nullptr},
  {"--rom", [](const std::string& v, Args* a) { a->rom_path = v; return true; }, nullptr},
  {"--bios-sha1", [](const std::string& v, Args* a) { a->bios_sha1 = lower_ascii(v); return true; }, nullptr},
  {"--rom-sha1", [](const std::string& v, Args* a) { a->rom_sha1 = lower_ascii(v); return true; }, nullptr},
  {"--rom-crc32", [](const std::string& v, Args* a) { a->rom_crc32 = parse_hex_u32(v); return true; }, nullptr},
  {"--steps", [](const std::string& v, Args* a) {
     if (!int_in(v, 0, INT_MAX, &a->steps)) return false;
     // Recorded apart from the number, so that "--steps 0" can be told from no --steps at all.
     a->has_steps = true;
     return true;
   }, "invalid --steps value"},
  {"--frames", [](const std::string& v, Args* a) {
     if (!parse_int(v, &a->frames)) return false;
     a->has_frames = true;
     return true;
   }, "invalid --frames value"},
  {"--scale", [](const std::string& v, Args* a) { return parse_int(v, &a->scale); }, "invalid --scale value"},
  // A port the server can listen on: a larger number would bind some other port, and 0 or a
  // negative number would silently turn the debug-server run into a one-frame headless run.
  {"--tcp", [](const std::string& v, Args* a) {
     if (!int_in(v, 1, kMaxPort, &a->tcp_port)) return false;
     a->quiet = true;
     return true;
   }, "invalid --tcp value (expected 1..65535)"},
  {"--tcp-observe", [](const std::string& v, Args* a) {
     return int_in(v, 1, kMaxPort, &a->tcp_observe_port);
   }, "invalid --tcp-observe port"},
  {"--dump-bmp", [](const std::string& v, Args* a) { a->dump_bmp = v; return true; }, nullptr},
  {"--dump-png", [](const std::string& v, Args* a) { a->dump_png = v; return true; }, nullptr},
  {"--load-state", [](const std::string& v, Args* a) { a->load_state = v; return true; }, nullptr},
  {"--view-width", [](const std::string& v, Args* a) {
     int width = 0;
     if (!parse_int(v, &width) || width < kNativeViewWidth) return false;
     a->view_width = width;
     return true;
   }, "invalid --view-width value (expected >= 240)"},
  {"--widescreen", [](const std::string& v, Args* a) {
     int extra = 0;
     if (!int_in(v, 0, kMaxWidescreenExtra, &extra)) return false;
     // The extra counts twice, once for each side: 40 gives 2 * 40 + 240 = 320. --view-width
     // writes the same field, so the later of the two options wins.
     a->view_width = 2 * extra + kNativeViewWidth;
     return true;
   }, "invalid --widescreen value (expected >= 0)"},
  {"--save", [](const std::string& v, Args* a) { a->save_path = v; return true; }, nullptr},
  {"--save-path", [](const std::string& v, Args* a) { a->save_path = v; return true; }, nullptr},
  {"--gyro-sensitivity", [](const std::string& v, Args* a) { return parse_gyro(v, &a->gyro_sensitivity); },
   "invalid --gyro-sensitivity value (expected 0.25..4.00)"},
  {"--sharp-filter", [](const std::string& v, Args* a) {
     int on = 0;
     if (!int_in(v, 0, 1, &on)) return false;
     a->sharp_filter = on != 0;
     return true;
   }, "invalid --sharp-filter value (expected 0 or 1)"},
  {"--linear-filter", [](const std::string& v, Args* a) {
     int on = 0;
     if (!parse_int(v, &on)) return false;
     a->linear_filter = on != 0;
     return true;
   }, "invalid --linear-filter value (expected 0 or 1)"},
  {"--affine-filter", [](const std::string& v, Args* a) {
     int on = 0;
     if (!int_in(v, 0, 1, &on)) return false;
     a->affine_filter = on != 0;
     return true;
   }, "invalid --affine-filter value (expected 0 or 1)"},
  // The window reads the name; a mistyped one is refused here rather than shown in raw colours.
  {"--screen", [](const std::string& v, Args* a) {
     runtime::ScreenKind kind{};
     if (!runtime::screen_kind_from_name(v, kind)) return false;
     a->screen = v;
     return true;
   }, "invalid --screen value (expected raw, unlit, frontlit, backlit or classic)"},
  {"--volume", [](const std::string& v, Args* a) {
     int volume = 0;
     if (!int_in(v, 0, kMaxVolume, &volume)) return false;
     a->volume = volume;
     return true;
   }, "invalid --volume value (expected 0..100)"},
};

// A switch without a value: its apply has no way to fail, so it needs no refusal text.
struct FlagOption {
  std::string_view name;
  void (*apply)(Args* args);
};

// Opposite switches write the same field, so the last one on the command line wins. --window and
// --no-window both set window_set, which tells an explicit choice from an untouched default.
constexpr FlagOption kFlagOptions[] = {
  {"--resize-view", [](Args* a) { a->resize_view = true; }},
  {"--touch-emulation", [](Args* a) { a->touch_emulation = true; }},
  {"--view-density", [](Args* a) { a->view_density = true; }},
  {"--fullscreen", [](Args* a) { a->fullscreen = 1; }},
  {"--quiet", [](Args* a) { a->quiet = true; }},
  {"--bios-hle", [](Args* a) { a->bios_hle = true; }},
  {"--no-bios-hle", [](Args* a) { a->bios_hle = false; }},
  {"--bios-hle-keep-intro", [](Args* a) { a->bios_hle_keep_intro = true; }},
  {"--bios-skip-intro", [](Args* a) { a->bios_skip_intro = 1; }},
  {"--no-bios-skip-intro", [](Args* a) { a->bios_skip_intro = 0; }},
  {"--window", [](Args* a) { a->window = true; a->window_set = true; a->quiet = true; }},
  {"--no-window", [](Args* a) { a->window = false; a->window_set = true; }},
};
// clang-format on

void set_error(std::string* error, std::string text) {
  // The caller may pass no error string; the message is then dropped and the false return alone
  // reports the failure.
  if (error) *error = std::move(text);
}

// "--fullscreen=N": the mode is clamped rather than refused.
bool apply_fullscreen_mode(std::string_view arg, Args* args, std::string* error) {
  int mode = 0;
  if (!parse_int(arg.substr(kFullscreenPrefix.size()), &mode)) {
    set_error(error, "invalid --fullscreen value (expected 0..2)");
    return false;
  }
  // "--fullscreen=7" ends as mode 2, the top of the range; only text that parse_int rejects is an
  // error.
  args->fullscreen = std::clamp(mode, 0, kMaxFullscreenMode);
  return true;
}

}  // namespace

// Shares its path between "--config FILE" and a bare argument, the last one winning. It skips what
// it does not know without a word, leaving the refusal to parse_cli, and leaves config_path as it
// was when no argument names a file.
void prescan_config_path(int argc, char** argv, Args* args) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_next = i + 1 < argc;
    if (arg == "--config" && has_next) {
      args->config_path = argv[++i];
    } else if (is_value_flag(arg) && has_next) {
      // Steps over the option's value. Without this, the file name in "--rom game.gba" would be
      // taken for a bare argument and become the config path.
      ++i;
    } else if (is_bare_argument(arg)) {
      args->config_path = std::string(arg);
    }
  }
}

// Options are applied to args as they are met, so after a false return the ones before the refused
// argument have already been stored. Fields of options not given keep what the caller put there.
bool parse_cli(int argc, char** argv, Args* args, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];

    const auto value_option = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                           [&](const ValueOption& o) { return o.name == arg; });
    if (value_option != std::end(kValueOptions)) {
      // A new value option has to be entered in both places. If it were only in the table, the
      // pre-scan would not know to skip its value and could take that value for the config file,
      // so the mismatch is refused as soon as the option is used.
      if (!is_value_flag(arg)) {
        set_error(error, "internal: value flag " + std::string(arg) + " is missing from kCliValueFlags");
        return false;
      }
      if (i + 1 >= argc) {
        set_error(error, "missing value for " + std::string(arg));
        return false;
      }
      // The next argument is the value whatever it looks like: "--rom --window" names a ROM.
      const std::string value = argv[++i];
      if (!value_option->apply(value, args)) {
        set_error(error, value_option->refusal);
        return false;
      }
      continue;
    }

    // Names are compared whole, so "--fullscreen" is found here while "--fullscreen=1" falls
    // through to the prefix test below.
    const auto flag = std::find_if(std::begin(kFlagOptions), std::end(kFlagOptions),
                                   [&](const FlagOption& o) { return o.name == arg; });
    if (flag != std::end(kFlagOptions)) {
      flag->apply(args);
      continue;
    }

    if (arg.starts_with(kFullscreenPrefix)) {
      if (!apply_fullscreen_mode(arg, args, error)) return false;
      continue;
    }
    if (arg == "--help" || arg == "-h") continue;  // the process entry answers these
    if (is_bare_argument(arg)) continue;           // the pre-scan took it as the config file

    // Also reached by an empty argument and by a lone "-", as neither is a bare argument.
    set_error(error, "unknown argument " + std::string(arg));
    return false;
  }
  return true;
}

}  // namespace gbavantro
