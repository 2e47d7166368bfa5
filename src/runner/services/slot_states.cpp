// Slot states, suspend states and the rewind ring. Loads reset what a restore resets (through
// load_state_file or the rewind's own steps); inside the present hook they are deferred to the
// loop, so no translated frame goes on over the replaced machine.
#include "runner/services/slot_states.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "debug/snapshot/snapshot.h"
#include "platform/atomic_file.h"
#include "platform/printable_text.h"
#include "runner/startup/exit_reports.h"
#include "runner/startup/game_session.h"
#include "runner/services/run_services.h"
#include "runner/window/window_run.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro {
namespace {

constexpr std::uint64_t kRewindDistance = 60;  // frames a rewind goes back at least
constexpr std::uint64_t kFramesPerSecond = 60;

// The battery save's path; a cartridge without a save chip still names one for its states.
std::string save_path(const GameSession& s) {
  // The battery's own path wins, then the save_path argument, then a name derived from the ROM
  // path.
  if (!s.battery->path().empty()) return s.battery->path();
  return s.args.save_path.empty() ? save_path_for_rom(s.args.rom_path) : s.args.save_path;
}

void after_restore_presented(GameSession& s) {
  s.last_presented_frame = s.counters.frame - 1;  // the restored frame is presented at once
  // The pacer exists only in a window run. It starts afresh, since its timing belongs to the time
  // before the restore.
  if (s.window_run != nullptr && s.window_run->pacer) s.window_run->pacer->reset();
}

// Drops the newest points until the `keep` oldest are left: with 10 points and keep 4, the last
// six go. Their buffers move to spare for later captures.
void drop_rewind_points(RewindRing& ring, std::size_t keep) {
  while (ring.points.size() > keep) {
    ring.spare.push_back(std::move(ring.points.back().bytes));
    ring.points.pop_back();
  }
}

void load_slot_now(GameSession& s, int slot) {
  const std::string path = slot_state_path(save_path(s), slot);
  std::string error;
  // A failed load returns before the ring is touched, so the rewind history survives it.
  if (!load_state_file(s, path, &error)) {
    std::fprintf(stderr, "[gbavantro:runtime] savestate load (slot %d) failed: %s\n", slot, error.c_str());
    return;
  }
  std::printf("savestate_loaded slot=%d path=\"%s\" pc=0x%08x frame=%" PRIu64 "\n", slot, path.c_str(), g_cpu.R[15],
              s.counters.frame);
  std::fflush(stdout);
  after_restore_presented(s);
  RewindRing& ring = s.services.rewind;
  // The old points belong to the replaced timeline, so all go. The next capture is due at the
  // loaded frame; otherwise a load of an earlier frame would wait for the old, higher number.
  drop_rewind_points(ring, 0);
  ring.next_capture = s.counters.frame;
}

void rewind_now(GameSession& s) {
  RewindRing& ring = s.services.rewind;
  const std::uint64_t now = s.ppu->frame_count;
  // Clamped at 0 because the subtraction is unsigned: frame 30 gives 0, frame 205 gives 145.
  const std::uint64_t target = now < kRewindDistance ? 0 : now - kRewindDistance;
  std::size_t found = ring.points.size();
  // Searches from the newest point back for the first one old enough. With points at 130, 140 and
  // 150 and target 145 it takes 140. i stays one above the index so that the unsigned countdown
  // can end at 0.
  for (std::size_t i = ring.points.size(); i > 0; --i) {
    if (ring.points[i - 1].frame <= target) {
      found = i - 1;
      break;
    }
  }
  // Nothing was old enough, or the ring is empty.
  if (found == ring.points.size()) {
    std::fprintf(stderr, "[gbavantro:runtime] rewind history is not ready yet\n");
    return;
  }
  // A reference into the ring, so points may be dropped only after the load has read it.
  const std::vector<std::uint8_t>& bytes = ring.points[found].bytes;
  std::string error;
  if (!debug::load_state_bytes(bytes.data(), bytes.size(), snapshot_context(s), &error)) {
    std::fprintf(stderr, "[gbavantro:runtime] rewind failed: %s\n", error.c_str());
    return;
  }
  // The mod audio engine is not told on this path; everything else a restore resets is.
  after_state_restored(s);
  // Keeps the restored point itself and drops the later ones, which belong to the abandoned
  // future.
  drop_rewind_points(ring, found + 1);
  after_restore_presented(s);
  // The ring still holds the restored point, so the next capture is a full interval away.
  ring.next_capture = s.counters.frame + ring.interval;
  std::printf("rewind_loaded frame=%" PRIu64 "\n", s.counters.frame);
  std::fflush(stdout);
}

}  // namespace

std::string state_path_with_suffix(const std::string& save_path, const std::string& suffix) {
  const std::size_t slash = save_path.find_last_of('/');
  const std::size_t dot = save_path.find_last_of('.');
  // A dot counts only after the last '/': "saves/game.sav" with ".state1" gives
  // "saves/game.state1", but "my.dir/game" gives "my.dir/game.state1".
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? save_path.substr(0, dot) : save_path) + suffix;
}

std::string slot_state_path(const std::string& save_path, int slot) {
  return state_path_with_suffix(save_path, ".state" + std::to_string(slot));
}
std::string suspend_state_path(const std::string& save_path) {
  return state_path_with_suffix(save_path, ".suspend.state");
}
std::string suspend_pending_path(const std::string& save_path) {
  return state_path_with_suffix(save_path, ".suspend.pending");
}
void clear_suspend_pending(const std::string& save_path) {
  std::error_code ignored;
  // The error_code form does not throw, and a missing marker is no failure.
  std::filesystem::remove(suspend_pending_path(save_path), ignored);
}

// Unlike a load, a save runs at once even inside the present hook, since it replaces nothing under
// live frames.
void save_slot_state(GameSession& s, int slot) {
  const std::string path = slot_state_path(save_path(s), slot);
  std::string error;
  if (!debug::save_state(path.c_str(), snapshot_context(s), &error)) {
    std::fprintf(stderr, "[gbavantro:runtime] savestate save (slot %d) failed: %s\n", slot, error.c_str());
    return;
  }
  std::printf("savestate_saved slot=%d path=\"%s\"\n", slot, platform::printable(path).c_str());
  std::fflush(stdout);
}

void load_slot_state(GameSession& s, int slot) {
  if (s.services.in_present_hook) {
    // Only one slot is remembered, so a later request before the unwind replaces it. The number
    // must not be 0, which serve_unwind reads as no load.
    s.services.deferred.slot = slot;
    request_unwind();
    return;
  }
  load_slot_now(s, slot);
}

void start_rewind(GameSession& s) {
  RewindRing& ring = s.services.rewind;
  const std::uint64_t seconds = s.options.rewind_seconds;
  // An interval of 0 becomes 1, as the capacity below divides by it.
  ring.interval = s.options.rewind_interval != 0 ? s.options.rewind_interval : 1;
  // Rounds up, plus one because n points span n - 1 intervals. 10 seconds at interval 7: 600
  // frames need 86 intervals, so 87 points.
  ring.capacity = seconds == 0 ? 0 : (seconds * kFramesPerSecond + ring.interval - 1) / ring.interval + 1;
  ring.next_capture = s.ppu->frame_count;
}

void rewind_capture(GameSession& s) {
  RewindRing& ring = s.services.rewind;
  const std::uint64_t now = s.ppu->frame_count;
  if (ring.capacity == 0 || now < ring.next_capture) return;
  // Moved on before the attempt, so a failed capture is tried again after an interval and not on
  // the next call.
  ring.next_capture = now + ring.interval;
  RewindPoint point{now, {}};
  if (!ring.spare.empty()) {
    // Takes over a dropped point's buffer, so its memory can be used again.
    point.bytes = std::move(ring.spare.back());
    ring.spare.pop_back();
  }
  std::string error;
  if (!debug::save_state_bytes(&point.bytes, snapshot_context(s), &error)) {
    std::fprintf(stderr, "[gbavantro:runtime] rewind capture failed: %s\n", error.c_str());
    ring.spare.push_back(std::move(point.bytes));
    return;
  }
  ring.points.push_back(std::move(point));
  // Drops from the oldest end; once the ring is full, each capture frees the buffer for the next.
  while (ring.points.size() > ring.capacity) {
    ring.spare.push_back(std::move(ring.points.front().bytes));
    ring.points.pop_front();
  }
}

void rewind_restore(GameSession& s) {
  if (s.services.in_present_hook) {
    s.services.deferred.rewind = true;
    request_unwind();
    return;
  }
  rewind_now(s);
}

void serve_unwind(GameSession& s) {
  if (!g_runtime_unwind_request) return;
  g_runtime_unwind_request = false;
  // Copied and cleared before the loads run, so no request is served twice.
  DeferredLoads pending = s.services.deferred;
  s.services.deferred = {};
  if (pending.slot != 0) load_slot_now(s, pending.slot);
  // With both pending, a slot load that succeeded has emptied the ring, so this rewind only
  // reports that history is not ready.
  if (pending.rewind) rewind_now(s);
}

std::string state_save_path(const GameSession& s) { return save_path(s); }

void run_suspend_sequence(GameSession& s, bool terminating) {
  // The battery save goes first and does not depend on the suspend state; a failure is only
  // reported, and the sequence goes on.
  const bool flushed = s.battery->flush();
  write_session_diagnostics(s, terminating ? "terminating" : "background", s.ppu->frame_count);
  const std::string state = suspend_state_path(save_path(s));
  std::string error;
  const bool saved = debug::save_state(state.c_str(), snapshot_context(s), &error);
  // The marker follows a finished state, because a resume needs both files. Its text is the frame
  // number, but try_suspend_resume checks only that the file exists.
  if (saved) {
    const std::string marker = std::to_string(s.ppu->frame_count) + "\n";
    std::string marker_error;
    if (!platform::write_file_atomic(suspend_pending_path(save_path(s)), marker, &marker_error)) {
      std::fprintf(stderr, "[gbavantro:runtime] suspend marker write failed: %s\n",
                   platform::printable(marker_error).c_str());
    }
  }
  // Set only when terminating; a move to the background leaves the flag as it was.
  if (terminating) s.services.suspend_on_terminate = saved;
  std::fprintf(stderr, "[gbavantro:runtime] %s: save=%s suspend_state=%s%s%s\n",
               terminating ? "terminating" : "entering background", flushed ? "flushed" : "FAILED",
               saved ? state.c_str() : "FAILED ", saved ? "" : error.c_str(), "");
  std::fflush(stderr);
}

void try_suspend_resume(GameSession& s) {
  if (!s.options.resume_suspend) return;
  std::error_code ignored;
  const std::string marker = suspend_pending_path(save_path(s));
  const std::string state = suspend_state_path(save_path(s));
  // A file that cannot be checked counts as absent, and the game boots normally.
  if (!std::filesystem::exists(marker, ignored) || !std::filesystem::exists(state, ignored)) return;
  std::string error;
  if (load_state_file(s, state, &error)) {
    std::printf("suspend_resumed path=\"%s\" frame=%" PRIu64 "\n", state.c_str(), s.counters.frame);
    std::fflush(stdout);
    s.last_presented_frame = s.counters.frame - 1;
  } else {
    std::fprintf(stderr, "[gbavantro:runtime] suspend resume failed: %s (booting normally)\n", error.c_str());
  }
  // Cleared after success and failure alike, so a state that does not load is not tried again at
  // the next start. The state file itself stays.
  clear_suspend_pending(save_path(s));
}

}  // namespace gbavantro
