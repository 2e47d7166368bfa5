// The two entries of the mods table a netplay match start uses: apply the mods the match
// requires, and the reason when that fails. Null entries skip the mods step.
#pragma once

#include "launcher/core/launcher_records.h"

struct NpSessionMods {
  void* user_data = nullptr;
  int (*apply_for_session)(void* user_data, const char* rom_path) = nullptr;
  const char* (*last_error)(void* user_data) = nullptr;
};

// The model's mods table seen through those two entries.
NpSessionMods np_session_mods(const LauncherModel* model);
// Tests may stand in their own entries (null: back to the model's table).
void np_set_session_mods_override(const NpSessionMods* mods);
