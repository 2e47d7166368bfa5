#include "runner/config/battery_save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/null_device.h"
#include "runner/config/file_read.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSaveExtension = ".sav";
constexpr const char* kLockSuffix = ".lock";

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
    // as the cartridge's own 512-byte or 8 KiB chip would, unless the save file names it first.
    case gba::SaveType::eeprom:
      follow_chip_ = config.size_defaulted;
      chip_.configure_eeprom(follow_chip_ ? 0 : config.size);
      break;
    case gba::SaveType::flash512:
    case gba::SaveType::flash1m: chip_.configure_flash(config.size); break;
    case gba::SaveType::none: return true;
  }
  path_ = save_path.empty() ? save_path_for_rom(rom_path) : save_path;
  size_ = configured_size();

  bool exists = false;
  if (!check_file(&exists, error)) return false;
  if (!exists) return true;

  std::uint64_t file_bytes = 0;
  std::vector<std::uint8_t> bytes;
  if (!file_size(path_, &file_bytes, error)) return false;
  if (file_bytes > size_) {
    if (error) {
      *error = "save file too large: " + path_ + " (" + std::to_string(file_bytes) + " bytes, " +
               chip_word(type_) + " is " + std::to_string(size_) + " bytes)";
    }
    return false;
  }
  if (follow_chip_) size_eeprom_from_file(file_bytes);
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
                static_cast<std::size_t>(configured_size()));
    std::fflush(stdout);
  }
  return true;
}

// The save of a 512-byte chip is 512 bytes long; anything longer can only come from the 8 KiB
// chip. A shorter file names no chip, and the game's first request still decides.
void BatterySave::size_eeprom_from_file(std::uint64_t file_bytes) {
  if (file_bytes == gba::kEepromSmallSize) {
    chip_.configure_eeprom(gba::kEepromSmallSize);
  } else if (file_bytes > gba::kEepromSmallSize) {
    chip_.configure_eeprom(gba::kEepromMaxSize);
  }
}

BatterySave::~BatterySave() {
  lock_.release();
  for (const fs::path& folder : made_folders_) ::rmdir(folder.c_str());  // only while empty
}

// A missing file (or a path through a file where a folder should be, where no save can be) is a
// fresh start; anything else that stops the check would start a blank chip over a real save.
bool BatterySave::check_file(bool* exists, std::string* error) const {
  const std::string real = platform::host_path(path_);  // "NUL" is the null device here
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
      *exists = false;
      return true;
    }
    if (error) *error = "cannot check save file " + path_ + ": " + std::strerror(err);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = "save path is not a regular file: " + path_;
    return false;
  }
  *exists = true;
  return true;
}

bool BatterySave::make_lock_folder(const fs::path& folder, std::string* reason) {
  std::error_code ec;
  std::vector<fs::path> missing;
  for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  if (missing.empty()) return true;
  fs::create_directories(folder, ec);
  if (ec) {
    *reason = "could not create save directory " + folder.string() + ": " + ec.message();
    return false;
  }
  made_folders_ = std::move(missing);
  return true;
}

bool BatterySave::refuse_unwritable(const std::string& reason, std::string* error) const {
  if (error) *error = "save file " + path_ + " cannot be written (" + reason + "); refusing to start";
  return false;
}

// A save the run could never write must stop the start: otherwise the game plays, every flush
// fails and the player's progress is lost where, in a window, nobody reads the messages.
bool BatterySave::claim(std::string* error) {
  if (!has_chip() || path_.empty()) return true;
  std::string target;
  std::string reason;
  if (!platform::resolve_write_target(path_, &target, &reason)) {
    if (error) *error = reason;
    return false;
  }
  const std::string lock_path = target + kLockSuffix;
  if (!make_lock_folder(fs::path(lock_path).parent_path(), &reason)) return refuse_unwritable(reason, error);
  switch (lock_.acquire(lock_path, &reason)) {
    case platform::LockFile::Result::busy:
      if (error) *error = "save file " + path_ + " is in use by another run; refusing to start";
      return false;
    case platform::LockFile::Result::failed: return refuse_unwritable(reason, error);
    case platform::LockFile::Result::acquired: break;
  }
  // Nobody else writes this save now: what a killed run left half-written is only litter.
  platform::remove_stale_temporaries(path_);
  // A lock file a killed run left behind opens even in a folder that no longer takes new files;
  // only the writer's own temporary file shows that the first flush can be made.
  if (!platform::check_atomic_write(path_, &reason)) return refuse_unwritable(reason, error);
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

std::uint64_t BatterySave::image_size() const {
  if (!follow_chip_) return size_;
  return chip_.eeprom_address_bits == 0 ? 0 : chip_.eeprom_size;  // 0: the game has not spoken yet
}

bool BatterySave::flush() {
  if (!has_chip() || path_.empty() || !chip_.dirty) return true;
  const std::uint64_t expected = image_size();
  if (expected == 0) return true;  // an EEPROM that has not settled holds nothing the game wrote
  const std::vector<std::uint8_t> bytes = image();
  // Only an image of the chip the file was made for may replace it: anything else (an empty one
  // above all) would destroy the player's save.
  if (bytes.size() != expected) {
    return fail_flush("save image of " + std::to_string(bytes.size()) + " bytes does not match the configured " +
                      chip_word(type_) + " of " + std::to_string(expected) + " bytes; " + path_ + " kept");
  }

  const fs::path folder = fs::path(path_).parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail_flush("could not create save directory " + folder.string() + ": " + ec.message());
  }

  // The image goes to the sibling first and only a complete copy replaces the file, which is
  // never removed beforehand: whatever fails, the previous save survives.
  platform::AtomicWriteFailure failure;
  if (!platform::write_file_atomic(path_, bytes, failure)) {
    switch (failure.stage) {
      case platform::AtomicWriteStage::create:
        return fail_flush("could not open save file for write " + failure.path + ": " +
                          std::strerror(failure.error_number));
      case platform::AtomicWriteStage::replace:
        return fail_flush(std::string("save rename failed: ") + std::strerror(failure.error_number));
      case platform::AtomicWriteStage::not_regular: return fail_flush("save path is not a regular file: " + path_);
      case platform::AtomicWriteStage::check: return fail_flush(failure.message);
      case platform::AtomicWriteStage::write:
      case platform::AtomicWriteStage::none: break;
    }
    return fail_flush("could not write save file " + failure.path + ": " + std::strerror(failure.error_number));
  }

  chip_.dirty = false;
  if (!quiet_) {
    std::printf("save_flushed path=\"%s\" size=%zu\n", path_.c_str(), bytes.size());
    std::fflush(stdout);
  }
  return true;
}

void BatterySave::flush_if_due(std::uint64_t frame) {
  if (frame < last_flush_frame_) last_flush_frame_ = frame;  // a state load went back in time
  if (!chip_.dirty || frame - last_flush_frame_ < kSaveFlushIntervalFrames) return;
  flush();
  last_flush_frame_ = frame;
}

}  // namespace gbavantro
