// Finding emoji sequences in UTF-8 text: keycaps, flags, single emoji with variation selector,
// skin tone and tag sequence, and chains of them joined by the zero-width joiner. Every read is
// bounded by the given length; malformed bytes decode as U+FFFD and advance one byte.
#include <cstdint>

#include "launcher/emoji/vantro_emoji.h"

namespace {

// Walks the text one code point at a time and asks at each position whether an emoji element
// starts there. The first element found is extended across joiners, and its byte offset and length
// go back to the caller. No state is kept between calls, so a caller finds the next sequence by
// passing the end of the last one as the new start.
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kVariationSelector = 0xFE0F;
constexpr char32_t kKeycap = 0x20E3;
constexpr char32_t kJoiner = 0x200D;
constexpr char32_t kRegionalFirst = 0x1F1E6, kRegionalLast = 0x1F1FF;
constexpr char32_t kSkinFirst = 0x1F3FB, kSkinLast = 0x1F3FF;
constexpr char32_t kTagFirst = 0xE0020, kTagLast = 0xE007E, kTagEnd = 0xE007F;

// Both ends are inclusive.
struct Range {
  char32_t first, last;
};

// Emoji presentation by default.
constexpr Range kDefaultEmoji[] = {
    {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE}, {0x2614, 0x2615},
    {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE},
    {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5},
    {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C},
    {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F},
    {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

// Emoji only when U+FE0F follows.
constexpr Range kSelectorEmoji[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23ED, 0x23EF}, {0x23F1, 0x23F2},
    {0x23F8, 0x23FA}, {0x24C2, 0x24C2}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FC},
    {0x2600, 0x2604}, {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2640, 0x2640},
    {0x2642, 0x2642}, {0x265F, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B},
    {0x267E, 0x267E}, {0x2692, 0x2692}, {0x2694, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A0},
    {0x26A2, 0x26A7}, {0x26B0, 0x26B1}, {0x26C8, 0x26CD}, {0x26CF, 0x26CF}, {0x26D1, 0x26D1}, {0x26D3, 0x26D3},
    {0x26E9, 0x26E9}, {0x26EB, 0x26F1}, {0x26F4, 0x26F4}, {0x26F7, 0x26F9}, {0x2702, 0x2704}, {0x2708, 0x2709},
    {0x270C, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716}, {0x271D, 0x271D},
    {0x2721, 0x2721}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747}, {0x2763, 0x2764}, {0x27A1, 0x27A1},
    {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
    {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F202, 0x1F202}, {0x1F237, 0x1F237},
};

// Tries the ranges in turn, so a table needs no particular order.
template <std::size_t N>
bool in(const Range (&table)[N], char32_t c) {
  for (const Range& r : table) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

// These are ordinary text characters, so element accepts them only with U+20E3 behind them.
bool is_keycap_base(char32_t c) { return c == '#' || c == '*' || (c >= '0' && c <= '9'); }
bool is_regional(char32_t c) { return c >= kRegionalFirst && c <= kRegionalLast; }
bool is_skin(char32_t c) { return c >= kSkinFirst && c <= kSkinLast; }
bool is_tag(char32_t c) { return c >= kTagFirst && c <= kTagLast; }

// Borrows the caller's bytes, which must outlive it. Positions and lengths are in bytes, not code
// points.
struct Text {
  const std::uint8_t* bytes;
  std::size_t length;

  // One code point at pos (pos < length) and its byte length; no overlong or surrogate check.
  char32_t decode(std::size_t pos, std::size_t& used) const {
    const std::uint8_t lead = bytes[pos];
    // Stays 1 on every malformed path, so a scan resumes at the very next byte and always moves
    // forward.
    used = 1;
    if (lead < 0x80) return lead;
    std::size_t n = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) {
      n = 2;
      c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      n = 3;
      c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      n = 4;
      c = lead & 0x07;
    } else {
      return kReplacement;
    }
    // Written as a subtraction because pos + n could wrap; pos < length keeps it from going below
    // zero.
    if (length - pos < n) return kReplacement;
    for (std::size_t i = 1; i < n; ++i) {
      if ((bytes[pos + i] & 0xC0) != 0x80) return kReplacement;
      // Each continuation byte adds six bits: F0 9F 98 80 goes 0, 0x1F, 0x7D8, 0x1F600.
      c = (c << 6) | (bytes[pos + i] & 0x3F);
    }
    used = n;
    return c;
  }

  // The code point at pos, or 0 past the end.
  char32_t peek(std::size_t pos, std::size_t& used) const {
    // A used of 0 marks the end of the text; a real NUL byte also decodes to 0 but has a used of
    // 1.
    if (pos >= length) {
      used = 0;
      return 0;
    }
    return decode(pos, used);
  }

  // Tags ending in U+E007F from pos: their byte length, or 0 when the run is not closed.
  std::size_t tags(std::size_t pos) const {
    std::size_t p = pos, used = 0;
    for (char32_t c = peek(p, used); used != 0; c = peek(p, used)) {
      // The closing tag is part of the length: five tags and the end are 6 * 4 = 24 bytes.
      if (c == kTagEnd) return p + used - pos;
      if (!is_tag(c)) return 0;
      p += used;
    }
    return 0;
  }

  // Byte length of the one element starting at pos, or 0 if none does. Joiners are left to
  // vantro_emoji_scan, which calls this for each link of a chain.
  std::size_t element(std::size_t pos) const {
    std::size_t used = 0, next = 0;
    const char32_t c = peek(pos, used);
    if (used == 0) return 0;
    std::size_t p = pos + used;
    if (is_keycap_base(c)) {
      // The selector is optional: "1" with U+FE0F and U+20E3 is 1 + 3 + 3 = 7 bytes, without the
      // selector 4. A bare digit gives 0.
      char32_t d = peek(p, next);
      if (d == kVariationSelector) {
        p += next;
        d = peek(p, next);
      }
      return d == kKeycap ? p + next - pos : 0;
    }
    if (is_regional(c)) {
      // Takes at most two, so four in a row scan as two 8-byte flags. A lone indicator still
      // counts, as 4 bytes.
      const char32_t d = peek(p, next);
      return is_regional(d) ? p + next - pos : used;
    }
    if (in(kDefaultEmoji, c)) {
      if (peek(p, next) == kVariationSelector) p += next;
      // The skin tones lie inside 0x1F300 to 0x1F64F, so one standing alone is an emoji itself and
      // must not absorb a second.
      if (!is_skin(c) && is_skin(peek(p, next))) p += next;
      // An unclosed tag run adds 0 and leaves the base emoji valid.
      p += tags(p);
      return p - pos;
    }
    if (in(kSelectorEmoji, c)) {
      if (peek(p, next) != kVariationSelector) return 0;
      p += next;
      if (is_skin(peek(p, next))) p += next;
      return p - pos;
    }
    return 0;
  }
};

}  // namespace

// Returns 0 and leaves start and size untouched when nothing is found, also when from is at or
// past length.
extern "C" int vantro_emoji_scan(const char* text, size_t length, size_t from, size_t* start, size_t* size) {
  if (text == nullptr || start == nullptr || size == nullptr) return 0;
  const Text t{reinterpret_cast<const std::uint8_t*>(text), length};
  std::size_t pos = from;
  while (pos < length) {
    std::size_t n = t.element(pos);
    if (n != 0) {
      std::size_t used = 0;
      // A joiner counts only if an element follows it, so a trailing one stays outside the
      // sequence. Two 4-byte emoji around a joiner give 4 + 3 + 4 = 11 bytes.
      while (t.peek(pos + n, used) == kJoiner) {
        const std::size_t more = t.element(pos + n + used);
        if (more == 0) break;
        n += used + more;
      }
      *start = pos;
      *size = n;
      return 1;
    }
    // Skips a whole code point, so the search does not restart inside a valid multi-byte
    // character.
    std::size_t used = 0;
    t.decode(pos, used);
    pos += used;
  }
  return 0;
}
