// Per-line state shared by the passes of the scanline compositor: the layer offers kept per
// screen pixel (the frontmost two), the window control of every pixel and the object-window
// mask. Everything here lives on the compositor's stack for one line.
#pragma once

#include <cstdint>

#include "gba/ppu/gba_ppu_regs.h"
#include "gba/ppu/gba_ppu_timing.h"

namespace gba::ppu_line {

// Priority keys: smaller is in front. Backgrounds sit behind sprites of the same priority
// (sprite keys use 0..127 of the priority's 256, backgrounds 128 + n). Only the order of keys
// matters, so they are kept in 15 bits: game layers below 0x400, a foreign layer in front of
// the backdrop, and the largest value for an empty entry.
inline constexpr std::int32_t kPriorityStride = 256;
inline constexpr std::int32_t kBgKeyBias = 128;
inline constexpr std::int32_t kForeignKey = 0x1000;  // behind every game layer's key
inline constexpr std::int32_t kBackdropKey = 0x7000;
inline constexpr std::int32_t kEmptyKey = 0x7FFF;

inline constexpr std::uint8_t kLayerObj = 4;
inline constexpr std::uint8_t kLayerBackdrop = 5;  // also marks an empty entry

inline constexpr std::uint8_t kFirstTarget = 1u << 0;   // may be the upper layer of an effect
inline constexpr std::uint8_t kSecondTarget = 1u << 1;  // may be the lower layer of a blend
inline constexpr std::uint8_t kValid = 1u << 2;
inline constexpr std::uint8_t kSemiTransparent = 1u << 3;  // a sprite that blends in any mode

// One layer's offer for one screen pixel: the priority key and a payload word holding the
// colour, the layer and the target flags. The colour is kept as fetched (BGR555 with bit 15
// carried into the effects) and expanded to 8 bits per channel only when the line is written
// out, which gives the same bytes as expanding on offer.
class LayerPixel {
 public:
  LayerPixel() = default;  // left unset: the compositor fills every array before reading it
  constexpr LayerPixel(std::uint16_t color, std::uint8_t layer, std::uint8_t flags,
                       std::int32_t key)
      : payload_(pack(color, layer, flags)), key_(key) {}
  constexpr LayerPixel(std::uint32_t payload, std::int32_t key) : payload_(payload), key_(key) {}

  static constexpr std::uint32_t pack(std::uint16_t color, std::uint8_t layer,
                                      std::uint8_t flags) {
    return std::uint32_t{color} | (std::uint32_t{layer} << kLayerShift) |
           (std::uint32_t{flags} << kFlagsShift);
  }
  constexpr std::uint32_t payload() const { return payload_; }
  constexpr std::int32_t key() const { return key_; }
  constexpr std::uint16_t color() const { return static_cast<std::uint16_t>(payload_); }
  constexpr std::uint8_t layer() const { return static_cast<std::uint8_t>(payload_ >> kLayerShift); }
  constexpr std::uint8_t flags() const { return static_cast<std::uint8_t>(payload_ >> kFlagsShift); }
  constexpr bool valid() const { return (flags() & kValid) != 0; }

  static constexpr unsigned kLayerShift = 16;
  static constexpr unsigned kFlagsShift = 24;

 private:
  std::uint32_t payload_;
  std::int32_t key_;
};

inline constexpr LayerPixel kEmptyPixel{0, kLayerBackdrop, 0, kEmptyKey};

constexpr std::int32_t bg_key(std::uint32_t priority, std::uint32_t bg) {
  return static_cast<std::int32_t>(priority) * kPriorityStride + kBgKeyBias +
         static_cast<std::int32_t>(bg);
}
constexpr std::int32_t obj_key(std::uint32_t priority, std::uint32_t entry) {
  return static_cast<std::int32_t>(priority * kPriorityStride + entry);
}

inline std::uint16_t load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// The affine reference registers hold 28-bit two's-complement values (bit 27 is the sign).
inline std::int32_t sign_extend28(std::uint32_t value) {
  return static_cast<std::int32_t>(value << 4) >> 4;
}

// Everything one line's passes read, decoded once.
struct LineInput {
  std::uint32_t line;
  std::uint16_t dispcnt;
  const std::uint8_t* io;
  const std::uint8_t* vram;
  const std::uint8_t* oam;
  const std::uint8_t* pal;
  std::uint16_t bldcnt;
  // False when no sprite on the line is semi-transparent: then only alpha mode or brightness
  // can change a pixel's colour.
  bool sprites_may_blend = true;
  std::uint16_t reg(std::uint32_t offset) const { return load16(io + offset); }
  std::uint16_t bg_color(std::uint32_t index) const { return load16(pal + 2 * index); }
  std::uint16_t obj_color(std::uint32_t index) const {
    return load16(pal + video::kObjPaletteOffset + 2 * index);
  }
  std::uint32_t mode() const { return dispcnt & video::kDispcntModeMask; }
  bool alpha_mode() const {
    return ((bldcnt >> video::kBldcntModeShift) & video::kBldcntModeMask) == video::kBlendAlpha;
  }
};

// Mirrors a packed row of 8 texels of 4 bits (in the low 32 bits) or 8 bits, leftmost texel
// in the low bits: a horizontally flipped tile row becomes a plain one.
inline std::uint64_t mirror_texel_row(std::uint64_t texels, bool colors256) {
  if (colors256) {
    return __builtin_bswap64(texels);
  }
  const std::uint32_t swapped = __builtin_bswap32(static_cast<std::uint32_t>(texels));
  constexpr std::uint32_t kLowNibbles = 0x0F0F0F0F;
  return ((swapped >> 4) & kLowNibbles) | ((swapped & kLowNibbles) << 4);
}

// Layer and flags of an offer as the layer arrays keep them beside the colour.
inline constexpr unsigned kMetaFlagsShift = 8;
constexpr std::uint16_t layer_meta(std::uint8_t layer, std::uint8_t flags) {
  return static_cast<std::uint16_t>(layer | (flags << kMetaFlagsShift));
}

// The per-pixel layer arrays for the frontmost (`top`) and next (`under`) offers: a rank word
// (key in the high half, layer and flags in the low half, so one compare of ranks orders by
// key) and the colour, as separate arrays so the final pass reads plain colour arrays.
inline constexpr unsigned kRankKeyShift = 16;
inline constexpr std::uint32_t kRankKeyMask = 0xFFFF0000;
inline constexpr std::uint32_t kRankMetaMask = 0x0000FFFF;
constexpr std::uint32_t layer_rank(std::int32_t key, std::uint16_t meta) {
  return (static_cast<std::uint32_t>(key) << kRankKeyShift) | meta;
}

// kWidth entries: 240 for the native compositor, the widest view for the extended one.
template <std::uint32_t kWidth>
struct BasicLineLayers {
  static constexpr std::uint32_t kColumns = kWidth;
  std::uint32_t top_rank[kWidth];
  std::uint16_t top_color[kWidth];
  std::uint32_t under_rank[kWidth];
  std::uint16_t under_color[kWidth];
  // Window control of each pixel: bits 0-3 BG0-BG3, bit 4 sprites, bit 5 colour effects.
  std::uint8_t control[kWidth];

  static constexpr unsigned kMetaShift = LayerPixel::kLayerShift;

  static LayerPixel unpack(std::uint32_t rank, std::uint16_t color) {
    return LayerPixel{color | ((rank & kRankMetaMask) << kMetaShift),
                      static_cast<std::int32_t>(rank >> kRankKeyShift)};
  }
  static std::uint32_t rank_of(LayerPixel p) {
    return layer_rank(p.key(), static_cast<std::uint16_t>(p.payload() >> kMetaShift));
  }
  LayerPixel top(std::uint32_t x) const { return unpack(top_rank[x], top_color[x]); }
  LayerPixel under(std::uint32_t x) const { return unpack(under_rank[x], under_color[x]); }
  void set_top(std::uint32_t x, LayerPixel p) {
    top_rank[x] = rank_of(p);
    top_color[x] = p.color();
  }
  void set_under(std::uint32_t x, LayerPixel p) {
    under_rank[x] = rank_of(p);
    under_color[x] = p.color();
  }
  // Inserts an offer given as rank and colour (the insertion rule below).
  void insert(std::uint32_t x, std::uint32_t rank, std::uint16_t color) {
    const std::uint32_t front = top_rank[x];
    if (rank < (front & kRankKeyMask)) {
      under_rank[x] = front;
      under_color[x] = top_color[x];
      top_rank[x] = rank;
      top_color[x] = color;
    } else if (rank < (under_rank[x] & kRankKeyMask)) {
      under_rank[x] = rank;
      under_color[x] = color;
    }
  }
};

struct LineLayers : BasicLineLayers<kScreenWidth> {
  // The foreign focus layer: text-background pixels lifted over a foreign background image.
  LayerPixel focus[kScreenWidth];
  bool obj_window[kScreenWidth];
  bool focus_used;  // the focus layer was cleared and may hold entries this line
};

// The extended view's row: one entry per view column.
using WideLayers = BasicLineLayers<kMaxViewWidth>;

// The insertion rule: the two frontmost offers survive; equal keys never displace.
template <class Layers>
inline void offer(Layers& layers, std::uint32_t x, LayerPixel pixel) {
  layers.insert(x, Layers::rank_of(pixel), pixel.color());
}

// Offer flags of a layer, indexed by whether the pixel's window control enables effects.
struct TargetFlags {
  std::uint8_t by_effects[2];
  std::uint8_t pick(std::uint8_t control) const {
    return by_effects[(control & video::kWinEffects) != 0];
  }
};
inline TargetFlags target_flags(std::uint16_t bldcnt, unsigned first_bit, unsigned second_bit) {
  const std::uint8_t second =
      static_cast<std::uint8_t>(((bldcnt >> second_bit) & 1u) ? kSecondTarget : 0);
  const std::uint8_t first =
      static_cast<std::uint8_t>(((bldcnt >> first_bit) & 1u) ? kFirstTarget : 0);
  return TargetFlags{{static_cast<std::uint8_t>(kValid | second),
                      static_cast<std::uint8_t>(kValid | second | first)}};
}

}  // namespace gba::ppu_line
