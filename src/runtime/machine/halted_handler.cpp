// A guest that halts inside an interrupt handler (a write to HALTCNT, or an SWI whose body halts,
// made before the handler returned) sleeps inside its interrupt entry. The run loop that lets
// device time pass for a halted guest is further up the host stack than the handler, and
// dispatching the halted handler again hands straight back every time (the yield check answers
// yes while the guest is halted): the entry would spend its whole dispatch budget with no guest
// time passing, then abandon a handler that was only waiting. So the entry lets the time pass
// itself, as the loop would: event by event, until an interrupt wakes the guest (its handler
// may nest in here, as it would under the loop) or the loop must take over. The frame-boundary
// check is asked at every VBlank start on the way, so a frame limit, a stop or the end of a
// debug step still comes at its frame.
#include <algorithm>

#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu_timing.h"
#include "runtime/machine/machine_clock.h"

namespace gbavantro::machine {

void wait_halted_in_handler() {
  gba::GbaBus* const bus = g_active_bus;
  if (bus == nullptr || g_active_ppu == nullptr) return;
  // At most a frame per call, as a halted slice of the loop: the entry's dispatch budget then
  // still bounds a handler that sleeps for good where no frame-boundary check is installed.
  std::uint32_t budget = gba::kCyclesPerFrame;
  while (bus->io.halted && budget != 0 && !loop_takes_over()) {
    // The tick catches the devices up once its budget is spent: one step per device event.
    const std::int64_t to_event = std::max<std::int64_t>(g_event_budget, 1);
    const auto step = static_cast<std::uint32_t>(std::min<std::int64_t>(to_event, budget));
    runtime_tick(step);
    budget -= step;
    frame_boundary_takes_over();
  }
}

}  // namespace gbavantro::machine
