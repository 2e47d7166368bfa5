// Picture files without an image library: a PNG whose zlib stream holds only stored deflate
// blocks, and a 24-bit bottom-up BMP. Both take packed RGB888 rows, top row first. Used for the
// numbered frame series of window runs and the last-frame dumps at the end of every run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gbavantro {

// True when every byte was written. No folder is created. A file is written through the atomic
// writer: on failure the old file (if any) stays. A stream, device or FIFO is written in place
// (platform/user_output.h). On failure *error, when not null, holds the reason.
bool write_png(const std::string& path, const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
               std::string* error = nullptr);
bool write_bmp(const std::string& path, const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
               std::string* error = nullptr);

// The numbered frame series: on when GBAVANTRO_FRAMEDUMP_DIR is set (any value), from frame
// GBAVANTRO_FRAMEDUMP_START (automatic base, default 0), at most GBAVANTRO_FRAMEDUMP_COUNT files
// (atoi, default 200).
inline constexpr std::int32_t kDefaultFrameDumpCount = 200;
inline constexpr std::size_t kMaxFrameDumpPath = 511;

struct FrameDumpSeries {
  std::optional<std::string> directory;
  std::uint64_t first_frame = 0;
  std::int32_t count = kDefaultFrameDumpCount;
  std::int32_t written = 0;  // files written; failed writes do not count
  bool failure_reported = false;

  static FrameDumpSeries from_environment();
  bool wants(std::uint64_t frame) const { return directory && frame >= first_frame && written < count; }
  // Count reached after a write: the run ends after the last dump. A count of 0 never ends it.
  bool finished() const { return directory && count > 0 && written >= count; }
};

// "<dir>/f_<frame, at least six digits>.png", cut to 511 characters.
std::string frame_dump_path(const std::string& directory, std::uint64_t frame);

}  // namespace gbavantro
