// Foreign presentation hooks: an outside producer may replace the game's background layers with
// a full-screen image, draw a small alpha-blended overlay over them, or move, scale and hide
// selected sprites (and lift a rectangle of a text background over the image) without touching
// video memory. The producer owns the data, which must stay valid while installed. All three
// pointers are null unless installed; the picture processor clears them on reset and on loading
// a state.
#pragma once

#include <cstdint>

namespace gba {

struct GbaForeignScreenOverlay {
  std::uint32_t version;        // must be kForeignOverlayVersion
  const std::uint16_t* colors;  // BGR555
  const std::uint8_t* alpha;    // 0..16; 16 is opaque
  std::int16_t x;
  std::int16_t y;
  std::uint16_t width;   // 1..64
  std::uint16_t height;  // 1..64
  std::uint16_t stride;  // width..64 elements per row of colors and alpha
  std::int16_t reserved16;
  std::uint32_t reserved32;
};

struct GbaForeignObjFocusTransform {
  std::uint32_t version;  // must be kForeignFocusVersion
  std::int16_t source_x;
  std::int16_t source_y;
  std::int16_t target_x;
  std::int16_t target_y;
  std::uint16_t half_width;
  std::uint16_t half_height;
  std::uint32_t flags;
  std::uint16_t tile_first;
  std::uint16_t tile_count;
  std::uint16_t tile_first2;
  std::uint16_t tile_count2;
  std::uint16_t scale;  // 0, or 128..256 in 1/256 units
  std::int16_t reserved0;
  std::uint64_t keep_mask_low;   // sprites 0-63
  std::uint64_t keep_mask_high;  // sprites 64-127
  std::uint8_t bg_mask;
  std::uint8_t bg_enable;
  std::int16_t reserved1;
  std::uint16_t map_x;
  std::uint16_t map_y;
  std::uint16_t map_width;
  std::uint16_t map_height;
  std::uint16_t screen_x;
  std::uint16_t screen_y;
  std::uint16_t screen_width;
  std::uint16_t screen_height;
};

inline constexpr std::uint32_t kForeignOverlayVersion = 1;
inline constexpr std::uint32_t kForeignFocusVersion = 9;

// Focus transform flags.
inline constexpr std::uint32_t kFocusCornerOnly = 1u << 1;
inline constexpr std::uint32_t kFocusTileRanges = 1u << 2;
inline constexpr std::uint32_t kFocusHideLarge = 1u << 3;
inline constexpr std::uint32_t kFocusHideOthers = 1u << 4;
inline constexpr std::uint32_t kFocusKeepMask = 1u << 5;
inline constexpr std::uint32_t kFocusFlagsMax = 63;

enum ForeignFocusCode : int { kFocusUnchanged = 0, kFocusMoved = 1, kFocusHidden = 2 };

struct ForeignFocusResult {
  int code = kFocusUnchanged;
  std::int32_t scale = 256;  // 1/256 units
};

namespace foreign_presentation_internal {

// 240 x 160 BGR555 values, row-major.
void set_background(const std::uint16_t* image);
const std::uint16_t* background();
void set_obj_focus(const GbaForeignObjFocusTransform* transform);
const GbaForeignObjFocusTransform* obj_focus();
void set_screen_overlay(const GbaForeignScreenOverlay* overlay);
const GbaForeignScreenOverlay* screen_overlay();
void clear();

bool valid_foreign_obj_focus(const GbaForeignObjFocusTransform* transform);
bool valid_screen_overlay(const GbaForeignScreenOverlay* overlay);
// The installed transform applied to one sprite with top-left (x, y) and drawn box w x h;
// scalable is true for regular sprites. May move x and y.
ForeignFocusResult apply_foreign_obj_focus(std::int32_t* x, std::int32_t* y, std::int32_t w,
                                           std::int32_t h, std::uint32_t tile, bool scalable,
                                           std::uint32_t entry);

}  // namespace foreign_presentation_internal
}  // namespace gba
