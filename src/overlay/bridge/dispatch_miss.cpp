// The dispatch-miss path: every guest address the dispatcher finds no translation and no
// overlay for. The game keeps running: the miss is recorded for the exit reports, the developer
// is told once, an overlay is offered the address, and otherwise the interpreter bridge runs
// the code until translated code takes over again.
//
// Misses are rare, so the switches are read on the spot (strict mode at every miss, the others
// at the first miss of an address) and a repeated miss costs one record lookup.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gba/bus/gba_bus.h"
#include "overlay/loader/overlay_loader.h"
#include "overlay/self_heal/self_heal_records.h"
#include "platform/env_switch.h"
#include "platform/null_device.h"
#include "platform/user_output.h"
#include "runtime/core/fatal_dump.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "runtime/core/symbol_lookup.h"

namespace gbavantro {
namespace {

constexpr std::uint32_t kEwramFirst = 0x02000000;
constexpr std::uint32_t kEwramLast = 0x0203FFFF;
constexpr std::uint32_t kIwramFirst = 0x03000000;
constexpr std::uint32_t kIwramLast = 0x03007FFF;
constexpr std::size_t kNearTextBytes = 96;
constexpr unsigned long kDefaultTraceDepth = 512;

bool g_miss_notice_logged = false;
bool miss_ewram_captured = false;
bool miss_iwram_captured = false;

// Writes one RAM image to the path the switch names, once per process, by what the path is
// (platform/user_output.h); a failure leaves the flag clear so the next miss in the range tries
// again. The null-device name asks for no file, and a target refused for what it is (a folder, a
// FIFO without a reader) is refused for good, its reason told once.
void capture_ram(bool& captured, const char* switch_name, const std::uint8_t* image, std::size_t size,
                 const char* area, std::uint32_t pc) {
  if (captured) return;
  const auto path = env::value(switch_name);
  if (!path) return;
  if (platform::is_null_device_name(*path)) {
    captured = true;
    return;
  }
  platform::AtomicWriteFailure failure;
  const auto fill = [image, size](std::FILE* f) { return std::fwrite(image, 1, size, f) == size; };
  if (!platform::write_user_output(*path, fill, failure)) {
    if (failure.stage != platform::AtomicWriteStage::not_regular) return;
    captured = true;
    std::fprintf(stderr, "runtime_arm: %s RAM dump not written: %s\n", area, failure.message.c_str());
    return;
  }
  captured = true;
  std::fprintf(stderr, "runtime_arm: captured live %s at RAM dispatch miss pc=0x%08X path=\"%s\"\n", area, pc,
               path->c_str());
}

void capture_ram_dumps(std::uint32_t pc) {
  gba::GbaBus* const bus = active_bus();
  if (bus == nullptr) return;
  if (pc >= kEwramFirst && pc <= kEwramLast) {
    capture_ram(miss_ewram_captured, "GBAVANTRO_MISS_EWRAM_DUMP", bus->ewram.data(), bus->ewram.size(), "EWRAM", pc);
  } else if (pc >= kIwramFirst && pc <= kIwramLast) {
    capture_ram(miss_iwram_captured, "GBAVANTRO_MISS_IWRAM_DUMP", bus->iwram.data(), bus->iwram.size(), "IWRAM", pc);
  }
}

[[noreturn]] void stop_strict_static(std::uint32_t pc, bool thumb) {
  std::fprintf(stderr,
               "runtime_arm: STRICT_STATIC dispatch miss for pc=0x%08X (%s) \xE2\x80\x94 interpreter and overlay "
               "fallback are disabled. Add reviewed static discovery/code-copy metadata and regenerate.\n",
               pc, self_heal_mode_name(thumb));
  abort_after_trace_dump(kFatalDumpEvents);
}

// Decimal, 0x hexadecimal or leading-0 octal, up to the first character that does not fit.
unsigned long parse_number(const std::string& text) { return std::strtoul(text.c_str(), nullptr, 0); }

bool trace_selected(std::uint32_t pc) {
  const auto selector = env::value("GBAVANTRO_TRACE_ON_DISPATCH_MISS");
  if (!selector || selector->empty()) return false;
  if (*selector == "1") return true;
  return parse_number(*selector) == pc;
}

std::uint32_t trace_depth() {
  const auto depth = env::value("GBAVANTRO_TRACE_DUMP_DEPTH");
  unsigned long n = depth ? parse_number(*depth) : 0;
  if (n == 0) n = kDefaultTraceDepth;
  return n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n);
}

void announce_first_miss(std::uint32_t pc, bool thumb) {
  char near[kNearTextBytes] = "";
  std::int32_t offset = 0;
  if (const char* name = gba_symbol_lookup(pc, &offset)) {
    std::snprintf(near, sizeof near, " <near %s+0x%X>", name, static_cast<unsigned>(offset));
  }
  if (env::is_on("GBAVANTRO_SELFHEAL_VERBOSE", env::Rule::kOnWhenSet)) {
    const char* hint = "Build again with the exit proposal (GBAVANTRO_MISS_FRAG) as -DGBAVANTRO_GEN_CONFIG.";
    std::fprintf(stderr,
                 "runtime_arm: SELF-HEAL dispatch miss for pc=0x%08X%s (%s) - no generated function; bridging "
                 "through the interpreter and recording for a TOML proposal (Stage-1 self-healing; NOT fully "
                 "static). %s\n",
                 pc, near, self_heal_mode_name(thumb), hint);
  } else if (!g_miss_notice_logged) {
    g_miss_notice_logged = true;
    // Only a run that compiles overlays heals anything; without them the interpreter runs the
    // missed code for the whole session. The misses are listed at exit; a proposal file is
    // written only where GBAVANTRO_MISS_FRAG names one, and the exit report says which.
    const char* what = overlay_enabled() ? "healing in the background and recording the misses for the exit report"
                                         : "the interpreter runs the missed code (run-time compiling is off)";
    std::fprintf(stderr,
                 "self_heal: missing static coverage detected; %s. Set GBAVANTRO_SELFHEAL_VERBOSE=1 for per-PC "
                 "diagnostics.\n",
                 what);
  }
  if (trace_selected(pc)) {
    const std::uint32_t depth = trace_depth();
    std::fprintf(stderr, "runtime_trace: dispatch-miss trace for pc=0x%08X\n", pc);
    runtime_trace_dump_recent(depth);
  }
}

}  // namespace
}  // namespace gbavantro

using namespace gbavantro;

extern "C" uint32_t runtime_dispatch_miss(uint32_t target) {
  const std::uint32_t pc = target & ~1u;
  const bool thumb = (g_cpu.cpsr & CPSR_T_BIT) != 0;

  capture_ram_dumps(pc);
  if (env::is_on("GBAVANTRO_STRICT_STATIC", env::Rule::kOnWhenSet)) stop_strict_static(pc, thumb);

  if (self_heal_record_miss(pc, thumb).previous_bridged == 0) announce_first_miss(pc, thumb);

  if (overlay_request_compile(pc, thumb)) {
    if (const int handled = overlay_try_dispatch(pc, thumb ? 1 : 0); handled != 0) return static_cast<uint32_t>(handled);
  }
  return runtime_bridge_interpret(pc, thumb, 0, 0);
}
