// Open-file dialog through the desktop's zenity, started as a child process with an argument
// vector (never through a shell) and a time limit.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "runner/asset_dialogs.h"

namespace gbavantro {

class ZenityFilePicker {
 public:
  // Long enough for a person to browse; bounded so an abandoned dialog cannot hold a start-up
  // forever.
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{std::chrono::minutes(15)};

  explicit ZenityFilePicker(std::chrono::milliseconds time_limit = kDefaultTimeLimit)
      : time_limit_(time_limit) {}

  // The chosen path; nullopt when there is no display, zenity cannot start, the user cancels,
  // the time limit passes (the child is killed) or nothing was printed.
  std::optional<std::string> pick(const std::string& title, const std::vector<DialogFilterEntry>& filters) const;

  // The argument vector after the program name.
  static std::vector<std::string> arguments(const std::string& title, const std::vector<DialogFilterEntry>& filters);

 private:
  std::chrono::milliseconds time_limit_;
};

}  // namespace gbavantro
