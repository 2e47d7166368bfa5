// The runaway-exception guard's measure (see exception_nest.h). The count itself is
// g_exception_nest_depth, which the guard's line reports.
#include "runtime/core/exception_nest.h"

#include "runtime/core/runtime_arm.h"

namespace gbavantro {
namespace {

struct Entry {
  std::uint32_t serial;
  std::uint32_t irq_level;  // interrupt nesting depth when the exception was taken
  std::uint8_t handler_mode;
};

Entry g_entries[kExceptionNestCapacity];
// Tells a nested handler's entry from a later one in the same slot.
std::uint32_t g_next_serial = 0;

// Whether the newest entry's handler has evidently left, seen from `mode` at `irq_level`.
// Deeper in an interrupt than it was raised: an interrupt handler runs on top of it, which says
// nothing about it. Shallower: the interrupt handler it was raised in has ended. At its own
// level it is still running only in its own mode; a handler raising its own exception again
// stays there.
bool top_has_left(std::uint32_t mode, std::uint32_t irq_level) {
  const Entry& top = g_entries[g_exception_nest_depth - 1];
  if (irq_level != top.irq_level) return irq_level < top.irq_level;
  return mode != top.handler_mode;
}

}  // namespace

bool exception_nest_settle(std::uint32_t mode, std::uint32_t irq_level) {
  bool left = false;
  while (g_exception_nest_depth != 0 && top_has_left(mode, irq_level)) {
    --g_exception_nest_depth;
    left = true;
  }
  return left;
}

ExceptionNestToken exception_nest_push(std::uint32_t handler_mode, std::uint32_t irq_level) {
  const ExceptionNestToken token{g_exception_nest_depth, ++g_next_serial};
  if (token.index >= kExceptionNestCapacity) return token;  // the guard stops the run before this
  g_entries[token.index] = {token.serial, irq_level, static_cast<std::uint8_t>(handler_mode)};
  ++g_exception_nest_depth;
  return token;
}

void exception_nest_release(ExceptionNestToken token) {
  if (g_exception_nest_depth > token.index && g_entries[token.index].serial == token.serial) {
    g_exception_nest_depth = token.index;
  }
}

void exception_nest_leave(std::uint32_t old_mode) {
  const bool handler_mode = old_mode == ARM_MODE_SUPERVISOR || old_mode == ARM_MODE_UNDEFINED;
  if (handler_mode && g_exception_nest_depth != 0) --g_exception_nest_depth;
}

}  // namespace gbavantro

extern "C" void runtime_exception_nest_clear(void) { g_exception_nest_depth = 0; }
