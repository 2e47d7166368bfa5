// Mutation fuzzing of the glue's readers (config.ini's two sections, game.toml, the remembered
// paths) from small seed files. Under the sanitizers nothing may crash, loaded values stay in
// the ranges the glue relies on, and what a save writes loads back as the same record.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "launcher/boot/boot_glue.h"
#include "launcher/boot/seam_args.h"
#include "launcher/boot/seam_config.h"
#include "launcher/boot/seam_toml.h"
#include "support/temp_dir.h"

namespace gbavantro_seam {
namespace {

using gbavantro::testing::TempDir;

constexpr int kRounds = 1500;
// Saves go through fsync; every few rounds is enough for the round trip.
constexpr int kSaveEvery = 20;

// Each text goes through every reader whatever its format, so the TOML seed also reaches the
// config.ini readers and the other way round.
const char* const kSeeds[] = {
    "[KeyMap]\nPause = 19\n[Launcher]\nscale = 2\nvolume = 80\nscreen = backlit\n[Touch]\nopacity = 40\n",
    "[Launcher]\r\ngyro_sensitivity = 1.5\r\nrom_patch_enabled = 1\r\nrom_patch_path = a b.ips\r\n",
    "[Solar]\nzip = 10001\ncountry = de\nsource = manual\nmanual_step = 3\nfull_sun = 900\nextra = 1\n",
    "[rom]\npath = \"game.gba\" # \"x\"\n[bios]\npath = \"/abs/bios.bin\"\n",
};

// These pieces aim at spots that random bytes seldom hit: headers, separators, known keys, and
// numbers that overflow, are not finite or use hexadecimal notation.
const char* const kPieces[] = {"[", "]", "[Launcher]", "[Solar]", "[rom]", "[bios]", "=", " = ", "\"", "#", ";",
                               "\r", "\n", " ", "\t", "scale", "volume", "fullscreen", "screen", "gyro_sensitivity",
                               "assist_tools", "rom_patch_enabled", "rom_patch_path", "source", "manual", "full_sun",
                               "path", "-", "+", "99999999999999999999", "-2147483648", "1e999", "nan", "inf", "0x1p3",
                               "classic", "\xff", "\0", "..", "/"};

// Applies one to six random edits to its own copy of the seed. The generator is passed by
// reference, so each call continues the sequence and repeated seeds give new texts.
std::string mutate(std::string text, std::mt19937& rng) {
  // Gives an index from 0 to n - 1. n must not be 0, because n - 1 would wrap to the largest size;
  // that is why the cases below check for an empty text before picking from its size.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const std::size_t edits = 1 + pick(6);
  for (std::size_t e = 0; e < edits; ++e) {
    // The position may equal the size, which is valid for an insertion at the end. The cases that
    // need an existing byte pull it back to the last one.
    const std::size_t at = text.empty() ? 0 : pick(text.size() + 1);
    switch (pick(4)) {
      case 0: {  // insert a grammar piece; the empty one stands for a NUL byte
        const char* piece = kPieces[pick(std::size(kPieces))];
        // A C string ends at its first NUL, so building a std::string from that piece would insert
        // nothing; the one-byte string puts the NUL in.
        text.insert(at, piece[0] == '\0' ? std::string(1, '\0') : std::string(piece));
        break;
      }
      case 1:  // drop a run of bytes
        if (!text.empty()) text.erase(std::min(at, text.size() - 1), 1 + pick(8));
        break;
      case 2:  // flip a byte
        // The mask is 1 to 255 and never 0, so the exclusive or is certain to change the byte.
        if (!text.empty()) text[std::min(at, text.size() - 1)] ^= static_cast<char>(1 + pick(255));
        break;
      default:  // duplicate a stretch
        // The substr call copies the stretch before the insertion, so the text can grow from its
        // own contents. A length that runs past the end is cut to what is left.
        if (!text.empty()) text.insert(at, text.substr(pick(text.size()), 1 + pick(40)));
        break;
    }
  }
  return text;
}

bool same(const SeamConfig& a, const SeamConfig& b) {
  return a.scale == b.scale && a.fullscreen == b.fullscreen && a.linear_filter == b.linear_filter &&
         a.sharp_filter == b.sharp_filter && a.affine_filter == b.affine_filter && a.screen == b.screen &&
         a.volume == b.volume && a.skip_launcher == b.skip_launcher && a.widescreen == b.widescreen &&
         a.aspect_index == b.aspect_index && a.adaptive_view == b.adaptive_view && a.netplay_view == b.netplay_view &&
         std::fabs(a.gyro_sensitivity - b.gyro_sensitivity) <= 1e-5f * a.gyro_sensitivity &&
         a.assist_tools == b.assist_tools && a.assist_fast_forward_multiplier == b.assist_fast_forward_multiplier &&
         a.assist_rewind_key == b.assist_rewind_key && a.assist_fast_key == b.assist_fast_key &&
         a.assist_rewind_pad == b.assist_rewind_pad && a.assist_fast_pad == b.assist_fast_pad &&
         a.rom_patch_enabled == b.rom_patch_enabled && a.rom_patch_path == b.rom_patch_path;
}

TEST(SeamFuzz, MutatedFilesLoadInRangeAndSavesLoadBackTheSame) {
  TempDir dir;
  const std::string path = dir.file("config.ini");
  // A fixed seed makes a failing round repeatable on the same build. The standard fixes the
  // engine's numbers but not those of the distribution, so another standard library may produce
  // other texts.
  std::mt19937 rng(3604);
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = mutate(kSeeds[round % std::size(kSeeds)], rng);
    // PrintToString escapes control bytes, so a failing input can be read from the log even with
    // NUL bytes in it.
    SCOPED_TRACE(::testing::PrintToString(text));
    { std::ofstream(path, std::ios::binary) << text; }

    // The output stream above is closed at the end of its own block, so the text has reached the
    // file before the load opens it.
    SeamConfig loaded;
    seam_config_load(path, &loaded);
    // These asserts stop the test at the first bad round, so the trace names the input at fault.
    ASSERT_TRUE(loaded.scale >= 1 && loaded.scale <= 8);
    ASSERT_TRUE(loaded.volume >= 0 && loaded.volume <= 100);
    ASSERT_TRUE(loaded.fullscreen >= 0 && loaded.fullscreen <= 2);
    ASSERT_TRUE(loaded.screen >= 0 && loaded.screen < kScreenTokenCount);
    // A value that is not a number fails both comparisons, so this also proves that nan never gets
    // through the load.
    ASSERT_TRUE(loaded.gyro_sensitivity >= 0.25f && loaded.gyro_sensitivity <= 4.0f);
    ASSERT_TRUE(loaded.assist_tools >= -1 && loaded.assist_tools <= 1);
    ASSERT_TRUE(loaded.rom_patch_enabled == 0 || (loaded.rom_patch_enabled == 1 && !loaded.rom_patch_path.empty()));

    std::vector<std::string> args{"p"};
    seam_append_setting_args(args, loaded, gbavantro::RunOptions{});
    // The record must be fit to become arguments: beyond the program name in the list, at least
    // eight entries are expected.
    ASSERT_GE(args.size(), 9u);
    // The results of these three calls are dropped on purpose; they only have to get through the
    // damaged text without crashing.
    toml_path_value(path, "rom", "path");
    toml_path_value(path, "bios", "path");
    remembered_path(path);
    SeamSolar solar;
    seam_solar_load(path, &solar);
    if (round % kSaveEvery != 0) continue;

    // The save goes over the mutated file, not an empty one, so the round trip also covers
    // whatever damaged lines the writer keeps.
    seam_config_save(path, loaded);
    SeamConfig again;
    seam_config_load(path, &again);
    ASSERT_TRUE(same(loaded, again));

    // The solar record was read before the launcher save and is now written into the file that
    // save left. Each writer thus works on the other's output.
    seam_solar_save(path, solar);
    SeamSolar solar_again;
    seam_solar_load(path, &solar_again);
    ASSERT_EQ(solar.zip, solar_again.zip);
    ASSERT_EQ(solar.source, solar_again.source);
    ASSERT_EQ(solar.full_sun, solar_again.full_sun);
    seam_config_load(path, &again);  // the solar save kept the launcher section
    ASSERT_TRUE(same(loaded, again));
  }
}

}  // namespace
}  // namespace gbavantro_seam
