// The present-cadence recorder: one record per present in a fixed ring, a line at the first
// present, a summary line every 360 presents and a CSV dump at close. There is no compositor
// timing on this platform, so every record's refresh counter is 0: the summary counts them all
// under "na" and reads dwm_hz 0.00.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace gbavantro {

struct PresentCadence {
  std::uint64_t start = 0;        // performance counter just before the present
  std::uint64_t dwm_refresh = 0;  // compositor refresh counter; 0 = not available
  std::uint32_t block = 0;        // microseconds inside the present, saturated
  std::uint32_t gap = 0;          // microseconds since the previous start, saturated; 0 first
  std::uint8_t fullscreen = 0;
};

inline constexpr std::size_t kCadenceRing = 16384;
inline constexpr std::uint64_t kCadenceRingMask = kCadenceRing - 1;  // 0x3FFF
inline constexpr std::uint64_t kCadenceSummaryEvery = 360;

class PresentCadenceRecorder {
 public:
  PresentCadenceRecorder(std::uint64_t frequency, std::string dump_path);

  // One present measured by the caller (counter values before and after it). Prints
  // "[present-cadence] first present" after the first, and the summary line when the count
  // reaches a multiple of 360. Allocates nothing.
  void record(std::uint64_t before, std::uint64_t after, bool fullscreen);

  // The summary text of the last min(count, 360) records (no newline).
  void summary(char* out, std::size_t size) const;
  // Writes the retained records through the atomic writer and reports it; nothing without
  // records.
  void dump() const;

  std::uint64_t count() const { return count_; }
  const PresentCadence& at(std::uint64_t index) const { return ring_[index & kCadenceRingMask]; }

 private:
  std::unique_ptr<std::array<PresentCadence, kCadenceRing>> ring_storage_;
  std::array<PresentCadence, kCadenceRing>& ring_;
  std::uint64_t count_ = 0;
  std::uint64_t frequency_;
  std::uint64_t previous_start_ = 0;
  std::string dump_path_;
};

}  // namespace gbavantro
