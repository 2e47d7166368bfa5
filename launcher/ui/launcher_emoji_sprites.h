// The colour-emoji sprite store: sprites the netplay texts register, put into the font atlas by
// the frame loop as glyphs of their code points (U+F0000 + index, drawn from the private-use
// area of Dear ImGui's 16-bit characters). Main thread only; sprites live for the process.
#ifndef GBAVANTRO_LAUNCHER_EMOJI_SPRITES_H
#define GBAVANTRO_LAUNCHER_EMOJI_SPRITES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct EmojiSprite {
  std::string text;
  uint32_t codepoint = 0;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  bool ready = false;
  int32_t rect_id = -1;
};

inline constexpr size_t kEmojiSpriteLimit = 1024;
inline constexpr size_t kEmojiSpriteByteLimit = 0x7FFFFF;  // a new sprite only while at most this

extern std::vector<EmojiSprite> g_emoji_sprites;
extern std::unordered_map<std::string, size_t> g_emoji_lookup;  // emoji text -> sprite index
extern int32_t g_emoji_px;              // sprite pixel size; 0 before the first atlas build
extern size_t g_emoji_sprite_bytes;     // pixel bytes of all ready sprites
extern bool g_emoji_atlas_dirty;

#endif
