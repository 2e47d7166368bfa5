// Process entry of the game: the launch description, the launcher path and one game run on the
// guest thread.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/window/host_window.h"
#include "launcher/boot/game_boot.h"
#include "platform/given_descriptors.h"
#include "runner/loop/guest_stack.h"
#include "runner/config/launch_description.h"
#include "runner/startup/process_entry.h"
#include "runner/startup/runtime.h"
#include "runner/startup/stop_signals.h"

namespace {

constexpr const char* kSavesFolder = "saves";

// Earlier still than main: the executable's pre-initialisation runs once the libraries are mapped,
// before any of their start-up code (tens of milliseconds with the display and sound libraries
// loaded), so a stop that comes during it is kept too.
void install_stop_signals_early(int, char**, char**) { gbavantro::install_stop_signals(); }
[[gnu::section(".preinit_array"), gnu::used]] void (*const kEarlyStopSignals)(int, char**, char**) =
    install_stop_signals_early;

}  // namespace

int main(int argc, char** argv) {
  // First of all: SIGINT, SIGTERM and SIGHUP from here on end the run through its normal end (or
  // close the launcher), however early they come.
  gbavantro::install_stop_signals();
  // Before anything of ours is opened: what is open now is what the run was given, and only
  // those descriptors may be named as outputs (/dev/fd/N).
  gbavantro::platform::record_given_descriptors();
  // A trace, recording or dump named as a pipe whose reader has gone must fail as a write (the
  // writer says so and the run goes on to flush its save), not end the process by the signal.
  // Children started by the program get the default action back.
  std::signal(SIGPIPE, SIG_IGN);
  const gbavantro::RunOptions options = gbavantro::game_run_options();
  gbavantro::EntryPlan plan = gbavantro::plan_entry(argc, argv);
  if (plan.help) {
    std::printf("%s\n", gbavantro::kUsageLine);
    return 0;
  }
  if (!plan.developer) gbavantro::preset_player_switches();
  gbavantro::configure_host_launch(plan.launcher, plan.developer);

  if (plan.launcher) {
    std::error_code ignored;
    std::filesystem::create_directories(kSavesFolder, ignored);
    if (game_launcher_preboot(plan.args, options) != 0) return 0;
    if (game_validate_inputs(plan.args, options) != 0) return 1;
    plan.args.insert(plan.args.end(), {"--save", options.default_save_path});
    // A window where one can open. Without a display the runner's window default makes the
    // run its one headless frame and says why.
    if (gbavantro::HostWindow::display_present()) plan.args.emplace_back("--window");
  }

  std::vector<char*> pointers;
  pointers.reserve(plan.args.size() + 1);
  for (std::string& arg : plan.args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const int count = static_cast<int>(plan.args.size());
  return gbavantro::run_on_guest_stack(
      [&] { return gbavantro::run_game(count, pointers.data(), options); });
}
