// The mods step of a netplay match start: the model's mods table, or a stand-in set here by a test.
#include "launcher/ui/netplay/np_match_mods.h"

#include "launcher/core/launcher_mod_records.h"
#include "launcher/core/launcher_model_record.h"

namespace {

bool s_override_set = false;
NpSessionMods s_override;

}  // namespace

NpSessionMods np_session_mods(const LauncherModel* model) {
  if (s_override_set) return s_override;
  NpSessionMods mods;
  const VantroLauncherCModCallbacks* table = model != nullptr ? model->mods : nullptr;
  if (table == nullptr) return mods;
  mods.user_data = table->user_data;
  mods.apply_for_session = table->apply_for_session;
  mods.last_error = table->last_error;
  return mods;
}

void np_set_session_mods_override(const NpSessionMods* mods) {
  s_override_set = mods != nullptr;
  if (mods != nullptr) s_override = *mods;
}
