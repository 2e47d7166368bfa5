// gbavantro-font-damage KIND IN OUT SLOT: writes a damaged font for the launcher's end-to-end
// font tests and prints what the launcher's font check and the atlas's budget make of it
// ("refused: <why>" or "accepted") in its SLOT: "latin" for the font the others merge into,
// "japanese" or "symbols" for one merged into it.
//   loca-past-end    every glyph location of IN 256 MiB past the end of the file
//   glyf-cut         IN with its glyph table's length cut to half
//   flip:SEED        IN with random damage through the whole file (font_mutation.h)
//   cff              a small CFF font (cff_font.h); IN is not read
//   cff-flip:SEED    that font with random damage
//   cff-index-count  that font with a CharStrings index of 30,000 entries, past its table
//   cff-offset-size  that font with a CharStrings index whose offsets are 0 bytes wide
//   composite-loop   a small TrueType font whose glyph 'A' is a composite containing itself
//   no-glyphs        a small TrueType font whose character map gives no character a glyph
//   unchanged        IN as it is
//   heavy            IN given a 256,000-point composite glyph for every character (heavy_font.h)
#include <cstdio>
#include <random>
#include <string>

#include "launcher/fonts/cff_font.h"
#include "launcher/fonts/font_mutation.h"
#include "launcher/fonts/heavy_font.h"
#include "launcher/fonts/truetype_font.h"
#include "launcher/window/launcher_font_file.h"

namespace {

using namespace font_test;

constexpr std::uint32_t k256MiB = std::uint32_t{256} << 20;
constexpr std::uint32_t kCharstringEntries = 30000;

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool damage(const std::string& kind, const std::string& in, Bytes* out) {
  if (kind == "loca-past-end" || kind == "glyf-cut" || starts_with(kind, "flip:")) {
    *out = read_file(in);
    if (out->empty()) return false;
    if (kind == "loca-past-end") {
      std::vector<std::uint32_t> offsets = glyph_locations(*out);
      for (std::size_t i = 0; i < offsets.size(); ++i) offsets[i] = static_cast<std::uint32_t>(out->size()) + k256MiB + 64 * i;
      set_glyph_locations(*out, offsets);
    } else if (kind == "glyf-cut") {
      set_table_length(*out, "glyf", static_cast<std::uint32_t>(table(*out, "glyf").length / 2));
    } else {
      std::mt19937 rng(static_cast<std::uint32_t>(std::stoul(kind.substr(5))));
      *out = mutant(*out, rng);
    }
    return true;
  }
  if (kind == "unchanged") {
    *out = read_file(in);
    return !out->empty();
  }
  if (kind == "heavy") {
    *out = heavy_font_from(read_file(in));
    return !out->empty();
  }
  if (kind == "no-glyphs") {
    *out = truetype_font_without_characters();
    return true;
  }
  if (kind == "composite-loop") {
    TrueTypeSpec spec = standard_truetype_glyphs();
    spec.glyphs[2] = GlyphSpec{{}, {{4, 0, 0}, {2, 0, 0}}, {}};
    *out = build_truetype_font(spec);
    return true;
  }
  const CffFont cff = build_cff_font(standard_cff_glyphs());
  *out = cff.bytes;
  if (kind == "cff") return true;
  if (kind == "cff-index-count") {
    put16(*out, cff.charstrings_at, kCharstringEntries);
  } else if (kind == "cff-offset-size") {
    (*out)[cff.charstrings_at + 2] = 0;
  } else if (starts_with(kind, "cff-flip:")) {
    std::mt19937 rng(static_cast<std::uint32_t>(std::stoul(kind.substr(9))));
    *out = mutant(*out, rng);
  } else {
    return false;
  }
  return true;
}

bool slot_named(const std::string& name, vui_backend::FontSlot* slot) {
  using vui_backend::AtlasSlot;
  if (name == "latin") *slot = vui_backend::atlas_slot(AtlasSlot::kLatin);
  else if (name == "japanese") *slot = vui_backend::atlas_slot(AtlasSlot::kJapanese);
  else if (name == "symbols") *slot = vui_backend::atlas_slot(AtlasSlot::kSymbols);
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vui_backend::FontSlot slot;
  if (argc != 5 || !slot_named(argv[4], &slot)) {
    std::fprintf(stderr, "usage: gbavantro-font-damage KIND IN OUT latin|japanese|symbols\n");
    return 2;
  }
  Bytes font;
  if (!damage(argv[1], argv[2], &font) || !write_file(argv[3], font)) {
    std::fprintf(stderr, "gbavantro-font-damage: cannot make %s from %s\n", argv[1], argv[2]);
    return 1;
  }
  vui_backend::AtlasBudget budget;
  const std::string problem = vui_backend::font_slot_problem(font.data(), font.size(), slot, &budget);
  std::printf("%s\n", problem.empty() ? "accepted" : ("refused: " + problem).c_str());
  return 0;
}
