// Ring logs of interrupt entries (always kept) and software interrupts (kept when
// GBAVANTRO_SWI_LOG is set), with their CSV writers for exit reports and the debug server.
#include "runtime/machine/exception_logs.h"

#include <cstdio>
#include <memory>
#include <new>

#include "platform/env_switch.h"
#include "platform/user_output.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro {
namespace {

// Keeps the newest interrupt and software-interrupt records in two fixed-size rings and hands them
// out oldest first, as CSV or as a plain copy. A ring gets its memory when the first record
// arrives, and once full it overwrites its oldest entry. Recording goes through ready() and then
// push(), while readers check that the memory exists before indexing it.
constexpr std::uint32_t kLogRecords = 0x20000;
// Works as a wrap-around mask only while the record count is a power of two.
constexpr std::uint32_t kLogMask = kLogRecords - 1;

// `write` is the next slot to fill and `count` the number of records held, which stops growing at
// kLogRecords.
template <typename Record>
struct LogRing {
  std::unique_ptr<Record[]> records;
  std::uint32_t write = 0;
  std::uint32_t count = 0;
  bool failed = false;

  // Allocates on first use; false when the memory could not be had.
  bool ready() {
    if (records) return true;
    // A failed allocation is remembered, so later events do not retry it.
    if (failed) return false;
    records.reset(new (std::nothrow) Record[kLogRecords]());
    failed = !records;
    return !failed;
  }
  // Needs a successful ready() first, as the records pointer is not checked here.
  void push(const Record& r) {
    records[write] = r;
    write = (write + 1) & kLogMask;
    if (count < kLogRecords) ++count;
  }
  // Index of the i-th of the newest n records, oldest first.
  std::uint32_t index(std::uint32_t n, std::uint32_t i) const { return (write - n + i) & kLogMask; }
};

LogRing<IrqLogEntry> g_irq_log;
LogRing<SwiLogEntry> g_swi_log;
// -1 means the environment has not been read yet; after that it is 0 or 1.
int g_swi_log_armed = -1;

template <typename Record, typename Line>
std::uint32_t save_ring(const LogRing<Record>& ring, const char* path, const char* header, Line line,
                        std::string* error) {
  // These cases return before the target is touched and leave *error unchanged.
  if (path == nullptr || !ring.records || ring.count == 0) return 0;
  const std::uint32_t count = ring.count;
  const bool saved = platform::write_user_output(
      path,
      [&](std::FILE* f) {
        std::fputs(header, f);
        // The sequence number restarts at 0 for the oldest record still held, so it is not a
        // lifetime count. In a full ring with write at 2, record 0 comes from slot 2, the next to
        // be overwritten.
        for (std::uint32_t i = 0; i < count; ++i) line(f, i, ring.records[ring.index(count, i)]);
        return true;
      },
      error);
  return saved ? count : 0;
}

void irq_log_line(std::FILE* f, uint32_t seq, const IrqLogEntry& e) {
  std::fprintf(f, "%u,%llu,0x%04x,0x%08x,0x%08x,%u\n", seq, static_cast<unsigned long long>(e.cycles), e.src,
               e.ret, e.cpsr, e.from_halt);
}

void swi_log_line(std::FILE* f, uint32_t seq, const SwiLogEntry& e) {
  std::fprintf(f, "%u,%llu,%u,0x%08x,0x%08x,0x%08x,0x%08x,0x%08x,0x%08x\n", seq,
               static_cast<unsigned long long>(e.cycles), e.imm, e.ret, e.r0, e.r1, e.r2, e.lr, e.iwflags);
}

constexpr const char* kIrqLogHeader = "seq,cycles,src,ret,cpsr,from_halt\n";
constexpr const char* kSwiLogHeader = "seq,cycles,imm,ret,r0,r1,r2,lr,iwflags\n";

}  // namespace

void irq_log_append(std::uint32_t src, std::uint32_t ret, std::uint32_t cpsr, std::uint32_t from_halt) {
  if (!g_irq_log.ready()) return;
  g_irq_log.push(IrqLogEntry{g_runtime_cycles, src, ret, cpsr, from_halt});
}

std::uint32_t save_irq_log_file(const char* path, std::string* error) {
  return save_ring(g_irq_log, path, kIrqLogHeader, irq_log_line, error);
}

std::uint32_t save_swi_log_file(const char* path, std::string* error) {
  return save_ring(g_swi_log, path, kSwiLogHeader, swi_log_line, error);
}

bool swi_log_armed() {
  if (g_swi_log_armed < 0) g_swi_log_armed = env::is_on("GBAVANTRO_SWI_LOG", env::Rule::kPresence) ? 1 : 0;
  return g_swi_log_armed > 0;
}

}  // namespace gbavantro

using namespace gbavantro;

extern "C" {

// The number of records held, not of interrupts seen: it stays at 131072 once the ring is full.
uint32_t runtime_irq_log_count(void) { return g_irq_log.count; }

uint32_t runtime_irq_log_copy_recent(IrqLogEntry* destination, uint32_t max) {
  if (destination == nullptr || max == 0 || !g_irq_log.records || g_irq_log.count == 0) return 0;
  const uint32_t n = g_irq_log.count < max ? g_irq_log.count : max;
  // Unsigned wrap-around makes the index work across the ring's end: with write at 1 and n of 3,
  // the slots read are 0x1FFFE, 0x1FFFF and 0.
  for (uint32_t i = 0; i < n; ++i) destination[i] = g_irq_log.records[g_irq_log.index(n, i)];
  return n;
}

// Returns the records now held, or 0 if the ring could not be allocated.
uint32_t runtime_irq_log_record(uint32_t src, uint32_t ret, uint32_t cpsr) {
  irq_log_append(src, ret, cpsr, g_runtime_irq_from_halt);
  return g_irq_log.count;
}

uint32_t runtime_irq_log_save_file(const char* path) { return save_irq_log_file(path, nullptr); }

uint32_t runtime_swi_log_record(uint32_t imm, uint32_t ret, uint32_t r0, uint32_t r1, uint32_t r2, uint32_t lr,
                                uint32_t iwflags) {
  // Testing the switch first means that no ring is allocated while the log is off.
  if (!swi_log_armed()) return 0;
  if (!g_swi_log.ready()) {
    g_swi_log_armed = 0;  // no memory for the log: it switches itself off
    return 0;
  }
  g_swi_log.push(SwiLogEntry{g_runtime_cycles, imm, ret, r0, r1, r2, lr, iwflags});
  return g_swi_log.count;
}

uint32_t runtime_swi_log_save_file(const char* path) { return save_swi_log_file(path, nullptr); }

}  // extern "C"
