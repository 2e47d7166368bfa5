// The cartridge's battery save on disk: the raw chip image with no header. Loaded into the chip
// at start-up and written back whenever the guest has changed it, at most once per 60 frames
// wherever frames advance (the run loop and the present hooks), on request (the host going to the
// background) and once more at the end. A run holds an advisory lock on its save for its whole
// life, so two runs never write one save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gba/cart/gba_save.h"
#include "platform/lock_file.h"
#include "runner/config/save_config.h"

namespace gbavantro {

// Frames between two periodic flushes: a game that keeps writing reaches the disk about once
// per second of emulated time.
inline constexpr std::uint64_t kSaveFlushIntervalFrames = 60;

// The ROM path with its last extension replaced by ".sav" (appended when it has none).
std::string save_path_for_rom(const std::string& rom_path);

class BatterySave {
 public:
  // quiet silences the save_loaded and save_flushed status lines, never the error lines.
  BatterySave(gba::GbaSave& chip, bool quiet) : chip_(chip), quiet_(quiet) {}
  ~BatterySave();
  BatterySave(const BatterySave&) = delete;
  BatterySave& operator=(const BatterySave&) = delete;

  // Configures the chip of the configuration (type none: no chip, no file access) and loads
  // the file at save_path (empty: derived from rom_path) into it. A missing file leaves the
  // chip erased; a file larger than the chip is refused before it is read. A save that cannot
  // be checked (any error but a missing file) or that is not a regular file (a device, FIFO or
  // folder) is refused: the run must never start blank over a save it could not read.
  // An EEPROM save is the exception on length: the file supplies bytes, never the chip's size.
  // Byte i of the file is byte i of the chip; a file of up to 8 KiB is taken whatever the chip,
  // the bytes past the chip are written back as they were, and a shorter file is filled with
  // erased bytes. Without a configured size the chip takes the address width of the game's first
  // request. On failure *error holds the line to print after the "[gbavantro:runtime] " tag, and
  // the run must end.
  bool load(const SaveConfiguration& config, const std::string& save_path, const std::string& rom_path,
            std::string* error);

  // Takes the run's advisory lock on the save (a lock file beside the link-resolved save, its
  // folder made when missing and removed again when it stays empty), removes temporary files
  // that killed runs left beside it and makes sure a flush can write there. False with *error
  // when another run holds the save, or when the folder refuses the lock file or a temporary
  // file (the system's reason in the text): the run must not start on a save it cannot keep.
  bool claim(std::string* error);

  // Writes the chip image when it is dirty, through a uniquely named temporary file renamed
  // over the file. True when there was nothing to write or the file was written; on failure the
  // previous file stays as it was, the chip stays dirty so a later flush tries again, the reason
  // is printed on standard error and kept in error(). An image whose size is not the configured
  // chip's (a state load brought in another chip) is never written; an EEPROM without a
  // configured size writes the size it settled on, and an EEPROM file longer than its chip keeps
  // its length and its bytes past the chip.
  bool flush();

  // The periodic schedule: start() when the loop starts, flush_if_due() with the frame counter
  // wherever frames advance. A failed flush still waits for the next interval; a counter that
  // went back (a state load) starts the interval again from there. An EEPROM of no configured
  // size gets its save_loaded line here, once the game has sized the chip, with one line on
  // standard error when the file's length differs from the chip's.
  void start(std::uint64_t frame) { last_flush_frame_ = frame; }
  void flush_if_due(std::uint64_t frame);

  bool has_chip() const { return type_ != gba::SaveType::none; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::uint64_t configured_size() const;
  std::uint64_t largest_file() const;
  std::uint64_t chip_size() const;
  std::uint64_t image_size() const;
  bool load_eeprom(std::vector<std::uint8_t> bytes);
  void tell_loaded_if_sized();
  std::vector<std::uint8_t> image() const;
  bool fail_flush(std::string text);
  bool check_file(bool* exists, std::string* error) const;
  bool make_lock_folder(const std::filesystem::path& folder, std::string* reason);
  bool refuse_unwritable(const std::string& reason, std::string* error) const;

  gba::GbaSave& chip_;
  bool quiet_;
  gba::SaveType type_ = gba::SaveType::none;
  std::uint64_t size_ = 0;  // the configured chip's size: the only chip size ever written
  // An EEPROM of no configured size: size_ is the largest chip's and means nothing; the chip
  // size written is the one the chip settled on (chip_size()).
  bool follow_chip_ = false;
  // The EEPROM save as found, whose bytes past the chip each flush writes back unchanged.
  std::vector<std::uint8_t> eeprom_file_;
  bool found_file_ = false;
  std::uint64_t loaded_bytes_ = 0;
  bool told_loaded_ = false;  // the save_loaded line (and any note on the length) went out
  std::string path_;
  platform::LockFile lock_;
  std::vector<std::filesystem::path> made_folders_;  // for the lock file, deepest first
  std::string error_;
  std::uint64_t last_flush_frame_ = 0;
};

}  // namespace gbavantro
