// The mods step of a netplay match start. The mods table of this build does not carry the
// session entries yet; until it does, a stand-in set here (tests, hosts) is used.
#include "launcher/ui/netplay/np_match_mods.h"

namespace {

bool s_override_set = false;
NpSessionMods s_override;

}  // namespace

NpSessionMods np_session_mods(const LauncherModel* model) {
  if (s_override_set) return s_override;
  // TODO: read apply_for_session and last_error from model->mods once the mods table record
  // carries them; until then a model with a mods table starts without the mods step.
  (void)model;
  return NpSessionMods{};
}

void np_set_session_mods_override(const NpSessionMods* mods) {
  s_override_set = mods != nullptr;
  if (mods != nullptr) s_override = *mods;
}
