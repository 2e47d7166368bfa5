// The instruction footprint ring saved as files, with the reason when a save is refused.
#pragma once

#include <cstdint>
#include <string>

namespace gbavantro {

// The whole ring as a "GFP1" file. The number of records written; 0 when the ring is empty
// (nothing is written), or when the target was refused or a write failed, with the reason in
// *error (when error is not null).
std::uint32_t save_footprint_file(const char* path, std::string* error);

// The newest max footprints (all for 0) as CSV; the count as save_footprint_file gives it.
std::uint32_t save_footprint_tail_csv(const char* path, std::uint32_t max, std::string* error);

}  // namespace gbavantro
