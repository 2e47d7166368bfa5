// Desktop file dialogs through zenity, started as a child process with an argument vector
// (never through a shell) and a time limit: open a file, save a file, choose a folder, and a
// warning box. Shared by the game runner's asset dialogs and the launcher's pickers.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace gbavantro {

struct DialogFilterEntry {
  std::string description;  // "GBA ROM (*.gba;*.GBA)"
  std::string patterns;     // "*.gba;*.GBA"
};

// True when a desktop session is reachable (DISPLAY or WAYLAND_DISPLAY set and non-empty).
bool desktop_display_available();

enum class ZenityMode { open_file, save_file, folder };

struct ZenityOutcome {
  // unavailable: no display, or zenity could not be started; failed: it started but could not
  // show its dialog (no display to open, a tool it needs missing, a crash). Neither is a cancel.
  enum class Kind { unavailable, failed, cancelled, chosen };
  Kind kind = Kind::unavailable;
  std::string path;    // with chosen only; never empty then
  std::string reason;  // with unavailable or failed: what went wrong, for one diagnostic line
};

class ZenityFilePicker {
 public:
  // Long enough for a person to browse; bounded so an abandoned dialog cannot hold a start-up
  // forever.
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{std::chrono::minutes(15)};

  explicit ZenityFilePicker(std::chrono::milliseconds time_limit = kDefaultTimeLimit)
      : time_limit_(time_limit) {}

  // The chosen path; nullopt when there is no display, zenity cannot start or show its dialog,
  // the user cancels, the time limit passes or the process is asked to stop (the child is killed
  // then) or nothing was printed.
  std::optional<std::string> pick(const std::string& title, const std::vector<DialogFilterEntry>& filters) const;

  // Any mode, telling a picker that could not run from a cancelled one.
  ZenityOutcome run(ZenityMode mode, const std::string& title, const std::vector<DialogFilterEntry>& filters) const;

  // A warning box with one button; the text is shown literally (no markup). False when zenity
  // could not run.
  bool warn(const std::string& title, const std::string& text) const;

  // The argument vector after the program name.
  static std::vector<std::string> arguments(const std::string& title, const std::vector<DialogFilterEntry>& filters);
  static std::vector<std::string> arguments(ZenityMode mode, const std::string& title,
                                            const std::vector<DialogFilterEntry>& filters);

  // zenity found as an executable on PATH, and a display to show it on.
  static bool available();

 private:
  struct ChildResult {
    bool started = false;
    int spawn_error = 0;     // errno of a child that could not start
    bool timed_out = false;  // killed at the time limit
    bool stopped = false;    // killed because the process was asked to stop
    int exit_code = -1;      // -1 unless it exited normally (and its status was collected)
    int signal = 0;          // the signal that ended it, or 0
    std::string output;
    std::string errors;      // its standard error, cut to a few KiB
  };
  ChildResult spawn(const std::vector<std::string>& args) const;
  // Why a child that ran did not show its dialog; nothing for an answer or a cancel.
  static std::optional<std::string> failure(const ChildResult& child);

  std::chrono::milliseconds time_limit_;
};

}  // namespace gbavantro
