/*
 * Decodes I/O reads and writes by offset and picks who answers. With a serial partner plugged in,
 * byte and halfword accesses in the serial windows go to it first; other offsets are
 * range-checked, then served live, passed to a handler, or taken from the little-endian array
 * regs. Words are built from two halfword accesses, except sound writes with a sound unit
 * attached. Byte writes to timer and DMA registers are widened and join halfword writes in
 * write16_body. The peeks mirror the reads but leave the state untouched.
 */
#include "gba/io/gba_io.h"

#include "gba/audio/gba_audio.h"
#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/gba_ppu_regs.h"
#include "gba/io/gba_serial_device.h"

namespace gba {

using namespace io;

namespace {

// Highest offset at which both bytes of a halfword still lie inside the block; the next constant
// is the same limit for a word.
constexpr std::uint32_t kLast16BitOffset = kIoLastOffset - 1;
constexpr std::uint32_t kLast32BitOffset = kIoLastOffset - 3;
constexpr std::uint16_t kFullMask = 0xFFFF;
constexpr std::uint16_t kByteMask = 0xFF;
constexpr std::uint8_t kPostflgMask = 0x01;

// A 32-bit write already captured whole is being carried out as two 16-bit halves.
bool g_mmio_split = false;

bool in_serial_window(std::uint32_t offset) {
  return (offset >= SIODATA32 && offset <= SIO_LAST) || (offset >= RCNT && offset <= RCNT_LAST);
}

bool in_sound_window(std::uint32_t offset) { return offset >= SOUND_FIRST && offset <= SOUND_LAST; }

// Sets channel only on a match, so callers give it a value beforehand.
bool is_dma_control(std::uint32_t offset, int& channel) {
  for (int n = 0; n < kDmaChannels; ++n) {
    if (offset == dma_cnt_h(n)) {
      channel = n;
      return true;
    }
  }
  return false;
}

unsigned byte_lane_shift(std::uint32_t offset) { return (offset & 1u) * 8; }

bool in_timer_window(std::uint32_t offset) { return offset >= TM0CNT_L && offset <= TIMER_LAST; }

}  // namespace

// The register array starts zeroed; these are the registers whose reset value is not zero.
GbaIo::GbaIo() {
  store16(KEYINPUT, kKeyMask);
  store16(SOUNDBIAS, kSoundbiasReset);
  for (const std::uint32_t reg : video::kAffineDiagonalRegs) store16(reg, video::kAffineOne);
}

GbaIo::~GbaIo() { set_serial_device(nullptr); }

// ---------------------------------------------------------------------------------------------
// Reads

std::uint16_t GbaIo::live_dispstat() const {
  // Dereferences ppu unchecked, so each caller tests it first.
  const std::uint16_t stored = load16(DISPSTAT);
  std::uint16_t live = 0;
  if (ppu->line > io::kLastVisibleLine && ppu->line <= io::kLastVblankFlagLine) live |= kDispstatVblank;
  if (ppu->dot > io::kLastDrawDot) live |= kDispstatHblank;
  // The upper byte of the stored register is the line to compare with: 0x5008 holds 0x50, so the
  // match flag shows while vcount is 80.
  if ((stored >> kDispstatVcountShift) == ppu->vcount) live |= kDispstatVcountMatch;
  return static_cast<std::uint16_t>((stored & ~kDispstatLiveMask) | live);
}

std::uint16_t GbaIo::read16_live(std::uint32_t offset) {
  if (offset == DISPSTAT && ppu != nullptr) return live_dispstat();
  if (offset == VCOUNT) return ppu != nullptr ? ppu->vcount : 0;
  // Each timer has a counter halfword followed by a control halfword, so a multiple of 4 is a
  // counter. Offset 0x104 gives (0x104 - 0x100) / 4, timer 1. Control halfwords fall through to
  // the stored image.
  if (in_timer_window(offset) && (offset & 3u) == 0) {
    settle_timers();
    return timer_counter[(offset - TM0CNT_L) / kTimerStride];
  }
  return load16(offset);
}

std::uint8_t GbaIo::read8(std::uint32_t offset) {
  if (serial != nullptr && in_serial_window(offset)) {
    // The partner is asked for the whole halfword even for one byte, so a byte read has the same
    // effect on it as a halfword read.
    return static_cast<std::uint8_t>(serial->read16(offset & ~1u) >> byte_lane_shift(offset));
  }
  if (offset > kIoLastOffset) {
    warn_unhandled(offset, 0, false, 1);
    return 0;
  }
  if (offset == POSTFLG) return regs[POSTFLG] & kPostflgMask;
  // Only the low byte holds live flags. The upper byte, at DISPSTAT + 1, is the stored compare
  // line and comes from regs below.
  if (offset == DISPSTAT && ppu != nullptr) return static_cast<std::uint8_t>(read16_live(DISPSTAT));
  if (offset == VCOUNT && ppu != nullptr) return static_cast<std::uint8_t>(ppu->vcount);
  // The byte is taken from the register image, which lags behind by the deferred cycles until they
  // are applied.
  if (in_timer_window(offset)) settle_timers();
  return regs[offset];
}

std::uint16_t GbaIo::read16(std::uint32_t offset) {
  if (serial != nullptr && in_serial_window(offset)) return serial->read16(offset);
  if (offset > kLast16BitOffset) {
    warn_unhandled(offset, 0, false, 2);
    return 0;
  }
  return read16_live(offset);
}

std::uint32_t GbaIo::read32(std::uint32_t offset) {
  // A word that would run past the end is refused whole and reported once with width 4, rather
  // than half served.
  if (offset > kLast32BitOffset) {
    warn_unhandled(offset, 0, false, 4);
    return 0;
  }
  return read16(offset) | (static_cast<std::uint32_t>(read16(offset + 2)) << 16);
}

// ---------------------------------------------------------------------------------------------
// Peeks: the reads above without their side effects

// As read8 and read16 see the timers once settled: bytes from the register image, halfwords at
// a counter from the counter itself.
std::uint8_t GbaIo::settled_timer_byte(std::uint32_t offset) const {
  std::array<std::uint16_t, kTimers> counter{};
  std::array<std::uint32_t, kTimers> accum{};
  // Works on a copy of the whole register block, which is what lets a const peek see settled
  // bytes.
  std::array<std::uint8_t, kIoRegsSize> image = regs;
  settled_timer_view(counter, accum, &image);
  return image[offset];
}

std::uint16_t GbaIo::settled_timer_counter(std::uint32_t offset) const {
  std::array<std::uint16_t, kTimers> counter{};
  std::array<std::uint32_t, kTimers> accum{};
  settled_timer_view(counter, accum, nullptr);
  return counter[(offset - TM0CNT_L) / kTimerStride];
}

// The cases follow read8 one by one; a register made live there needs its case here too, or
// reports will show a stale value.
std::uint8_t GbaIo::peek8(std::uint32_t offset) const {
  if (offset > kIoLastOffset) return 0;
  if (in_serial_window(offset)) return regs[offset];
  if (offset == POSTFLG) return regs[POSTFLG] & kPostflgMask;
  if (offset == DISPSTAT && ppu != nullptr) return static_cast<std::uint8_t>(live_dispstat());
  if (offset == VCOUNT && ppu != nullptr) return static_cast<std::uint8_t>(ppu->vcount);
  if (in_timer_window(offset)) return settled_timer_byte(offset);
  return regs[offset];
}

std::uint16_t GbaIo::peek16(std::uint32_t offset) const {
  if (offset > kLast16BitOffset) return 0;
  if (in_serial_window(offset)) return load16(offset);
  if (offset == DISPSTAT && ppu != nullptr) return live_dispstat();
  if (offset == VCOUNT) return ppu != nullptr ? ppu->vcount : 0;
  if (in_timer_window(offset) && (offset & 3u) == 0) return settled_timer_counter(offset);
  return load16(offset);
}

std::uint32_t GbaIo::peek32(std::uint32_t offset) const {
  if (offset > kLast32BitOffset) return 0;
  return peek16(offset) | (static_cast<std::uint32_t>(peek16(offset + 2)) << 16);
}

// ---------------------------------------------------------------------------------------------
// Writes

void GbaIo::note_affine_write(std::uint32_t offset) {
  if (ppu == nullptr) return;
  if (offset >= BG2X_FIRST && offset <= BG2_REF_LAST) {
    // The second argument is true for the Y reference point. X lies below Y in each background's
    // range, so one comparison tells them apart.
    ppu->note_affine_reference_write(2, offset >= BG2Y_FIRST);
  } else if (offset >= BG3X_FIRST && offset <= BG3_REF_LAST) {
    ppu->note_affine_reference_write(3, offset >= BG3Y_FIRST);
  }
}

void GbaIo::write8(std::uint32_t offset, std::uint8_t value) {
  if (serial != nullptr && in_serial_window(offset)) {
    const unsigned shift = byte_lane_shift(offset);
    // The mask tells the partner which lane is meant: 0x12 at an odd offset arrives as 0x1200 with
    // mask 0xFF00.
    serial->write16(offset & ~1u, static_cast<std::uint16_t>(value << shift),
                    static_cast<std::uint16_t>(kByteMask << shift));
    return;
  }
  // Tested ahead of the range check; the write is only recorded and reaches no register.
  if (offset == kDebugPortOffset) {
    mmio_cap_record(offset, value, 1);
    return;
  }
  if (offset > kIoLastOffset) {
    warn_unhandled(offset, value, true, 1);
    return;
  }
  mmio_cap_record(offset, value, 1);
  if (in_sound_window(offset) && audio != nullptr) {
    audio->write_io8(offset, value);
    regs[offset] = value;
    return;
  }
  switch (offset) {
    case POSTFLG: regs[POSTFLG] = value & kPostflgMask; return;
    case HALTCNT:
      // Stop mode is not told apart from HALT: any value waits for an interrupt.
      halted = true;
      regs[HALTCNT] = value;
      return;
    case KEYINPUT:
    case KEYINPUT + 1: return;
    case IF:
    // Writing a 1 acknowledges that interrupt: 0x05 pending and 0x01 written leaves 0x04.
    case IF + 1: regs[offset] = static_cast<std::uint8_t>(regs[offset] & ~value); return;
    default: break;
  }
  // Timer and DMA controls act on a write of either width: the byte joins the other half as
  // it reads back and the halfword is written whole, so a byte can start a timer or a transfer.
  int channel = 0;
  const std::uint32_t half = offset & ~1u;
  if ((half >= TM0CNT_L && half <= TIMER_LAST) || is_dma_control(half, channel)) {
    const unsigned shift = byte_lane_shift(offset);
    const bool reload = half >= TM0CNT_L && half <= TIMER_LAST && (half & 2u) == 0;
    // A counter halfword reads as the running count but is written as the reload value, so the
    // other byte must come from timer_reload. With reload 0xFF00, writing 0x80 to the low byte
    // gives 0xFF80; merging with the image could mix in count bits.
    const std::uint16_t other = reload ? timer_reload[(half - TM0CNT_L) / kTimerStride] : load16(half);
    const auto merged = static_cast<std::uint16_t>((other & ~(kByteMask << shift)) | (value << shift));
    // Skips write16 because the byte is already captured; going through it would record the same
    // store twice.
    write16_body(half, merged);
    return;
  }
  regs[offset] = value;
  note_affine_write(offset);
  // Runs after the store, since the new condition may already be met by keys held down now.
  if ((offset & ~1u) == KEYCNT) check_keypad_irq();
}

void GbaIo::write16(std::uint32_t offset, std::uint16_t value) {
  if (serial != nullptr && in_serial_window(offset)) {
    serial->write16(offset, value, kFullMask);
    return;
  }
  if (offset > kLast16BitOffset) {
    warn_unhandled(offset, value, true, 2);
    return;
  }
  if (!g_mmio_split) mmio_cap_record(offset, value, 2);
  write16_body(offset, value);
}

// Does no range check and no capture; write16 and write8 do both before calling.
void GbaIo::write16_body(std::uint32_t offset, std::uint16_t value) {
  if (in_sound_window(offset)) {
    if (audio != nullptr) audio->write_io16(offset, value);
    // The sound unit gets the full value, while the image keeps only the bits in
    // kSoundcntHStoredMask.
    store16(offset, offset == SOUNDCNT_H ? static_cast<std::uint16_t>(value & kSoundcntHStoredMask) : value);
    return;
  }
  int channel = 0;
  if (offset == DISPSTAT) {
    // The status flags are not writable: their stored bits survive and only the remaining bits
    // take the new value.
    store16(DISPSTAT, static_cast<std::uint16_t>((value & ~kDispstatLiveMask) |
                                                 (load16(DISPSTAT) & kDispstatLiveMask)));
  } else if (offset == VCOUNT || offset == KEYINPUT) {
    // Read-only: the picture processor and the keypad drive them.
  } else if (offset == IF) {
    store16(IF, static_cast<std::uint16_t>(load16(IF) & ~value));
  } else if (offset >= TM0CNT_L && offset <= TIMER_LAST) {
    write_timer16(offset, value);
  } else if (is_dma_control(offset, channel)) {
    // Not stored here first: the handler compares the old enable bit with the new one, and an
    // early store would hide the edge that starts a transfer.
    write_dma_control(channel, value);
  } else if (offset == SIOCNT) {
    write_siocnt(value);
  } else if (offset == POSTFLG) {
    // The halfword at POSTFLG covers HALTCNT: a 16-bit store there halts as a byte store does.
    regs[POSTFLG] = static_cast<std::uint8_t>(value & kPostflgMask);
    regs[HALTCNT] = static_cast<std::uint8_t>(value >> 8);
    halted = true;
  } else {
    store16(offset, value);
    note_affine_write(offset);
    if (offset == KEYCNT) check_keypad_irq();
  }
}

void GbaIo::write32(std::uint32_t offset, std::uint32_t value) {
  if (offset > kLast32BitOffset) {
    warn_unhandled(offset, value, true, 4);
    return;
  }
  // Recorded once at full width; g_mmio_split then keeps the two halves from being recorded again.
  mmio_cap_record(offset, value, 4);
  if (in_sound_window(offset) && audio != nullptr) {
    audio->write_io32(offset, value);
    store32(offset, value);
    if (offset == SOUNDCNT_L) {
      // The upper half of this word is SOUNDCNT_H, which store32 has just written unmasked, so it
      // is stored again with the mask a halfword write applies.
      store16(SOUNDCNT_H, static_cast<std::uint16_t>((value >> 16) & kSoundcntHStoredMask));
    }
    return;
  }
  // The low half goes first, so a 32-bit write of CNT_L and CNT_H stores a DMA channel's count
  // before its control word starts the transfer.
  g_mmio_split = true;
  // Each half takes the full write16 path, so a serial partner and the register side effects see
  // two ordinary halfword writes.
  write16(offset, static_cast<std::uint16_t>(value));
  write16(offset + 2, static_cast<std::uint16_t>(value >> 16));
  g_mmio_split = false;
}

}  // namespace gba
