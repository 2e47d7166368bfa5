// The status-word conversion and the condition check read the record's flags as raw bits, which
// relies on how the compiler lays the bit-fields out: every flag and mode combination must come
// back exactly as field-by-field code would see it.
#include <gtest/gtest.h>

#include <cstdint>

#include "armv4t/cpu_state.h"
#include "armv4t/interpreter.h"

namespace armv4t {
namespace {

constexpr std::uint32_t kModes[] = {kModeUser, kModeFiq, kModeIrq, kModeSupervisor, kModeAbort, kModeUndefined,
                                    kModeSystem, 0x00, 0x15};

// Every N Z C V and I F T combination in every mode, with noise in the bits the record drops.
TEST(CpsrBits, PackAndUnpackAgreeWithTheFields) {
  for (std::uint32_t mode : kModes) {
    for (std::uint32_t nzcv = 0; nzcv < 16; ++nzcv) {
      for (std::uint32_t ift = 0; ift < 8; ++ift) {
        const std::uint32_t word = nzcv << 28 | ift << 5 | mode;
        CPSR cpsr{};
        cpsr_unpack(cpsr, word | 0x0F00FF00u);  // reserved bits are dropped
        SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << word);
        EXPECT_EQ(cpsr.n, (word >> 31) & 1);
        EXPECT_EQ(cpsr.z, (word >> 30) & 1);
        EXPECT_EQ(cpsr.c, (word >> 29) & 1);
        EXPECT_EQ(cpsr.v, (word >> 28) & 1);
        EXPECT_EQ(cpsr.i, (word >> 7) & 1);
        EXPECT_EQ(cpsr.f, (word >> 6) & 1);
        EXPECT_EQ(cpsr.t, (word >> 5) & 1);
        EXPECT_EQ(cpsr.mode, mode);
        EXPECT_EQ(cpsr_pack(cpsr), word);
      }
    }
  }
}

// Unpacking over a record with every bit set replaces each field, whatever was there.
TEST(CpsrBits, UnpackOverwritesEveryField) {
  CPSR cpsr{};
  cpsr_unpack(cpsr, 0xF00000FFu);
  cpsr_unpack(cpsr, kModeUser);
  EXPECT_EQ(cpsr_pack(cpsr), kModeUser);
}

// The condition table against the flags written one by one.
TEST(CpsrBits, ConditionsFollowTheFlags) {
  for (std::uint32_t nzcv = 0; nzcv < 16; ++nzcv) {
    CPSR cpsr{};
    cpsr_unpack(cpsr, nzcv << 28 | kModeSystem);
    const bool n = cpsr.n, z = cpsr.z, c = cpsr.c, v = cpsr.v;
    const bool expected[16] = {z,      !z,     c,          !c,          n, !n, v, !v, c && !z, !c || z,
                               n == v, n != v, !z && n == v, z || n != v, true, false};
    for (int cond = 0; cond < 16; ++cond) {
      EXPECT_EQ(Interpreter::cond_passes(static_cast<Cond>(cond), cpsr), expected[cond])
          << "cond " << cond << " flags " << nzcv;
    }
  }
}

}  // namespace
}  // namespace armv4t
