/*
 * Holds the fixed table of launcher panels and decides which of them a page may show. A page
 * passes its profile's list of ids to find_composed, which checks the list, looks the row up in
 * the table and then asks the row's predicate about the model. The caller draws through the
 * returned row, so drawing stays apart from choosing. The C functions at the end give access to
 * the same table without consulting a profile.
 */
#include "launcher/ui/launcher_panels.h"

#include <cstring>

#include "launcher/core/launcher_device_options.h"

namespace {

// A save_media of 2 is enough by itself, 1 also needs a save path, and other values hide the
// panel.
bool avail_save(const LauncherModel* m) {
  if (m->profile == nullptr) return false;
  return m->profile->save_media == 2 || (m->profile->save_media == 1 && m->has_save_path);
}
bool avail_system(const LauncherModel* m) { return m->bios_used; }
bool avail_solar(const LauncherModel* m) { return m->solar_offered; }
bool avail_identity(const LauncherModel* m) { return m->identity_offered; }
bool avail_tpak(const LauncherModel* m) {
  // One enabled port is enough to show the panel; with no ports the loop does not run and it stays
  // hidden.
  const int ports = launcher_model_pak_ports(m);
  for (int i = 0; i < ports; ++i)
    if (launcher_model_tpak_enabled(m, i) != 0  /* a Transfer Pak */) return true;
  return false;
}
bool avail_input(const LauncherModel* m) {
  return launcher_model_multitap_available(m) != 0 || launcher_model_multitap_analog_available(m) != 0 ||
         launcher_model_virtual_stylus_available(m) != 0;
}

}  // namespace

// clang-format off
const LauncherPanel kPanelRegistry[] = {
  // id                   page zone available        draw
  {"game",                0,   0,   nullptr,         panel_game_draw},
  {"controller",          0,   1,   nullptr,         panel_controller_draw},
  {"identity",            0,   1,   avail_identity,  panel_identity_draw},
  {"save",                0,   2,   avail_save,      panel_save_draw},
  {"tpak",                0,   1,   avail_tpak,      panel_tpak_draw},
  {"video",               1,   0,   nullptr,         panel_video_draw},
  {"audio",               1,   1,   nullptr,         panel_audio_draw},
  {"input",               1,   1,   avail_input,     panel_input_draw},
  {"system",              1,   1,   avail_system,    panel_system_draw},
  {"solar",               1,   1,   avail_solar,     panel_solar_draw},
  {"hotkeys",             1,   2,   nullptr,         panel_hotkeys_draw},
  {"controller_config",   2,   2,   nullptr,         panel_controller_config_draw},
  {nullptr,               0,   0,   nullptr,         nullptr},
};
// clang-format on

const LauncherPanel* find_composed(const char* const* list, const char* id, LauncherModel* model) {
  // Null means the same to the caller whether the list is missing, the id is unlisted or unknown,
  // or the predicate refuses. The predicate runs last, only for a row the profile names.
  if (list == nullptr || id == nullptr) return nullptr;
  bool listed = false;
  for (const char* const* p = list; *p != nullptr && !listed; ++p) listed = std::strcmp(*p, id) == 0;
  if (!listed) return nullptr;
  const LauncherPanel* row = launcher_panel_find(id);
  if (row == nullptr) return nullptr;
  if (row->available != nullptr && !row->available(model)) return nullptr;
  return row;
}

extern "C" const char* launcher_backend_name(void) { return "Dear ImGui"; }

// The table is static, so the caller must not free it. No count is given: walk it until the row
// with a null id.
extern "C" const LauncherPanel* launcher_panels_all(void) { return kPanelRegistry; }

// Looks only at the table, with an exact, case-sensitive match. Whether the panel may be shown is
// left to find_composed or launcher_panel_available.
extern "C" const LauncherPanel* launcher_panel_find(const char* id) {
  if (id == nullptr) return nullptr;
  for (const LauncherPanel* row = kPanelRegistry; row->id != nullptr; ++row)
    if (std::strcmp(row->id, id) == 0) return row;
  return nullptr;
}

// Ignores the profile's list, so a panel can be available here and still be absent from a page.
// The predicates read the model unchecked, so it must not be null for a row that has one.
extern "C" int launcher_panel_available(const LauncherPanel* panel, const LauncherModel* model) {
  if (panel == nullptr) return 0;
  if (panel->available == nullptr) return 1;
  return panel->available(model) ? 1 : 0;
}
