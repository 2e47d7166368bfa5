// Recent history out of the runtime's and the I/O register file's rings: the event trace, the
// cycle stamps of one address from the footprint ring, the interrupt log and the capture of I/O
// writes. The copies are made per request at the size asked for, after capping.
#include <algorithm>
#include <cinttypes>
#include <vector>

#include "debug/server/debug_commands.h"
#include "gba/bus/gba_mmio_capture.h"

namespace gbavantro::debug::cmd {
namespace {

constexpr std::uint64_t kTraceDefault = 128;
constexpr std::uint64_t kTraceCap = 4096;
constexpr std::uint64_t kAnchorDefault = 256;
constexpr std::uint64_t kAnchorCap = 65'536;
constexpr std::uint64_t kIrqDefault = 256;
constexpr std::uint64_t kIrqCap = 65'536;
constexpr std::uint64_t kMmioDefault = 4096;
constexpr std::uint64_t kMmioCap = 65'536;
constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;

const char* separator(std::size_t i) { return i == 0 ? "" : ","; }

}  // namespace

void runtime_trace(const Context& ctx, std::string_view line, std::string& reply) {
  if (!ctx.runtime_trace) return emit_error(reply, "runtime trace unavailable");
  const auto n = static_cast<unsigned>(count_argument(line, {"\"max\"", "\"count\""}, kTraceDefault, kTraceCap));
  std::vector<RuntimeTraceEntry> entries(n);
  const unsigned copied = n == 0 ? 0 : std::min(ctx.runtime_trace(entries.data(), n), n);
  append_format(reply, "{\"ok\":true,\"enabled\":%s,\"count\":%u,\"entries\":[",
                g_runtime_trace_enabled != 0 ? "true" : "false", copied);
  for (unsigned i = 0; i < copied; ++i) {
    const RuntimeTraceEntry& e = entries[i];
    append_format(reply,
                  "%s{\"seq\":%u,\"cycles\":%" PRIu64 ",\"kind\":%u,\"pc\":%u,\"cpsr\":%u,\"addr\":%u,\"value\":%u,"
                  "\"aux\":%u,",
                  separator(i), e.seq, static_cast<std::uint64_t>(e.cycles), e.kind, e.pc, e.cpsr, e.addr, e.value,
                  e.aux);
    append_format(reply,
                  "\"r0\":%u,\"r1\":%u,\"r2\":%u,\"r3\":%u,\"r4\":%u,\"r5\":%u,\"r12\":%u,\"r13\":%u,\"r14\":%u}",
                  e.r0, e.r1, e.r2, e.r3, e.r4, e.r5, e.r12, e.r13, e.r14);
  }
  reply += "]}";
}

void cyc_anchor(std::string_view line, std::string& reply) {
  std::uint64_t pc = 0;
  if (!extract_uint(line, "\"pc\"", pc)) return emit_error(reply, "missing pc");
  const auto n = static_cast<std::uint32_t>(
      count_argument(line, {"\"hits\"", "\"count\"", "\"max\""}, kAnchorDefault, kAnchorCap));
  std::vector<std::uint64_t> stamps(n);
  const std::uint32_t count =
      n == 0 ? 0 : runtime_fp_query_pc(static_cast<std::uint32_t>(pc & kLow32), n, stamps.data());
  append_format(reply, "{\"ok\":true,\"pc\":%" PRIu64 ",\"armed\":%u,\"fp_count\":%u,\"count\":%u,\"cyc\":[", pc,
                g_runtime_insn_trace != 0 ? 1u : 0u, runtime_fp_count(), count);
  for (std::uint32_t i = 0; i < count; ++i) append_format(reply, "%s%" PRIu64, separator(i), stamps[i]);
  reply += "]}";
}

void irq_cap(std::string_view line, std::string& reply) {
  const auto n = static_cast<std::uint32_t>(count_argument(line, {"\"count\"", "\"max\""}, kIrqDefault, kIrqCap));
  std::vector<IrqLogEntry> entries(n);
  const std::uint32_t count = n == 0 ? 0 : runtime_irq_log_copy_recent(entries.data(), n);
  append_format(reply, "{\"ok\":true,\"total\":%u,\"count\":%u,\"entries\":[", runtime_irq_log_count(), count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const IrqLogEntry& e = entries[i];
    append_format(reply, "%s{\"cycle\":%" PRIu64 ",\"src\":%u,\"ret\":%u,\"cpsr\":%u,\"from_halt\":%u}",
                  separator(i), static_cast<std::uint64_t>(e.cycles), e.src, e.ret, e.cpsr, e.from_halt);
  }
  reply += "]}";
}

void mmio_cap(std::string_view line, std::string& reply) {
  const std::uint64_t n = count_argument(line, {"\"count\"", "\"max\""}, kMmioDefault, kMmioCap);
  const std::uint64_t total = gba::gba_mmio_cap_total();
  const std::uint64_t oldest = gba::gba_mmio_cap_oldest();
  std::uint64_t start = 0;
  if (!extract_uint(line, "\"start\"", start)) start = n < total ? total - n : oldest;
  std::vector<gba::MmioCapEntry> entries(static_cast<std::size_t>(n));
  std::uint64_t first = start;
  const std::uint64_t count = n == 0 ? 0 : gba::gba_mmio_cap_query(start, n, entries.data(), &first);
  append_format(reply,
                "{\"ok\":true,\"enabled\":%s,\"total\":%" PRIu64 ",\"oldest\":%" PRIu64 ",\"first\":%" PRIu64
                ",\"count\":%" PRIu64 ",\"entries\":[",
                gba::gba_mmio_cap_enabled() ? "true" : "false", total, oldest, first, count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const gba::MmioCapEntry& e = entries[i];
    append_format(reply, "%s{\"cycle\":%" PRIu64 ",\"addr\":%u,\"value\":%u,\"size\":%u,\"pc\":%u}",
                  separator(static_cast<std::size_t>(i)), e.cycle, e.address, e.value, unsigned{e.width}, e.pc);
  }
  reply += "]}";
}

}  // namespace gbavantro::debug::cmd
