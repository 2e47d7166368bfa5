// The SUPER NINTENDO settings file's rows and how each value type reads and writes.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "launcher/ui/setup/launcher_settings_file.h"

namespace launcher_settings_file {

namespace {

using S = VantroLauncherCSettings;
using C = VantroLauncherCConfig;
// Marks a row that takes part whatever the host configuration says.
constexpr int32_t C::*kNoGate = nullptr;
// Non-text fields are read and written as one int32_t, so a row with this size must point at a
// field of that type.
constexpr size_t kInt = sizeof(int32_t);
// Player 2 is the second entry of each per-player array.
constexpr size_t kSecondInt = sizeof(int32_t);
// The size of one player's entry, which is also the offset from player 1's entry to player 2's.
// The operand of sizeof is not evaluated, so no settings block is built here.
constexpr size_t kGuidSize = sizeof(S{}.pad_guid[0]);

// One accepted spelling and the number stored for it. Several spellings may share a number.
struct Token {
  const char* text;
  int32_t value;
};

// The first token of each value is the one written back.
constexpr Token kOutputMethods[] = {{"SDL", 0}, {"SDL-Software", 1}, {"OpenGL", 2}};
// Used for reading; format_value chooses the vsync text itself. The file's "0" is stored as 2, so
// the number in the file and the number in the field differ.
constexpr Token kVsyncModes[] = {{"1", 1}, {"true", 1}, {"0", 2}, {"false", 2}, {"adaptive", 3}};
// "CRT", "4:3" and "0" all read as 0, and 0 is written back as "4:3". Moving another spelling to
// the front of its group would change what gets saved.
constexpr Token kAspects[] = {{"4:3", 0}, {"CRT", 0}, {"0", 0},           {"8:7", 1}, {"SquarePixels", 1},
                              {"1", 1},   {"1:1", 2}, {"SquareFrame", 2}, {"2", 2}};

// N is deduced from the table, so entries can be added without keeping a count. With no match, out
// is left untouched.
template <size_t N>
bool parse_token(const Token (&tokens)[N], const char* text, int32_t* out) {
  // Letter case is ignored, so "opengl" gives 2.
  for (const Token& t : tokens)
    if (equal(t.text, text) != 0) {
      *out = t.value;
      return true;
    }
  return false;
}

// Goes by table order: 1 in kAspects gives "8:7", not "SquarePixels". A number without a token
// gives nullptr, and format_value then prints the decimal.
template <size_t N>
const char* token_text(const Token (&tokens)[N], int32_t value) {
  for (const Token& t : tokens)
    if (t.value == value) return t.text;
  return nullptr;
}

// A complete decimal number with an optional sign that fits int32.
bool parse_integer(const char* text, int32_t* out) {
  // strtoll alone would skip leading blanks and return 0 for text without digits. Asking for a
  // digit right after at most one sign refuses "", "-" and "+-5".
  const char* digits = (*text == '+' || *text == '-') ? text + 1 : text;
  if (*digits < '0' || *digits > '9') return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // The number must reach the end of the text, so "60fps" is refused rather than read as 60. The
  // range is tested while the value is still a long long: 3000000000 parses but does not fit
  // int32, and a cast before the test would hide that.
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

// clang-format off
const SettingRow kSettings[kSettingRowCount] = {
  // section       key                  field                                     size                   gate                             type                      min   max
  {"Graphics",   "WindowScale",       offsetof(S, scale),                        kInt,                  kNoGate,                         ValueType::kInteger,      1,    8},
  {"Graphics",   "Fullscreen",        offsetof(S, fullscreen),                   kInt,                  kNoGate,                         ValueType::kInteger,      0,    2},
  {"Graphics",   "IgnoreAspectRatio", offsetof(S, ignore_aspect_ratio),          kInt,                  kNoGate,                         ValueType::kBoolean,      0,    1},
  {"Graphics",   "LinearFiltering",   offsetof(S, linear_filter),                kInt,                  kNoGate,                         ValueType::kBoolean,      0,    1},
  {"Graphics",   "OutputMethod",      offsetof(S, output_method),                kInt,                  kNoGate,                         ValueType::kOutputMethod, 0,    2},
  {"Graphics",   "Shader",            offsetof(S, shader_path),                  sizeof(S{}.shader_path), &C::offers_shader,             ValueType::kText,         0,    0},
  {"Graphics",   "DisplayAspect",     offsetof(S, aspect_index),                 kInt,                  &C::offers_display_aspect_ini,   ValueType::kDisplayAspect, 0,   2},
  {"Graphics",   "FrameBlend",        offsetof(S, frame_blend),                  kInt,                  &C::offers_frame_blend,          ValueType::kBoolean,      0,    1},
  {"Graphics",   "VSync",             offsetof(S, vsync_mode),                   kInt,                  &C::offers_vsync,                ValueType::kVsync,        1,    3},
  {"Graphics",   "Renderer",          offsetof(S, renderer_id),                  sizeof(S{}.renderer_id), &C::offers_renderer,           ValueType::kText,         0,    0},
  {"Sound",      "EnableAudio",       offsetof(S, audio_enabled),                kInt,                  kNoGate,                         ValueType::kBoolean,      0,    1},
  {"Sound",      "AudioFreq",         offsetof(S, sample_rate),                  kInt,                  kNoGate,                         ValueType::kInteger,      8000, 96000},
  {"Sound",      "Volume",            offsetof(S, volume),                       kInt,                  kNoGate,                         ValueType::kInteger,      0,    100},
  {"Sound",      "Msu1Enabled",       offsetof(S, msu1_enabled),                 kInt,                  &C::offers_msu1,                 ValueType::kBoolean,      0,    1},
  {"Sound",      "Msu1Dir",           offsetof(S, msu1_dir),                     sizeof(S{}.msu1_dir),  &C::offers_msu1,                 ValueType::kText,         0,    0},
  {"General",    "SkipLauncher",      offsetof(S, skip_launcher),                kInt,                  kNoGate,                         ValueType::kBoolean,      0,    1},
  {"General",    "RunAhead",          offsetof(S, run_ahead),                    kInt,                  &C::offers_run_ahead,            ValueType::kInteger,      0,    4},
  {"Rewind",     "Enabled",           offsetof(S, rewind_enabled),               kInt,                  &C::offers_rewind,               ValueType::kBoolean,      0,    1},
  {"Rewind",     "Depth",             offsetof(S, rewind_depth),                 kInt,                  &C::offers_rewind,               ValueType::kInteger,      1,    600},
  {"Rewind",     "Interval",          offsetof(S, rewind_interval),              kInt,                  &C::offers_rewind,               ValueType::kInteger,      1,    60},
  {"Controller", "SourceP1",          offsetof(S, pad_source),                   kInt,                  kNoGate,                         ValueType::kInteger,      0,    2},
  {"Controller", "SourceP2",          offsetof(S, pad_source) + kSecondInt,      kInt,                  kNoGate,                         ValueType::kInteger,      0,    2},
  {"GamepadMap", "Deadzone",          offsetof(S, pad_deadzone),                 kInt,                  kNoGate,                         ValueType::kInteger,      0,    100},
  {"GamepadMap", "DeadzoneP2",        offsetof(S, pad_deadzone) + kSecondInt,    kInt,                  kNoGate,                         ValueType::kInteger,      0,    100},
  {"Controller", "GuidP1",            offsetof(S, pad_guid),                     kGuidSize,           kNoGate,                         ValueType::kText,         0,    0},
  {"Controller", "GuidP2",            offsetof(S, pad_guid) + kGuidSize,       kGuidSize,           kNoGate,                         ValueType::kText,         0,    0},
};
// clang-format on

int equal(const char* a, const char* b) {
  // A null text equals nothing, not even another null, so callers may pass optional strings
  // without a test of their own.
  if (a == nullptr || b == nullptr) return 0;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    // Folds A to Z by hand, so the locale plays no part and bytes outside ASCII must match
    // exactly.
    const char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (ca != cb) return 0;
  }
  // The loop stops at the end of the shorter text. "Sound" and "SoundX" agree up to there, and
  // this test tells them apart.
  return (*a == '\0' && *b == '\0') ? 1 : 0;
}

// Each type fills v and ok, and the range test at the end is shared. The result goes to out only
// on success, so a caller's value survives a refusal.
bool parse_value(const SettingRow& row, const char* text, int32_t* out) {
  int32_t v = 0;
  bool ok = false;
  switch (row.type) {
    case ValueType::kInteger: ok = parse_integer(text, &v); break;
    // Accepts the words and plain numbers. "1" gives 1, "yes" does not parse, and "2" parses but
    // then fails the range test, since the boolean rows end at 1.
    case ValueType::kBoolean:
      if (equal(text, "true") != 0) {
        v = 1, ok = true;
      } else if (equal(text, "false") != 0) {
        v = 0, ok = true;
      } else {
        ok = parse_integer(text, &v);
      }
      break;
    case ValueType::kOutputMethod: ok = parse_token(kOutputMethods, text, &v); break;
    case ValueType::kVsync: ok = parse_token(kVsyncModes, text, &v); break;
    case ValueType::kDisplayAspect: ok = parse_token(kAspects, text, &v); break;
    // Text rows have no number; the loader copies their value before it would get here.
    case ValueType::kText: return false;
  }
  // Token values pass the same test as numbers. A Volume of "150" is above the row's 100 and gives
  // false.
  if (!ok || v < row.min || v > row.max) return false;
  *out = v;
  return true;
}

// The counterpart of parse_value: for a value within its row's range, the text written here reads
// back as the same number. Booleans take the decimal path, so true is saved as "1" and not as the
// word.
void format_value(const SettingRow& row, int32_t value, char* out, size_t out_size) {
  const char* token = nullptr;
  switch (row.type) {
    case ValueType::kOutputMethod: token = token_text(kOutputMethods, value); break;
    case ValueType::kDisplayAspect: token = token_text(kAspects, value); break;
    // 2 is off and 3 adaptive; anything else counts as on.
    case ValueType::kVsync: token = value == 2 ? "0" : value == 3 ? "adaptive" : "1"; break;
    default: break;
  }
  // No token means a plain numeric type or a value missing from its table, and both print as
  // decimal. snprintf keeps within out_size and ends the text.
  if (token != nullptr)
    std::snprintf(out, out_size, "%s", token);
  else
    std::snprintf(out, out_size, "%d", static_cast<int>(value));
}

}  // namespace launcher_settings_file
