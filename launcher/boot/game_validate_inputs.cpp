#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "gba/cart/gba_bios.h"
#include "gba/digest/sha1.h"
#include "launcher/boot/boot_glue.h"
#include "launcher/boot/game_boot.h"
#include "launcher/boot/retail_bios.h"
#include "launcher/boot/seam_text.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "runner/config/expected_digests.h"

namespace {

namespace fs = std::filesystem;

// The game's own cartridge: the size required when no translated image's size is recorded.
constexpr std::uint64_t kGameRomSize = 16u << 20;  // 16 MiB
constexpr const char* kBiosCacheFile = "bios.cfg";
constexpr const char* kRomCacheFile = "rom.cfg";

// The supported cartridge is exactly as large as the image the build translated.
std::uint64_t supported_rom_size() {
  const std::uint64_t size = gbavantro::expected_digests().rom_size;
  return size != 0 ? size : kGameRomSize;
}

// First line with blanks, tabs and line ends removed from its end only: leading blanks can be
// part of a real file name.
std::string remembered_line(const fs::path& file) {
  std::string line = gbavantro_seam::read_cache_line(file.string());
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n')) {
    line.pop_back();
  }
  return line;
}

void refuse(const char* text) { std::fprintf(stderr, "[velocaria] %s\n", text); }

// The refusal of the ROM at path, with why it was not taken: the system's reason, "empty", or
// its size.
void refuse_rom(const std::string& path, bool read, const gbavantro::platform::ReadFailure& failure,
                std::uint64_t size, std::uint64_t required) {
  std::string text = "Expected the 16 MiB USA BQVE ROM; select it in the launcher or pass --rom.";
  if (!path.empty()) {
    text += ' ' + gbavantro::platform::printable(path) + ": ";
    text += !read      ? failure.reason
            : size == 0 ? std::string("empty")
                        : std::to_string(size) + " bytes, expected " + std::to_string(required);
  }
  refuse(text.c_str());
}

void refuse_rom_digest(const std::string& expected) {
  std::fprintf(stderr, "[velocaria] ROM SHA-1 mismatch; expected %s.\n", expected.c_str());
}

}  // namespace

int game_validate_inputs(std::vector<std::string>& args, const gbavantro::RunOptions& options) {
  return game_validate_inputs_in(args, options, gbavantro_seam::executable_folder(args));
}

int game_validate_inputs_in(std::vector<std::string>& args, const gbavantro::RunOptions& options,
                            const std::string& exe_folder) {
  std::string bios_path;
  std::string rom_path;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") return 0;
    if (arg == "--bios" && i + 1 < args.size()) {
      bios_path = args[++i];
    } else if (arg == "--rom" && i + 1 < args.size()) {
      rom_path = args[++i];
    }
  }

  const fs::path folder = exe_folder;
  if (bios_path.empty()) bios_path = remembered_line(folder / kBiosCacheFile);
  if (bios_path.empty()) {
    refuse("Retail BIOS required: select it in the launcher or pass --bios.");
    return 1;
  }
  {
    gba::GbaBios bios;
    std::string reason;
    if (!bios.load_from_file(bios_path, gbavantro_seam::expected_retail_bios_sha1(), &reason)) {
      std::fprintf(stderr, "[velocaria] BIOS identity rejected: %s\n",
                   gbavantro::platform::printable_message(reason).c_str());
      return 1;
    }
  }

  if (rom_path.empty()) rom_path = remembered_line(folder / kRomCacheFile);
  const std::string expected = options.expected_rom_sha1 != nullptr ? options.expected_rom_sha1 : "";
  // Through the regular-file reader: a FIFO there would wait for a writer, a device never end.
  const std::uint64_t required = supported_rom_size();
  std::vector<std::uint8_t> image;
  gbavantro::platform::ReadFailure failure;
  const bool read = !rom_path.empty() && gbavantro::platform::read_regular_file(rom_path, required, &image, &failure);
  if (!read || image.size() != required) {
    refuse_rom(rom_path, read, failure, image.size(), required);
    return 1;
  }
  if (gba::sha1(image.data(), image.size()).hex() != expected) {
    refuse_rom_digest(expected);
    return 1;
  }

  args.insert(args.end(), {"--rom", rom_path, "--bios", bios_path, "--rom-sha1", expected});
  return 0;
}
