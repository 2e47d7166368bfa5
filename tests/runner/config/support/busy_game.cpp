/*
 * Builds and checks save images for the busy cartridge and supplies what is needed to launch it
 * without a window. A run starts from the bytes of busy_initial_save, uses the executable with the
 * arguments made here, and leaves a file whose bytes read_busy_image accepts or rejects. Both
 * sides use the same offsets from the cartridge's header, so the layout is defined once.
 */
#include "runner/config/support/busy_game.h"

#include "carts/busy_save/busy_save.h"
#include "support/le_words.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint8_t kErased = 0xFF;
constexpr const char* kRunForever = "1000000";  // frames: hours of a busy-waiting guest

}  // namespace

std::vector<std::uint8_t> busy_initial_save(std::uint32_t stop) {
  std::vector<std::uint8_t> bytes(kBusySramBytes, kErased);
  put32(bytes, BUSY_SAVE_MAGIC_AT, BUSY_SAVE_MAGIC);
  put32(bytes, BUSY_SAVE_STOP_AT, stop);
  put32(bytes, BUSY_SAVE_BOOTS_AT, 0);
  return bytes;
}

std::optional<BusyImage> read_busy_image(const std::vector<std::uint8_t>& bytes) {
  // The size is tested first so that the reads at fixed offsets stay inside the buffer.
  if (bytes.size() != kBusySramBytes || get32(bytes, BUSY_SAVE_MAGIC_AT) != BUSY_SAVE_MAGIC) return std::nullopt;
  BusyImage image{get32(bytes, BUSY_SAVE_STOP_AT), get32(bytes, BUSY_SAVE_BOOTS_AT), get32(bytes, BUSY_SAVE_FRAME_AT)};
  // A fresh image has boots set to 0, so a save the game has not yet written is rejected too.
  if (image.boots == 0) return std::nullopt;
  for (std::uint32_t i = 0; i < BUSY_SAVE_PATTERN_BYTES; ++i) {
    // Only the low byte counts: boots 2, frame 250 and i 3 give 14 + 250 + 3 = 267, stored as 11.
    // Bytes left from another frame break the sequence.
    if (bytes[BUSY_SAVE_PATTERN_AT + i] != static_cast<std::uint8_t>(image.boots * 7u + image.frame + i)) {
      return std::nullopt;
    }
  }
  return image;
}

std::vector<std::string> busy_game_args(const std::filesystem::path& save) {
  return {"--rom",  GBAVANTRO_CART_DIR "/busy_save.gba", "--bios",      GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin",
          "--save", save.string(),                       "--no-window", "--frames",
          kRunForever};
}

std::filesystem::path busy_game_executable() {
  return std::filesystem::path(GBAVANTRO_BUILD_DIR) / "tests/save_safety/save_safety_busy_game";
}

std::vector<std::string> files_starting_with(const std::filesystem::path& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match only at the start of the name.
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

}  // namespace gbavantro::testing
