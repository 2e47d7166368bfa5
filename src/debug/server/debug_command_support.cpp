// What the command groups share: the way to the machine, the two values many replies carry,
// the count arguments and formatted appends.
#include <cstdarg>
#include <cstdio>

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

void append_format(std::string& out, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length <= 0) return;
  if (static_cast<std::size_t>(length) < sizeof text) {
    out.append(text, static_cast<std::size_t>(length));
    return;
  }
  // Longer than the stack buffer: format again into the string itself.
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(length) + 1);
  va_start(args, format);
  std::vsnprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, args);
  va_end(args);
  out.resize(start + static_cast<std::size_t>(length));
}

}  // namespace gbavantro::debug::cmd
