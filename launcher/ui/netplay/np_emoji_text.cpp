// Emoji display and transport forms over the sprite store of the frame loop.
#include "launcher/ui/netplay/np_emoji_text.h"

#include <algorithm>
#include <cstring>
#include <imgui.h>
#include <string>
#include <vector>

#include "launcher/emoji/vantro_emoji.h"
#include "launcher/ui/launcher_emoji_sprites.h"
#include "launcher/ui/launcher_imgui_compat.h"

// Turns emoji sequences into single private code points for drawing, and back into their own bytes
// for sending. emoji_display walks the text, copies plain stretches through copy_sanitised and
// asks sprite_for for an index at each sequence found; emoji_restore uses that index to fetch the
// original bytes. The path back works only because a sprite's place in g_emoji_sprites equals its
// code point minus U+F0000, so entries must keep their positions while display text is in use. The
// input callback runs both conversions in turn to bring an edited field into display form.
std::vector<EmojiSprite> g_emoji_sprites;
// Maps a sequence's bytes to its index in g_emoji_sprites. Failed renders are entered too, so a
// sequence that can't be drawn is not rendered again.
std::unordered_map<std::string, size_t> g_emoji_lookup;
// While this is 0 or less no sprite is looked up or made, and sequences keep their bytes.
int32_t g_emoji_px = 0;
// Running total of the pixel bytes held by rendered sprites; sprite_for tests it before adding
// another.
size_t g_emoji_sprite_bytes = 0;
bool g_emoji_atlas_dirty = false;

namespace {

constexpr uint32_t kSpriteFirst = 0xF0000;
constexpr uint32_t kSpriteLast = kSpriteFirst + kEmojiSpriteLimit - 1;
constexpr uint32_t kReplacement = 0xFFFD;
constexpr size_t kUtf8Max = 4;

// Writes 1 to 4 bytes without a NUL and returns the count, so out needs room for four. U+FFFD
// takes the three-byte branch and gives EF BF BD; U+F0000 takes the last and gives F3 B0 80 80.
size_t put_utf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Length of the UTF-8 piece at s (1 for a bad lead byte or a piece cut by the end).
size_t piece_length(const unsigned char* s, size_t left) {
  size_t n = 1;
  // The tests run from the highest lead byte down, so the first match decides. ASCII and stray
  // continuation bytes (below 0xC0) match none and keep length 1, which lets callers step over
  // broken text byte by byte.
  if (s[0] >= 0xF8) n = 1;
  else if (s[0] >= 0xF0) n = 4;
  else if (s[0] >= 0xE0) n = 3;
  else if (s[0] >= 0xC0) n = 2;
  return n <= left ? n : 1;
}

// Reads s[0] to s[3] unchecked; callers first make sure that the piece is four bytes long.
uint32_t four_byte_codepoint(const unsigned char* s) {
  return (static_cast<uint32_t>(s[0] & 0x07) << 18) | (static_cast<uint32_t>(s[1] & 0x3F) << 12) |
         (static_cast<uint32_t>(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
}

// A code point that would draw as one of our sprites: U+F0000.. itself, or the private-use
// character Dear ImGui holds a sprite under (the same sprite once the text goes back out).
bool names_a_sprite(const unsigned char* s, size_t n) {
  if (n == kUtf8Max) {
    const uint32_t cp = four_byte_codepoint(s);
    return cp >= kSpriteFirst && cp <= kSpriteLast;
  }
  if (n == 3) {
    const uint32_t cp = (static_cast<uint32_t>(s[0] & 0x0F) << 12) | (static_cast<uint32_t>(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    return cp >= vui::kPrivateUseFirst && cp <= vui::kPrivateUseLast;
  }
  return false;
}

// Appends to a fixed buffer. pos never passes size - 1, which leaves one byte for the NUL that the
// owner writes at the end; size must be at least 1, or the unsigned room calculation would wrap.
struct Writer {
  char* out;
  size_t size;
  size_t pos = 0;
  // Bounded copy of kept bytes.
  void bytes(const char* s, size_t n) {
    const size_t room = size - 1 - pos;
    n = std::min(n, room);
    std::memcpy(out + pos, s, n);
    pos += n;
  }
  // A whole code point or nothing.
  bool codepoint(uint32_t cp) {
    char b[kUtf8Max];
    const size_t n = put_utf8(cp, b);
    if (pos + n >= size) return false;
    std::memcpy(out + pos, b, n);
    pos += n;
    return true;
  }
  bool full() const { return pos + 1 >= size; }
};

// Copies host text, replacing sprite code points it carries with U+FFFD.
bool copy_sanitised(Writer& w, const char* text, size_t from, size_t to) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t p = from;
  // Pieces are measured against `to`, not the end of the string, so a character is never read past
  // the stretch. The result is true only when the whole stretch was copied; an empty stretch
  // counts as copied.
  while (p < to && !w.full()) {
    const size_t n = piece_length(s + p, to - p);
    if (names_a_sprite(s + p, n)) {
      if (!w.codepoint(kReplacement)) return false;
      p += n;
      continue;
    }
    // A piece that doesn't fit ends the copy here, so the cut in bytes() never splits a character.
    if (w.pos + n >= w.size) return false;
    w.bytes(text + p, n);
    p += n;
  }
  return p >= to;
}

// The sprite index of a sequence, creating (and rendering) one while the limits allow; -1 when
// the sequence keeps its bytes.
long sprite_for(const char* seq, size_t len) {
  if (g_emoji_px <= 0) return -1;
  const std::string key(seq, len);
  const auto found = g_emoji_lookup.find(key);
  // The lookup comes before the limits, so sequences already known still get their sprite once the
  // table is full.
  if (found != g_emoji_lookup.end()) return g_emoji_sprites[found->second].ready ? static_cast<long>(found->second) : -1;
  if (g_emoji_sprites.size() >= kEmojiSpriteLimit || g_emoji_sprite_bytes > kEmojiSpriteByteLimit) return -1;
  EmojiSprite sprite;
  sprite.text = key;
  // Taken from the size before the push, which ties the code point to the index: the sixth sprite
  // gets index 5 and U+F0005.
  sprite.codepoint = kSpriteFirst + static_cast<uint32_t>(g_emoji_sprites.size());
  VantroEmojiBitmap bitmap{};
  if (vantro_emoji_render(seq, len, g_emoji_px, &bitmap) != 0) {
    sprite.width = bitmap.width;
    sprite.height = bitmap.height;
    // Four bytes per pixel: a 20 by 20 bitmap takes 1,600 bytes. They are copied into the sprite
    // before the bitmap is freed.
    const size_t bytes = static_cast<size_t>(bitmap.width) * bitmap.height * 4;
    sprite.pixels.assign(bitmap.pixels, bitmap.pixels + bytes);
    sprite.ready = true;
    g_emoji_atlas_dirty = true;
    g_emoji_sprite_bytes += bytes;
    vantro_emoji_free(&bitmap);
  }
  const size_t index = g_emoji_sprites.size();
  // Stored even when rendering failed, with ready left unset, so later calls get -1 from the
  // lookup.
  g_emoji_sprites.push_back(std::move(sprite));
  g_emoji_lookup.emplace(key, index);
  return g_emoji_sprites[index].ready ? static_cast<long>(index) : -1;
}

}  // namespace

void emoji_display(const char* text, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  // The output is emptied before text is read, so the two must be separate buffers.
  out[0] = '\0';
  if (text == nullptr || text[0] == '\0') return;
  Writer w{out, size};
  const size_t length = std::strlen(text);
  size_t p = 0;
  while (p < length && !w.full()) {
    size_t start = 0, len = 0;
    if (vantro_emoji_scan(text, length, p, &start, &len) == 0 || start >= length) {
      copy_sanitised(w, text, p, length);
      break;
    }
    if (!copy_sanitised(w, text, p, start)) break;
    // Keeps a sequence reported by the scan within the string.
    len = std::min(len, length - start);
    const long index = sprite_for(text + start, len);
    if (index >= 0) {
      // A sprite takes four bytes whatever the length of its sequence: "Hi " plus a three-byte
      // emoji is 6 bytes in and 7 out, so display text can be longer than its source.
      if (!w.codepoint(g_emoji_sprites[static_cast<size_t>(index)].codepoint)) break;
    } else {
      if (!copy_sanitised(w, text, start, start + len)) break;
    }
    // Moves at least one byte on, so an empty match can't hold the loop in place.
    p = start + std::max<size_t>(len, 1);
  }
  out[w.pos] = '\0';
}

void emoji_restore(const char* text, char* out) {
  out[0] = '\0';
  if (text == nullptr) return;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const size_t length = std::strlen(text);
  size_t pos = 0, p = 0;
  while (p < length) {
    const size_t n = piece_length(s + p, length - p);
    const char* piece = text + p;
    size_t piece_len = n;
    if (n == kUtf8Max) {
      const uint32_t cp = four_byte_codepoint(s + p);
      // The lower bound must be tested first, because the unsigned subtraction would wrap for
      // smaller values. Code points past the last sprite keep their bytes.
      if (cp >= kSpriteFirst && cp - kSpriteFirst < g_emoji_sprites.size()) {
        const std::string& emoji = g_emoji_sprites[cp - kSpriteFirst].text;
        piece = emoji.data();
        piece_len = emoji.size();
      }
    }
    // An emoji goes in whole or the text ends before it; half a sequence is never written.
    if (pos + piece_len > kEmojiRestoreSize - 1) break;
    std::memcpy(out + pos, piece, piece_len);
    pos += piece_len;
    p += n;
  }
  out[pos] = '\0';
}

int emoji_input_callback(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
  const std::string held = vui::from_imgui_text(std::string_view(data->Buf, static_cast<size_t>(data->BufTextLen)));
  char restored[kEmojiRestoreSize], shown[kEmojiRestoreSize];
  // Restoring comes first because emoji_display replaces sprite code points it finds in its input;
  // without it, emoji already in the field would turn into U+FFFD.
  emoji_restore(held.c_str(), restored);
  emoji_display(restored, shown, sizeof shown);
  const std::string display = vui::to_imgui_text(shown);
  // Text already in display form is left alone, so the cursor and selection stay as they are.
  if (display == std::string_view(data->Buf, static_cast<size_t>(data->BufTextLen))) return 0;
  if (display.size() >= static_cast<size_t>(data->BufSize)) return 0;
  const size_t cursor = std::min<size_t>(static_cast<size_t>(std::max(data->CursorPos, 0)), static_cast<size_t>(data->BufTextLen));
  // The text before the cursor goes through the same conversion, and its new length is the new
  // cursor. With "a" and a four-byte emoji before it, the cursor is at 5; the sprite is held as a
  // three-byte character, so it moves to 4.
  const std::string head = vui::from_imgui_text(std::string_view(data->Buf, std::min<size_t>(cursor, kEmojiRestoreSize - 1)));
  emoji_restore(head.c_str(), restored);
  emoji_display(restored, shown, sizeof shown);
  const int new_cursor = static_cast<int>(vui::to_imgui_text(shown).size());
  data->DeleteChars(0, data->BufTextLen);
  data->InsertChars(0, display.c_str());
  // Set last, since DeleteChars and InsertChars move the cursor themselves and update BufTextLen.
  data->CursorPos = data->SelectionStart = data->SelectionEnd = std::min(new_cursor, data->BufTextLen);
  return 0;
}

void draw_host_text(const char* display_text) {
  const std::string text = vui::to_imgui_text(display_text != nullptr ? display_text : "");
  // Drawn unformatted, so a % in a peer's text is not read as a format.
  ImGui::TextUnformatted(text.c_str());
}

void draw_emoji_text(const char* text, size_t size) {
  // size counts the NUL, so 96 shows up to 95 bytes.
  std::vector<char> shown(size);
  emoji_display(text, shown.data(), size);
  draw_host_text(shown.data());
}
