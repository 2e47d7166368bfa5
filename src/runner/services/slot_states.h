// Slot states, the suspend state with its marker, and the rewind ring: the files next to the
// battery save and what the host pump does with them.
#pragma once

#include <cstdint>
#include <string>

namespace gbavantro {

struct GameSession;

// The save path with its extension (from the file name's last '.') replaced by the suffix; a
// name without one gets the suffix appended.
std::string state_path_with_suffix(const std::string& save_path, const std::string& suffix);
std::string slot_state_path(const std::string& save_path, int slot);
std::string suspend_state_path(const std::string& save_path);
std::string suspend_pending_path(const std::string& save_path);
void clear_suspend_pending(const std::string& save_path);
// What the state files are named from: the battery save's path, also without a save chip.
std::string state_save_path(const GameSession& s);

void save_slot_state(GameSession& s, int slot);
// Inside the present hook the load waits for the loop (the frames unwind first).
void load_slot_state(GameSession& s, int slot);
void rewind_capture(GameSession& s);
void rewind_restore(GameSession& s);
// Sizes the ring from the launch description and sets its first capture frame.
void start_rewind(GameSession& s);

// Background, terminate or both: flush, diagnostics, suspend state and marker, status line.
void run_suspend_sequence(GameSession& s, bool terminating);
// Start-up, without --load-state and when the game enables it: resume a suspended session.
void try_suspend_resume(GameSession& s);

}  // namespace gbavantro
