/*
 * Moves a cartridge chip's raw memory image between the GbaSave object and one file on disk.
 * load() has to run first: it configures the chip, settles the path and copies an existing file
 * in. After that the chip's dirty flag drives the writing: flush() writes only while it is set and
 * clears it only once the file was replaced, and flush_if_due() spaces the writes out by frame
 * count. The chip is held by reference and must outlive the BatterySave.
 */
#include "runner/battery_save.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"
#include "runner/file_read.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSaveExtension = ".sav";
// Serves only the folder check and the error texts in flush(); the atomic writer is given the
// final path, so changing this suffix does not move its temporary file.
constexpr const char* kTempSuffix = ".tmp";

// Wording per chip kind in the load messages: "SRAM is", "failed to load EEPROM save", ...
const char* chip_word(gba::SaveType type) {
  switch (type) {
    case gba::SaveType::sram: return "SRAM";
    case gba::SaveType::eeprom: return "EEPROM";
    case gba::SaveType::flash512:
    case gba::SaveType::flash1m: return "flash";
    case gba::SaveType::none: break;
  }
  return "save";
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The system's message at the end of the atomic writer's "<what> <path>: <message>".
std::string system_message(const std::string& writer_error) {
  // The last ": " is searched for, since a path may contain the same pair: "cannot replace a:
  // b.sav: Access denied" gives "Access denied".
  const std::size_t colon = writer_error.rfind(": ");
  return colon == std::string::npos ? writer_error : writer_error.substr(colon + 2);
}

}  // namespace

std::string save_path_for_rom(const std::string& rom_path) {
  return fs::path(rom_path).replace_extension(kSaveExtension).string();
}

bool BatterySave::load(const SaveConfiguration& config, const std::string& save_path,
                       const std::string& rom_path, std::string* error) {
  type_ = config.type;
  switch (type_) {
    case gba::SaveType::sram: chip_.configure_sram(config.size); break;
    // With no size given the chip answers the address width the game's first request speaks,
    // as the cartridge's own 512-byte or 8 KiB chip would.
    case gba::SaveType::eeprom: chip_.configure_eeprom(config.size_defaulted ? 0 : config.size); break;
    case gba::SaveType::flash512:
    case gba::SaveType::flash1m: chip_.configure_flash(config.size); break;
    case gba::SaveType::none: return true;
  }
  path_ = save_path.empty() ? save_path_for_rom(rom_path) : save_path;

  std::error_code ec;
  // The path is already stored, so a game without a save file starts normally and its first
  // flush() creates one.
  if (!fs::exists(path_, ec)) return true;

  // Read back from the chip after configuring it, because config.size is not passed on when an
  // EEPROM size was only defaulted.
  const std::uint64_t chip_size = configured_size();
  std::uint64_t file_bytes = 0;
  std::vector<std::uint8_t> bytes;
  if (!file_size(path_, &file_bytes, error)) return false;
  // A shorter file goes on to the chip's own loader, which has the last word; for a 32768-byte
  // chip, 32769 bytes stop here unread.
  if (file_bytes > chip_size) {
    if (error) {
      *error = "save file too large: " + path_ + " (" + std::to_string(file_bytes) + " bytes, " +
               chip_word(type_) + " is " + std::to_string(chip_size) + " bytes)";
    }
    return false;
  }
  if (!read_file(path_, &bytes, error)) return false;

  bool loaded = false;
  switch (type_) {
    case gba::SaveType::sram: loaded = chip_.load_sram_bytes(bytes.data(), bytes.size()); break;
    case gba::SaveType::eeprom: loaded = chip_.load_eeprom_bytes(bytes.data(), bytes.size()); break;
    case gba::SaveType::flash512:
    case gba::SaveType::flash1m: loaded = chip_.load_flash_bytes(bytes.data(), bytes.size()); break;
    case gba::SaveType::none: break;
  }
  if (!loaded) {
    if (error) *error = std::string("failed to load ") + chip_word(type_) + " save " + path_;
    return false;
  }
  if (!quiet_) {
    std::printf("save_loaded path=\"%s\" size=%zu/%zu\n", path_.c_str(), bytes.size(),
                static_cast<std::size_t>(chip_size));
    std::fflush(stdout);
  }
  return true;
}

std::uint64_t BatterySave::configured_size() const {
  switch (type_) {
    case gba::SaveType::sram: return chip_.sram_size;
    case gba::SaveType::eeprom: return chip_.eeprom_size;
    case gba::SaveType::flash512:
    case gba::SaveType::flash1m: return chip_.flash_size;
    case gba::SaveType::none: break;
  }
  return 0;
}

std::vector<std::uint8_t> BatterySave::image() const {
  switch (type_) {
    case gba::SaveType::sram: return chip_.sram_bytes();
    case gba::SaveType::eeprom: return chip_.eeprom_bytes();
    case gba::SaveType::flash512:
    case gba::SaveType::flash1m: return chip_.flash_bytes();
    case gba::SaveType::none: break;
  }
  return {};
}

bool BatterySave::fail_flush(std::string text) {
  error_ = std::move(text);
  std::fprintf(stderr, "[gbavantro:runtime] %s\n", error_.c_str());
  std::fflush(stderr);
  return false;
}

bool BatterySave::flush() {
  if (!has_chip() || path_.empty() || !chip_.dirty) return true;
  const std::vector<std::uint8_t> bytes = image();
  const std::string temp_path = path_ + kTempSuffix;

  const fs::path folder = fs::path(temp_path).parent_path();
  // A bare "game.sav" has no parent folder to create. Otherwise ec is tested and not the return
  // value, which is also false when the folder already exists.
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail_flush("could not create save directory " + folder.string() + ": " + ec.message());
  }

  // The image goes to the sibling first and only a complete copy replaces the file, which is
  // never removed beforehand: whatever fails, the previous save survives.
  std::string writer_error;
  if (!platform::write_file_atomic(path_, bytes, &writer_error)) {
    // The cause is told apart by the opening words of the writer's message, so a change of wording
    // there would send these failures to the general text below.
    if (starts_with(writer_error, "cannot create")) {
      return fail_flush("could not open save file for write " + temp_path);
    }
    if (starts_with(writer_error, "cannot replace")) {
      return fail_flush("save rename failed: " + system_message(writer_error));
    }
    return fail_flush("could not write save file " + temp_path);
  }

  chip_.dirty = false;
  if (!quiet_) {
    std::printf("save_flushed path=\"%s\" size=%zu\n", path_.c_str(), bytes.size());
    std::fflush(stdout);
  }
  return true;
}

void BatterySave::flush_if_due(std::uint64_t frame) {
  // With the last flush at frame 120, frame 179 returns and 180 writes. A clean chip leaves the
  // stamp alone, so a change after a long quiet stretch is written at the next call.
  if (!chip_.dirty || frame < last_flush_frame_ + kSaveFlushIntervalFrames) return;
  flush();
  last_flush_frame_ = frame;
}

}  // namespace gbavantro
