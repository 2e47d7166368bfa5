// Two developer records: the WRAM trace (every guest byte that changed between two frames, as
// JSON lines) and the frame-phase record (where each presented frame's time went, as CSV).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kept_output.h"

namespace gbavantro {

struct GameSession;

struct TraceRegion {
  std::uint32_t base = 0;
  const std::uint8_t* live = nullptr;
  std::uint64_t size = 0;
  std::vector<std::uint8_t> shadow;
};

class WramTrace {
 public:
  WramTrace(std::unique_ptr<platform::KeptOutput> out, std::uint32_t lo, std::uint32_t hi)
      : out_(std::move(out)), lo_(lo), hi_(hi) {}
  WramTrace(const WramTrace&) = delete;
  WramTrace& operator=(const WramTrace&) = delete;

  // Registered only when the region overlaps the bounds.
  void add_region(std::uint32_t base, const std::uint8_t* live, std::uint64_t size);
  // One frame: the changed bytes within the bounds (none on the first pass, which fills the
  // shadows), then the file is flushed. Nothing more once a write has failed.
  void pass();
  // The end of the trace: false when a write or the end failed (reported).
  bool finish() { return out_->finish(); }
  std::size_t region_count() const { return regions_.size(); }

 private:
  std::unique_ptr<platform::KeptOutput> out_;
  std::uint32_t lo_;
  std::uint32_t hi_;
  bool armed_ = false;
  std::uint64_t passes_ = 0;
  std::vector<TraceRegion> regions_;
};

struct FramePhase {
  std::uint64_t frame = 0;
  std::uint32_t guest_us = 0, render_us = 0, present_us = 0, audio_us = 0, pump_us = 0, pacer_us = 0,
                compile_us = 0;
};

class FramePhaseRing {
 public:
  static constexpr std::size_t kEntries = 16384;
  FramePhaseRing() : entries_(kEntries) {}
  // t1..t6: steady-clock ns at the start of the present, after the image, after present, after
  // the audio push, after the pump and after the pacer; compile_ns: the compile time so far.
  void record(std::uint64_t frame, std::uint64_t t1, std::uint64_t t2, std::uint64_t t3, std::uint64_t t4,
              std::uint64_t t5, std::uint64_t t6, std::uint64_t compile_ns);
  // Header and the newest min(count, kEntries) records, oldest first; false when it cannot open.
  bool write_csv(const std::string& path, std::uint64_t* rows) const;
  std::uint64_t count() const { return count_; }

 private:
  std::vector<FramePhase> entries_;
  std::uint64_t count_ = 0;
  std::uint64_t last_end_ = 0;
  std::uint64_t last_compile_ = 0;
};

// Start-up: GBAVANTRO_WRAM_TRACE and GBAVANTRO_FRAME_PHASE.
void start_dev_records(GameSession& s);
// Once per new frame, wherever frames advance (the loop and the present hooks).
void wram_trace_pass_if_new_frame(GameSession& s);
// Shutdown: the frame-phase CSV.
void write_frame_phase(GameSession& s);
// Shutdown: the WRAM trace put in place; false when it failed (reported).
bool finish_wram_trace(GameSession& s);
// Steady clock in ns for the phase marks.
std::uint64_t phase_clock_ns();

}  // namespace gbavantro
