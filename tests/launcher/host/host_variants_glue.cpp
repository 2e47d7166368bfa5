// The boot glue's own configurations: glue (filled as the boot glue fills it), null (no
// configuration), in-game (opened from a running game), defaults (default settings to restore).
#include "host/host_variant.h"

namespace {

const HostVariantRegistration kGlue({"glue", nullptr, nullptr});
const HostVariantRegistration kNull({"null", [](HostRun& run) { run.null_config = true; }, nullptr});
const HostVariantRegistration kInGame({"in-game", [](HostRun& run) { run.host.config.in_game = 1; }, nullptr});
const HostVariantRegistration kDefaults({"defaults",
                                         [](HostRun& run) {
                                           run.defaults = run.host.settings;
                                           run.host.config.default_settings = &run.defaults;
                                         },
                                         nullptr});

}  // namespace
