// The desktop dialogs with which the asset resolver asks for a missing or rejected ROM or BIOS
// and reports files it rejected or doubts. Behind an interface so a run without a desktop, and
// the tests, never block on a window nobody can answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/zenity_picker.h"  // DialogFilterEntry, desktop_display_available

namespace gbavantro {

enum class MessageIcon { warning, error };

// A filter list in the Windows layout: description and pattern strings alternating, each ended
// by a zero byte, the list ended by an empty string. Null gives "All Files" with "*.*".
std::vector<DialogFilterEntry> parse_dialog_filter(const char* filter);

class AssetDialogs {
 public:
  virtual ~AssetDialogs() = default;
  // The chosen file, or nullopt when the user cancelled or no picker could run.
  virtual std::optional<std::string> open_file(const std::string& title,
                                               const std::vector<DialogFilterEntry>& filters) = 0;
  // A modal note with an OK button; the answer is not examined.
  virtual void message(const std::string& caption, const std::string& text, MessageIcon icon) = 0;
};

// The zenity file picker and an SDL message box. Without a display both return at once: the
// picker answers "cancelled" and the message goes to standard error.
AssetDialogs& desktop_asset_dialogs();

}  // namespace gbavantro
