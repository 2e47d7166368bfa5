// The extended wide view: rows of a view wider and taller than the 240 x 160 game screen, and
// the process-wide hooks and flags through which outside producers supply what the game never
// drew (map entries and sprites beyond the screen) and decide which margin pixels stay black.
//
// Every hook is a plain function pointer, null unless installed, and every flag is 0 unless
// set; both layer masks start at 0xF. Any of them may change between rows. Coordinates handed
// to hooks are native (x = 0 is the first game column, y = 0 the first game line; margins are
// negative or beyond 239 and 159) unless a parameter says view column.
#pragma once

#include <cstdint>

namespace gba {

// One sprite pixel a margin producer supplies for a native column.
struct WsMarginObjPixel {
  std::uint16_t color;     // BGR555; bit 15 set means transparent
  std::uint8_t priority;   // 0..3; larger values make the entry ignored
  std::uint8_t order;      // bits 0-6: order among sprites of the same priority
};
static_assert(sizeof(WsMarginObjPixel) == 4);

inline constexpr std::uint32_t kWsAllBgLayers = 0xF;     // bit n: BGn
inline constexpr std::uint32_t kWsMaxMarginObjPixels = 576;

// Map entry for a text-background pixel outside the screen: 1 uses *entry, 2 keeps the entry
// read from the map, anything else makes the pixel transparent.
using WsTilemapProvider = int (*)(std::uint32_t bg, std::int32_t x, std::int32_t y,
                                  std::uint16_t* entry);
// Remaps the native column a text-background pixel samples: negative drops the pixel,
// positive takes *x (preset to the native column), 0 keeps it.
using WsBgXProvider = int (*)(std::uint32_t bg, std::uint32_t view_column, std::int32_t line,
                              std::int32_t* x);
// Remaps both coordinates: negative drops the pixel, positive samples (*x_out, *y_out).
using WsBgXyProvider = int (*)(std::uint32_t bg, std::int32_t x, std::int32_t line,
                               std::int32_t* x_out, std::int32_t* y_out);
// Replace a sprite's x when they answer non-zero (*x preset to the raw 9-bit x).
using WsObjAttrXProvider = int (*)(std::uint32_t entry, std::uint32_t attr0, std::uint32_t attr1,
                                   std::uint32_t attr2, std::int32_t* x);
using WsObjXProvider = int (*)(std::uint32_t raw_x, std::int32_t* x);
// Sprite pixels for native columns first .. first + count - 1 of a line; null draws nothing.
using WsObjMarginProvider = const WsMarginObjPixel* (*)(std::int32_t line, std::int32_t* first,
                                                        std::uint32_t* count,
                                                        std::uint32_t reserved);
// Non-zero: smooth affine background bg on this line (bgcnt_high: BGnCNT bits 8-15; ref_x: the
// X reference point as a 28-bit signed value).
using WsAffineFilterProvider = int (*)(std::uint32_t bg, std::int32_t line,
                                       std::uint32_t bgcnt_high, std::int32_t ref_x);

}  // namespace gba

extern gba::WsTilemapProvider g_ws_tilemap_provider;
extern gba::WsBgXProvider g_ws_bg_x_provider;
extern std::uint32_t g_ws_bg_x_provider_layers;
extern gba::WsBgXyProvider g_ws_bg_xy_provider;
extern std::uint32_t g_ws_bg_xy_provider_layers;
extern gba::WsObjAttrXProvider g_ws_obj_attr_x_provider;
extern gba::WsObjXProvider g_ws_obj_x_provider;
extern gba::WsObjMarginProvider g_ws_obj_margin_provider;
// Sprites are drawn only inside the native 240 columns.
extern int g_ws_obj_native_clip;
// Both side margins black on lines with a background enabled.
extern int g_ws_pillarbox;
extern int g_ws_pillarbox_left;
extern int g_ws_pillarbox_right;
// The game supplies its own margin content: margin lines are rendered and margin pixels ignore
// the window enable bits.
extern int g_ws_authored_margin_layers;
extern int g_ws_affine_filter_enabled;
extern gba::WsAffineFilterProvider g_ws_affine_filter_provider;

// View geometry the game runner publishes after configuring the margins, for the host and for
// producers: extra columns left and right, the larger of the two, the view width and whether any
// margin is set.
extern std::uint32_t g_ws_extra_left;
extern std::uint32_t g_ws_extra_right;
extern std::uint32_t g_ws_extra;
extern std::uint32_t g_ws_view_width;
extern int g_ws_active;

namespace gba {

// Every hook null, every flag 0 and both layer masks 0xF: the state a run starts from. The
// published geometry is left alone.
void ws_clear_view_hooks();

// One view row: line runs from -top to 159 + bottom; writes width * 3 bytes at
// out + (top + line) * width * 3. View column v shows native column v - left. Widths beyond
// the widest view (576) are not drawn.
void render_scanline_wide(std::uint8_t* out, std::int32_t line, std::uint16_t dispcnt,
                          const std::uint8_t* io, const std::uint8_t* vram,
                          const std::uint8_t* oam, const std::uint8_t* pal, std::uint32_t width,
                          std::uint32_t left, std::uint32_t top);

}  // namespace gba
