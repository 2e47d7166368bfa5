// Abort switches of the event trace. Each setting is read from the environment once, when an
// event first needs it, and kept for the life of the process (a trace reset keeps it).
#include "runtime/core/trace_aborts.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/env_switch.h"
#include "runtime/core/fatal_dump.h"
#include "runtime/core/trace_annotations.h"

namespace gbavantro {
namespace {

using env::Rule;

// Last BIOS address, inclusive: 0x3FFF counts as BIOS and 0x4000 does not.
constexpr uint32_t kBiosEnd = 0x3FFFu;
constexpr uint32_t kHighReadFirst = 0x0E000000u;  // save-chip area and beyond

// Unsigned with the base given by its prefix: 0x hex, a leading 0 octal, else decimal.
std::optional<uint64_t> unsigned_setting(const char* name) {
  const std::optional<std::string> v = env::value(name);
  if (!v) return std::nullopt;
  // "0x10" gives 16, "010" gives 8 and "10" gives 10. Text with no number gives 0, which still
  // counts as a setting; only an unset variable yields no value.
  return std::strtoull(v->c_str(), nullptr, 0);
}

// Signed decimal from the leading digits; text that is not a number reads as 0.
std::optional<int64_t> signed_decimal_setting(const char* name) {
  const std::optional<std::string> v = env::value(name);
  if (!v) return std::nullopt;
  return std::strtoll(v->c_str(), nullptr, 10);
}

// The address arms the watch; without one the other fields have no effect. The value is 64 bits
// wide so that -1 stays apart from a wanted 0xFFFFFFFF, which is held as 4294967295.
struct MemWriteWatch {
  std::optional<uint32_t> address;
  uint64_t min_vblank = 0;
  int64_t value = -1;  // -1: any value
  uint32_t dump_depth = kDeepDumpEvents;
};

// Its settings are read together at the first traced memory write, so later writes cost only the
// comparisons.
const MemWriteWatch& mem_write_watch() {
  static const MemWriteWatch watch = [] {
    MemWriteWatch w;
    // Only the low 32 bits are kept: 0x103000000 would watch 0x03000000.
    if (auto a = unsigned_setting("GBAVANTRO_ABORT_ON_MEM_WRITE_ADDR")) w.address = static_cast<uint32_t>(*a);
    if (auto f = unsigned_setting("GBAVANTRO_ABORT_ON_MEM_WRITE_MIN_FRAME")) w.min_vblank = *f;
    if (auto v = unsigned_setting("GBAVANTRO_ABORT_ON_MEM_WRITE_VALUE")) w.value = static_cast<int64_t>(*v);
    // A depth of 0 is treated like an unset one and leaves the default in place.
    if (auto d = unsigned_setting("GBAVANTRO_TRACE_DUMP_DEPTH"); d && *d != 0) w.dump_depth = static_cast<uint32_t>(*d);
    return w;
  }();
  return watch;
}

bool abort_on_bios_write() {
  static const bool on = env::is_on("GBAVANTRO_ABORT_ON_BIOS_WRITE", Rule::kOnWhenSet);
  return on;
}

bool abort_on_high_mem_read() {
  static const bool on = env::is_on("GBAVANTRO_ABORT_ON_MEM_READ_HIGH", Rule::kOnWhenSet);
  return on;
}

// Traced branches left before the branch abort fires; negative is off.
int64_t& branch_countdown() {
  static int64_t countdown = signed_decimal_setting("GBAVANTRO_ABORT_AFTER_BRANCHES").value_or(-1);
  return countdown;
}

// Kept optional so that address 0 can be armed and still differs from no setting.
const std::optional<uint32_t>& abort_branch_pc() {
  static const std::optional<uint32_t> pc = [] {
    const auto v = unsigned_setting("GBAVANTRO_ABORT_ON_BRANCH_PC");
    return v ? std::optional<uint32_t>(static_cast<uint32_t>(*v)) : std::nullopt;
  }();
  return pc;
}

// Tests the BIOS region first, then the watched address; the two are armed independently.
void check_mem_write(const RuntimeTraceEntry& e) {
  if (abort_on_bios_write() && e.addr <= kBiosEnd) {
    std::fprintf(stderr, "runtime_trace: generated BIOS-region write pc=0x%08X addr=0x%08X value=0x%08X width=%u\n",
                 e.pc, e.addr, e.value, e.aux);
    abort_after_trace_dump(kFatalDumpEvents);
  }
  const MemWriteWatch& w = mem_write_watch();
  // The address must equal the one the write starts at: a 4-byte write at 0x03000000 does not
  // match a watch on 0x03000002. The VBlank minimum is inclusive, so 100 matches from a count of
  // 100 on.
  if (!w.address || *w.address != e.addr || g_runtime_vblank_starts < w.min_vblank) return;
  if (w.value != -1 && static_cast<uint32_t>(w.value) != e.value) return;
  char pc_note[kAnnotationBytes];
  char addr_note[kAnnotationBytes];
  function_annotation(pc_note, e.pc);
  data_annotation(addr_note, e.addr);
  std::fprintf(stderr,
               "runtime_trace: mem-write-addr abort pc=0x%08X%s addr=0x%08X%s value=0x%08X width=%u (vblanks=%llu)\n",
               e.pc, pc_note, e.addr, addr_note, e.value, e.aux,
               static_cast<unsigned long long>(g_runtime_vblank_starts));
  abort_after_trace_dump(w.dump_depth);
}

void check_branch(const RuntimeTraceEntry& e) {
  int64_t& countdown = branch_countdown();
  // Tested before the decrement, so a setting of 3 lets three branches pass and stops at the
  // fourth, and 0 stops at the first. A negative count is neither tested nor decremented.
  if (countdown == 0) {
    std::fprintf(stderr, "runtime_trace: branch abort at pc=0x%08X target=0x%08X\n", e.pc, e.addr);
    abort_after_trace_dump(kFatalDumpEvents);
  }
  if (countdown > 0) --countdown;
  const std::optional<uint32_t>& pc = abort_branch_pc();
  // Compares the address the branch was made from, not its target.
  if (pc && *pc == e.pc) {
    std::fprintf(stderr, "runtime_trace: branch-pc abort at pc=0x%08X target=0x%08X\n", e.pc, e.addr);
    abort_after_trace_dump(kDeepDumpEvents);
  }
}

}  // namespace

// Called by runtime_trace_event for each event it records, so nothing is checked while recording
// is off. Kinds other than memory accesses and branches pass straight through.
void check_trace_aborts(const RuntimeTraceEntry& e) {
  switch (e.kind) {
    case RUNTIME_TRACE_MEM_WRITE:
      check_mem_write(e);
      break;
    case RUNTIME_TRACE_MEM_READ:
      // Tests the start address alone, and 0x0E000000 itself already matches.
      if (abort_on_high_mem_read() && e.addr >= kHighReadFirst) {
        std::fprintf(stderr, "runtime_trace: high mem-read abort pc=0x%08X addr=0x%08X value=0x%08X width=%u\n",
                     e.pc, e.addr, e.value, e.aux);
        abort_after_trace_dump(kDeepDumpEvents);
      }
      break;
    case RUNTIME_TRACE_BRANCH:
      check_branch(e);
      break;
    default:
      break;
  }
}

}  // namespace gbavantro
