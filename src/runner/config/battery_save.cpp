#include "runner/config/battery_save.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/null_device.h"
#include "platform/printable_text.h"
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
    // as the cartridge's own 512-byte or 8 KiB chip would: the file's length says nothing of it.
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
  if (file_bytes > largest_file()) {
    if (error) {
      *error = "save file too large: " + path_ + " (" + std::to_string(file_bytes) + " bytes, " +
               (type_ == gba::SaveType::eeprom ? std::string("an EEPROM save is at most ")
                                               : std::string(chip_word(type_)) + " is ") +
               std::to_string(largest_file()) + " bytes)";
    }
    return false;
  }
  if (!read_file(path_, &bytes, error)) return false;

  bool loaded = false;
  switch (type_) {
    case gba::SaveType::sram: loaded = chip_.load_sram_bytes(bytes.data(), bytes.size()); break;
    case gba::SaveType::eeprom: loaded = load_eeprom(std::move(bytes)); break;
    case gba::SaveType::flash512:
    case gba::SaveType::flash1m: loaded = chip_.load_flash_bytes(bytes.data(), bytes.size()); break;
    case gba::SaveType::none: break;
  }
  if (!loaded) {
    if (error) *error = std::string("failed to load ") + chip_word(type_) + " save " + path_;
    return false;
  }
  loaded_bytes_ = file_bytes;
  found_file_ = true;
  tell_loaded_if_sized();
  return true;
}

// The file's bytes go to the cells they name, as many as the chip holds now (all of them while
// it waits for the game); the whole file is kept, for the bytes past the chip.
bool BatterySave::load_eeprom(std::vector<std::uint8_t> bytes) {
  const std::uint64_t count = std::min<std::uint64_t>(bytes.size(), chip_.eeprom_size);
  if (!chip_.load_eeprom_bytes(bytes.data(), count)) return false;
  eeprom_file_ = std::move(bytes);
  return true;
}

std::uint64_t BatterySave::largest_file() const {
  return type_ == gba::SaveType::eeprom ? gba::kEepromMaxSize : size_;
}

// The load's status line names the chip's size, which an EEPROM of no configured size learns
// only from the game: the line waits for it, and so does the note on a file of another length.
void BatterySave::tell_loaded_if_sized() {
  if (!found_file_ || told_loaded_) return;
  const std::uint64_t chip = chip_size();
  if (chip == 0) return;
  told_loaded_ = true;
  if (!quiet_) {
    std::printf("save_loaded path=\"%s\" size=%zu/%zu\n", path_.c_str(), static_cast<std::size_t>(loaded_bytes_),
                static_cast<std::size_t>(chip));
    std::fflush(stdout);
  }
  if (type_ != gba::SaveType::eeprom || loaded_bytes_ == 0 || loaded_bytes_ == chip) return;
  const std::string file = std::to_string(loaded_bytes_);
  const std::string held = std::to_string(chip);
  const std::string fate = loaded_bytes_ > chip ? "the bytes past " + held + " are kept as they are"
                                                : "the bytes past " + file + " are written erased (0xFF)";
  std::fprintf(stderr, "[gbavantro:runtime] save file %s is %s bytes; the game's EEPROM holds %s: %s\n",
               platform::printable(path_).c_str(), file.c_str(), held.c_str(), fate.c_str());
  std::fflush(stderr);
}

BatterySave::~BatterySave() {
  lock_.release();
  for (const fs::path& folder : made_folders_) ::rmdir(folder.c_str());  // only while empty
}

// A missing file (or a path through a file where a folder should be, where no save can be) is a
// fresh start; anything else that stops the check would start a blank chip over a real save.
bool BatterySave::check_file(bool* exists, std::string* error) const {
  const std::string real = platform::host_path(path_);  // "NUL" is the null device here
  // A stream named by path (/dev/stdout) is never a save, whatever file stands behind it.
  std::string target;
  if (platform::resolve_write_target(real, &target, nullptr) && platform::named_descriptor(target) >= 0) {
    if (error) *error = "save path is not a regular file: " + path_;
    return false;
  }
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
    case gba::SaveType::eeprom: {
      // Past the chip the file keeps what it held: the game cannot reach those bytes.
      std::vector<std::uint8_t> bytes = chip_.eeprom_bytes();
      if (eeprom_file_.size() > bytes.size()) {
        bytes.insert(bytes.end(), eeprom_file_.begin() + static_cast<std::ptrdiff_t>(bytes.size()), eeprom_file_.end());
      }
      return bytes;
    }
    case gba::SaveType::flash512:
    case gba::SaveType::flash1m: return chip_.flash_bytes();
    case gba::SaveType::none: break;
  }
  return {};
}

bool BatterySave::fail_flush(std::string text) {
  error_ = std::move(text);
  std::fprintf(stderr, "[gbavantro:runtime] %s\n", platform::printable_message(error_).c_str());
  std::fflush(stderr);
  return false;
}

// 0 while an EEPROM of no configured size waits for the game's first request.
std::uint64_t BatterySave::chip_size() const {
  if (!follow_chip_) return size_;
  return chip_.eeprom_address_bits == 0 ? 0 : chip_.eeprom_size;
}

std::uint64_t BatterySave::image_size() const {
  const std::uint64_t chip = chip_size();
  if (type_ != gba::SaveType::eeprom || chip == 0) return chip;
  return std::max<std::uint64_t>(chip, eeprom_file_.size());
}

bool BatterySave::flush() {
  tell_loaded_if_sized();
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
  if (!told_loaded_) tell_loaded_if_sized();
  if (frame < last_flush_frame_) last_flush_frame_ = frame;  // a state load went back in time
  if (!chip_.dirty || frame - last_flush_frame_ < kSaveFlushIntervalFrames) return;
  flush();
  last_flush_frame_ = frame;
}

}  // namespace gbavantro
