// The desktop dialogs with which the asset resolver asks for a missing or rejected ROM or BIOS
// and reports files it rejected or doubts. Behind an interface so a run without a desktop, and
// the tests, never block on a window nobody can answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gbavantro {

enum class MessageIcon { warning, error };

struct DialogFilterEntry {
  std::string description;  // "GBA ROM (*.gba;*.GBA)"
  std::string patterns;     // "*.gba;*.GBA"
};

// A filter list in the Windows layout: description and pattern strings alternating, each ended
// by a zero byte, the list ended by an empty string. Null gives "All Files" with "*.*".
std::vector<DialogFilterEntry> parse_dialog_filter(const char* filter);

class AssetDialogs {
 public:
  virtual ~AssetDialogs() = default;
  // The chosen file, or nullopt when the user cancelled or no picker could run.
  virtual std::optional<std::string> open_file(const std::string& title,
                                               const std::vector<DialogFilterEntry>& filters) = 0;
  // Whether a picker can be shown at all; without one nobody is asked and the resolver says so.
  virtual bool can_ask() const;
  // A modal note with an OK button; the answer is not examined.
  virtual void message(const std::string& caption, const std::string& text, MessageIcon icon) = 0;
};

// True when a desktop session is reachable (DISPLAY or WAYLAND_DISPLAY set and non-empty).
bool desktop_display_available();

// The zenity file picker and an SDL message box. Without a display both return at once: the
// picker answers "cancelled" and the message goes to standard error.
AssetDialogs& desktop_asset_dialogs();

}  // namespace gbavantro
