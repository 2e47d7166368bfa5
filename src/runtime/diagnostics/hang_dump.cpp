// The one-time hang dump, taken on the game's thread. Everything is read without side effects:
// the object words through the bus's peeks (no device catch-up, no save-chip or I/O read that
// moves anything), the sound driver through its live dump, the trace ring and footprints as
// they stand when the spin was noticed.
#include "runtime/diagnostics/hang_dump.h"

#include <cstdio>
#include <string>

#include "gba/bus/gba_bus.h"
#include "gba/audio_addons/gba_m4a.h"
#include "platform/user_output.h"
#include "runtime/core/footprint_files.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {
namespace {

constexpr std::size_t kRegisterTextBytes = 512;
constexpr std::size_t kObjectTextBytes = 256;
// Whole words only: the text ends before a word that would not fit the buffer.
constexpr std::size_t kObjectWordText = 9;  // " %08X"
constexpr std::uint32_t kObjectWords = 24;  // R0 + 0x00 .. R0 + 0x5C
constexpr std::uint32_t kObjectProbeOffset = 0x5C;
constexpr std::uint32_t kFootprintTail = 16384;
constexpr std::uint32_t kTraceRecords = 4096;

std::string register_text() {
  char text[kRegisterTextBytes] = {};
  std::size_t used = 0;
  for (int r = 0; r < 16 && used < sizeof text; ++r) {
    const int n = std::snprintf(text + used, sizeof text - used, "r%d=0x%08X ", r, g_cpu.R[r]);
    if (n < 0) break;
    used += static_cast<std::size_t>(n);
  }
  return text;
}

// The structure R0 points at: games pass the object being worked on in R0, and a spin usually
// waits on one of its fields.
std::string object_text(const gba::GbaBus& bus) {
  const std::uint32_t base = g_cpu.R[0];
  char text[kObjectTextBytes] = {};
  int n = std::snprintf(text, sizeof text, "obj@r0=0x%08X  *(r0+0x5c)=0x%08X  obj[0x00..0x60]:", base,
                        bus.peek32(base + kObjectProbeOffset));
  std::size_t used = n > 0 ? static_cast<std::size_t>(n) : 0;
  for (std::uint32_t i = 0; i < kObjectWords; ++i) {
    if (used + kObjectWordText >= sizeof text) break;
    n = std::snprintf(text + used, sizeof text - used, " %08X", bus.peek32(base + i * 4));
    if (n < 0) break;
    used += static_cast<std::size_t>(n);
  }
  return text;
}

constexpr const char* kDumpLogName = "hang_dump.log";
constexpr const char* kTraceCsvName = "hang_trace.csv";
constexpr const char* kFootprintCsvName = "hang_fp_tail.csv";

// The dump files are written by what their names are in the working folder
// (platform/user_output.h): one taken by a folder or by a FIFO without a reader is refused with
// its reason, and the run goes on. A line that says a file was written comes only after it was.
void report_refused(const std::string& reason) {
  std::fprintf(stderr, "[hang-watchdog] %s\n", reason.c_str());
}

void write_dump_log(const char* reason, const std::string& regs, const std::string& obj, const std::string& m4a) {
  std::string error;
  const bool written = platform::write_user_output(
      kDumpLogName,
      [&](std::FILE* f) {
        std::fprintf(f, "reason=%s\npc=0x%08X\ncpsr=0x%08X\ncycles=%llu\nvblank_starts=%llu\nregs=%s\n%s\nm4a=%s\n",
                     reason, g_cpu.R[15], g_cpu.cpsr, static_cast<unsigned long long>(g_runtime_cycles),
                     static_cast<unsigned long long>(g_runtime_vblank_starts), regs.c_str(), obj.c_str(),
                     m4a.c_str());
        return true;
      },
      &error);
  if (!written) report_refused(error);
}

void write_trace_csv() {
  static RuntimeTraceEntry tr[kTraceRecords];
  const std::uint32_t n = runtime_trace_copy_recent(tr, kTraceRecords);
  std::string error;
  const bool written = platform::write_user_output(
      kTraceCsvName,
      [n](std::FILE* f) {
        std::fputs("seq,cycles,kind,pc,addr,value,aux,r0,r1,r2,r3,r4,r5,r12,sp,lr\n", f);
        for (std::uint32_t i = 0; i < n; ++i) {
          const RuntimeTraceEntry& e = tr[i];
          std::fprintf(f,
                       "%u,%llu,%u,0x%08X,0x%08X,0x%08X,0x%X,0x%08X,0x%08X,0x%08X,0x%08X,0x%08X,0x%08X,0x%08X,"
                       "0x%08X,0x%08X\n",
                       e.seq, static_cast<unsigned long long>(e.cycles), e.kind, e.pc, e.addr, e.value, e.aux,
                       e.r0, e.r1, e.r2, e.r3, e.r4, e.r5, e.r12, e.r13, e.r14);
        }
        return true;
      },
      &error);
  if (!written) return report_refused(error);
  std::fprintf(stderr,
               "[hang-watchdog] wrote hang_trace.csv (%u mem-write/branch records \xE2\x80\x94 frozen at spin onset; "
               "find the corrupt-value writer here).\n",
               n);
}

// No footprints held means no file: the line then says so, and how to get them next time.
void write_footprint_tail() {
  std::string error;
  const std::uint32_t footprints = save_footprint_tail_csv(kFootprintCsvName, kFootprintTail, &error);
  if (!error.empty()) return report_refused(error);
  if (footprints == 0) {
    std::fputs("[hang-watchdog] hang_fp_tail.csv not written: no footprints held; arm GBAVANTRO_INSN_TRACE=1.\n",
               stderr);
    return;
  }
  std::fprintf(stderr, "[hang-watchdog] wrote hang_fp_tail.csv (%u records); arm GBAVANTRO_INSN_TRACE=1 if 0.\n",
               footprints);
}

}  // namespace

void dump_hang_state(const char* reason) {
  gba::GbaBus* const bus = active_bus();
  if (bus == nullptr) return;
  std::string m4a;
  gba::mp2k_dump_live(*bus, m4a);
  const std::string regs = register_text();
  const std::string obj = object_text(*bus);

  std::fprintf(stderr, "\n[hang-watchdog] %s\n  pc=0x%08X cpsr=0x%08X cycles=%llu vblank_starts=%llu\n  %s\n  %s\n  m4a=%s\n",
               reason, g_cpu.R[15], g_cpu.cpsr, static_cast<unsigned long long>(g_runtime_cycles),
               static_cast<unsigned long long>(g_runtime_vblank_starts), regs.c_str(), obj.c_str(), m4a.c_str());
  write_dump_log(reason, regs, obj, m4a);
  write_footprint_tail();
  write_trace_csv();
  std::fflush(stderr);
}

}  // namespace gbavantro
