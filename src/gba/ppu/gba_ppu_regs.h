// Display registers as the picture processor reads them from the 1 KiB I/O image: offsets from
// the start of the I/O area and the bit fields of DISPCNT, BGxCNT, the window and the colour
// effect registers. Names follow the console's datasheet.
#pragma once

#include <cstdint>

namespace gba::video {

// Offsets in the I/O image.
inline constexpr std::uint32_t BG0CNT = 0x08;     // BGnCNT at BG0CNT + 2 n
inline constexpr std::uint32_t BG0HOFS = 0x10;    // BGnHOFS at BG0HOFS + 4 n
inline constexpr std::uint32_t BG0VOFS = 0x12;    // BGnVOFS at BG0VOFS + 4 n
inline constexpr std::uint32_t BG2PA = 0x20;      // BG3PA at BG2PA + kAffineBgStride
inline constexpr std::uint32_t BG2PB = 0x22;
inline constexpr std::uint32_t BG2PC = 0x24;
inline constexpr std::uint32_t BG2PD = 0x26;
inline constexpr std::uint32_t BG2X = 0x28;
inline constexpr std::uint32_t BG2Y = 0x2C;
inline constexpr std::uint32_t BG3PA = 0x30;
inline constexpr std::uint32_t BG3PB = 0x32;
inline constexpr std::uint32_t BG3PD = 0x36;
inline constexpr std::uint32_t BG3X = 0x38;
inline constexpr std::uint32_t BG3Y = 0x3C;
// The affine matrices' diagonals hold 1.0 (8.8 fixed point) after power-on and a register
// reset, so a bitmap or affine screen that never writes them shows its picture unscaled.
inline constexpr std::uint16_t kAffineOne = 0x0100;
inline constexpr std::uint32_t kAffineDiagonalRegs[] = {BG2PA, BG2PD, BG3PA, BG3PD};
inline constexpr std::uint32_t WIN0H = 0x40;
inline constexpr std::uint32_t WIN1H = 0x42;
inline constexpr std::uint32_t WIN0V = 0x44;
inline constexpr std::uint32_t WIN1V = 0x46;
inline constexpr std::uint32_t WININ = 0x48;
inline constexpr std::uint32_t WINOUT = 0x4A;
inline constexpr std::uint32_t BLDCNT = 0x50;
inline constexpr std::uint32_t BLDALPHA = 0x52;
inline constexpr std::uint32_t BLDY = 0x54;
inline constexpr std::uint32_t kAffineBgStride = 0x10;  // BG3 affine block follows BG2's
inline constexpr std::uint32_t kDisplayRegsSize = 0x60;  // DISPCNT through BLDY and padding

constexpr std::uint32_t bg_cnt(std::uint32_t bg) { return BG0CNT + 2 * bg; }
constexpr std::uint32_t bg_hofs(std::uint32_t bg) { return BG0HOFS + 4 * bg; }
constexpr std::uint32_t bg_vofs(std::uint32_t bg) { return BG0VOFS + 4 * bg; }
constexpr std::uint32_t bg_affine_base(std::uint32_t bg) { return BG2PA + kAffineBgStride * (bg - 2); }

// DISPCNT.
inline constexpr std::uint16_t kDispcntModeMask = 0x7;
inline constexpr std::uint16_t kDispcntFrameSelect = 1u << 4;
inline constexpr std::uint16_t kDispcntObj1D = 1u << 6;
inline constexpr std::uint16_t kDispcntForcedBlank = 1u << 7;
inline constexpr unsigned kDispcntBgEnableShift = 8;       // bits 8-11: BG0-BG3
inline constexpr std::uint16_t kDispcntBgEnableMask = 0x0F00;
inline constexpr std::uint16_t kDispcntObjEnable = 1u << 12;
inline constexpr std::uint16_t kDispcntWin0Enable = 1u << 13;
inline constexpr std::uint16_t kDispcntWin1Enable = 1u << 14;
inline constexpr std::uint16_t kDispcntObjWinEnable = 1u << 15;
inline constexpr std::uint16_t kDispcntAnyWindow = 0xE000;
inline constexpr std::uint32_t kFirstBitmapMode = 3;

// BGnCNT.
inline constexpr std::uint16_t kBgcntPriorityMask = 0x3;
inline constexpr unsigned kBgcntCharBaseShift = 2;
inline constexpr std::uint16_t kBgcntCharBaseMask = 0x3;
inline constexpr std::uint16_t kBgcnt256Colors = 1u << 7;
inline constexpr unsigned kBgcntScreenBaseShift = 8;
inline constexpr std::uint16_t kBgcntScreenBaseMask = 0x1F;
inline constexpr std::uint16_t kBgcntAffineWrap = 1u << 13;
inline constexpr std::uint16_t kBgcntWideMap = 1u << 14;
inline constexpr std::uint16_t kBgcntTallMap = 1u << 15;
inline constexpr unsigned kBgcntSizeShift = 14;         // bits 14-15: map size, 256x256 to 512x512
inline constexpr std::uint16_t kBgcntSizeMask = 0x3;
inline constexpr std::uint32_t kCharBlockBytes = 16384;
inline constexpr std::uint32_t kScreenBlockBytes = 2048;

// Window control bits (WININ / WINOUT bytes and the per-pixel control).
inline constexpr std::uint8_t kWinBg0 = 1u << 0;  // bit n: BGn
inline constexpr std::uint8_t kWinObj = 1u << 4;
inline constexpr std::uint8_t kWinEffects = 1u << 5;
inline constexpr std::uint8_t kWinControlMask = 0x3F;
inline constexpr std::uint8_t kWinAllEnabled = 0x3F;

// BLDCNT: bits 0-5 first target (BG0-BG3, OBJ, backdrop), 6-7 mode, 8-13 second target.
inline constexpr unsigned kBldcntFirstShift = 0;
inline constexpr unsigned kBldcntModeShift = 6;
inline constexpr std::uint16_t kBldcntModeMask = 0x3;
inline constexpr unsigned kBldcntSecondShift = 8;
inline constexpr unsigned kBldcntObjBit = 4;
inline constexpr unsigned kBldcntBackdropBit = 5;
inline constexpr std::uint32_t kBlendNone = 0;
inline constexpr std::uint32_t kBlendAlpha = 1;
inline constexpr std::uint32_t kBlendBrighten = 2;
inline constexpr std::uint32_t kBlendDarken = 3;
inline constexpr std::uint16_t kBlendCoeffMask = 0x1F;
inline constexpr std::uint32_t kBlendCoeffMax = 16;
inline constexpr unsigned kBldalphaEvbShift = 8;

// Memory layout seen by the picture processor.
inline constexpr std::uint32_t kVramSize = 0x18000;            // 96 KiB
inline constexpr std::uint32_t kVramLastByte = kVramSize - 1;  // 0x17FFF
inline constexpr std::uint32_t kObjTileBase = 0x10000;
inline constexpr std::uint32_t kOamSize = 0x400;
inline constexpr std::uint32_t kPaletteSize = 0x400;
inline constexpr std::uint32_t kObjPaletteOffset = 0x200;
inline constexpr std::uint32_t kBitmapPageOffset = 0xA000;     // second frame of modes 4 and 5

}  // namespace gba::video
