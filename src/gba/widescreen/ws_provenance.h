// The widescreen provenance probe: a diagnostic of the extended view. It watches the guest
// routine that draws one 2 x 2-tile metatile into the game's 32 x 32 tile-map buffer, records
// which metatile each buffer cell got last, and at exit reports whether the tile columns the
// wide view would show beyond the native 30 come from the right place in the world or are
// wrap-around aliases of the 256-pixel buffer. It changes nothing in the emulation.
//
// Switches (guest addresses as C integers; unset or empty is 0):
//   GBAVANTRO_WS_PROBE_DRAW_METATILE   the metatile routine; arms the probe when non-zero
//   GBAVANTRO_WS_PROBE_CAMERA          the field camera record (optional)
//   GBAVANTRO_WS_PROBE_MAIN_STATE      main state record; its second word is the main callback
//   GBAVANTRO_WS_PROBE_FIELD_CALLBACK  the main callback of the field screen (optional)
#pragma once

#include <cstdint>

extern "C" {
// Installed into the translated code's function-entry hook.
void ws_prov_fn_entry_hook(std::uint32_t pc);
}

namespace gbavantro {

void ws_provenance_init_from_env();
bool ws_provenance_armed();
// Writes the report; extra_px is the wider of the two side margins. True when written.
bool ws_provenance_dump(const char* path, int extra_px);

}  // namespace gbavantro
