// The widescreen sidecar and the provenance probe as a process starts: both records empty, the
// hooks they install null, the view hooks cleared and their switches unset. Both test files arm
// them (a sidecar case also arms the probe), so each case holds one of these for its whole run
// and the cases pass in any order, one process each or all in one.
#pragma once

#include <deque>

#include "gba/ppu/wide/gba_ppu_wide.h"
#include "gba/widescreen/ws_provenance_state.h"
#include "gba/widescreen/ws_sidecar.h"
#include "gba/widescreen/ws_sidecar_state.h"
#include "runtime/core/runtime_arm.h"
#include "support/scoped_env.h"

namespace gbavantro::testing {

class WsCleanSlate {
 public:
  WsCleanSlate() {
    for (const char* name : kSwitches) switches_.emplace_back(name, nullptr);
    clear();
  }
  ~WsCleanSlate() { clear(); }
  WsCleanSlate(const WsCleanSlate&) = delete;
  WsCleanSlate& operator=(const WsCleanSlate&) = delete;

 private:
  static constexpr const char* kSwitches[] = {
      "GBAVANTRO_WS_SIDECAR",          "GBAVANTRO_WS_SC_DRAW_METATILE",  "GBAVANTRO_WS_SC_TILEMAP_PTRS",
      "GBAVANTRO_WS_SC_MAPHEADER",     "GBAVANTRO_WS_SC_MAIN_STATE",     "GBAVANTRO_WS_SC_FIELD_CALLBACK",
      "GBAVANTRO_WS_SC_CURCOORDS",     "GBAVANTRO_WS_SC_ACTIVE",         "GBAVANTRO_WS_SC_LOGDM",
      "GBAVANTRO_WS_SC_CENTERX",       "GBAVANTRO_WS_SC_CENTERY",        "GBAVANTRO_WS_SC_C2X",
      "GBAVANTRO_WS_SC_C2Y",           "GBAVANTRO_WS_PROBE_DRAW_METATILE", "GBAVANTRO_WS_PROBE_CAMERA",
      "GBAVANTRO_WS_PROBE_MAIN_STATE", "GBAVANTRO_WS_PROBE_FIELD_CALLBACK"};

  static void clear() {
    ws_sidecar_internal::state() = ws_sidecar_internal::SidecarState{};
    ws_provenance_internal::state() = ws_provenance_internal::ProbeState{};
    g_prov_calls = 0;
    g_prov_hits = 0;
    gba::ws_clear_view_hooks();
    g_runtime_fn_entry_hook = nullptr;
    g_runtime_ram_dispatch_hook = nullptr;
  }

  std::deque<ScopedEnv> switches_;  // restored when the case ends, after clear()
};

}  // namespace gbavantro::testing
