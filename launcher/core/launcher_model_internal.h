// Helpers shared by the model's source files; not part of the C surface.
#pragma once

#include "launcher/core/launcher_records.h"

namespace launcher_model {

inline constexpr int kMaxDiscs = 8;

// Slot i's override path, else its default path, else "" (also outside the slots).
const char* disc_effective_path(const LauncherModel* model, int index);
bool has_disc_set(const LauncherModel* model);  // a slot table with at least two slots
bool disc_accepted(const LauncherModel* model);  // status neither 0 nor 3
bool size_known(const LauncherModel* model);     // rom_size_label is not "--"

}  // namespace launcher_model
