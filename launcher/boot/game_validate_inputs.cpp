#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "gba/cart/gba_bios.h"
#include "gba/cart/gba_rom_header.h"
#include "gba/digest/sha1.h"
#include "host/window/host_window.h"
#include "launcher/boot/boot_glue.h"
#include "launcher/boot/game_boot.h"
#include "launcher/boot/retail_bios.h"
#include "launcher/boot/seam_text.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "runner/config/expected_digests.h"
#include "runner/config/file_read.h"
#include "runner/config/rom_advice.h"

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

void refuse(const std::string& text) { std::fprintf(stderr, "[velocaria] %s\n", text.c_str()); }

// Where a player names the file: in the launcher, when one can open here, or on the command line.
std::string where_to_name(bool launcher_can_open, const char* option) {
  return std::string(launcher_can_open ? "select it in the launcher or pass " : "pass ") + option + ".";
}

// The refusal of the ROM at path, with why it was not taken: the system's reason, "empty", or
// its size.
void refuse_rom(const std::string& required_text, const std::string& path, bool read,
                const gbavantro::platform::ReadFailure& failure, std::uint64_t size, std::uint64_t required) {
  std::string text = required_text;
  if (!path.empty()) {
    text += ' ' + gbavantro::platform::printable(path) + ": ";
    text += !read      ? failure.reason
            : size == 0 ? std::string("empty")
                        : std::to_string(size) + " bytes, expected " + std::to_string(required);
  }
  refuse(text);
}

void refuse_rom_digest(const std::string& expected, const std::string& got) {
  refuse("ROM SHA-1 mismatch; expected " + expected + ".");
  refuse(gbavantro::rom_mismatch_ways_forward(got));
}

}  // namespace

int game_validate_inputs(std::vector<std::string>& args, const gbavantro::RunOptions& options) {
  return game_validate_inputs_in(args, options, gbavantro_seam::executable_folder(args),
                                 gbavantro::HostWindow::display_present());
}

int game_validate_inputs_in(std::vector<std::string>& args, const gbavantro::RunOptions& options,
                            const std::string& exe_folder, bool launcher_can_open) {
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
    refuse("Retail BIOS required: " + where_to_name(launcher_can_open, "--bios"));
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
  const std::string rom_required = "Expected the 16 MiB USA BQVE ROM; " + where_to_name(launcher_can_open, "--rom");
  std::vector<std::uint8_t> image;
  gbavantro::platform::ReadFailure failure;
  const bool read = !rom_path.empty() &&
                    gbavantro::platform::read_regular_file(rom_path, std::max(required, gbavantro::kMaxRomSize), &image,
                                                           &failure);
  if (!read || image.empty()) {
    refuse_rom(rom_required, rom_path, read, failure, image.size(), required);
    return 1;
  }
  // The header first, as the runner checks it: a file that is no ROM at all gets that reason
  // alone, not the size or digest of the one expected.
  const gba::RomHeader header = gba::parse_rom(image.data(), image.size());
  if (!header.ok) {
    refuse("invalid ROM header: " + header.error);
    return 1;
  }
  if (image.size() != required) {
    refuse_rom(rom_required, rom_path, true, failure, image.size(), required);
    return 1;
  }
  const std::string got = gba::sha1(image.data(), image.size()).hex();
  if (got != expected) {
    refuse_rom_digest(expected, got);
    return 1;
  }

  args.insert(args.end(), {"--rom", rom_path, "--bios", bios_path, "--rom-sha1", expected});
  return 0;
}
