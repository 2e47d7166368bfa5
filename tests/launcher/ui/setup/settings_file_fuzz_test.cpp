// Mutated SUPER NINTENDO settings files: whatever they hold, every loaded value stays within its
// row's range, every text stays terminated in its field, and what is saved loads back the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/stores_mutator.h"
#include "launcher/ui/setup/launcher_settings_file.h"

namespace {

namespace fs = std::filesystem;
using launcher_settings_file::kSettings;
using launcher_settings_file::SettingRow;
using launcher_settings_file::ValueType;

// Feeds generated files to the settings loader and saver and checks their results against the row
// table. In a round the mutator's text is written to a file and loaded over a copy of start; the
// values are checked, saved as changes against start with the old file gone, and loaded again over
// another copy of start. Both loads must begin with the same block, because rows equal to start
// are not written.
constexpr int kRounds = 400;

// 2147483648 and -2147483649 lie one outside the signed 32-bit range, and the byte 0xff alone is
// not valid UTF-8.
const std::vector<std::string> kTokens = {
    "[", "]", "=", "#", ";", " ", "\t", "\r\n", "\n", "[Graphics]", "[graphics]", "[Sound]", "[Rewind]",
    "[Controller]", "[GamepadMap]", "[General]", "WindowScale", "VSync", "DisplayAspect", "OutputMethod", "Shader",
    "Msu1Dir", "GuidP2", "Depth", "true", "FALSE", "adaptive", "SquareFrame", "SDL-Software", "8:7", "-1", "+7",
    "2147483648", "-2147483649", "0", "600", "96000", "\xc3\xa9", "\xff",
};

const std::vector<std::string> kSeeds = {
    "[Graphics]\nWindowScale = 3\nVSync = adaptive\nShader = /s/crt.glsl\nDisplayAspect = 1:1\n",
    "[Sound]\nVolume = 80 ; note\nAudioFreq = 44100\nMsu1Dir = /msu#1\n[Rewind]\nEnabled = true\nDepth = 120\n",
    "[Controller]\nSourceP1 = 2\nGuidP1 = 0300\n[GamepadMap]\nDeadzone = 15\nDeadzoneP2 = 100\n",
};

int32_t int_at(const VantroLauncherCSettings& s, const SettingRow& row) {
  int32_t v = 0;
  // Copies the bytes at the row's offset, which holds for rows whose field is an int32_t; memcpy
  // avoids an aliased read.
  std::memcpy(&v, reinterpret_cast<const char*>(&s) + row.offset, sizeof v);
  return v;
}

const char* text_at(const VantroLauncherCSettings& s, const SettingRow& row) {
  return reinterpret_cast<const char*>(&s) + row.offset;
}

bool printable(const char* text, size_t size) {
  // A plain char may be signed; without the cast, bytes from 0x80 up would be negative and count
  // as control characters.
  for (size_t i = 0; i < size && text[i] != '\0'; ++i)
    if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7f) return false;
  return true;
}

TEST(SettingsFileFuzz, LoadedValuesStayInRangeAndSaveRoundTrips) {
  const fs::path dir = fs::temp_directory_path() / ("settings_fuzz_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "config.ini").string();
  VantroLauncherCConfig config{};
  config.system_name = "SUPER NINTENDO";
  config.config_path = path.c_str();
  config.offers_shader = config.offers_display_aspect_ini = config.offers_frame_blend = config.offers_vsync = 1;
  config.offers_renderer = config.offers_msu1 = config.offers_run_ahead = config.offers_rewind = 1;
  VantroLauncherCSettings start{};
  start.scale = start.rewind_depth = start.rewind_interval = 1;
  start.vsync_mode = 1;
  start.sample_rate = 48000;

  stores_test::Mutator mutator(kSeeds, kTokens, 38);
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = mutator.next();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    VantroLauncherCSettings loaded = start;
    launcher_settings_load(&loaded, &config);
    for (const SettingRow& row : kSettings) {
      if (row.type == ValueType::kText) {
        ASSERT_NE(std::memchr(text_at(loaded, row), '\0', row.size), nullptr) << row.key << "\n" << text;
        continue;
      }
      const int32_t v = int_at(loaded, row);
      // A rejected line leaves the start value, which need not lie in the row's range itself.
      ASSERT_TRUE(v == int_at(start, row) || (v >= row.min && v <= row.max)) << row.key << "=" << v << "\n" << text;
    }

    // The mutated file must go first, or the second load could read lines that the save did not
    // write.
    fs::remove(path);
    launcher_settings_save(&loaded, &start, &config);
    VantroLauncherCSettings again = start;
    launcher_settings_load(&again, &config);
    for (const SettingRow& row : kSettings) {
      if (row.type != ValueType::kText) {
        ASSERT_EQ(int_at(again, row), int_at(loaded, row)) << row.key << "\n" << text;
      } else if (printable(text_at(loaded, row), row.size)) {
        ASSERT_STREQ(text_at(again, row), text_at(loaded, row)) << row.key << "\n" << text;
      }
    }
  }
  fs::remove_all(dir);
}

}  // namespace
