// The four timers with count-up cascade and direct-sound clocking, and the keypad.
#include <cstdint>

#include "gba/audio/gba_audio.h"
#include "gba/io/gba_io.h"

namespace gba {

using namespace io;

namespace {

// Cycles per count 1, 64, 256 and 1024, as shifts: the catch-up divides by them at every event.
constexpr std::uint32_t kPrescaleShift[4] = {0, 6, 8, 10};
constexpr std::uint32_t kCounterRange = 0x10000;
constexpr std::uint32_t kNoEvent = 0xFFFFFFFF;
constexpr int kFifoA = 0;
constexpr int kFifoB = 1;
constexpr int kFifoADmaChannel = 1;
constexpr int kFifoBDmaChannel = 2;
constexpr int kLastSoundTimer = 1;  // only timers 0 and 1 clock the FIFOs

bool enabled(std::uint16_t control) { return (control & kTimerEnable) != 0; }
bool counts_up(int timer, std::uint16_t control) { return timer > 0 && (control & kTimerCountUp) != 0; }
std::uint32_t prescale_shift(std::uint16_t control) { return kPrescaleShift[control & kTimerPrescaleMask]; }

}  // namespace

void GbaIo::write_timer16(std::uint32_t offset, std::uint16_t value) {
  settle_timers();
  const int n = static_cast<int>((offset - TM0CNT_L) / kTimerStride);
  if ((offset & 2u) == 0) {
    timer_reload[n] = value;
    store16(offset, value);
    return;
  }
  const bool was_enabled = enabled(timer_control[n]);
  store16(offset, value);
  timer_control[n] = value;
  // Only the start edge reloads; rewriting the control of a running timer leaves it counting.
  if (!was_enabled && enabled(value)) {
    timer_counter[n] = timer_reload[n];
    timer_accum[n] = 0;
    store16(tm_cnt_l(n), timer_reload[n]);
  }
  refresh_timer_countdown();
}

void GbaIo::deliver_timer_overflow_to_sound(int timer) {
  const std::uint16_t soundcnt_h = load16(SOUNDCNT_H);
  const int fifo_a_timer = (soundcnt_h >> kSoundcntHFifoATimerShift) & 1;
  const int fifo_b_timer = (soundcnt_h >> kSoundcntHFifoBTimerShift) & 1;
  // Ask before the overflow pops a sample: the refill decision sees the level it had.
  const bool refill_a = fifo_a_timer == timer && audio->fifo_needs_dma(kFifoA);
  const bool refill_b = fifo_b_timer == timer && audio->fifo_needs_dma(kFifoB);
  audio->timer_overflow(timer);
  if (refill_a) run_sound_fifo_dma(kFifoADmaChannel);
  if (refill_b) run_sound_fifo_dma(kFifoBDmaChannel);
}

void GbaIo::advance_timer(int timer, std::uint64_t steps, std::array<std::uint64_t, kTimers>& overflows) {
  if (steps == 0) return;
  const std::uint16_t control = timer_control[timer];
  const std::uint16_t overflow_irq = static_cast<std::uint16_t>(1u << (kIrqTimer0Bit + timer));
  const bool feeds_sound = audio != nullptr && timer <= kLastSoundTimer;
  std::uint32_t counter = timer_counter[timer];
  while (true) {
    const std::uint32_t room = kCounterRange - counter;
    if (steps < room) {
      counter += static_cast<std::uint32_t>(steps);
      break;
    }
    steps -= room;
    counter = timer_reload[timer];
    ++overflows[timer];
    if ((control & kTimerIrqEnable) != 0) request_irq(overflow_irq);
    if (feeds_sound) {
      timer_counter[timer] = static_cast<std::uint16_t>(counter);
      deliver_timer_overflow_to_sound(timer);
    } else {
      // Nothing observes single overflows: take whole reload periods at once.
      const std::uint32_t period = kCounterRange - counter;
      overflows[timer] += steps / period;
      steps %= period;
    }
    if (steps == 0) break;
  }
  timer_counter[timer] = static_cast<std::uint16_t>(counter);
  store16(tm_cnt_l(timer), timer_counter[timer]);
}

void GbaIo::tick_timers(std::uint32_t cycles) {
  // Deferred cycles end before any overflow: counting them with these ones is counting them
  // first.
  cycles += timer_deferred;
  timer_deferred = 0;
  std::array<std::uint64_t, kTimers> overflows{};
  for (int n = 0; n < kTimers; ++n) {
    const std::uint16_t control = timer_control[n];
    if (!enabled(control)) continue;
    std::uint64_t steps = 0;
    if (counts_up(n, control)) {
      steps = overflows[n - 1];
    } else {
      const std::uint64_t total = std::uint64_t{timer_accum[n]} + cycles;
      const std::uint32_t shift = prescale_shift(control);
      timer_accum[n] = static_cast<std::uint32_t>(total & ((std::uint64_t{1} << shift) - 1));
      steps = total >> shift;
    }
    advance_timer(n, steps, overflows);
  }
  refresh_timer_countdown();
}

std::uint32_t GbaIo::measure_timer_countdown() const {
  std::uint32_t nearest = kNoEvent;
  for (int n = 0; n < kTimers; ++n) {
    const std::uint16_t control = timer_control[n];
    // Cascaded timers overflow only when their source does; they never set the horizon.
    if (!enabled(control) || counts_up(n, control)) continue;
    const std::uint32_t need = (kCounterRange - timer_counter[n]) << prescale_shift(control);
    const std::uint32_t spent = timer_accum[n] + timer_deferred;
    const std::uint32_t distance = spent >= need ? 1 : need - spent;
    if (distance < nearest) nearest = distance;
  }
  return nearest;
}

void GbaIo::settled_timer_view(std::array<std::uint16_t, kTimers>& counter,
                               std::array<std::uint32_t, kTimers>& accum,
                               std::array<std::uint8_t, kIoRegsSize>* image) const {
  counter = timer_counter;
  accum = timer_accum;
  if (timer_deferred == 0) return;
  for (int n = 0; n < kTimers; ++n) {
    const std::uint16_t control = timer_control[n];
    // Cascaded timers move only on an overflow, and none falls within the deferred cycles.
    if (!enabled(control) || counts_up(n, control)) continue;
    const std::uint64_t total = std::uint64_t{timer_accum[n]} + timer_deferred;
    const std::uint32_t shift = prescale_shift(control);
    accum[n] = static_cast<std::uint32_t>(total & ((std::uint64_t{1} << shift) - 1));
    const auto steps = static_cast<std::uint32_t>(total >> shift);
    if (steps == 0) continue;  // the register image is written only when the count moves
    counter[n] = static_cast<std::uint16_t>(timer_counter[n] + steps);
    if (image != nullptr) {
      (*image)[tm_cnt_l(n)] = static_cast<std::uint8_t>(counter[n]);
      (*image)[tm_cnt_l(n) + 1] = static_cast<std::uint8_t>(counter[n] >> 8);
    }
  }
}

void GbaIo::set_keyinput(std::uint16_t keys) {
  keys_physical = keys & kKeyMask;
  store16(KEYINPUT, keys_physical & keys_synthesized);
  check_keypad_irq();
}

void GbaIo::set_synthesized_keyinput(std::uint16_t keys) {
  keys_synthesized = keys & kKeyMask;
  store16(KEYINPUT, keys_physical & keys_synthesized);
  check_keypad_irq();
}

// The keypad interrupt: with KEYCNT bit 14 set, any (or, with bit 15, all) of the keys KEYCNT
// selects held down raises IF bit 12. It also ends Stop, which this model treats as a halt.
void GbaIo::check_keypad_irq() {
  const std::uint16_t keycnt = load16(KEYCNT);
  const std::uint16_t selected = keycnt & kKeyMask;
  if ((keycnt & kKeycntIrqEnable) == 0 || selected == 0) return;
  const auto held = static_cast<std::uint16_t>(~load16(KEYINPUT) & kKeyMask);
  const bool met = (keycnt & kKeycntAllKeys) != 0 ? (held & selected) == selected : (held & selected) != 0;
  if (met) request_irq(kIrqKeypad);
}

}  // namespace gba
