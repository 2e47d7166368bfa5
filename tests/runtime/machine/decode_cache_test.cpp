// The interpreter's decode cache: a slot serves only the word it was decoded from, so code that
// rewrites itself runs the new instruction, in RAM and wherever a read page covers the fetch.
#include <gtest/gtest.h>

#include "armv4t/thumb_decode.h"
#include "overlay/bridge/decode_cache.h"
#include "runtime/core/runtime_arm.h"
#include "support/machine_fixture.h"

namespace gbavantro::testing {
namespace {

using DecodeCacheTest = MachineTest;

constexpr std::uint16_t kMovsR0Imm1 = 0x2001;  // movs r0,#1
constexpr std::uint16_t kMovsR0Imm2 = 0x2002;  // movs r0,#2
constexpr std::uint32_t kArmMovR0Imm1 = 0xE3A00001;

TEST_F(DecodeCacheTest, RewrittenCodeIsDecodedAgain) {
  interp_common::decode_cache_clear();
  for (const std::uint32_t pc : {kIwram + 0x100, kEwram + 0x100}) {
    SCOPED_TRACE(pc);
    bus_->write16(pc, kMovsR0Imm1);
    const armv4t::Instr first = interp_common::fetch_decode_cached(*bus_, pc, true);
    EXPECT_EQ(first.raw, kMovsR0Imm1);
    EXPECT_EQ(first.op2.imm, 1u);
    bus_write_u16(pc, kMovsR0Imm2);  // through the bus functions, as guest stores go
    const armv4t::Instr second = interp_common::fetch_decode_cached(*bus_, pc, true);
    EXPECT_EQ(second.raw, kMovsR0Imm2);
    EXPECT_EQ(second.op2.imm, 2u);
    EXPECT_EQ(second.address, pc);
  }
}

TEST_F(DecodeCacheTest, TheSameAddressInArmAndThumbAreDifferentSlots) {
  interp_common::decode_cache_clear();
  const std::uint32_t pc = kIwram + 0x200;
  bus_->write32(pc, kArmMovR0Imm1);
  const armv4t::Instr arm = interp_common::fetch_decode_cached(*bus_, pc, false);
  const armv4t::Instr thumb = interp_common::fetch_decode_cached(*bus_, pc, true);
  EXPECT_FALSE(arm.is_thumb);
  EXPECT_TRUE(thumb.is_thumb);
  EXPECT_EQ(arm.raw, kArmMovR0Imm1);
  EXPECT_EQ(thumb.raw, kArmMovR0Imm1 & 0xFFFFu);
  // A cached slot is never wrong: each equals a fresh decode of what the bus holds.
  const armv4t::Instr fresh = armv4t::ThumbDecoder::decode(bus_->read16(pc), pc);
  EXPECT_EQ(interp_common::fetch_decode_cached(*bus_, pc, true).raw, fresh.raw);
}

}  // namespace
}  // namespace gbavantro::testing
