// The busy-save game for the save-safety runs: its save images (made and checked as the
// cartridge lays them out) and the command line of one headless run in a test's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gbavantro::testing {

inline constexpr std::size_t kBusySramBytes = 32768;

// What a whole save image of the busy cartridge says.
struct BusyImage {
  std::uint32_t stop = 0;
  std::uint32_t boots = 0;
  std::uint32_t frame = 0;
};

// A fresh save that makes the game stop writing after `stop` frames (0: never).
std::vector<std::uint8_t> busy_initial_save(std::uint32_t stop);

// The image's fields when it is a whole image the cartridge wrote (right size, magic, pattern
// matching its frame); nullopt for anything else (missing, cut short, torn, foreign).
std::optional<BusyImage> read_busy_image(const std::vector<std::uint8_t>& bytes);

// "--rom", "--bios", "--save" and a headless frame limit far beyond any test's patience, so the
// headless present hook is installed and only a signal ends the run.
std::vector<std::string> busy_game_args(const std::filesystem::path& save);

std::filesystem::path busy_game_executable();

// Names in folder that start with prefix (leftover temporary files, lock files).
std::vector<std::string> files_starting_with(const std::filesystem::path& folder, const std::string& prefix);

}  // namespace gbavantro::testing
