// The measure of the runaway-exception guard: software-interrupt and undefined-instruction
// entries whose handler has not left yet, newest on top.
//
// A handler leaves however the guest leaves it: by its exception return, or by going on in a mode
// other than its own at the interrupt level it was raised at (an MSR back to the interrupted mode,
// SoftReset and the BIOS boot that start the program afresh in System mode), or by the end of the
// interrupt handler it was raised in. Only the return is seen as it happens; the other ways are
// seen when the next exception is taken, which is the only moment the measure is read. A state
// load, a reset and the start of a run start it from zero. A handler that raises its own exception
// again before it leaves (the runaway case) is never seen to leave, so the count keeps growing.
#pragma once

#include <cstdint>

namespace gbavantro {

// Entries the measure holds at most; the guard's ceiling lies at or below it.
constexpr std::uint32_t kExceptionNestCapacity = 1024;

// Names one entry for a handler that runs nested on the host stack.
struct ExceptionNestToken {
  std::uint32_t index;
  std::uint32_t serial;
};

// Takes off the entries whose handler has left, seen from an exception about to be taken in
// `mode` at interrupt nesting depth `irq_level`. True when any came off.
bool exception_nest_settle(std::uint32_t mode, std::uint32_t irq_level);

// Counts an exception entered into `handler_mode` at interrupt nesting depth `irq_level`.
ExceptionNestToken exception_nest_push(std::uint32_t handler_mode, std::uint32_t irq_level);

// The host frames of a nested handler have returned (or unwound): its entry and every entry above
// it come off, unless the entry is no longer its own (a load, a reset or a leave took it off and
// the slot was used again).
void exception_nest_release(ExceptionNestToken token);

// An exception return out of `old_mode`: the newest entry comes off when it was an SWI or
// undefined-instruction handler's mode.
void exception_nest_leave(std::uint32_t old_mode);

}  // namespace gbavantro
