// The extended view's process-wide hooks and flags, and the published view geometry.
#include "gba/ppu/wide/gba_ppu_wide.h"

#include "gba/ppu/gba_ppu_timing.h"

// Holds the switchboard between the producers and the row passes of the extended view: a producer
// stores a pointer or flag here and the passes read it while drawing a row. A null provider takes
// no part, and bit n of a layer mask admits background n to its provider. The view geometry below
// starts as the plain screen with no margins.
gba::WsTilemapProvider g_ws_tilemap_provider = nullptr;
gba::WsBgXProvider g_ws_bg_x_provider = nullptr;
std::uint32_t g_ws_bg_x_provider_layers = gba::kWsAllBgLayers;
gba::WsBgXyProvider g_ws_bg_xy_provider = nullptr;
std::uint32_t g_ws_bg_xy_provider_layers = gba::kWsAllBgLayers;
gba::WsObjAttrXProvider g_ws_obj_attr_x_provider = nullptr;
gba::WsObjXProvider g_ws_obj_x_provider = nullptr;
gba::WsObjMarginProvider g_ws_obj_margin_provider = nullptr;
int g_ws_obj_native_clip = 0;
int g_ws_pillarbox = 0;
int g_ws_pillarbox_left = 0;
int g_ws_pillarbox_right = 0;
int g_ws_authored_margin_layers = 0;
int g_ws_affine_filter_enabled = 0;
gba::WsAffineFilterProvider g_ws_affine_filter_provider = nullptr;

std::uint32_t g_ws_extra_left = 0;
std::uint32_t g_ws_extra_right = 0;
std::uint32_t g_ws_extra = 0;
std::uint32_t g_ws_view_width = gba::kScreenWidth;
int g_ws_active = 0;

namespace gba {

// The layer masks go back to all backgrounds along with their providers, so a later provider does
// not inherit a narrower mask. The geometry values are left as they are.
void ws_clear_view_hooks() {
  g_ws_tilemap_provider = nullptr;
  g_ws_bg_x_provider = nullptr;
  g_ws_bg_x_provider_layers = kWsAllBgLayers;
  g_ws_bg_xy_provider = nullptr;
  g_ws_bg_xy_provider_layers = kWsAllBgLayers;
  g_ws_obj_attr_x_provider = nullptr;
  g_ws_obj_x_provider = nullptr;
  g_ws_obj_margin_provider = nullptr;
  g_ws_obj_native_clip = 0;
  g_ws_pillarbox = 0;
  g_ws_pillarbox_left = 0;
  g_ws_pillarbox_right = 0;
  g_ws_authored_margin_layers = 0;
  g_ws_affine_filter_enabled = 0;
  g_ws_affine_filter_provider = nullptr;
}

}  // namespace gba
