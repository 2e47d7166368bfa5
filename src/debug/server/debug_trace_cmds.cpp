// Recent history out of the runtime's and the I/O register file's rings: the event trace, the
// cycle stamps of one address from the footprint ring, the interrupt log and the capture of I/O
// writes. The copies are made per request at the size asked for, after capping.
#include <algorithm>
#include <vector>

#include "debug/server/debug_commands.h"
#include "gba/bus/gba_mmio_capture.h"

namespace gbavantro::debug::cmd {
namespace {

// Each command passes its default and cap to count_argument, and the n it gets back sizes the
// vector that holds the copy, so raising a cap raises the memory one request can take.
constexpr std::uint64_t kTraceDefault = 128;
constexpr std::uint64_t kTraceCap = 4096;
constexpr std::uint64_t kAnchorDefault = 256;
constexpr std::uint64_t kAnchorCap = 65'536;
constexpr std::uint64_t kIrqDefault = 256;
constexpr std::uint64_t kIrqCap = 65'536;
constexpr std::uint64_t kMmioDefault = 4096;
constexpr std::uint64_t kMmioCap = 65'536;
constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;

}  // namespace

void runtime_trace(const Context& ctx, std::string_view line, std::string& reply) {
  if (!ctx.runtime_trace) return emit_error(reply, "runtime trace unavailable");
  const auto n = static_cast<unsigned>(count_argument(line, {"\"max\"", "\"count\""}, kTraceDefault, kTraceCap));
  std::vector<RuntimeTraceEntry> entries(n);
  // With n of 0 the callback is not called. The count it returns is limited to n because the loop
  // below indexes entries with it: for n of 128 and a returned 300, copied is 128.
  const unsigned copied = n == 0 ? 0 : std::min(ctx.runtime_trace(entries.data(), n), n);
  JsonWriter w(reply);
  w.begin_object().member("ok", true).member("enabled", g_runtime_trace_enabled != 0).member("count", copied);
  w.key("entries").begin_array();
  for (unsigned i = 0; i < copied; ++i) {
    const RuntimeTraceEntry& e = entries[i];
    w.begin_object().member("seq", e.seq).member("cycles", static_cast<std::uint64_t>(e.cycles));
    w.member("kind", e.kind).member("pc", e.pc).member("cpsr", e.cpsr).member("addr", e.addr);
    w.member("value", e.value).member("aux", e.aux).member("r0", e.r0).member("r1", e.r1).member("r2", e.r2);
    w.member("r3", e.r3).member("r4", e.r4).member("r5", e.r5).member("r12", e.r12).member("r13", e.r13);
    w.member("r14", e.r14).end_object();
  }
  w.end_array().end_object();
}

void cyc_anchor(std::string_view line, std::string& reply) {
  std::uint64_t pc = 0;
  // The return value decides whether pc was given, not pc itself, so an address of 0 is accepted.
  if (!extract_uint(line, "\"pc\"", pc)) return emit_error(reply, "missing pc");
  const auto n = static_cast<std::uint32_t>(
      count_argument(line, {"\"hits\"", "\"count\"", "\"max\""}, kAnchorDefault, kAnchorCap));
  std::vector<std::uint64_t> stamps(n);
  // The query takes a 32-bit address, so only the low half of the parsed number selects it:
  // 0x108000000 looks up 0x08000000.
  const std::uint32_t count =
      n == 0 ? 0 : runtime_fp_query_pc(static_cast<std::uint32_t>(pc & kLow32), n, stamps.data());
  JsonWriter w(reply);
  // armed goes out as the number 1 or 0, because 1u : 0u picks the writer's integer overload;
  // enabled in runtime_trace is a JSON true or false. Clients see the difference, so keep the
  // types.
  w.begin_object().member("ok", true).member("pc", pc).member("armed", g_runtime_insn_trace != 0 ? 1u : 0u);
  w.member("fp_count", runtime_fp_count()).member("count", count).key("cyc").begin_array();
  for (std::uint32_t i = 0; i < count; ++i) w.value(stamps[i]);
  w.end_array().end_object();
}

void irq_cap(std::string_view line, std::string& reply) {
  const auto n = static_cast<std::uint32_t>(count_argument(line, {"\"count\"", "\"max\""}, kIrqDefault, kIrqCap));
  std::vector<IrqLogEntry> entries(n);
  const std::uint32_t count = n == 0 ? 0 : runtime_irq_log_copy_recent(entries.data(), n);
  JsonWriter w(reply);
  // count is the number of entries in this reply, while total is the log's own counter, read after
  // the copy, so the two need not agree.
  w.begin_object().member("ok", true).member("total", runtime_irq_log_count()).member("count", count);
  w.key("entries").begin_array();
  for (std::uint32_t i = 0; i < count; ++i) {
    const IrqLogEntry& e = entries[i];
    w.begin_object().member("cycle", static_cast<std::uint64_t>(e.cycles)).member("src", e.src).member("ret", e.ret);
    w.member("cpsr", e.cpsr).member("from_halt", e.from_halt).end_object();
  }
  w.end_array().end_object();
}

void mmio_cap(std::string_view line, std::string& reply) {
  const std::uint64_t n = count_argument(line, {"\"count\"", "\"max\""}, kMmioDefault, kMmioCap);
  // Both are read once, before the query, so the default start and the reply's total and oldest
  // come from the same readings.
  const std::uint64_t total = gba::gba_mmio_cap_total();
  const std::uint64_t oldest = gba::gba_mmio_cap_oldest();
  std::uint64_t start = 0;
  // A start in the request is used as given, even 0. Without one, the window is the last n writes:
  // with total 10000 and n 4096 it starts at 5904. When n is not below total, the subtraction
  // would give 0 or wrap around, so the window starts at the oldest entry instead.
  if (!extract_uint(line, "\"start\"", start)) start = n < total ? total - n : oldest;
  std::vector<gba::MmioCapEntry> entries(static_cast<std::size_t>(n));
  // The query gets a pointer to first and may change it, so the reply reports first rather than
  // start. With n of 0 the query is skipped and first stays equal to start.
  std::uint64_t first = start;
  const std::uint64_t count = n == 0 ? 0 : gba::gba_mmio_cap_query(start, n, entries.data(), &first);
  JsonWriter w(reply);
  w.begin_object().member("ok", true).member("enabled", gba::gba_mmio_cap_enabled()).member("total", total);
  w.member("oldest", oldest).member("first", first).member("count", count).key("entries").begin_array();
  for (std::uint64_t i = 0; i < count; ++i) {
    const gba::MmioCapEntry& e = entries[i];
    w.begin_object().member("cycle", e.cycle).member("addr", e.address).member("value", e.value);
    w.member("size", unsigned{e.width}).member("pc", e.pc).end_object();
  }
  w.end_array().end_object();
}

}  // namespace gbavantro::debug::cmd
