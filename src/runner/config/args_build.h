// Builds the run's options record in its fixed order.
#pragma once

#include <cstdint>
#include <string>

#include "runner/config/args.h"
#include "runner/config/launch_description.h"

namespace gbavantro {

// Built-in defaults: the record's initialisers, and the expected BIOS digest of the linked
// translated family.
Args default_args();

// short_name from the title, the lower-cased expected ROM SHA-1 and the expected CRC-32, each
// only when supplied.
void apply_launch_description(const RunOptions& options, Args* args);

// Defaults, launch description, configuration pre-scan, game.toml with its overlays, then the
// command line. A configuration failure counts only when the file exists; a missing file means
// a run without one. On failure *error holds the reason (without the log tag).
bool build_args(int argc, char** argv, const RunOptions& options, Args* args, std::string* error);

// Without a frame, step or debug-server limit: a run that did not choose with "--window" or
// "--no-window" becomes a quiet window run when a window can open; a run without a window
// becomes a one-frame headless run.
void apply_window_default(bool window_available, Args* args);
// What the window default found.
enum class WindowChoice : std::uint8_t {
  kSettled,                 // a window that can open, a headless run, or a debug server
  kHeadlessWithoutDisplay,  // no display: the run that did not choose became one headless frame
  kWindowWithoutDisplay,    // a window was asked for ("--window") and no display can show it
};
// The same with the window's availability asked of the host: a display SDL can open now. The
// one decision of both the run and the options dump.
WindowChoice apply_window_default(Args* args);

// Environment switches over single fields. A set switch assigns in both directions (on when
// non-empty and not starting with '0', off otherwise), also against the command line; an
// unset one leaves the field alone.
void apply_bios_env_overrides(Args* args);  // GBAVANTRO_BIOS_HLE, _KEEP_INTRO, _SKIP_INTRO
void apply_view_env_overrides(Args* args);  // resize view, touch emulation, density, observe port, zoom
void apply_env_overrides(Args* args);       // both of the above

}  // namespace gbavantro
