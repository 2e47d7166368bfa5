// A host's way to reach the launcher model before the first frame. The host configuration has
// no field for the mods table, so a host that offers mods stores its table into the model here.
// This program never sets a hook; the test host does.
#ifndef GBAVANTRO_LAUNCHER_MODEL_HOOK_H
#define GBAVANTRO_LAUNCHER_MODEL_HOOK_H

#include "launcher/core/launcher_records.h"

// Called once per launcher life with the initialised model, after the bindings load and
// before the first frame. Null removes the hook.
using LauncherModelHook = void (*)(LauncherModel* model, void* user);
void launcher_set_model_hook(LauncherModelHook hook, void* user);

#endif
