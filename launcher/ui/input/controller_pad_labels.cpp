// Labels of stored pad codes. A code is 1..99 for a controller button (code - 1), 100..999 for an
// axis direction (axis = code / 2 - 50, odd codes positive) and 1000 and above for a chord of
// held buttons (bit i of code - 1000 for button i).
#include <cstdio>
#include <cstring>

#include "launcher/platform/launcher_sdl_names.h"
#include "launcher/ui/input/controller_views.h"

namespace {

// Turns a stored code into text by sorting it into a range, asking the current name source for
// button or axis names, and formatting into a local buffer before copying to the caller. The name
// source is file-wide state, so replacing it changes all later labels.
constexpr int kFirstAxisCode = 100;
constexpr int kFirstChordCode = 1000;
// Code 100 is axis 0 minus, 101 axis 0 plus and 103 axis 1 plus.
constexpr int kAxisCodeBias = 50;  // axis = code / 2 - 50
constexpr int kChordButtons = 32;
constexpr size_t kWorkBytes = 96;

PadNameSource s_names{vantro_sdl_controller_button_name, vantro_sdl_controller_axis_name};

struct Rename {
  const char* sdl;
  const char* shown;
};
// Matched by exact, case-sensitive comparison; other names pass through unchanged.
constexpr Rename kRenames[] = {
    {"back", "select"}, {"leftstick", "l3"}, {"rightstick", "r3"}, {"leftshoulder", "l1"}, {"rightshoulder", "r1"}};

}  // namespace

// A null member falls back to the SDL lookup, so both pointers can be called without a check.
void set_pad_name_source(const PadNameSource& source) {
  s_names.button = source.button != nullptr ? source.button : vantro_sdl_controller_button_name;
  s_names.axis = source.axis != nullptr ? source.axis : vantro_sdl_controller_axis_name;
}

const char* settings_pad_button_label(int button) {
  const char* name = s_names.button(button);
  if (name == nullptr || name[0] == '\0') return "button";
  for (const Rename& r : kRenames)
    if (std::strcmp(name, r.sdl) == 0) return r.shown;
  return name;
}

// Returns the label's length, at most 95, even when buf is smaller; a null buf or zero size just
// measures. Code 1003 has mask 3 and joins buttons 0 and 1 with a plus.
int settings_pad_label(int code, char* buf, size_t size) {
  char work[kWorkBytes] = {};
  int n = 0;
  if (code <= 0) {
    n = std::snprintf(work, sizeof work, "(unbound)");
  } else if (code < kFirstAxisCode) {
    n = std::snprintf(work, sizeof work, "%s", settings_pad_button_label(code - 1));
  } else if (code < kFirstChordCode) {
    const char* axis = s_names.axis(code / 2 - kAxisCodeBias);
    n = std::snprintf(work, sizeof work, "%s%c", axis != nullptr && axis[0] != '\0' ? axis : "axis",
                      (code & 1) != 0 ? '+' : '-');
  } else {
    const unsigned mask = static_cast<unsigned>(code - kFirstChordCode);
    for (int b = 0; b < kChordButtons; ++b) {
      if ((mask & (1u << b)) == 0) continue;
      // snprintf returns the length it wanted, so n can pass the buffer's end. Capping the offset
      // makes the remaining size 0 instead of wrapping round.
      const int used = n > static_cast<int>(sizeof work) ? static_cast<int>(sizeof work) : n;
      n += std::snprintf(work + used, sizeof work - used, "%s%s", n > 0 ? " + " : "", settings_pad_button_label(b));
    }
    // Code 1000 has an empty mask and reads as unbound.
    if (n == 0) n = std::snprintf(work, sizeof work, "(unbound)");
  }
  if (n >= static_cast<int>(sizeof work)) n = static_cast<int>(sizeof work) - 1;
  if (buf != nullptr && size > 0) {
    // One byte is kept for the terminator: a 10-character label in a buffer of 4 keeps 3.
    const size_t keep = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
    std::memcpy(buf, work, keep);
    buf[keep] = '\0';
  }
  return n;
}
