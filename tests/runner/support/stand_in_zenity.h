// A stand-in for the desktop's zenity, placed first on PATH: it logs its arguments and answers
// each call with the next line of a list (a path, "HANG" to never answer, or cancel when the
// list is used up), so the dialog loop runs for real without a desktop. PATH and DISPLAY get
// back the values they had when it goes, whatever the test set them to meanwhile.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runner/config/asset_dialogs.h"
#include "runner/config/zenity_picker.h"
#include "support/scoped_env.h"

namespace gbavantro::testing {

class StandInZenity {
 public:
  explicit StandInZenity(const std::filesystem::path& folder);
  ~StandInZenity();
  StandInZenity(const StandInZenity&) = delete;
  StandInZenity& operator=(const StandInZenity&) = delete;

  void answer(const std::vector<std::string>& answers) const;
  int calls() const;
  std::string arguments_log() const;

 private:
  std::filesystem::path bin_;
  ScopedEnv path_;
  ScopedEnv display_;
};

// Picks through the real zenity adapter (so through the stand-in) and records message boxes.
class RecordingDialogs final : public AssetDialogs {
 public:
  struct Message {
    std::string caption;
    std::string text;
    MessageIcon icon;
  };

  std::optional<std::string> open_file(const std::string& title,
                                       const std::vector<DialogFilterEntry>& filters) override {
    return picker_.pick(title, filters);
  }
  void message(const std::string& caption, const std::string& text, MessageIcon icon) override {
    messages.push_back({caption, text, icon});
  }

  std::vector<Message> messages;

 private:
  ZenityFilePicker picker_{std::chrono::seconds(20)};
};

}  // namespace gbavantro::testing
