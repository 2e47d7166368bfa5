// What the command groups share: the way to the machine, the values many replies carry and the
// count arguments.
#include "armv4t/cpu_state.h"
#include "debug/server/debug_commands.h"
#include "gba/ppu/gba_ppu.h"

namespace gbavantro::debug::cmd {
namespace {

// Same text as a state save that could not park the guest: the client's remedy is the same.
constexpr const char* kMachineBusy = "core not parked (running/wedged) \xE2\x80\x94 pause first";

}  // namespace

void on_machine(const Context& ctx, std::string& reply, const std::function<void()>& body) {
  if (!ctx.with_machine) {
    body();
    return;
  }
  if (!ctx.with_machine(body)) emit_error(reply, kMachineBusy);
}

std::uint64_t frame_number(const Context& ctx) {
  if (ctx.frame != nullptr) return *ctx.frame;
  if (ctx.ppu != nullptr) return ctx.ppu->frame_count;
  return 0;
}

std::uint32_t program_counter(const Context& ctx) {
  if (ctx.arm != nullptr) return ctx.arm->R[15];
  if (ctx.cpu != nullptr) return ctx.cpu->R[15];
  return 0;
}

std::uint64_t count_argument(std::string_view line, std::initializer_list<std::string_view> keys,
                             std::uint64_t fallback, std::uint64_t cap) {
  std::uint64_t value = fallback;
  for (std::string_view key : keys) {
    if (extract_uint(line, key, value)) break;
  }
  return value < cap ? value : cap;
}

void write_registers(const Context& ctx, JsonWriter& w, int count) {
  static constexpr const char* kRegisterNames[] = {"r0", "r1", "r2",  "r3",  "r4",  "r5",  "r6",  "r7",
                                                   "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"};
  const std::uint32_t* r = ctx.arm != nullptr ? ctx.arm->R : ctx.cpu->R;
  for (int i = 0; i < count; ++i) w.member(kRegisterNames[i], r[i]);
  w.member("cpsr", ctx.arm != nullptr ? ctx.arm->cpsr : armv4t::cpsr_pack(ctx.cpu->cpsr));
}

}  // namespace gbavantro::debug::cmd
