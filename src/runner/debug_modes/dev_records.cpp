// The WRAM trace and the frame-phase record. Neither ever stops a run: a file that cannot be
// opened leaves its record off. A trace whose writes fail stops there, says so, and the run ends
// with exit code 1.
#include "runner/debug_modes/dev_records.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "overlay/loader/overlay_loader.h"
#include "platform/env_switch.h"
#include "platform/null_device.h"
#include "platform/printable_text.h"
#include "platform/user_output.h"
#include "runner/startup/game_session.h"
#include "runner/services/run_services.h"

namespace gbavantro {
namespace {

constexpr const char* kDefaultTracePath = "gbavantro_trace.jsonl";
constexpr const char* kTraceLabel = "[gbavantro:runtime] WRAM trace";
// These are bus addresses of the GBA memory map, so a traced address is the one the guest itself
// uses.
constexpr std::uint32_t kEwramBase = 0x02000000;
constexpr std::uint32_t kIwramBase = 0x03000000;
constexpr std::uint32_t kIoBase = 0x04000000;
constexpr std::uint32_t kPaletteBase = 0x05000000;
constexpr std::uint32_t kVramBase = 0x06000000;
constexpr std::uint32_t kOamBase = 0x07000000;
constexpr std::uint64_t kNsPerUs = 1000;

// A bound from the environment: automatic base, the whole text a number within 32 bits.
std::optional<std::uint32_t> parse_bound(const char* name, std::uint32_t fallback) {
  const std::optional<std::string> v = env::value(name);  // plain value
  if (!v || v->empty()) return fallback;
  // strtoull sets errno on overflow but never clears it, so an older ERANGE would otherwise refuse
  // a good number.
  errno = 0;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(v->c_str(), &end, 0);
  // strtoull accepts a minus sign and negates in unsigned arithmetic, hence the separate test for
  // '-'.
  if (errno == ERANGE || end == v->c_str() || *end != '\0' || v->front() == '-' || n > 0xFFFFFFFFull) {
    std::fprintf(stderr, "[gbavantro:runtime] %s is not a number: \"%s\" (WRAM trace off)\n", name, v->c_str());
    // nullopt means the text was bad and keeps the trace off; an unset or empty variable has
    // already taken the fallback above.
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

std::uint32_t elapsed_us(std::uint64_t from, std::uint64_t to) {
  // Marks that are equal or run backwards give 0 instead of a huge unsigned difference. Part
  // microseconds are dropped: 2999 ns counts as 2.
  return to > from ? static_cast<std::uint32_t>((to - from) / kNsPerUs) : 0;
}

}  // namespace

void WramTrace::add_region(std::uint32_t base, const std::uint8_t* live, std::uint64_t size) {
  // hi_ is inclusive while base + size is one past the region, hence > on one side and <= on the
  // other. With base 0x02000000 and size 0x40000, a lo_ of 0x02040000 leaves the region out. The
  // sum is made in 64 bits so that it cannot wrap.
  if (base > hi_ || std::uint64_t{base} + size <= lo_) return;
  // Only the pointer to the live bytes is kept, so that memory must stay in place for as long as
  // passes are made. The zeros in the shadow are placeholders until the first pass.
  regions_.push_back(TraceRegion{base, live, size, std::vector<std::uint8_t>(size, 0)});
}

void WramTrace::pass() {
  if (out_->failed()) return;
  std::FILE* out = out_->stream();
  for (TraceRegion& r : regions_) {
    for (std::uint64_t i = 0; i < r.size; ++i) {
      const std::uint8_t now = r.live[i];
      const std::uint8_t old = r.shadow[i];
      if (now == old) continue;
      const std::uint64_t address = r.base + i;
      // A region is registered when it merely overlaps the bounds, so each changed byte is still
      // tested against them.
      if (armed_ && address >= lo_ && address <= hi_) {
        std::fprintf(out, "{\"f\":%" PRIu64 ",\"adr\":\"0x%08" PRIx64 "\",\"old\":\"0x%02x\",\"val\":\"0x%02x\"}\n",
                     passes_, address, unsigned{old}, unsigned{now});
      }
      // The shadow follows the live byte even when no line was printed, so the next pass compares
      // with this frame and not with an older one.
      r.shadow[i] = now;
    }
  }
  // Set only after the whole first pass; otherwise every non-zero byte would be reported as a
  // change from the zero-filled shadows.
  armed_ = true;
  // The "f" field is this count of passes, not the PPU's frame number. The silent first pass is 0,
  // so the earliest printed lines carry 1.
  ++passes_;
  out_->flush();
}

void FramePhaseRing::record(std::uint64_t frame, std::uint64_t t1, std::uint64_t t2, std::uint64_t t3,
                            std::uint64_t t4, std::uint64_t t5, std::uint64_t t6, std::uint64_t compile_ns) {
  // The slot is the record number modulo kEntries, so record 16384 lands in slot 0 and replaces
  // the oldest one.
  FramePhase& e = entries_[count_ % kEntries];
  e.frame = frame;
  // Guest time is the gap between the end of the previous record and the start of this present.
  // The first record has no predecessor and gets 0.
  e.guest_us = last_end_ == 0 ? 0 : elapsed_us(last_end_, t1);
  e.render_us = elapsed_us(t1, t2);
  e.present_us = elapsed_us(t2, t3);
  e.audio_us = elapsed_us(t3, t4);
  e.pump_us = elapsed_us(t4, t5);
  e.pacer_us = elapsed_us(t5, t6);
  // compile_ns is a running total, so the share of this frame is its growth since the last record.
  // The first record takes in everything compiled before it.
  e.compile_us = elapsed_us(last_compile_, compile_ns);
  ++count_;
  // These two are the starting points for the next record and may change only after guest_us and
  // compile_us have been worked out from the old values.
  last_end_ = t6;
  last_compile_ = compile_ns;
}

bool FramePhaseRing::write_csv(const std::string& path, std::uint64_t* rows) const {
  const std::uint64_t n = count_ < kEntries ? count_ : kEntries;
  std::string text = "frame,guest_us,render_us,present_us,audio_us,pump_us,pacer_us,compile_us\n";
  // A row needs at most 98 characters: 20 digits for the frame, seven fields of up to 10 digits,
  // seven commas and the newline.
  char line[160];
  // Runs over record numbers, not slots, which gives oldest first even after the ring has wrapped.
  // With count_ at 20000, n is 16384 and i goes from 3616 to 19999.
  for (std::uint64_t i = count_ - n; i < count_; ++i) {
    const FramePhase& e = entries_[i % kEntries];
    std::snprintf(line, sizeof line, "%" PRIu64 ",%u,%u,%u,%u,%u,%u,%u\n", e.frame, e.guest_us, e.render_us,
                  e.present_us, e.audio_us, e.pump_us, e.pacer_us, e.compile_us);
    text += line;
  }
  *rows = n;
  return platform::write_user_output(path, text, nullptr);
}

std::uint64_t phase_clock_ns() {
  // The steady clock does not jump when the system time is set. Its epoch is arbitrary, so only
  // differences between two marks mean anything.
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void start_dev_records(GameSession& s) {
  RunServices& services = s.services;
  const std::optional<std::string> phase = env::value("GBAVANTRO_FRAME_PHASE");  // plain value
  if (phase && !phase->empty()) {
    services.frame_phase = std::make_unique<FramePhaseRing>();
    services.frame_phase_path = *phase;
  }
  const std::optional<std::string> trace = env::value("GBAVANTRO_WRAM_TRACE");  // acts on presence
  // Unset means off, but a variable set to nothing still turns the trace on, with the default
  // path.
  if (!trace) return;
  const std::optional<std::uint32_t> lo = parse_bound("GBAVANTRO_WRAM_TRACE_LO", 0);
  const std::optional<std::uint32_t> hi = parse_bound("GBAVANTRO_WRAM_TRACE_HI", 0xFFFFFFFFu);
  // parse_bound has already printed the reason, and no file has been opened yet.
  if (!lo || !hi) return;
  const std::string path = trace->empty() ? std::string(kDefaultTracePath) : *trace;
  // The null-device name asks for no file: nothing would be kept, so the trace stays off.
  if (platform::is_null_device_name(path)) return;
  std::string error;
  std::unique_ptr<platform::KeptOutput> out = platform::KeptOutput::open(kTraceLabel, path, &error);
  if (!out) {
    std::fprintf(stderr, "[gbavantro:runtime] could not open WRAM trace %s (trace off): %s\n", platform::printable(path).c_str(),
                 platform::printable(error).c_str());
    return;
  }
  auto t = std::make_unique<WramTrace>(std::move(out), *lo, *hi);
  gba::GbaBus& bus = *s.bus;
  // The trace reads straight from these bus arrays on each pass, so the bus must outlive the last
  // pass.
  t->add_region(kEwramBase, bus.ewram.data(), bus.ewram.size());
  t->add_region(kIwramBase, bus.iwram.data(), bus.iwram.size());
  t->add_region(kIoBase, bus.io.regs.data(), bus.io.regs.size());
  t->add_region(kPaletteBase, bus.palette.data(), bus.palette.size());
  t->add_region(kVramBase, bus.vram.data(), bus.vram.size());
  t->add_region(kOamBase, bus.oam.data(), bus.oam.size());
  services.wram_trace = std::move(t);
  services.trace_frame = s.ppu->frame_count;
  // Makes the next call run a pass even though the frame number still equals trace_frame; that
  // pass fills the shadows.
  services.trace_started = false;
}

void wram_trace_pass_if_new_frame(GameSession& s) {
  RunServices& services = s.services;
  if (!services.wram_trace) return;
  const std::uint64_t frame = s.ppu->frame_count;
  // Several callers may ask during one frame, and only the first gets a pass. A second one would
  // split the changes of a frame and push the pass count ahead.
  if (services.trace_started && frame == services.trace_frame) return;
  services.trace_started = true;
  services.trace_frame = frame;
  services.wram_trace->pass();
}

bool finish_wram_trace(GameSession& s) {
  // A run without a trace counts as success.
  return !s.services.wram_trace || s.services.wram_trace->finish();
}

void write_frame_phase(GameSession& s) {
  RunServices& services = s.services;
  if (!services.frame_phase || services.frame_phase->count() == 0) return;
  std::uint64_t rows = 0;
  if (!services.frame_phase->write_csv(services.frame_phase_path, &rows)) {
    std::fprintf(stderr, "[frame-phase] could not write %s\n", platform::printable(services.frame_phase_path).c_str());
    return;
  }
  std::fprintf(stderr, "[frame-phase] dumped %" PRIu64 " frames -> %s\n", rows,
               platform::printable(services.frame_phase_path).c_str());
  std::fflush(stderr);
}

}  // namespace gbavantro
