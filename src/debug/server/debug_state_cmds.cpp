// Machine state as a whole: the memory hash, registers, counters, the miss summary, and the
// save-state and footprint files.
#include "debug/server/debug_commands.h"
#include "gba/bus/gba_bus.h"

namespace gbavantro::debug::cmd {
namespace {

// FNV-1a steps from a start value of our own: the hashes tools have recorded use this value, so
// it is kept even though it is not the published offset basis.
constexpr std::uint64_t kHashStart = 0x14650FB0739D0383ull;
constexpr std::uint64_t kHashPrime = 0x100000001B3ull;
constexpr std::size_t kSummaryWords = 6;  // five regions and the cycle clock
constexpr int kHashDigits = 16;
constexpr int kRegisterCount = 16;

std::uint64_t hash_bytes(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = kHashStart;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= kHashPrime;
  }
  return h;
}

template <typename Memory>
std::uint64_t hash_memory(const Memory& memory) {
  return hash_bytes(memory.data(), memory.size());
}

// A path with a NUL byte in it would name one file to the system and echo another.
bool path_argument(std::string_view line, std::string& reply, std::string& path) {
  if (!extract_string(line, "\"path\"", path) || path.empty()) {
    emit_error(reply, "missing path");
    return false;
  }
  if (path.find('\0') != std::string::npos) {
    emit_error(reply, "invalid path");
    return false;
  }
  return true;
}

std::uint64_t read_counter(const std::uint64_t* counter) { return counter != nullptr ? *counter : 0; }

// Where a save or load stops a guest that was running, the reply says how it left the guest.
void add_run_after_state_file(const Context& ctx, JsonWriter& w) {
  if (ctx.state_files_pause) w.member("run", "paused");
}

}  // namespace

void state_hash(const Context& ctx, std::string& reply) {
  if (ctx.bus == nullptr) return emit_error(reply, "bus unavailable");
  const gba::GbaBus& bus = *ctx.bus;
  on_machine(ctx, reply, [&] {
    const std::uint64_t cycles = g_runtime_cycles;
    const std::uint64_t words[kSummaryWords] = {hash_memory(bus.iwram),   hash_memory(bus.ewram),
                                                hash_memory(bus.vram),    hash_memory(bus.palette),
                                                hash_memory(bus.oam),     cycles};
    std::uint8_t summary[kSummaryWords * sizeof(std::uint64_t)];
    for (std::size_t w = 0; w < kSummaryWords; ++w) {
      for (std::size_t b = 0; b < sizeof(std::uint64_t); ++b) {
        summary[w * sizeof(std::uint64_t) + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
      }
    }
    JsonWriter w(reply);
    w.begin_object().member("ok", true).member("cycles", cycles);
    w.key("iwram").hex(words[0], kHashDigits).key("ewram").hex(words[1], kHashDigits);
    w.key("vram").hex(words[2], kHashDigits).key("pal").hex(words[3], kHashDigits);
    w.key("oam").hex(words[4], kHashDigits).key("hash").hex(hash_bytes(summary, sizeof summary), kHashDigits);
    w.end_object();
  });
}

void registers(const Context& ctx, std::string& reply) {
  if (ctx.arm == nullptr && ctx.cpu == nullptr) return emit_error(reply, "cpu unavailable");
  JsonWriter w(reply);
  w.begin_object().member("ok", true);
  write_registers(ctx, w, kRegisterCount);
  w.end_object();
}

void counters(const Context& ctx, std::string& reply) {
  JsonWriter w(reply);
  w.begin_object().member("ok", true).member("steps", read_counter(ctx.steps));
  w.member("irq_entries", read_counter(ctx.irq_entries)).member("swi_entries", read_counter(ctx.swi_entries));
  w.member("halt_steps", read_counter(ctx.halt_steps));
  w.member("vblank_irqs_raised", read_counter(ctx.vblank_irqs_raised));
  w.member("cycles_elapsed", read_counter(ctx.cycles_elapsed));
  w.member("last_step_cycles", ctx.last_step_cycles != nullptr ? *ctx.last_step_cycles : 0u);
  w.member("sync_frames", read_counter(ctx.frame)).end_object();
}

void misses(const Context& ctx, std::string& reply) {
  if (!ctx.misses_query) return emit_error(reply, "misses_query callback not wired");
  reply = ctx.misses_query();
}

void savestate_save(const Context& ctx, std::string_view line, std::string& reply) {
  if (!ctx.savestate_save) return emit_error(reply, "savestate_save callback not wired");
  std::string path;
  if (!path_argument(line, reply, path)) return;
  std::string error;
  if (!ctx.savestate_save(path, error)) return emit_error(reply, error.empty() ? "savestate_save failed" : error);
  JsonWriter w(reply);
  w.begin_object().member("ok", true).member("saved", path);
  add_run_after_state_file(ctx, w);
  w.end_object();
}

void savestate_load(const Context& ctx, std::string_view line, std::string& reply) {
  if (!ctx.savestate_load) return emit_error(reply, "savestate_load callback not wired");
  std::string path;
  if (!path_argument(line, reply, path)) return;
  std::string error;
  if (!ctx.savestate_load(path, error)) return emit_error(reply, error.empty() ? "savestate_load failed" : error);
  on_machine(ctx, reply, [&] {
    JsonWriter w(reply);
    w.begin_object().member("ok", true).member("pc", program_counter(ctx)).member("frame", frame_number(ctx));
    add_run_after_state_file(ctx, w);
    w.end_object();
  });
}

void fp_save(const Context& ctx, std::string_view line, std::string& reply) {
  if (!ctx.fp_save) return emit_error(reply, "fp_save callback not wired (insn fingerprinting unavailable)");
  std::string path;
  if (!path_argument(line, reply, path)) return;
  // The footprint ring is written by the guest thread.
  on_machine(ctx, reply, [&] {
    std::string error;
    const unsigned count = ctx.fp_save(path, error);
    if (!error.empty()) return emit_error(reply, error);
    JsonWriter(reply).begin_object().member("ok", true).member("count", count).end_object();
  });
}

}  // namespace gbavantro::debug::cmd
