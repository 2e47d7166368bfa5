// Control commands: liveness, running and stepping the guest, pause and resume, the keypad, the
// break address, symbol lookup and the end of the service. The stepping callbacks do their own
// waiting for the guest thread; what a reply reads afterwards goes through on_machine.
#include "debug/server/debug_commands.h"
#include "gba/bus/gba_bus.h"
#include "runtime/core/symbol_lookup.h"

namespace gbavantro::debug::cmd {
namespace {

// A request for exactly this many frames is accepted. One more is refused with an error before any
// frame runs, not clamped.
constexpr std::uint64_t kMaxRunFrames = 1'000'000;
constexpr std::uint16_t kKeyMask = 0x3FF;  // ten keys, a set bit meaning released
// extract_uint yields 64 bits while guest addresses have 32, so the upper half is dropped:
// 0x108000000 becomes 0x08000000.
constexpr std::uint32_t kLow32 = 0xFFFFFFFFu;
// Stops at r14, because step_inst already reports r15 under the key "pc".
constexpr int kRegistersBeforePc = 15;

// "name":"<escaped>","offset":N  or  "name":null,"offset":0
void write_symbol(JsonWriter& w, const char* key, const char* offset_key, const char* name, std::int32_t offset) {
  // Without a name the offset is forced to 0, whatever the lookup left in it. A negative offset
  // goes out as its unsigned 32-bit pattern, so -4 reads 4294967292.
  w.member(key, name).member(offset_key, name != nullptr ? static_cast<std::uint32_t>(offset) : 0u);
}

}  // namespace

void ping(std::string& reply) { reply = "{\"ok\":true,\"who\":\"gbavantro_native\"}"; }

// Arguments are checked before the first frame runs. An n of 0 is valid: it applies the optional
// keys, runs nothing and replies ok with 0 frames.
void run_frames(const Context& ctx, std::string_view line, std::string& reply, bool& step_failed) {
  if (!ctx.step) return emit_error(reply, "step callback not wired");
  std::uint64_t n = 0;
  if (!extract_uint(line, "\"n\"", n)) return emit_error(reply, "missing n");
  if (n > kMaxRunFrames) return emit_error(reply, "n too large");
  std::uint64_t keys = 0;
  if (extract_uint(line, "\"keyinput\"", keys)) {
    if (ctx.bus == nullptr) return emit_error(reply, "bus unavailable");
    gba::GbaBus& bus = *ctx.bus;
    on_machine(ctx, reply, [&] { bus.io.set_keyinput(static_cast<std::uint16_t>(keys & kKeyMask)); });
    // on_machine reports a refusal only through reply, and the body above writes nothing, so any
    // text here is its error. This relies on reply being empty on entry, which dispatch ensures.
    if (!reply.empty()) return;
  }
  std::uint64_t done = 0;
  // Only completed frames count. With n = 5 and the third step failing, done stays 2 and the reply
  // carries ok false and frames 2.
  while (done < n) {
    if (!ctx.step()) {
      step_failed = true;
      break;
    }
    ++done;
  }
  on_machine(ctx, reply, [&] {
    JsonWriter(reply).begin_object().member("ok", done == n).member("frames", done).member("frame", frame_number(ctx))
        .end_object();
  });
}

// Needs no on_machine of its own, since the router already calls it inside one.
void frame(const Context& ctx, std::string& reply) {
  JsonWriter(reply).begin_object().member("ok", true).member("frame", frame_number(ctx)).end_object();
}

void step_inst(const Context& ctx, std::string& reply, bool& step_failed) {
  if (!ctx.step_inst) return emit_error(reply, "step_inst callback not wired");
  std::string refusal;
  const bool ok = ctx.step_inst(refusal);
  // Set before the refusal check, so the caller learns of the failure on both paths. A failure
  // without refusal text still gets the full reply, with ok false.
  if (!ok) step_failed = true;
  if (!refusal.empty()) return emit_error(reply, refusal);
  on_machine(ctx, reply, [&] {
    const std::uint32_t cycles = ctx.last_step_cycles != nullptr ? *ctx.last_step_cycles : 0;
    const std::uint64_t elapsed = ctx.cycles_elapsed != nullptr ? *ctx.cycles_elapsed : 0;
    JsonWriter w(reply);
    w.begin_object().member("ok", ok).member("pc", program_counter(ctx)).member("frame", frame_number(ctx));
    w.member("cycles", cycles).member("cycles_elapsed", elapsed);
    // write_registers dereferences cpu when arm is null, so one of the two has to be set;
    // otherwise the reply simply has no registers.
    if (ctx.arm != nullptr || ctx.cpu != nullptr) write_registers(ctx, w, kRegistersBeforePc);
    w.end_object();
  });
}

// Serves both the "step" and the "step_to_vblank" command words with one call of the step
// callback.
void step(const Context& ctx, std::string& reply, bool& step_failed) {
  if (!ctx.step) return emit_error(reply, "step callback not wired");
  const bool ok = ctx.step();
  if (!ok) step_failed = true;
  on_machine(ctx, reply,
             [&] { JsonWriter(reply).begin_object().member("ok", ok).member("frame", frame_number(ctx)).end_object(); });
}

void resume(const Context& ctx, std::string& reply) {
  if (ctx.resume) ctx.resume();
  reply = "{\"ok\":true,\"run\":\"running\"}";
}

void pause(const Context& ctx, std::string& reply) {
  // The request has to come before on_machine below, whose error tells the client to pause first.
  if (ctx.pause) ctx.pause();
  if (!ctx.run_status) {
    reply = "{\"ok\":true,\"run\":\"paused\"}";
    return;
  }
  // The callback's text is the complete reply, so it replaces the string instead of going through
  // a JsonWriter.
  on_machine(ctx, reply, [&] { reply = ctx.run_status(); });
}

void run_status(const Context& ctx, std::string& reply) {
  if (!ctx.run_status) {
    reply = "{\"ok\":false,\"error\":\"no run_status\"}";
    return;
  }
  on_machine(ctx, reply, [&] { reply = ctx.run_status(); });
}

void set_keyinput(const Context& ctx, std::string_view line, std::string& reply) {
  if (ctx.bus == nullptr) return emit_error(reply, "bus unavailable");
  std::uint64_t value = 0;
  if (!extract_uint(line, "\"value\"", value)) return emit_error(reply, "missing value");
  gba::GbaBus& bus = *ctx.bus;
  on_machine(ctx, reply, [&] {
    // A clear bit is a pressed key: 0x3FF releases all ten, 0x3FE holds down the key of bit 0.
    bus.io.set_keyinput(static_cast<std::uint16_t>(value & kKeyMask));
    reply = "{\"ok\":true}";
  });
}

void set_break_pc(std::string_view line, std::string& reply) {
  std::uint64_t value = 0;
  if (!extract_uint(line, "\"value\"", value)) return emit_error(reply, "missing value");
  g_runtime_break_pc = static_cast<std::uint32_t>(value & kLow32);
  reply = "{\"ok\":true}";
}

void symbol(std::string_view line, std::string& reply) {
  std::uint64_t addr = 0;
  if (!extract_uint(line, "\"addr\"", addr)) return emit_error(reply, "missing addr");
  // The lookups use the low 32 bits, while the reply echoes addr as it was parsed.
  const auto address = static_cast<std::uint32_t>(addr & kLow32);
  std::int32_t offset = 0;
  std::int32_t data_offset = 0;
  const char* name = gba_symbol_lookup(address, &offset);
  const char* data_name = gba_data_symbol_lookup(address, &data_offset);
  JsonWriter w(reply);
  w.begin_object().member("ok", true).member("addr", addr);
  write_symbol(w, "name", "offset", name, offset);
  write_symbol(w, "data_name", "data_offset", data_name, data_offset);
  w.end_object();
}

void quit(std::string& reply, bool& quit_service) {
  reply = "{\"ok\":true,\"bye\":true}";
  quit_service = true;
}

}  // namespace gbavantro::debug::cmd
