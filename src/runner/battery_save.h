// The cartridge's battery save on disk: the raw chip image with no header. Loaded into the chip
// at start-up and written back whenever the guest has changed it, at most once per 60 frames
// from the run loop, on request (the host going to the background) and once more at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gba/gba_save.h"
#include "runner/save_config.h"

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

  // Configures the chip of the configuration (type none: no chip, no file access) and loads
  // the file at save_path (empty: derived from rom_path) into it. A missing file leaves the
  // chip erased; a file larger than the chip is refused before it is read. On failure *error
  // holds the line to print after the "[gbavantro:runtime] " tag, and the run must end.
  bool load(const SaveConfiguration& config, const std::string& save_path, const std::string& rom_path,
            std::string* error);

  // Writes the chip image when it is dirty, through a sibling ".tmp" renamed over the file.
  // True when there was nothing to write or the file was written; on failure the previous file
  // stays as it was, the chip stays dirty so a later flush tries again, the reason is printed
  // on standard error and kept in error().
  bool flush();

  // The periodic schedule of the run loop: start() when the loop starts, flush_if_due() after
  // every guest slice with the frame counter. A failed flush still waits for the next interval.
  void start(std::uint64_t frame) { last_flush_frame_ = frame; }
  void flush_if_due(std::uint64_t frame);

  bool has_chip() const { return type_ != gba::SaveType::none; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::uint64_t configured_size() const;
  std::vector<std::uint8_t> image() const;
  bool fail_flush(std::string text);

  gba::GbaSave& chip_;
  bool quiet_;
  gba::SaveType type_ = gba::SaveType::none;
  std::string path_;
  std::string error_;
  std::uint64_t last_flush_frame_ = 0;
};

}  // namespace gbavantro
