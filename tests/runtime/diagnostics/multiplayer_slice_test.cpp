// The slice check: which instruction may run inside a slice, read from the bus's memory images.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gba/cart/gba_bios.h"
#include "gba/bus/gba_bus.h"
#include "runtime/session/multiplayer_slice.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/machine_assembly.h"

namespace gbavantro {
namespace {

// Asks the slice check about one instruction at a time and compares its answer with a table. The
// fixture builds a machine with a small ROM and an optional BIOS; check() writes an opcode into
// the memory image behind an address, sets up registers and calls multiplayer_slice_safe. The
// answer depends on where the code lies, on the kind of instruction and on the address it would
// access. Later tests change code in place, switch between ARM and Thumb and fill the decode
// cache, since stale or mixed-up entries would give wrong answers.
constexpr std::uint32_t kRomBytes = 0x1000;
constexpr std::uint32_t kIwram = 0x03000000;
constexpr std::uint32_t kEwram = 0x02000000;
constexpr std::uint32_t kRomCode = 0x08000200;

// ARM encodings.
constexpr std::uint32_t kMovR0R1 = 0xE1A00001;
constexpr std::uint32_t kMulR0R1R2 = 0xE0000291;
constexpr std::uint32_t kMrsR0Cpsr = 0xE10F0000;
constexpr std::uint32_t kBxR0 = 0xE12FFF10;
constexpr std::uint32_t kSwi0 = 0xEF000000;
constexpr std::uint32_t kSwpR0R1R2 = 0xE1020091;
constexpr std::uint32_t kUdf = 0xE7F000F0;
constexpr std::uint32_t kLdrR0R1 = 0xE5910000;          // ldr r0, [r1]
constexpr std::uint32_t kStrR0R1 = 0xE5810000;          // str r0, [r1]
constexpr std::uint32_t kStrhR0R1 = 0xE1C100B0;         // strh r0, [r1]
constexpr std::uint32_t kLdrhR0R1 = 0xE1D100B0;         // ldrh r0, [r1]
// With the base at the start of EWRAM the access falls on 0x01FFFFFF, outside it, so the offset
// has to be applied before the region is judged.
constexpr std::uint32_t kLdrbR0R1Minus1 = 0xE5510001;   // ldrb r0, [r1, #-1]
// Post-indexing accesses the base and adds 4 afterwards. At 0x03FFFFFC the load is still in IWRAM,
// although the updated base would be the first I/O address.
constexpr std::uint32_t kLdrR0R1Post4 = 0xE4910004;     // ldr r0, [r1], #4
// An index of 4 adds 16 bytes: 0x02000000 becomes 0x02000010 and is accepted, while 0x03FFFFF0
// becomes 0x04000000 and is refused.
constexpr std::uint32_t kLdrR0R1R2Lsl2 = 0xE7910102;    // ldr r0, [r1, r2, lsl #2]
// Refused even with an index of 0, where the address is plain EWRAM: the shift itself decides, as
// it does for the lsr form below.
constexpr std::uint32_t kLdrR0R1R2Lsl5 = 0xE7910282;    // ldr r0, [r1, r2, lsl #5]
constexpr std::uint32_t kLdrR0R1R2Lsr1 = 0xE79100A2;    // ldr r0, [r1, r2, lsr #1]
// An ARM instruction reads the pc as its own address plus 8. At 0x08000000 the load hits
// 0x08000008 in the ROM header and is refused; at kRomCode it hits 0x08000208 and is accepted.
constexpr std::uint32_t kLdrR0Pc = 0xE59F0000;          // ldr r0, [pc]
// The rows ask for room of 64 bytes below the base, although the list names one register. EWRAM
// plus 32 is refused and plus 64 accepted; a base of 63 would reach below address zero.
constexpr std::uint32_t kLdmiaR1R0 = 0xE8910001;        // ldmia r1, {r0}
// The same room is needed above: 0x03FFFFBC + 64 is 0x03FFFFFC, still IWRAM, while 0x03FFFFC0 + 64
// is 0x04000000, the first I/O address.
constexpr std::uint32_t kStmiaR1R0 = 0xE8810001;        // stmia r1, {r0}
constexpr std::uint32_t kStmdbSpR0 = 0xE92D0001;        // push {r0}
// Thumb encodings.
constexpr std::uint32_t kThumbAddsR0R1 = 0x1C08;  // adds r0, r1, #0
// Thumb takes the pc plus 4, rounded down to a word. From 0x08000102 that is 0x08000104, past the
// header; from 0x080000F8 it is 0x080000FC, still refused.
constexpr std::uint32_t kThumbLdrPc = 0x4800;     // ldr r0, [pc, #0]
constexpr std::uint32_t kThumbStrR0R1 = 0x6008;   // str r0, [r1, #0]
constexpr std::uint32_t kThumbSwi = 0xDF00;

class SliceCheck : public ::testing::Test {
 protected:
  // The bus is given a pointer into rom_, so the vector must keep its size from here on; place()
  // changes its bytes only.
  SliceCheck() : rom_(kRomBytes) { attach_rom(*bus_, rom_.data(), rom_.size()); }

  void place(std::uint32_t pc, std::uint32_t opcode, bool thumb) {
    const std::uint32_t size = thumb ? 2 : 4;
    for (std::uint32_t i = 0; i < size; ++i) {
      const auto byte = static_cast<std::uint8_t>(opcode >> (8 * i));
      const std::uint32_t a = pc + i;
      // The top address byte picks the memory, and the masks fold mirrors onto the image: 256 KiB
      // for EWRAM, 32 KiB for IWRAM.
      switch (a >> 24) {
        // This fills the image without marking it as loaded, so BIOS code stays refused until a
        // test sets that flag.
        case 0x00: bios_.image[a] = byte; break;
        case 0x02: bus_->ewram[a & 0x3FFFF] = byte; break;
        case 0x03: bus_->iwram[a & 0x7FFF] = byte; break;
        case 0x08:
          // An address past the image is skipped, not written. 0x08001000 gives offset 0x1000,
          // which equals the ROM size, so the row for code past the ROM has nothing behind it.
          if ((a & 0x1FFFFFF) < rom_.size()) rom_[a & 0x1FFFFFF] = byte;
          break;
        default: break;  // nothing to fetch there
      }
    }
  }

  // Every call rewrites the opcode at pc first, so rows that share an address do not affect each
  // other. The default stack pointer lies well inside IWRAM, as the push row needs.
  bool check(std::uint32_t pc, std::uint32_t opcode, bool thumb, std::uint32_t r1 = 0, std::uint32_t r2 = 0,
             std::uint32_t sp = 0x03007F00) {
    place(pc, opcode, thumb);
    ArmCpuState cpu{};
    cpu.R[1] = r1;
    cpu.R[2] = r2;
    cpu.R[13] = sp;
    // R15 holds the address of the instruction itself, without the 8 or 4 bytes of pipeline offset
    // that a pc-relative load adds.
    cpu.R[15] = pc;
    cpu.cpsr = ARM_MODE_SYSTEM | (thumb ? CPSR_T_BIT : 0);
    return multiplayer_slice_safe(*bus_, cpu);
  }

  gba::GbaBios bios_;
  // The machine receives the address of bios_, so bios_ has to be declared before it.
  Machine machine_ = make_machine(&bios_);
  gba::GbaBus* bus_ = machine_.bus.get();
  std::vector<std::uint8_t> rom_;
};

struct Case {
  const char* what;
  std::uint32_t pc;
  std::uint32_t opcode;
  bool thumb;
  std::uint32_t r1;
  std::uint32_t r2;
  bool safe;
};

TEST_F(SliceCheck, InstructionsByKindAndAddress) {
  const Case cases[] = {
      {"data processing", kIwram, kMovR0R1, false, 0, 0, true},
      {"multiply", kIwram, kMulR0R1R2, false, 0, 0, true},
      {"mrs", kIwram, kMrsR0Cpsr, false, 0, 0, true},
      {"bx", kIwram, kBxR0, false, 0, 0, true},
      {"swi", kIwram, kSwi0, false, 0, 0, false},
      {"swp", kIwram, kSwpR0R1R2, false, kEwram, 0, false},
      {"undefined", kIwram, kUdf, false, 0, 0, false},
      {"ldr from the ROM header", kIwram, kLdrR0R1, false, 0x08000010, 0, false},
      {"ldr from ROM past the header", kIwram, kLdrR0R1, false, 0x08000100, 0, true},
      {"ldr from the second ROM mirror's end", kIwram, kLdrR0R1, false, 0x09FFFFFC, 0, true},
      {"ldr from ROM wait state 1", kIwram, kLdrR0R1, false, 0x0A000100, 0, false},
      {"str to ROM past the header", kIwram, kStrR0R1, false, 0x08000100, 0, false},
      {"str to I/O", kIwram, kStrR0R1, false, 0x04000000, 0, false},
      {"str to save memory", kIwram, kStrR0R1, false, 0x0E000000, 0, false},
      {"str to IWRAM", kIwram, kStrR0R1, false, 0x03000100, 0, true},
      {"str to VRAM", kIwram, kStrR0R1, false, 0x06000000, 0, true},
      {"strh to OAM's last halfword", kIwram, kStrhR0R1, false, 0x070003FE, 0, true},
      {"ldrh from palette", kIwram, kLdrhR0R1, false, 0x05000000, 0, true},
      {"ldrb one below EWRAM", kIwram, kLdrbR0R1Minus1, false, kEwram, 0, false},
      {"ldr post-indexed uses the base", kIwram, kLdrR0R1Post4, false, 0x03FFFFFC, 0, true},
      {"ldr register offset lsl 2", kIwram, kLdrR0R1R2Lsl2, false, kEwram, 4, true},
      {"ldr register offset into I/O", kIwram, kLdrR0R1R2Lsl2, false, 0x03FFFFF0, 4, false},
      {"ldr register offset lsl 5", kIwram, kLdrR0R1R2Lsl5, false, kEwram, 0, false},
      {"ldr register offset lsr", kIwram, kLdrR0R1R2Lsr1, false, kEwram, 0, false},
      {"ldr pc-relative in IWRAM", kIwram, kLdrR0Pc, false, 0, 0, true},
      {"ldr pc-relative in the ROM header", 0x08000000, kLdrR0Pc, false, 0, 0, false},
      {"ldr pc-relative in ROM", kRomCode, kLdrR0Pc, false, 0, 0, true},
      {"ldm 32 bytes into EWRAM", kIwram, kLdmiaR1R0, false, kEwram + 32, 0, false},
      {"ldm 64 bytes into EWRAM", kIwram, kLdmiaR1R0, false, kEwram + 64, 0, true},
      {"ldm from ROM", kIwram, kLdmiaR1R0, false, 0x08000200, 0, true},
      {"stm to ROM", kIwram, kStmiaR1R0, false, 0x08000200, 0, false},
      {"stm near IWRAM's end", kIwram, kStmiaR1R0, false, 0x03FFFFBC, 0, true},
      {"stm reaching I/O", kIwram, kStmiaR1R0, false, 0x03FFFFC0, 0, false},
      {"ldm with a base below 64", kIwram, kLdmiaR1R0, false, 63, 0, false},
      {"ldm with a base that wraps", kIwram, kLdmiaR1R0, false, 0xFFFFFFF0, 0, false},
      {"push on the IWRAM stack", kIwram, kStmdbSpR0, false, 0, 0, true},
      {"thumb data processing", kIwram + 2, kThumbAddsR0R1, true, 0, 0, true},
      {"thumb ldr pc-relative past the header", 0x08000102, kThumbLdrPc, true, 0, 0, true},
      {"thumb ldr pc-relative in the header", 0x080000F8, kThumbLdrPc, true, 0, 0, false},
      {"thumb str to I/O", kIwram, kThumbStrR0R1, true, 0x04000200, 0, false},
      {"thumb swi", kIwram, kThumbSwi, true, 0, 0, false},
      {"arm code at a halfword address", kIwram + 2, kMovR0R1, false, 0, 0, false},
      {"code in EWRAM", kEwram + 0x100, kMovR0R1, false, 0, 0, true},
      {"code past the ROM image", 0x08000000 + kRomBytes, kMovR0R1, false, 0, 0, false},
      {"code in I/O", 0x04000000, kMovR0R1, false, 0, 0, false},
      {"code in the BIOS without an image", 0x100, kMovR0R1, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check(c.pc, c.opcode, c.thumb, c.r1, c.r2), c.safe) << c.what;
  }
}

TEST_F(SliceCheck, BiosCodeIsSafeOnlyOnceAnImageIsLoaded) {
  EXPECT_FALSE(check(0x100, kMovR0R1, false));
  // The same bytes at the same address are now accepted, so the flag decides and not the content.
  // SWI stays refused, and taking the BIOS off the bus refuses the address again.
  bios_.loaded = true;
  EXPECT_TRUE(check(0x100, kMovR0R1, false));
  EXPECT_FALSE(check(0x100, kSwi0, false));
  bus_->bios = nullptr;
  EXPECT_FALSE(check(0x100, kMovR0R1, false));
}

// R1 points to I/O, so the store is refused and the moves around it accepted. An entry remembered
// by address alone would repeat the first answer.
TEST_F(SliceCheck, RewrittenCodeIsDecodedAgain) {
  constexpr std::uint32_t pc = kEwram + 0x40;
  EXPECT_TRUE(check(pc, kMovR0R1, false, 0x04000000));
  EXPECT_FALSE(check(pc, kStrR0R1, false, 0x04000000));
  EXPECT_TRUE(check(pc, kMovR0R1, false, 0x04000000));
}

// Memory is written once and only the T bit changes between the two calls, so a cached ARM decode
// must not answer for Thumb.
TEST_F(SliceCheck, TheSameAddressInArmAndThumbIsTwoInstructions) {
  constexpr std::uint32_t pc = kIwram + 0x80;
  place(pc, kStrR0R1, false);
  ArmCpuState cpu{};
  cpu.R[1] = 0x04000000;
  cpu.R[15] = pc;
  cpu.cpsr = ARM_MODE_SYSTEM;
  EXPECT_FALSE(multiplayer_slice_safe(*bus_, cpu));
  // The low halfword of that word read as Thumb: lsls r0, r0, #0.
  cpu.cpsr |= CPSR_T_BIT;
  EXPECT_TRUE(multiplayer_slice_safe(*bus_, cpu));
}

TEST_F(SliceCheck, TheDecodeCacheStaysBounded) {
  // 40000 words take 160000 bytes and fit in the 262144 of EWRAM, so no address repeats through
  // mirroring and each call needs a new entry.
  constexpr std::uint32_t kDistinct = 40000;
  for (std::uint32_t i = 0; i < kDistinct; ++i) {
    ASSERT_TRUE(check(kEwram + i * 4, kMovR0R1, false));
    ASSERT_LE(multiplayer_slice_cache_size(), 16385u);
  }
  // Emptying the cache forgets nothing that matters: answers stay the same.
  EXPECT_TRUE(check(kEwram, kMovR0R1, false));
  // The address was just accepted with a move; the different opcode must be refused even though
  // the cache has been filled beyond its limit.
  EXPECT_FALSE(check(kEwram, kSwi0, false));
}

}  // namespace
}  // namespace gbavantro
