#include "armv4t/codegen/support/encoding_corpus.h"

#include <array>
#include <random>

#include "armv4t/arm_decode.h"
#include "armv4t/arm_ir.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kSeed = 0xC0DE6E17u;
constexpr std::uint32_t kCondShift = 28;
constexpr std::uint32_t kCondAlways = 0xE;
constexpr std::uint32_t kPcRegister = 15;

// One ARM instruction class: the bits it fixes, the bits drawn at random, and how many to draw.
struct ArmClass {
  const char* what;
  std::uint32_t fixed;
  std::uint32_t random_mask;
  int count;
};

constexpr std::array<ArmClass, 18> kArmClasses = {{
    // what                         fixed        random bits   count
    {"data processing, immediate", 0x02000000u, 0x01FFFFFFu, 200},
    {"data processing, imm shift", 0x00000000u, 0x01FFFFEFu, 260},
    {"data processing, reg shift", 0x00000010u, 0x01FFFF6Fu, 220},
    {"mul, mla",                   0x00000090u, 0x003FFF0Fu, 60},
    {"long multiplies",            0x00800090u, 0x007FFF0Fu, 90},
    {"swp, swpb",                  0x01000090u, 0x004FF00Fu, 40},
    {"halfword and signed, h",     0x000000B0u, 0x01FFFF0Fu, 70},
    {"halfword and signed, sb",    0x000000D0u, 0x01FFFF0Fu, 50},
    {"halfword and signed, sh",    0x000000F0u, 0x01FFFF0Fu, 50},
    {"ldr/str, immediate",         0x04000000u, 0x01FFFFFFu, 130},
    {"ldr/str, register",          0x06000000u, 0x01FFFFEFu, 130},
    {"ldm/stm",                    0x08000000u, 0x01FF0000u, 260},
    {"b, bl",                      0x0A000000u, 0x01FFFFFFu, 60},
    {"bx",                         0x012FFF10u, 0x0000000Fu, 40},
    {"swi",                        0x0F000000u, 0x00FFFFFFu, 20},
    {"mrs",                        0x010F0000u, 0x0040F000u, 30},
    {"msr",                        0x0120F000u, 0x024F0FFFu, 70},
    {"undefined",                  0x06000010u, 0x01FFFFEFu, 20},
}};

// Guest regions the instructions sit in (the address enters PC operands and branch targets).
constexpr std::array<std::uint32_t, 4> kCodeRegions = {0x00000000u, 0x02000000u, 0x03000000u, 0x08000000u};
constexpr std::uint32_t kRegionOffsetMask = 0x0003FFFCu;

// Edge encodings, always in the corpus.
constexpr std::array<std::uint32_t, 24> kArmEdges = {
    0xE1B0F00Eu,  // movs pc, lr
    0xE25EF004u,  // subs pc, lr, #4
    0xE1A0F00Eu,  // mov pc, lr
    0xE1A0F000u,  // mov pc, r0
    0xE13FF000u,  // teq pc, r0 (the P form)
    0xE8FD8001u,  // ldmfd sp!, {r0, pc}^
    0xE8BD8010u,  // ldmfd sp!, {r4, pc}
    0xE8928008u,  // ldmia r2, {r3, pc}
    0xE8800000u | (1u << 15),  // stmia r0, {pc}
    0xE49DF004u,  // ldr pc, [sp], #4
    0xE8900000u,  // ldmia r0, {} (empty list)
    0xE9000000u,  // stmdb r0, {} (empty list)
    0xE8A10003u,  // stmia r1!, {r0, r1}
    0xE8A10006u,  // stmia r1!, {r1, r2}
    0xE8B00003u,  // ldmia r0!, {r0, r1}
    0xE08F0211u,  // add r0, pc, r1, lsl r2
    0xE12FFF1Eu,  // bx lr
    0xE129F000u,  // msr cpsr_fc, r0
    0xE368F20Fu,  // msr spsr_f, #0xf0000000
    0xE0821293u,  // umull r1, r2, r3, r2
    0xE1010090u,  // swp r0, r0, [r1]
    0xE5B00004u,  // ldr r0, [r0, #4]!
    0xE58F0000u,  // str r0, [pc]
    0xE58EF000u,  // str pc, [lr]
};

// Our BIOS's interrupt entry and return at their own addresses: the program's family runs them
// translated on every interrupt, the exception return out of IRQ mode included.
struct PlacedEncoding {
  std::uint32_t word;
  std::uint32_t address;
};
constexpr std::array<PlacedEncoding, 6> kBiosInterruptPath = {{
    {0xE92D500Fu, 0x20},  // stmfd sp!, {r0-r3, r12, lr}
    {0xE3A00301u, 0x24},  // mov r0, #0x04000000
    {0xE28FE000u, 0x28},  // add lr, pc, #0
    {0xE510F004u, 0x2C},  // ldr pc, [r0, #-4]
    {0xE8BD500Fu, 0x30},  // ldmfd sp!, {r0-r3, r12, lr}
    {0xE25EF004u, 0x34},  // subs pc, lr, #4
}};

constexpr std::array<std::uint16_t, 14> kThumbEdges = {
    0xA002u,  // add r0, pc, #8
    0x4801u,  // ldr r0, [pc, #4]
    0xBD10u,  // pop {r4, pc}
    0xB5F0u,  // push {r4-r7, lr}
    0x46F7u,  // mov pc, lr
    0x4770u,  // bx lr
    0x4718u,  // bx r3
    0x4587u,  // cmp pc, r0
    0x4348u,  // mul r0, r1
    0xC800u,  // ldmia r0!, {} (empty list)
    0xC000u,  // stmia r0!, {} (empty list)
    0xF000u,  // bl, first half
    0xF85Cu,  // bl, second half
    0xDF05u,  // swi 5
};

constexpr int kRandomThumbCount = 1000;
constexpr std::uint32_t kThumbMask = 0xFFFFu;

// A block transfer with base R15 and write-back has no defined result (the stored base differs
// between implementations); it is left out.
bool is_unpredictable(std::uint32_t word, std::uint32_t address) {
  const armv4t::Instr instr = armv4t::ArmDecoder::decode(word, address);
  const bool block = instr.op == armv4t::IrOp::LDM || instr.op == armv4t::IrOp::STM;
  return block && instr.block.base == kPcRegister && instr.block.writeback;
}

// Register lists with few registers, so that base, PC and empty lists come up often.
std::uint32_t sparse_list(std::mt19937& rng) {
  std::uint32_t list = 0;
  const auto n = static_cast<std::uint32_t>(rng() % 5);
  for (std::uint32_t i = 0; i < n; ++i) list |= 1u << (rng() % 16);
  return list;
}

}  // namespace

std::vector<CorpusEncoding> build_encoding_corpus() {
  std::mt19937 rng(kSeed);
  std::vector<CorpusEncoding> corpus;
  const auto address = [&](std::uint32_t align_mask) -> std::uint32_t {
    const std::uint32_t region = kCodeRegions[rng() % kCodeRegions.size()];
    return region + (static_cast<std::uint32_t>(rng()) & kRegionOffsetMask & align_mask);
  };

  for (const std::uint32_t word : kArmEdges) corpus.push_back({word, address(~3u), false});
  for (const PlacedEncoding& e : kBiosInterruptPath) corpus.push_back({e.word, e.address, false});
  for (const std::uint16_t half : kThumbEdges) corpus.push_back({half, address(~1u), true});

  for (const ArmClass& c : kArmClasses) {
    for (int i = 0; i < c.count;) {
      // Most instructions run always; the rest spread over every condition, NV included.
      const auto cond = static_cast<std::uint32_t>(rng() % 8 < 5 ? kCondAlways : rng() % 16);
      std::uint32_t word = (cond << kCondShift) | c.fixed | (static_cast<std::uint32_t>(rng()) & c.random_mask);
      if (c.fixed == 0x08000000u) word |= sparse_list(rng);
      const std::uint32_t at = address(~3u);
      if (is_unpredictable(word, at)) continue;
      corpus.push_back({word, at, false});
      ++i;
    }
  }
  for (int i = 0; i < kRandomThumbCount; ++i) {
    const auto half = static_cast<std::uint32_t>(rng()) & kThumbMask;
    corpus.push_back({half, address(~1u), true});
  }
  return corpus;
}

}  // namespace gbavantro::testing
