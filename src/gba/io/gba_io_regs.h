// Register map of the 1 KiB I/O block at 0x04000000: offsets from the block's base and the
// bit fields the register file itself acts on. Names follow the console's datasheet.
#pragma once

#include <cstdint>

namespace gba::io {

inline constexpr std::uint32_t kIoRegsSize = 0x400;
inline constexpr std::uint32_t kIoLastOffset = kIoRegsSize - 1;

// Display.
inline constexpr std::uint32_t DISPCNT = 0x000;
inline constexpr std::uint32_t DISPSTAT = 0x004;
inline constexpr std::uint32_t VCOUNT = 0x006;
inline constexpr std::uint32_t BG2X_FIRST = 0x028;  // BG2X 0x028-0x02B, BG2Y 0x02C-0x02F
inline constexpr std::uint32_t BG2Y_FIRST = 0x02C;
inline constexpr std::uint32_t BG2_REF_LAST = 0x02F;
inline constexpr std::uint32_t BG3X_FIRST = 0x038;  // BG3X 0x038-0x03B, BG3Y 0x03C-0x03F
inline constexpr std::uint32_t BG3Y_FIRST = 0x03C;
inline constexpr std::uint32_t BG3_REF_LAST = 0x03F;

inline constexpr std::uint16_t kDispstatVblank = 1u << 0;
inline constexpr std::uint16_t kDispstatHblank = 1u << 1;
inline constexpr std::uint16_t kDispstatVcountMatch = 1u << 2;
inline constexpr std::uint16_t kDispstatLiveMask = 0x0007;  // bits the hardware drives
inline constexpr std::uint16_t kDispstatVblankIrq = 1u << 3;
inline constexpr std::uint16_t kDispstatHblankIrq = 1u << 4;
inline constexpr std::uint16_t kDispstatVcountIrq = 1u << 5;
inline constexpr unsigned kDispstatVcountShift = 8;  // bits 8-15: the line VCOUNT is compared with
inline constexpr std::uint32_t kLastVisibleLine = 159;
inline constexpr std::uint32_t kLastVblankFlagLine = 226;  // the flag is clear again on line 227
inline constexpr std::uint32_t kLastDrawDot = 251;  // dots 252..307 are HBlank

// Sound.
inline constexpr std::uint32_t SOUND_FIRST = 0x060;
inline constexpr std::uint32_t SOUND_LAST = 0x0AF;
inline constexpr std::uint32_t SOUNDCNT_L = 0x080;
inline constexpr std::uint32_t SOUNDCNT_H = 0x082;
inline constexpr std::uint32_t SOUNDBIAS = 0x088;
// FIFO reset bits 11 and 15 are write-only strobes: they read back as 0.
inline constexpr std::uint16_t kSoundcntHStoredMask = 0x77FF;
inline constexpr unsigned kSoundcntHFifoATimerShift = 10;
inline constexpr unsigned kSoundcntHFifoBTimerShift = 14;
inline constexpr std::uint16_t kSoundbiasReset = 0x0200;

// DMA: channel n at DMA0SAD + 12 n.
inline constexpr std::uint32_t DMA0SAD = 0x0B0;
inline constexpr std::uint32_t kDmaChannelStride = 12;
inline constexpr std::uint32_t kDmaSadOffset = 0;
inline constexpr std::uint32_t kDmaDadOffset = 4;
inline constexpr std::uint32_t kDmaCntLOffset = 8;
inline constexpr std::uint32_t kDmaCntHOffset = 10;
inline constexpr int kDmaChannels = 4;
constexpr std::uint32_t dma_sad(int n) { return DMA0SAD + kDmaChannelStride * static_cast<std::uint32_t>(n); }
constexpr std::uint32_t dma_dad(int n) { return dma_sad(n) + kDmaDadOffset; }
constexpr std::uint32_t dma_cnt_l(int n) { return dma_sad(n) + kDmaCntLOffset; }
constexpr std::uint32_t dma_cnt_h(int n) { return dma_sad(n) + kDmaCntHOffset; }

inline constexpr unsigned kDmaDestControlShift = 5;
inline constexpr unsigned kDmaSourceControlShift = 7;
inline constexpr std::uint16_t kDmaAddressControlMask = 0x3;
inline constexpr std::uint16_t kDmaRepeat = 1u << 9;
inline constexpr std::uint16_t kDmaWide = 1u << 10;  // 32-bit units
inline constexpr unsigned kDmaTimingShift = 12;
inline constexpr std::uint16_t kDmaTimingMask = 0x3;
inline constexpr std::uint16_t kDmaIrqEnable = 1u << 14;
inline constexpr std::uint16_t kDmaEnable = 1u << 15;
inline constexpr std::uint16_t kDmaTimingImmediate = 0;
inline constexpr std::uint16_t kDmaTimingVblank = 1;
inline constexpr std::uint16_t kDmaTimingHblank = 2;
inline constexpr std::uint16_t kDmaTimingSpecial = 3;
inline constexpr std::uint32_t kDmaAddressMask = 0x0FFFFFFF;

// Timers: timer n at TM0CNT_L + 4 n.
inline constexpr std::uint32_t TM0CNT_L = 0x100;
inline constexpr std::uint32_t kTimerStride = 4;
inline constexpr std::uint32_t TIMER_LAST = 0x10F;
inline constexpr int kTimers = 4;
constexpr std::uint32_t tm_cnt_l(int n) { return TM0CNT_L + kTimerStride * static_cast<std::uint32_t>(n); }
constexpr std::uint32_t tm_cnt_h(int n) { return tm_cnt_l(n) + 2; }

inline constexpr std::uint16_t kTimerPrescaleMask = 0x3;
inline constexpr std::uint16_t kTimerCountUp = 1u << 2;
inline constexpr std::uint16_t kTimerIrqEnable = 1u << 6;
inline constexpr std::uint16_t kTimerEnable = 1u << 7;

// Serial port.
inline constexpr std::uint32_t SIODATA32 = 0x120;
inline constexpr std::uint32_t SIOMULTI0 = 0x120;
inline constexpr std::uint32_t SIOCNT = 0x128;
inline constexpr std::uint32_t SIODATA8 = 0x12A;
inline constexpr std::uint32_t SIO_LAST = 0x12B;
inline constexpr std::uint32_t RCNT = 0x134;
inline constexpr std::uint32_t RCNT_LAST = 0x135;

inline constexpr std::uint16_t kSiocntInternalClock = 1u << 0;
inline constexpr std::uint16_t kSiocntFastClock = 1u << 1;  // 2 MHz shift clock
inline constexpr std::uint16_t kSiocntStart = 1u << 7;
inline constexpr std::uint16_t kSiocntWide = 1u << 12;      // 32-bit transfer
inline constexpr std::uint16_t kSiocntIrqEnable = 1u << 14;

// Keypad.
inline constexpr std::uint32_t KEYINPUT = 0x130;
inline constexpr std::uint32_t KEYCNT = 0x132;
inline constexpr std::uint16_t kKeyMask = 0x03FF;  // ten buttons, active low
inline constexpr std::uint16_t kKeycntIrqEnable = 1u << 14;
inline constexpr std::uint16_t kKeycntAllKeys = 1u << 15;  // else any one of the selected keys

// Interrupts, wait states and power.
inline constexpr std::uint32_t IE = 0x200;
inline constexpr std::uint32_t IF = 0x202;
inline constexpr std::uint32_t WAITCNT = 0x204;
inline constexpr std::uint32_t IME = 0x208;
inline constexpr std::uint32_t POSTFLG = 0x300;
inline constexpr std::uint32_t HALTCNT = 0x301;
// A byte write here is a debug-console port on some hardware; it is captured for tools and
// otherwise ignored, never counted as unhandled.
inline constexpr std::uint32_t kDebugPortOffset = 0x410;

// Interrupt bits of IE and IF.
inline constexpr std::uint16_t kIrqVblank = 1u << 0;
inline constexpr std::uint16_t kIrqHblank = 1u << 1;
inline constexpr std::uint16_t kIrqVcount = 1u << 2;
inline constexpr unsigned kIrqTimer0Bit = 3;
inline constexpr std::uint16_t kIrqSerial = 1u << 7;
inline constexpr unsigned kIrqDma0Bit = 8;
inline constexpr std::uint16_t kIrqKeypad = 1u << 12;

}  // namespace gba::io
