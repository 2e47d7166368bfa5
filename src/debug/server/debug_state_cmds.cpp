// Machine state as a whole: the memory hash, registers, counters, the miss summary, and the
// save-state and footprint files.
#include <cinttypes>

#include "armv4t/cpu_state.h"
#include "debug/server/debug_commands.h"
#include "debug/server/json_escape.h"
#include "gba/bus/gba_bus.h"

namespace gbavantro::debug::cmd {
namespace {

// FNV-1a steps from a start value of our own: the hashes tools have recorded use this value, so
// it is kept even though it is not the published offset basis.
constexpr std::uint64_t kHashStart = 0x14650FB0739D0383ull;
constexpr std::uint64_t kHashPrime = 0x100000001B3ull;
constexpr std::size_t kSummaryWords = 6;  // five regions and the cycle clock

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
void append_run_after_state_file(const Context& ctx, std::string& reply) {
  if (ctx.state_files_pause) reply += ",\"run\":\"paused\"";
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
    append_format(reply,
                  "{\"ok\":true,\"cycles\":%" PRIu64 ",\"iwram\":\"%016" PRIx64 "\",\"ewram\":\"%016" PRIx64
                  "\",\"vram\":\"%016" PRIx64 "\",\"pal\":\"%016" PRIx64 "\",\"oam\":\"%016" PRIx64
                  "\",\"hash\":\"%016" PRIx64 "\"}",
                  cycles, words[0], words[1], words[2], words[3], words[4], hash_bytes(summary, sizeof summary));
  });
}

void registers(const Context& ctx, std::string& reply) {
  if (ctx.arm == nullptr && ctx.cpu == nullptr) return emit_error(reply, "cpu unavailable");
  reply = "{\"ok\":true";
  const std::uint32_t* r = ctx.arm != nullptr ? ctx.arm->R : ctx.cpu->R;
  for (int i = 0; i < 16; ++i) append_format(reply, ",\"r%d\":%u", i, r[i]);
  const std::uint32_t status = ctx.arm != nullptr ? ctx.arm->cpsr : armv4t::cpsr_pack(ctx.cpu->cpsr);
  append_format(reply, ",\"cpsr\":%u}", status);
}

void counters(const Context& ctx, std::string& reply) {
  append_format(reply,
                "{\"ok\":true,\"steps\":%" PRIu64 ",\"irq_entries\":%" PRIu64 ",\"swi_entries\":%" PRIu64
                ",\"halt_steps\":%" PRIu64 ",\"vblank_irqs_raised\":%" PRIu64 ",\"cycles_elapsed\":%" PRIu64
                ",\"last_step_cycles\":%u,\"sync_frames\":%" PRIu64 "}",
                read_counter(ctx.steps), read_counter(ctx.irq_entries), read_counter(ctx.swi_entries),
                read_counter(ctx.halt_steps), read_counter(ctx.vblank_irqs_raised), read_counter(ctx.cycles_elapsed),
                ctx.last_step_cycles != nullptr ? *ctx.last_step_cycles : 0u, read_counter(ctx.frame));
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
  reply = "{\"ok\":true,\"saved\":\"";
  json_escape_append(reply, path);
  reply += '"';
  append_run_after_state_file(ctx, reply);
  reply += '}';
}

void savestate_load(const Context& ctx, std::string_view line, std::string& reply) {
  if (!ctx.savestate_load) return emit_error(reply, "savestate_load callback not wired");
  std::string path;
  if (!path_argument(line, reply, path)) return;
  std::string error;
  if (!ctx.savestate_load(path, error)) return emit_error(reply, error.empty() ? "savestate_load failed" : error);
  on_machine(ctx, reply, [&] {
    append_format(reply, "{\"ok\":true,\"pc\":%u,\"frame\":%" PRIu64, program_counter(ctx), frame_number(ctx));
    append_run_after_state_file(ctx, reply);
    reply += '}';
  });
}

void fp_save(const Context& ctx, std::string_view line, std::string& reply) {
  if (!ctx.fp_save) return emit_error(reply, "fp_save callback not wired (insn fingerprinting unavailable)");
  std::string path;
  if (!path_argument(line, reply, path)) return;
  // The footprint ring is written by the guest thread.
  on_machine(ctx, reply, [&] { append_format(reply, "{\"ok\":true,\"count\":%u}", ctx.fp_save(path)); });
}

}  // namespace gbavantro::debug::cmd
