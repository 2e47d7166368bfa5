// The widescreen sidecar: background tiles for the side margins of the extended view, for games
// that draw their field map into 32 x 32 tile-map buffers one 2 x 2-tile metatile at a time.
// It learns which world tile each buffer cell holds by watching the metatile routine, keeps a
// cache of world tiles around the camera, answers the wide renderer's tile-map provider, and in
// active mode calls the routine itself (its output redirected into spare video RAM) to fill
// the cache beyond the screen. Dormant unless its switches name the guest addresses it needs.
//
// Switches (addresses parsed as C integers: decimal, 0x hexadecimal or leading-0 octal):
//   GBAVANTRO_WS_SIDECAR             non-zero: arm
//   GBAVANTRO_WS_SC_DRAW_METATILE    the metatile routine (required)
//   GBAVANTRO_WS_SC_TILEMAP_PTRS     three words: the BG1, BG2, BG3 buffer addresses (required)
//   GBAVANTRO_WS_SC_MAPHEADER        map header; its first word is the map layout pointer
//   GBAVANTRO_WS_SC_MAIN_STATE       main state record; its second word is the main callback
//   GBAVANTRO_WS_SC_FIELD_CALLBACK   the main callback of the field screen
//   GBAVANTRO_WS_SC_CURCOORDS        the player's metatile position (two signed halfwords)
//   GBAVANTRO_WS_SC_ACTIVE, GBAVANTRO_WS_SC_LOGDM   active fill; log every routine entry
//   GBAVANTRO_WS_SC_CENTERX/Y, GBAVANTRO_WS_SC_C2X/Y camera and provider offsets
#pragma once

#include <cstdint>

extern "C" {
// Installed into the translated code's function-entry hook.
void ws_sidecar_fn_entry_hook(std::uint32_t pc);
// Installed into the extended view's tile-map provider.
int ws_sidecar_provider_adapter(std::uint32_t bg, std::int32_t x, std::int32_t y,
                                std::uint16_t* entry);
}

namespace gbavantro {

extern std::uint64_t g_prov_calls;  // provider calls
extern std::uint64_t g_prov_hits;   // provider calls answered with a cached entry

void ws_sidecar_init_from_env();
bool ws_sidecar_enabled();
bool ws_sidecar_active_mode();
// Passive mode, once per presented frame: copies what the watched buffers hold into the cache.
void ws_sidecar_sync_frame();
// Active mode, once per presented frame and before a frame dump: fills the cache around the
// camera by calling the metatile routine, and sets the pillarbox off the field screen.
void ws_sidecar_active_fill();
// The provider's lookup: 1 with *entry set when the cache holds the world tile the camera puts
// at native pixel (x, y) of background bg, else 0.
int ws_sidecar_tilemap_entry(int bg, int x, int y, std::uint16_t* entry);
// Writes the verify report; extra_px is the wider of the two side margins. True when written.
bool ws_sidecar_dump(const char* path, int extra_px);

}  // namespace gbavantro
