// Everything one run of the game owns, shared by start-up, the run loop and shutdown. It lives
// on the heap for the whole run: the bus alone is several hundred KiB.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "debug/snapshot/snapshot.h"
#include "gba/cart/gba_bios.h"
#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "gba/cart/gba_rom_header.h"
#include "runner/config/args.h"
#include "runner/config/battery_save.h"
#include "runner/debug_modes/frame_dump.h"
#include "runner/config/launch_description.h"
#include "runner/services/run_services.h"

namespace gbavantro {

struct WindowRun;

// Advanced by the guest slice; stored in a state's META section and printed at the end.
struct RunCounters {
  std::uint64_t steps = 0;             // guest slices run
  std::uint64_t cycles = 0;            // cycles spent in halted fast-forward
  std::uint32_t last_step_cycles = 0;  // guest cycles of the last slice the debug server ran
  std::uint64_t halted_slices = 0;
  std::uint64_t frame = 0;             // the picture processor's frame counter after the last slice
};

inline constexpr std::uint64_t kNoStepLimit = std::numeric_limits<std::uint64_t>::max();

struct GameSession {
  explicit GameSession(const RunOptions& run_options) : options(run_options) {}

  const RunOptions& options;
  Args args;
  std::string program_path;

  gba::GbaBios bios;
  std::vector<std::uint8_t> rom;
  std::string rom_sha1;  // lower-case hex
  gba::RomHeader header;
  std::unique_ptr<gba::GbaBus> bus;
  std::unique_ptr<gba::GbaPpu> ppu;
  std::unique_ptr<BatterySave> battery;
  bool ws_wip = false;  // GBAVANTRO_WS_WIP: the widescreen sidecar may arm
  bool resize_view_active = false;  // the view follows the window's drawable size
  WindowRun* window_run = nullptr;  // window runs only; owned by the run loop
  RunCounters counters;

  // Loop state.
  bool quit = false;
  std::int32_t frames_presented = 0;
  std::uint64_t start_frame = 0;
  std::uint64_t last_presented_frame = 0;
  std::uint64_t step_limit = kNoStepLimit;
  std::uint64_t sidecar_frame = 0;  // frame of the last widescreen sidecar pass
  bool images_pending_remember = false;  // see remembered_images.h
  std::uint64_t images_vblank_mark = 0;  // VBlank starts when start-up ended
  FrameDumpSeries dump_series;
  RunServices services;
};

// Start-up up to the split into the run modes. False: the run ends with exit code 1 (the line
// saying why is printed, and whatever was initialised is shut down again).
bool start_game(int argc, char** argv, GameSession& session);

// One guest slice: halted fast-forward, one interpreted instruction, or translated code until
// the guest yields.
void run_guest_slice(GameSession& session);

// Up to max_slices (at least one) slices in a row, for a headless loop without input replay:
// while the guest is forced into the interpreter, slices follow one another for as long as the
// loop's work between them would do nothing, so the loop sees exactly what one slice at a time
// would show it. The number of slices run.
std::uint64_t run_guest_slices(GameSession& session, std::uint64_t max_slices);

// Window and headless runs from set-up to the exit code (shutdown included).
int run_frames_mode(GameSession& session);

// The fixed shutdown sequence after the loop of a window or headless run; the exit code.
int shut_down(GameSession& session);

// The periodic battery flush, called wherever frames advance: by the loop after every slice and
// by every frame-present hook (headless and windowed), since with present-in-place a game that
// never halts can run a whole session without the loop regaining control.
inline void flush_battery_save_if_due(GameSession& session) {
  if (session.battery) session.battery->flush_if_due(session.ppu->frame_count);
}

// Restores a state file into the running machine and resets what a restore resets. Only where
// no translated frame is live: inside the present hook a load is deferred to the loop
// (request_unwind, then the loop serves it), as slot and rewind loads are.
bool load_state_file(GameSession& session, const std::string& path, std::string* error);

// After a state replaced the machine (file, slot or rewind): the runtime's clock and
// fingerprints restart, the state epoch moves, the run's frame counter follows the picture
// processor, and the call-return stack empties (no host frame of the old machine is live).
void after_state_restored(GameSession& session);

// What a state of this run holds and how the runtime's clock is kept level around it.
debug::SnapshotContext snapshot_context(GameSession& session);

}  // namespace gbavantro
