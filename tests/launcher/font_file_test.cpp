// The launcher's font check: which bytes the atlas is given, and that no damaged file (cut,
// zeroed, pointing outside itself, or mutated at random) makes the check itself read outside the
// bytes (run under AddressSanitizer with the fuzz label). GBAVANTRO_LAUNCHER_FUZZ_CASES (a plain
// integer) changes the number of mutants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "launcher/window/launcher_font_file.h"
#include "platform/env_switch.h"
#include "platform/regular_file.h"

namespace vui_backend {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kDefaultMutants = 400;
constexpr std::uint32_t kSeed = 0x70F7C0DE;
const std::string kShippedFont = std::string(GBAVANTRO_BUILD_DIR) + "/assets/fonts/LatoLatin-Regular.ttf";

Bytes shipped_font() {
  std::vector<std::uint8_t> bytes;
  gbavantro::platform::read_regular_file(kShippedFont, kMaxFontFileBytes, &bytes, nullptr);
  return bytes;
}

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<unsigned char>(v >> 8);
  b[at + 1] = static_cast<unsigned char>(v);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v >> 16);
  put16(b, at + 2, v & 0xFFFF);
}
// The record of the table with this tag in the font's directory (offset of the record).
std::size_t record_of(const Bytes& b, const char* tag) {
  const std::size_t tables = (std::size_t{b[4]} << 8) | b[5];
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t at = 12 + 16 * i;
    if (std::string(reinterpret_cast<const char*>(&b[at]), 4) == tag) return at;
  }
  return 0;
}

std::string problem(const Bytes& b) { return font_bytes_problem(b.data(), b.size()); }

TEST(FontFile, AcceptsTheShippedFontAndNamesWhatIsWrongWithDamagedOnes) {
  const Bytes font = shipped_font();
  if (font.empty()) GTEST_SKIP() << kShippedFont << " is not in this build";
  ASSERT_EQ(problem(font), "");

  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* problem;
  };
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, "empty file"},
      {"eleven bytes", [](Bytes& b) { b.resize(11); }, "too short for a font"},
      {"zeros", [](Bytes& b) { b.assign(1024, 0); }, "not a TrueType or OpenType font"},
      {"cut after its header", [](Bytes& b) { b.resize(40); }, "its table directory is cut short"},
      {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }, "a table lies outside the file"},
      {"a table past the end", [](Bytes& b) { put32(b, record_of(b, "cmap") + 8, 0xFFFFFFF0u); },
       "a table lies outside the file"},
      {"a short head", [](Bytes& b) { put32(b, record_of(b, "head") + 12, 50); }, "a table is too short"},
      {"a character map with too many subtables",
       [](Bytes& b) {
         const std::size_t cmap = record_of(b, "cmap");
         const std::size_t at = (std::size_t{b[cmap + 8]} << 24) | (std::size_t{b[cmap + 9]} << 16) |
                                (std::size_t{b[cmap + 10]} << 8) | b[cmap + 11];
         put16(b, at + 2, 0xFFFF);
       },
       "its character map is cut short"},
      {"no character map", [](Bytes& b) { b[record_of(b, "cmap")] = 'x'; }, "a table the text needs is missing"},
      {"a collection whose font lies outside",
       [](Bytes& b) {
         b.assign(16, 0);
         b[0] = 't', b[1] = 't', b[2] = 'c', b[3] = 'f';
         put32(b, 4, 0x00010000);
         put32(b, 8, 1);
         put32(b, 12, 0x7FFFFFF0);
       },
       "its first font lies outside the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = font;
    c.damage(damaged);
    EXPECT_EQ(problem(damaged), c.problem);
  }
}

TEST(FontFile, MutantsOfTheShippedFontAreCheckedWithinTheirBytes) {
  const Bytes font = shipped_font();
  if (font.empty()) GTEST_SKIP() << kShippedFont << " is not in this build";
  const std::int64_t wanted = gbavantro::env::integer("GBAVANTRO_LAUNCHER_FUZZ_CASES").value_or(kDefaultMutants);
  const int mutants = wanted > 0 && wanted < INT32_MAX ? static_cast<int>(wanted) : kDefaultMutants;
  // The directory and the fixed tables sit in the first bytes; mutants there reach every check.
  constexpr std::size_t kMutatedBytes = 4096;
  std::mt19937 rng(kSeed);
  for (int i = 0; i < mutants; ++i) {
    Bytes b = font;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !b.empty(); ++e) {
      const std::size_t at = rng() % std::min(b.size(), kMutatedBytes);
      switch (rng() % 3) {
        case 0: b[at] ^= static_cast<unsigned char>(1u << (rng() % 8)); break;
        case 1: b[at] = static_cast<unsigned char>(rng() % 2 == 0 ? 0xFF : 0x00); break;
        default: b.resize(at + rng() % (b.size() - at)); break;
      }
    }
    // Held in a buffer of exactly its size, so a read past its end is caught.
    const Bytes exact(b.begin(), b.end());
    (void)problem(exact);
  }
}

}  // namespace
}  // namespace vui_backend
