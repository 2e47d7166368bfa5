// Reporting of unhandled register accesses, and the register-state hash and dump used to
// compare two machines.
#include <cstdarg>
#include <cstdio>
#include <unordered_set>

#include "gba/bus/gba_guest_clock.h"
#include "gba/io/gba_io.h"
#include "gba/bus/gba_memory.h"
#include "platform/env_switch.h"

namespace gba {

using namespace io;

namespace {

// Caps the set as well as the log: the 65th distinct access is not stored and prints the
// suppression notice instead.
constexpr std::size_t kMaxDistinctWarnings = 64;
// Both constants shape every result, so hashes are comparable only between builds that use the
// same pair.
constexpr std::uint64_t kHashStart = 0x14650FB0739D0383ull;
constexpr std::uint64_t kHashPrime = 0x100000001B3ull;

// Distinct accesses warned about (offset, width, direction), across every register file.
struct WarnedAccesses {
  std::unordered_set<std::uint64_t> keys;
  bool limit_reported = false;
};

// Built on first use and shared by every GbaIo in the process, so an access reported by one
// machine stays silent on another.
WarnedAccesses& warned() {
  static WarnedAccesses accesses;
  return accesses;
}

// The environment is read on the first call only; changing the variable later has no effect.
bool verbose_unhandled_io() {
  static const bool on =
      gbavantro::env::is_on("GBAVANTRO_VERBOSE_IO_WARNINGS", gbavantro::env::Rule::kOnWhenSet);
  return on;
}

class Hasher {
 public:
  // XOR before multiply, as in FNV-1a, makes the result depend on the order of the bytes.
  void byte(std::uint8_t value) {
    state_ ^= value;
    state_ *= kHashPrime;
  }
  // Feeds the low byte first whatever the host's byte order: 0x1234 with two bytes goes in as
  // 0x34, then 0x12.
  void le(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  std::uint64_t value() const { return state_; }

 private:
  std::uint64_t state_ = kHashStart;
};

// Appends one formatted piece into what is left of the buffer; `total` counts the length the
// whole text needs, whether or not it fit.
__attribute__((format(printf, 4, 5))) void append(char* buffer, std::size_t size, std::size_t& total,
                                                  const char* format, ...) {
  // Once the buffer is full, vsnprintf gets a null pointer and zero room, which it accepts and
  // then only measures.
  char* at = total < size ? buffer + total : nullptr;
  const std::size_t room = total < size ? size - total : 0;
  std::va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(at, room, format, args);
  va_end(args);
  // vsnprintf returns the untruncated length: with size 10 and total 8, a five-character piece
  // stores one character and the terminator, yet total becomes 13. An error returns a negative
  // value and adds nothing.
  if (written > 0) total += static_cast<std::size_t>(written);
}

}  // namespace

void GbaIo::warn_unhandled(std::uint32_t offset, std::uint32_t value, bool write, std::uint32_t width) {
  // Counted before any filtering, so repeats and runs with warnings off are included.
  ++io_unhandled;
  if (!verbose_unhandled_io()) return;
  WarnedAccesses& seen = warned();
  // The value is left out, so writes of different values to one register warn once. Offset 0x400,
  // width 16, write gives 0x04001001.
  const std::uint64_t key = (std::uint64_t{offset} << 16) | (std::uint64_t{width} << 8) | (write ? 1u : 0u);
  // Tested before the limit, so a repeat of a known access cannot set off the suppression notice.
  if (seen.keys.count(key) != 0) return;
  if (seen.keys.size() >= kMaxDistinctWarnings) {
    if (!seen.limit_reported) {
      seen.limit_reported = true;
      std::fprintf(stderr,
                   "[gba:io] further unhandled-I/O warnings suppressed; the aggregate io_unhandled counter remains available\n");
    }
    return;
  }
  seen.keys.insert(key);
  std::fprintf(stderr, "[gba:io] unhandled %s%u @ 0x%08x = 0x%x pc=0x%08x cycles=%llu\n", write ? "W" : "R",
               width, kIoBase + offset, value, guest_clock_pc(),
               static_cast<unsigned long long>(guest_clock_cycles()));
}

// Also clears limit_reported, so the notice can print again; the cached environment switch stays
// as it was.
void forget_unhandled_io_warnings_for_tests() { warned() = WarnedAccesses{}; }

std::uint64_t GbaIo::cosim_hash() const {
  std::array<std::uint8_t, kIoRegsSize> image = regs;
  std::array<std::uint16_t, kTimers> counter;
  std::array<std::uint32_t, kTimers> accum;
  // Folds deferred timer cycles into copies, so two machines that differ only in how many cycles
  // they have deferred hash alike, and this object stays unchanged.
  settled_timer_view(counter, accum, &image);
  Hasher hash;
  // The order and widths below are part of the hash; changing either changes every result.
  for (std::uint8_t byte : image) hash.byte(byte);
  hash.byte(halted ? 1 : 0);
  for (std::uint16_t v : timer_reload) hash.le(v, 2);
  for (std::uint16_t v : counter) hash.le(v, 2);
  for (std::uint16_t v : timer_control) hash.le(v, 2);
  for (std::uint32_t v : accum) hash.le(v, 4);
  for (std::uint32_t v : dma_next_source) hash.le(v, 4);
  for (std::uint32_t v : dma_next_dest) hash.le(v, 4);
  return hash.value();
}

// A result of size or more means the text was cut. The loops stop at that point, so the result is
// then not the full length.
std::size_t GbaIo::cosim_dump(char* buffer, std::size_t size) const {
  std::size_t total = 0;
  append(buffer, size, total, "ie %04x if %04x ime %d dispstat %04x waitcnt %04x halted %d", ie(), if_reg(),
         ime() ? 1 : 0, load16(DISPSTAT), load16(WAITCNT), halted ? 1 : 0);
  std::array<std::uint16_t, kTimers> counter;
  std::array<std::uint32_t, kTimers> accum;
  // No image is passed because the dump prints the counters from the array, not from the register
  // bytes.
  settled_timer_view(counter, accum, nullptr);
  for (int n = 0; n < kTimers && total < size; ++n) {
    append(buffer, size, total, " t%d_cnt %04x t%d_rld %04x t%d_ctl %04x t%d_acc %08x", n, counter[n], n,
           timer_reload[n], n, timer_control[n], n, accum[n]);
  }
  for (int n = 0; n < kDmaChannels && total < size; ++n) {
    append(buffer, size, total, " d%d_src %08x d%d_dst %08x", n, dma_next_source[n], n, dma_next_dest[n]);
  }
  append(buffer, size, total, "\n");
  return total;
}

}  // namespace gba
