#include <cstdio>
#include <cstring>

#include <SDL.h>

#include "platform/stop_flag.h"
#include "runner/config/asset_dialogs.h"
#include "runner/config/zenity_picker.h"

namespace gbavantro {
namespace {

class DesktopDialogs final : public AssetDialogs {
 public:
  std::optional<std::string> open_file(const std::string& title,
                                       const std::vector<DialogFilterEntry>& filters) override {
    return picker_.pick(title, filters);
  }

  void message(const std::string& caption, const std::string& text, MessageIcon icon) override {
    const Uint32 flags = icon == MessageIcon::warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_ERROR;
    // A process asked to stop opens no new box that would wait for someone to close it.
    if (desktop_display_available() && !platform::stop_requested() &&
        SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0) {
      return;
    }
    // Nobody can see a box: keep the text where a headless user looks.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
  }

 private:
  ZenityFilePicker picker_;
};

}  // namespace

std::vector<DialogFilterEntry> parse_dialog_filter(const char* filter) {
  if (filter == nullptr) return {{"All Files", "*.*"}};
  std::vector<DialogFilterEntry> entries;
  const char* p = filter;
  while (*p != '\0') {
    DialogFilterEntry entry;
    entry.description = p;
    p += std::strlen(p) + 1;
    entry.patterns = p;
    entries.push_back(std::move(entry));
    if (*p == '\0') break;  // a description without patterns ends the list
    p += std::strlen(p) + 1;
  }
  return entries;
}

bool AssetDialogs::can_ask() const { return desktop_display_available(); }

AssetDialogs& desktop_asset_dialogs() {
  static DesktopDialogs dialogs;
  return dialogs;
}

}  // namespace gbavantro
