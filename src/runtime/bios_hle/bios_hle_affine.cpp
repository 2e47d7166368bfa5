// Copy and fill calls (CpuSet, CpuFastSet) and the affine parameter calls (BgAffineSet,
// ObjAffineSet), computed in single precision like the BIOS tables they stand in for.
#include <cmath>
#include <cstdint>

#include "runtime/bios_hle/bios_hle_calls.h"
#include "runtime/core/runtime_arm.h"

namespace gba::hle {
namespace {

// These calls take their arguments from the emulated registers in g_cpu, do the memory work
// through the bus functions and return a cycle count; they leave the registers as they found them.
// The two copy calls only decode their control word and hand over to copy_units. The two affine
// calls walk a table of entries, build each matrix with rotation_scale and store it through
// to_fixed. A call with nothing to do still returns its base cost, because the dispatcher takes 0
// to mean "not served".
constexpr std::uint32_t kCopyBaseCycles = 10;
constexpr std::uint32_t kCopyCyclesPerUnit = 2;
constexpr std::uint32_t kAffineBaseCycles = 10;
constexpr std::uint32_t kBgAffineCyclesPerEntry = 60;
constexpr std::uint32_t kObjAffineCyclesPerEntry = 40;

constexpr std::uint32_t kCpuSetCountMask = 0x1FFFFF;  // bits 0-20
constexpr std::uint32_t kCpuSetFill = 1u << 24;
constexpr std::uint32_t kCpuSetWide = 1u << 26;
constexpr std::uint32_t kFastSetBlockWords = 8;
constexpr std::uint32_t kHalfword = 2;
constexpr std::uint32_t kWord = 4;

constexpr std::uint32_t kBgAffineSourceStride = 20;
constexpr std::uint32_t kBgAffineDestStride = 16;
constexpr std::uint32_t kObjAffineSourceStride = 8;
constexpr float kFixedOne = 256.0f;  // 8 fraction bits
constexpr float kPi = 3.1415927f;
constexpr float kAngleStepsPerHalfTurn = 128.0f;
constexpr std::uint32_t kAngleShift = 8;  // only the high byte of the angle is used

// The BIOS aligns both addresses down to the unit before the first access.
std::uint32_t copy_units(std::uint32_t count, bool fill, bool wide) {
  const std::uint32_t unit = wide ? kWord : kHalfword;
  std::uint32_t src = g_cpu.R[0] & ~(unit - 1);
  std::uint32_t dst = g_cpu.R[1] & ~(unit - 1);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (wide) bus_write_u32(dst, bus_read_u32(src)); else bus_write_u16(dst, bus_read_u16(src));
    // A fill keeps src in place and reads it again for each unit. Units go in ascending order, so
    // an overlapping copy can read what it has just written.
    if (!fill) src += unit;
    dst += unit;
  }
  return kCopyBaseCycles + kCopyCyclesPerUnit * count;
}

inline std::int32_t s16_at(std::uint32_t address) { return static_cast<std::int16_t>(bus_read_u16(address)); }
inline std::int32_t s32_at(std::uint32_t address) { return static_cast<std::int32_t>(bus_read_u32(address)); }

// value × 256 truncated toward zero, wrapped to 32 bits as the BIOS's integer code would.
std::uint32_t to_fixed(float value) {
  // The scaled value can leave the 32-bit range, and converting such a float straight to 32 bits
  // is undefined; the step through 64 bits keeps the low 32. Example: -0.5 becomes -128, stored as
  // 0xFFFFFF80.
  const float scaled = std::trunc(value * kFixedOne);
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled));
}

struct Matrix {
  float pa, pb, pc, pd;
};

// Scales have 8 fraction bits and scale_x applies to the first row, scale_y to the second.
// Example: scales of 256 with angle 0x4000 give 64 / 128 × pi, a quarter turn, so pa and pd
// truncate to 0, pb is -1 and pc is 1.
Matrix rotation_scale(std::int32_t scale_x, std::int32_t scale_y, std::uint32_t angle) {
  const float theta = static_cast<float>(angle >> kAngleShift) * (1.0f / kAngleStepsPerHalfTurn) * kPi;
  const float s = std::sin(theta);
  const float c = std::cos(theta);
  const float fx = static_cast<float>(scale_x) / kFixedOne;
  const float fy = static_cast<float>(scale_y) / kFixedOne;
  return {fx * c, -fx * s, fy * s, fy * c};
}

}  // namespace

// Example: control 0x05000010 has the fill and wide bits set and a count of 16, so one word is
// stored 16 times for 10 + 2 × 16 = 42 cycles.
std::uint32_t cpu_set() {
  const std::uint32_t control = g_cpu.R[2];
  return copy_units(control & kCpuSetCountMask, (control & kCpuSetFill) != 0, (control & kCpuSetWide) != 0);
}

// CpuFastSet moves blocks of eight words: the count is rounded up to a multiple of 8.
std::uint32_t cpu_fast_set() {
  const std::uint32_t control = g_cpu.R[2];
  // A count of 9 becomes 16, 8 stays 8 and 0 stays 0. The width bit is ignored here: the units are
  // words.
  const std::uint32_t count = ((control & kCpuSetCountMask) + kFastSetBlockWords - 1) & ~(kFastSetBlockWords - 1);
  return copy_units(count, (control & kCpuSetFill) != 0, true);
}

std::uint32_t bg_affine_set() {
  const auto count = static_cast<std::int32_t>(g_cpu.R[2]);
  // The count is signed, so a negative one also writes nothing.
  if (count <= 0) return kAffineBaseCycles;
  std::uint32_t src = g_cpu.R[0];
  std::uint32_t dst = g_cpu.R[1];
  for (std::int32_t i = 0; i < count; ++i, src += kBgAffineSourceStride, dst += kBgAffineDestStride) {
    const float origin_x = static_cast<float>(s32_at(src)) / kFixedOne;
    const float origin_y = static_cast<float>(s32_at(src + 4)) / kFixedOne;
    const float centre_x = static_cast<float>(s16_at(src + 8));
    const float centre_y = static_cast<float>(s16_at(src + 10));
    // The angle is the last field read; the final two bytes of the 20-byte entry are skipped.
    const Matrix m = rotation_scale(s16_at(src + 12), s16_at(src + 14), bus_read_u16(src + 16));
    // Solves for the start point that makes the centre land on the origin. Example: no rotation,
    // scale 1, origin (128, 128) and centre (120, 80) give (8, 48), stored as 0x800 and 0x3000.
    // The unrounded matrix is used, not the stored values.
    const float x = origin_x - (centre_x * m.pa + centre_y * m.pb);
    const float y = origin_y - (centre_x * m.pc + centre_y * m.pd);
    bus_write_u16(dst, to_fixed(m.pa));
    bus_write_u16(dst + 2, to_fixed(m.pb));
    bus_write_u16(dst + 4, to_fixed(m.pc));
    bus_write_u16(dst + 6, to_fixed(m.pd));
    bus_write_u32(dst + 8, to_fixed(x));
    bus_write_u32(dst + 12, to_fixed(y));
  }
  return kAffineBaseCycles + kBgAffineCyclesPerEntry * static_cast<std::uint32_t>(count);
}

std::uint32_t obj_affine_set() {
  const auto count = static_cast<std::int32_t>(g_cpu.R[2]);
  if (count <= 0) return kAffineBaseCycles;
  std::uint32_t src = g_cpu.R[0];
  std::uint32_t dst = g_cpu.R[1];
  // Byte distance between two parameters: 2 packs a matrix into 8 bytes, 8 fits the gaps between
  // OAM attributes.
  const std::uint32_t stride = g_cpu.R[3];
  for (std::int32_t i = 0; i < count; ++i, src += kObjAffineSourceStride, dst += 4 * stride) {
    const Matrix m = rotation_scale(s16_at(src), s16_at(src + 2), bus_read_u16(src + 4));
    bus_write_u16(dst, to_fixed(m.pa));
    bus_write_u16(dst + stride, to_fixed(m.pb));
    bus_write_u16(dst + 2 * stride, to_fixed(m.pc));
    bus_write_u16(dst + 3 * stride, to_fixed(m.pd));
  }
  return kAffineBaseCycles + kObjAffineCyclesPerEntry * static_cast<std::uint32_t>(count);
}

}  // namespace gba::hle
