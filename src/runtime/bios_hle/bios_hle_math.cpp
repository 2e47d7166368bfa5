// Arithmetic BIOS calls: division, square root, arc tangents, the checksum, sound bias and the
// MIDI key to frequency conversion, with the cycle costs of the BIOS's own loops.
#include <bit>
#include <cmath>
#include <cstdint>

#include "gba/io/gba_io_regs.h"
#include "gba/bus/gba_memory.h"
#include "runtime/bios_hle/bios_hle_calls.h"
#include "runtime/core/runtime_arm.h"

namespace gba::hle {
namespace {

// The calls here compute on the host but leave in g_cpu the result and, for several of them, the
// side values in R1 and R3. Costs are either fixed or follow the operands: division counts bits,
// the square root adds up cycles as its loops run, and the arc tangents weigh each polynomial
// product. arctan and arctan2 share arctan_poly, and the wrap helpers keep its integer arithmetic
// defined when it overflows.
constexpr std::uint32_t kDivOverflowCycles = 24;    // 0x80000000 / -1
constexpr std::uint32_t kDivZeroNegCycles = 427;    // negative numerator by zero
constexpr std::uint32_t kDivZeroNumCycles = 24;     // zero numerator
constexpr std::uint32_t kDivCyclesPerBit = 13;
constexpr std::uint32_t kDivBaseCycles = 11;
constexpr std::uint32_t kSqrtZeroCycles = 53;
constexpr std::uint32_t kSqrtStartCycles = 15;
constexpr std::uint32_t kSqrtEstimateCycles = 6;
constexpr std::uint32_t kSqrtNewtonCycles = 6;
constexpr std::uint32_t kSqrtShiftCycles = 5;
constexpr std::uint32_t kSqrtDivideCycles = 8;
constexpr std::uint32_t kArcTanBaseCycles = 37;
constexpr std::uint32_t kArcTan2TrivialCycles = 11;
constexpr std::uint32_t kArcTan2R3 = 0x170;
constexpr std::uint32_t kBiosChecksum = 0xBAAE187F;
constexpr std::uint32_t kBiosChecksumR1 = 1;
constexpr std::uint32_t kBiosChecksumR3 = 0x4000;
constexpr std::uint32_t kSoundBiasAddress = gba::kIoBase + gba::io::SOUNDBIAS;
constexpr std::uint32_t kSoundBiasLevel = 0x200;
constexpr std::uint32_t kAngleMask = 0xFFFF;
constexpr std::uint32_t kQuarterTurn = 0x4000;
constexpr std::uint32_t kHalfTurn = 0x8000;
constexpr std::uint32_t kThreeQuarterTurn = 0xC000;
constexpr int kArcTanFractionBits = 14;
constexpr int kArcTanResultShift = 16;
constexpr std::int32_t kArcTanFirstCoefficient = 169;
constexpr std::int32_t kArcTanFirstAddend = 912;
constexpr std::int32_t kArcTanAddends[] = {2332, 4022, 5802, 8321, 13905, 41721};
constexpr float kMidiBaseKey = 180.0f;
constexpr float kSemitonesPerOctave = 12.0f;
constexpr float kFineTuneSteps = 256.0f;
constexpr std::uint32_t kMidiFrequencyOffset = 4;

// Wrapping 32-bit signed arithmetic of the BIOS, without host overflow.
inline std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrap_neg(std::int32_t a) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)); }
inline std::int32_t wrap_shl(std::int32_t a, int n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << n);
}
// INT32_MIN / -1 overflows on the host, so division by -1 becomes a wrapping negation. The divisor
// must not be 0; arctan2 handles zero coordinates before it divides.
inline std::int32_t wrap_div(std::int32_t n, std::int32_t d) {
  if (d == -1) return wrap_neg(n);
  return n / d;
}

// Multiply weight of the ARM7's early-terminating multiplier.
std::uint32_t mul_weight(std::int32_t v) {
  // The multiplier stops once the remaining upper bits are all zeros or all ones, hence the uneven
  // limits: 255 and -256 weigh 1, 256 and -257 weigh 2.
  if (v >= -256 && v <= 255) return 1;
  if (v >= -65536 && v <= 65535) return 2;
  if (v >= -16777216 && v <= 16777215) return 3;
  return 4;
}

std::uint32_t clz32(std::int32_t v) { return static_cast<std::uint32_t>(std::countl_zero(static_cast<std::uint32_t>(v))); }

}  // namespace

// Quotient to R0, remainder with the numerator's sign to R1, magnitude of the quotient to R3.
// Example: -7 / 2 gives -3, -1 and 3.
std::uint32_t div(std::int32_t num, std::int32_t den) {
  // Must come before the general path, since the host cannot represent this quotient.
  if (den == -1 && num == INT32_MIN) {
    g_cpu.R[0] = 0x80000000u;
    g_cpu.R[1] = 0;
    g_cpu.R[3] = 0x80000000u;
    return kDivOverflowCycles;
  }
  if (den == 0 && num < 0) {
    g_cpu.R[0] = 0xFFFFFFFFu;
    g_cpu.R[1] = static_cast<std::uint32_t>(num);
    g_cpu.R[3] = 1;
    return kDivZeroNegCycles;
  }
  // Zero or positive numerator here: the quotient is 1 and the numerator is left as remainder. No
  // host division takes place.
  if (den == 0) {
    g_cpu.R[0] = 1;
    g_cpu.R[1] = static_cast<std::uint32_t>(num);
    g_cpu.R[3] = 1;
  } else {
    const std::int32_t q = num / den;
    g_cpu.R[0] = static_cast<std::uint32_t>(q);
    g_cpu.R[1] = static_cast<std::uint32_t>(num % den);
    g_cpu.R[3] = q < 0 ? 0u - static_cast<std::uint32_t>(q) : static_cast<std::uint32_t>(q);
  }
  if (num == 0) return kDivZeroNumCycles;
  // The gap in leading zeros approximates the quotient's length in bits. Example: 100 / 7 gives 29
  // - 25 = 4, so 13 × 4 + 11 = 63 cycles. A zero divisor counts 32 leading zeros.
  const std::int32_t bits = static_cast<std::int32_t>(clz32(den)) - static_cast<std::int32_t>(clz32(num));
  return kDivCyclesPerBit * static_cast<std::uint32_t>(bits > 1 ? bits : 1) + kDivBaseCycles;
}

// Newton's method on integers, giving the root rounded down. Example: x = 10 starts at f = 4; 10 /
// 4 = 2 gives (4 + 2) / 2 = 3, then 10 / 3 = 3 gives 3 again and the loop ends with 3 after 91
// cycles.
std::uint32_t sqrt() {
  const std::uint32_t x = g_cpu.R[0];
  if (x == 0) {
    g_cpu.R[0] = 0;
    return kSqrtZeroCycles;
  }
  std::uint32_t cycles = kSqrtStartCycles;
  std::uint32_t f = 1;
  if (x > 1) {
    std::uint32_t a = x;
    // Halves a while doubling f until they meet, which leaves f a power of two no smaller than the
    // rounded-down root. The descent below relies on that.
    do {
      a >>= 1;
      f <<= 1;
      cycles += kSqrtEstimateCycles;
    } while (f < a);
  }
  for (;;) {
    cycles += kSqrtNewtonCycles;
    std::uint32_t d = f;
    for (;;) {  // the first divisor step at or above x / 2
      cycles += kSqrtShiftCycles;
      // Comparing with x / 2 before doubling keeps d within 32 bits. On exit 2 × d is above x, so
      // one subtraction per step is enough in the division.
      if ((x >> 1) < d) break;
      const bool equal = (x >> 1) == d;
      d <<= 1;
      if (equal) break;
    }
    std::uint32_t r = x;
    std::uint32_t q = 0;
    for (;;) {  // restoring division of x by f, from d down
      cycles += kSqrtDivideCycles;
      const bool fits = r >= d;
      q = 2 * q + (fits ? 1 : 0);
      if (fits) r -= d;
      if (d == f) break;
      d >>= 1;
    }
    const std::uint32_t next = (f + q) >> 1;
    // The estimate only falls; the first step that does not lower it means f is the answer.
    if (next >= f) break;
    f = next;
  }
  g_cpu.R[0] = f;
  return cycles;
}

// Horner evaluation in a = -x², with 14 fraction bits; the result counts 0x10000 to a full turn.
// Example: x = 0x4000 (1.0) gives a = -0x4000, b runs through 743, 1589, 2433, 3369, 4952 and 8953
// to 32768, and the value is 0x2000, an eighth of a turn, for 67 cycles.
ArcTanResult arctan_poly(std::int32_t x) {
  const std::int32_t p0 = wrap_mul(x, x);
  const std::int32_t a = wrap_neg(p0 >> kArcTanFractionBits);
  std::uint32_t cost = kArcTanBaseCycles + mul_weight(p0);
  const std::int32_t p1 = wrap_mul(kArcTanFirstCoefficient, a);
  cost += mul_weight(p1);
  std::int32_t b = wrap_add(p1 >> kArcTanFractionBits, kArcTanFirstAddend);
  for (const std::int32_t k : kArcTanAddends) {
    const std::int32_t p = wrap_mul(b, a);
    cost += mul_weight(p);
    b = wrap_add(p >> kArcTanFractionBits, k);
  }
  const auto value = static_cast<std::uint32_t>(wrap_mul(x, b) >> kArcTanResultShift) & kAngleMask;
  return {value, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), cost};
}

std::uint32_t arctan() {
  const ArcTanResult r = arctan_poly(static_cast<std::int32_t>(g_cpu.R[0]));
  // The polynomial's value is cut to 16 bits, so a negative angle needs its sign back: 0xE000
  // becomes 0xFFFFE000.
  g_cpu.R[0] = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(r.value)));
  g_cpu.R[1] = r.a;
  g_cpu.R[3] = r.b;
  return r.cost;
}

std::uint32_t arctan2() {
  const auto x = static_cast<std::int32_t>(g_cpu.R[0]);
  const auto y = static_cast<std::int32_t>(g_cpu.R[1]);
  g_cpu.R[3] = kArcTan2R3;
  // On the axes R1 keeps y, as no polynomial runs. The point (0, 0) gives angle 0.
  if (y == 0) {
    g_cpu.R[0] = x < 0 ? kHalfTurn : 0;
    return kArcTan2TrivialCycles;
  }
  if (x == 0) {
    g_cpu.R[0] = y < 0 ? kThreeQuarterTurn : kQuarterTurn;
    return kArcTan2TrivialCycles;
  }
  // Octant by octant: the smaller coordinate over the larger, then the octant's base angle.
  const std::int64_t nx = -static_cast<std::int64_t>(x);
  const std::int64_t ny = -static_cast<std::int64_t>(y);
  auto ratio = [](std::int32_t n, std::int32_t d) { return wrap_div(wrap_shl(n, kArcTanFractionBits), d); };
  std::int32_t t = 0;
  std::uint32_t base = 0;
  bool subtract = false;
  // Dividing by the larger coordinate keeps the ratio within ±1.0. Where x is divided by y, the
  // angle is the base minus the arc tangent. Example: (-1, 1) gives t = -0x4000 and value 0xE000;
  // added to 0x8000 and masked that is 0x6000, or 135 degrees.
  if (x > 0 && y > 0) {
    if (y <= x) { t = ratio(y, x); } else { t = ratio(x, y); base = kQuarterTurn; subtract = true; }
  } else if (x < 0 && y > 0) {
    if (y > nx) { t = ratio(x, y); base = kQuarterTurn; subtract = true; } else { t = ratio(y, x); base = kHalfTurn; }
  } else if (x < 0 && y < 0) {
    if (y <= x) { t = ratio(x, y); base = kThreeQuarterTurn; subtract = true; } else { t = ratio(y, x); base = kHalfTurn; }
  } else {  // x > 0, y < 0
    if (x >= ny) { t = ratio(y, x); } else { t = ratio(x, y); base = kThreeQuarterTurn; subtract = true; }
  }
  const ArcTanResult r = arctan_poly(t);
  g_cpu.R[0] = (subtract ? base - r.value : base + r.value) & kAngleMask;
  // Unlike arctan, the inner value b is dropped and R3 keeps the constant set at the start.
  g_cpu.R[1] = r.a;
  return r.cost;
}

std::uint32_t get_bios_checksum() {
  g_cpu.R[0] = kBiosChecksum;
  g_cpu.R[1] = kBiosChecksumR1;
  g_cpu.R[3] = kBiosChecksumR3;
  return kPlainCallCycles;
}

std::uint32_t sound_bias() {
  // The whole register is written in one go, so its other bits become 0.
  bus_write_u16(kSoundBiasAddress, g_cpu.R[0] != 0 ? kSoundBiasLevel : 0);
  return kPlainCallCycles;
}

// Scales the word at offset 4 of the record in R0. Key 180 returns it unchanged and every 12 keys
// below halve it, so key 168 gives half; R2 adds 1/256 semitone steps.
std::uint32_t midi_key_to_freq() {
  const float base = static_cast<float>(bus_read_u32(g_cpu.R[0] + kMidiFrequencyOffset));
  const float key = static_cast<float>(g_cpu.R[1]);
  const float fine = static_cast<float>(g_cpu.R[2]) / kFineTuneSteps;
  const float octaves = (kMidiBaseKey - key - fine) / kSemitonesPerOctave;
  const float freq = base / std::exp2(octaves);
  // High keys push the quotient past 32 bits; it saturates instead of converting out of range.
  constexpr float kU32Limit = 4294967296.0f;
  // The 0 also stands for a zero base: if the divisor underflows to 0 as well, the quotient is NaN
  // and fails both comparisons.
  std::uint32_t result = 0;
  if (freq >= kU32Limit) result = 0xFFFFFFFFu;
  else if (freq > 0.0f) result = static_cast<std::uint32_t>(freq);
  g_cpu.R[0] = result;
  return kPlainCallCycles;
}

}  // namespace gba::hle
