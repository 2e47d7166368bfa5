// The native sprite pass from per-line lists. Object attribute memory usually changes once a
// frame (a copy in VBlank), so the entries are decoded, sorted back to front and binned by the
// lines they cover only when its bytes or the display mode bits the decode depends on change;
// a line then visits only the sprites that cover it.
//
// With the sprites visited back to front (descending priority key), the frontmost opaque texel
// of a column is simply the last one written: painting gives the same sprite layer as keeping
// the lowest key, without a comparison per texel.
#include "gba/ppu/gba_ppu_sprite_lines.h"

#include <algorithm>
#include <cstring>

#include "gba/ppu/gba_ppu_sprite_attrs.h"
#include "gba/ppu/gba_ppu_sprite_pairs.h"
#include "gba/ppu/gba_ppu_tile_row.h"
#include "gba/ppu/gba_simd_dispatch.h"

namespace gba::ppu_line {

// The vector helpers below take and return 32-byte vectors; they are internal and always
// inlined, so the calling convention GCC warns about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr std::int32_t kBlockSide = 8;
constexpr std::uint8_t kOpaque = 0xFF;  // flag of an opaque texel, as the 16-colour decode gives
constexpr unsigned kFractionBits = 8;
constexpr std::uint32_t kListWords = kSpriteCount / 64;
constexpr std::uint16_t kCacheDispcntBits = video::kDispcntModeMask | video::kDispcntObj1D;

struct ListedSprite {
  Sprite sprite;
  SpriteTexels texels;  // vram is set per line: the image may move between calls
  AffineParams params;
  std::int32_t key;
  std::uint32_t groups;  // the groups of columns its box spans (PaintContext::groups)
  bool semi;
  bool planned;  // plan holds it: painted by pairs of blocks on lines without windows
  PairPlan plan;
};

// The groups of 16 columns a box from column x on, width wide, spans on screen.
std::uint32_t column_groups(std::int32_t x, std::int32_t width) {
  constexpr auto kGroupColumns = static_cast<std::int32_t>(PaintContext<false>::kGroupColumns);
  const std::int32_t first = std::max(x, 0);
  const std::int32_t end = std::min(x + width, static_cast<std::int32_t>(kScreenWidth));
  if (first >= end) {
    return 0;
  }
  const auto low = static_cast<std::uint32_t>(first / kGroupColumns);
  const auto high = static_cast<std::uint32_t>((end - 1) / kGroupColumns);
  return ((2u << high) - 1) & ~((1u << low) - 1);
}

// The decoded entries and the lists of one image of object attribute memory.
struct SpriteLines {
  bool valid;
  // Set when listed_sprites_blend has just checked the image for the line being composed, so
  // the sprite pass of the same line need not compare it again; the pass clears it.
  bool checked_for_line;
  std::uint16_t dispcnt_bits;
  std::uint8_t oam[video::kOamSize];
  std::uint32_t count;
  ListedSprite sprites[kSpriteCount];  // drawable entries, back to front
  // Bit i of a line's words: sprites[i] covers the line.
  std::uint64_t lines[kScreenHeight][kListWords];
  std::uint64_t semi[kListWords];  // bit i: sprites[i] is semi-transparent

  void refresh(const std::uint8_t* image, std::uint16_t dispcnt) {
    const auto bits = static_cast<std::uint16_t>(dispcnt & kCacheDispcntBits);
    if (valid && bits == dispcnt_bits && std::memcmp(oam, image, sizeof oam) == 0) {
      return;
    }
    std::memcpy(oam, image, sizeof oam);
    dispcnt_bits = bits;
    valid = true;
    rebuild(dispcnt);
  }

  void rebuild(std::uint16_t dispcnt) {
    count = 0;
    for (std::uint32_t n = 0; n < kSpriteCount; ++n) {
      Sprite s;
      if (!decode_sprite(oam, n, dispcnt, s) || s.obj_mode == kObjModeWindow ||
          s.obj_mode == kObjModeProhibited) {
        continue;
      }
      ListedSprite& out = sprites[count++];
      out.sprite = s;
      out.texels = sprite_texels(s, nullptr, dispcnt);
      out.params = s.affine ? sprite_affine_params(oam, s.affine_group) : AffineParams{};
      out.key = obj_key(s.priority, n);
      out.groups = column_groups(s.x, s.box_w());
      out.semi = s.obj_mode == kObjModeSemiTransparent;
      out.planned = plan_pairs(s, out.texels, out.plan);
    }
    std::sort(sprites, sprites + count,
              [](const ListedSprite& a, const ListedSprite& b) { return a.key > b.key; });
    std::memset(lines, 0, sizeof lines);
    std::memset(semi, 0, sizeof semi);
    for (std::uint32_t i = 0; i < count; ++i) {
      const Sprite& s = sprites[i].sprite;
      if (s.obj_mode == kObjModeSemiTransparent) {
        semi[i / 64] |= std::uint64_t{1} << (i % 64);
      }
      const std::int32_t first = std::max(s.y, 0);
      const std::int32_t end = std::min(s.y + s.box_h(), static_cast<std::int32_t>(kScreenHeight));
      for (std::int32_t l = first; l < end; ++l) {
        lines[l][i / 64] |= std::uint64_t{1} << (i % 64);
      }
    }
  }
};

// One cache per thread: any picture processor on the thread shares it, and a different image
// of object attribute memory simply rebuilds it.
thread_local SpriteLines t_lines;

// One 8-texel block row of a plain sprite at native columns block_x + first .. block_x + end.
// A 16-colour row is decoded through the sprite's split bank in the given texel order (mirrored
// for a flipped sprite); a 256-colour row arrives already mirrored.
template <bool kWindows>
[[gnu::always_inline]] inline void paint_block(const LineInput& in, bool colors256,
                                               const SplitBank& bank, bool hflip,
                                               std::uint64_t texels, std::int32_t block_x,
                                               std::int32_t first, std::int32_t end,
                                               PaintContext<kWindows>& ctx) {
  std::uint16_t colors[kBlockSide];
  std::uint8_t opaque[kBlockSide];
  if (colors256) {
    for (std::int32_t k = 0; k < kBlockSide; ++k, texels >>= 8) {
      const auto index = static_cast<std::uint32_t>(texels) & 0xFF;
      colors[k] = in.obj_color(index);
      opaque[k] = index != 0 ? kOpaque : 0;
    }
  } else {
    decode_16_color_split(bank, static_cast<std::uint32_t>(texels), kTexelOrder[hflip], colors,
                          opaque);
  }
  if (!kWindows && first == 0 && end == kBlockSide) {
    ctx.put_block(static_cast<std::uint32_t>(block_x), colors, opaque);
    return;
  }
  for (std::int32_t k = first; k < end; ++k) {
    if (opaque[k] != 0) {
      ctx.put(static_cast<std::uint32_t>(block_x + k), colors[k]);
    }
  }
}

template <bool kWindows>
[[gnu::always_inline]] inline void paint_regular(const LineInput& in, const Sprite& sprite,
                                                 const SpriteTexels& t,
                                                 PaintContext<kWindows>& ctx) {
  // Kept in locals: the row stores below may alias anything as far as the compiler knows.
  const std::int32_t sx = sprite.x;
  const bool hflip = sprite.hflip;
  const bool vflip = sprite.vflip;
  const bool colors256 = t.colors256;
  const auto r = static_cast<std::uint32_t>(static_cast<std::int32_t>(in.line) - sprite.y);
  const auto blocks_high = static_cast<std::uint32_t>(sprite.h / kBlockSide);
  const std::uint32_t block_row = vflip ? blocks_high - 1 - r / kBlockSide : r / kBlockSide;
  const std::uint32_t row = vflip ? kBlockSide - 1 - r % kBlockSide : r % kBlockSide;
  const auto blocks_wide = static_cast<std::uint32_t>(sprite.w / kBlockSide);
  const auto width = static_cast<std::int32_t>(kScreenWidth);
  const SplitBank bank = colors256 ? SplitBank{}
                                   : split_bank(in.pal + video::kObjPaletteOffset + 2 * t.bank);
  for (std::uint32_t b = 0; b < blocks_wide; ++b) {
    const std::int32_t block_x = sx + static_cast<std::int32_t>(b) * kBlockSide;
    const std::int32_t first = std::max(0, -block_x);
    const std::int32_t end = std::min(kBlockSide, width - block_x);
    if (first >= end) {
      continue;
    }
    const std::uint32_t bx = hflip ? blocks_wide - 1 - b : b;
    std::uint64_t texels = t.block_row(t.block_tile(bx, block_row), row);
    if (texels == 0) {
      continue;
    }
    if (colors256 && hflip) {
      texels = mirror_texel_row(texels, true);
    }
    paint_block(in, colors256, bank, hflip, texels, block_x, first, end, ctx);
  }
}

template <bool kWindows>
void paint_affine(const LineInput& in, const Sprite& s, const SpriteTexels& texels,
                  const AffineParams& params, PaintContext<kWindows>& context) {
  // Copies in locals: the stores to the painted row could alias their fields as far as the
  // compiler knows, which would reload every one of them per texel. The context copy paints
  // the same row (it holds a reference) and leaves the caller's groups as they are.
  const SpriteTexels t = texels;
  const AffineParams p = params;
  PaintContext<kWindows> ctx = context;
  const std::uint8_t* const pal = in.pal;
  const std::int32_t bw = s.box_w();
  const std::int32_t bh = s.box_h();
  const auto w = static_cast<std::uint32_t>(s.w);
  const auto h = static_cast<std::uint32_t>(s.h);
  const std::int32_t half_w = s.w / 2;
  const std::int32_t half_h = s.h / 2;
  const std::int32_t x0 = s.x;
  const std::int32_t iy = static_cast<std::int32_t>(in.line) - s.y - bh / 2;
  std::int32_t tx = iy * p.pb - (bw / 2) * p.pa;
  std::int32_t ty = iy * p.pd - (bw / 2) * p.pc;
  // Columns off the screen are skipped whole; the texture position still advances over them.
  const std::int32_t first = std::max(0, -x0);
  const std::int32_t end = std::min(bw, static_cast<std::int32_t>(kScreenWidth) - x0);
  tx += first * p.pa;
  ty += first * p.pc;
  // A 16-colour sprite whose blocks all lie inside video RAM: each texel's byte is found from
  // u and v directly, without fetching and unpacking its block row.
  constexpr std::uint32_t kTileBytes = 32;
  constexpr std::uint32_t kRowBytes = 4;
  const std::uint32_t last_block =
      t.tile + (h / kBlockSide - 1) * t.blocks_per_row + (w / kBlockSide - 1);
  if (!t.colors256 &&
      video::kObjTileBase + last_block * kTileBytes + kTileBytes - 1 <= video::kVramLastByte) {
    const std::uint8_t* const tiles = t.vram + video::kObjTileBase + t.tile * kTileBytes;
    const std::uint32_t block_row_bytes = t.blocks_per_row * kTileBytes;
    const std::uint8_t* const bank = pal + video::kObjPaletteOffset + 2 * t.bank;
    const auto inside = [&](std::int32_t c) {
      const auto u = static_cast<std::uint32_t>(half_w + ((tx + c * p.pa) >> kFractionBits));
      const auto v = static_cast<std::uint32_t>(half_h + ((ty + c * p.pc) >> kFractionBits));
      return u < w && v < h;
    };
    // Both texture coordinates move monotonically along the row, so the columns whose texel
    // lies inside the sprite form one run: the columns before and after it are outside.
    std::int32_t lo = 0;
    std::int32_t hi = end - first;
    while (lo < hi && !inside(lo)) {
      ++lo;
    }
    while (hi > lo && !inside(hi - 1)) {
      --hi;
    }
    // Inside the run no texel needs a bounds test; the positions advance by addition again.
    const auto paint_run = [&](auto row_of) {
      std::int32_t u_pos = tx + lo * p.pa;
      std::int32_t v_pos = ty + lo * p.pc;
      for (std::int32_t c = lo; c < hi; ++c, u_pos += p.pa, v_pos += p.pc) {
        const auto u = static_cast<std::uint32_t>(half_w + (u_pos >> kFractionBits));
        const std::uint8_t pair =
            row_of(v_pos)[(u / kBlockSide) * kTileBytes + (u % kBlockSide) / 2];
        const std::uint32_t nibble = (pair >> (4 * (u & 1))) & 0xF;
        if (nibble != 0) {
          ctx.put(static_cast<std::uint32_t>(x0 + first + c), load16(bank + 2 * nibble));
        }
      }
    };
    const auto texel_row = [&](std::int32_t v_pos) {
      const auto v = static_cast<std::uint32_t>(half_h + (v_pos >> kFractionBits));
      return tiles + (v / kBlockSide) * block_row_bytes + (v % kBlockSide) * kRowBytes;
    };
    if (lo < hi && p.pc == 0) {
      // The row stays on one texel row (no rotation): its address is found once.
      const std::uint8_t* const fixed = texel_row(ty);
      paint_run([fixed](std::int32_t) { return fixed; });
    } else {
      paint_run(texel_row);
    }
    return;
  }
  for (std::int32_t c = first; c < end; ++c, tx += p.pa, ty += p.pc) {
    const auto u = static_cast<std::uint32_t>(half_w + (tx >> kFractionBits));
    const auto v = static_cast<std::uint32_t>(half_h + (ty >> kFractionBits));
    if (u >= w || v >= h) {
      continue;
    }
    const std::uint32_t index = t.texel(u, v);
    if (index != 0) {
      ctx.put(static_cast<std::uint32_t>(x0 + c), load16(pal + video::kObjPaletteOffset + 2 * index));
    }
  }
}

// Paints the listed sprites of the line back to front.
template <bool kWindows>
// Returns the groups of columns painted (PaintContext::groups).
[[gnu::always_inline]] inline std::uint32_t paint_line(const LineInput& in,
                                                       const SpriteLines& lines,
                                              const std::uint64_t* words,
                                              const std::uint8_t* control, PaintedRow& row) {
  const std::uint8_t base = static_cast<std::uint8_t>(
      kValid | (((in.bldcnt >> (video::kBldcntSecondShift + video::kBldcntObjBit)) & 1u) != 0
                    ? kSecondTarget
                    : 0));
  const bool first_target = ((in.bldcnt >> (video::kBldcntFirstShift + video::kBldcntObjBit)) & 1u) != 0;
  PaintContext<kWindows> ctx{row, control, {0, 0}, 0};
  const std::uint8_t* const vram = in.vram;
  for (std::uint32_t w = 0; w < kListWords; ++w) {
    for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
      const ListedSprite& listed = lines.sprites[w * 64 + static_cast<std::uint32_t>(__builtin_ctzll(bits))];
      const auto with_effects = static_cast<std::uint8_t>(
          base | (first_target ? kFirstTarget : 0) | (listed.semi ? kSemiTransparent : 0));
      ctx.rank_by_effects[0] = layer_rank(listed.key, layer_meta(kLayerObj, base));
      ctx.rank_by_effects[1] = layer_rank(listed.key, layer_meta(kLayerObj, with_effects));
      ctx.groups |= listed.groups;
      if constexpr (!kWindows) {
        if (listed.planned) {
          paint_planned_pairs(listed.plan, vram, in.pal, in.line, ctx);
          continue;
        }
      }
      const Sprite& s = listed.sprite;
      SpriteTexels t = listed.texels;
      t.vram = vram;
      if (s.affine) {
        paint_affine(in, s, t, listed.params, ctx);
      } else {
        paint_regular(in, s, t, ctx);
      }
    }
  }
  return ctx.groups;
}

}  // namespace

bool listed_sprites_blend(const std::uint8_t* oam, std::uint16_t dispcnt, std::uint32_t line) {
  SpriteLines& lines = t_lines;
  lines.refresh(oam, dispcnt);
  lines.checked_for_line = true;
  const std::uint64_t* words = lines.lines[line];
  return ((words[0] & lines.semi[0]) | (words[1] & lines.semi[1])) != 0;
}

GBA_SIMD_CLONES
void render_sprites_listed(const LineInput& in, LineLayers& layers) {
  SpriteLines& lines = t_lines;
  if (!lines.checked_for_line) {
    lines.refresh(in.oam, in.dispcnt);
  }
  lines.checked_for_line = false;
  const std::uint64_t* words = lines.lines[in.line];
  if ((words[0] | words[1]) == 0) {
    return;
  }
  PaintedRow row;
  std::fill(std::begin(row.rank), std::end(row.rank), layer_rank(kEmptyKey, 0));
  std::uint32_t groups;
  if ((in.dispcnt & video::kDispcntAnyWindow) != 0) {
    groups = paint_line<true>(in, lines, words, layers.control, row);
  } else {
    groups = paint_line<false>(in, lines, words, nullptr, row);
  }
  offer_row(row, groups, layers);
}

}  // namespace gba::ppu_line
