// The decoders against an independent disassembler (arm-none-eabi-objdump, run at build time):
// every Thumb halfword, and an assembled ARM and Thumb corpus line by line. The corpus's
// instruction text is kept in reviewed golden files; GBAVANTRO_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "armv4t/arm_decode.h"
#include "armv4t/ir_format.h"
#include "armv4t/support/objdump_check.h"
#include "armv4t/support/objdump_listing.h"
#include "armv4t/thumb_decode.h"
#include "platform/env_switch.h"

namespace armv4t::testing {
namespace {

const std::string kCorpusDir = ARMV4T_CORPUS_DIR;
const std::string kGoldenDir = ARMV4T_GOLDEN_DIR;

constexpr std::uint32_t kSlotBytes = 4;  // see thumb_space_gen.cpp
constexpr std::uint16_t kThumb2First = 0xE800, kBlPrefixFirst = 0xF000, kBlSuffixFirst = 0xF800;
constexpr std::uint16_t kBlPrefix = 0xF000;

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Halfwords that later architectures gave a meaning ARMv4T does not have. Returns the reason
// when this line is one of them and the record is what ARMv4T executes; empty otherwise.
std::string thumb_v4t_reading(std::uint16_t half, const Instr& r, const ListingLine& line) {
  const std::string m = line.mnemonic;
  // Condition 14 of the conditional branch: a permanently undefined space from ARMv6T2 on;
  // the ARM7TDMI takes it as a branch with condition "always".
  if ((half & 0xFF00) == 0xDE00 && r.op == IrOp::B && r.cond == Cond::AL) return "udf";
  // Format 5 with bit 7 set was BLX from ARMv5; bits 0-2 should be zero, and the ARMv8-M
  // secure-state forms use them. The ARM7TDMI's BX ignores both.
  if ((half & 0xFF00) == 0x4700 && r.op == IrOp::BX) return "bx variants";
  // The 101 group's remaining space (CBZ, extends, REV, BKPT, CPS, IT and the hints): ARMv6
  // and later; undefined here. objdump prints some of them as NOP forms.
  if ((half & 0xF000) == 0xB000 && r.undefined && starts_with(m, "nop")) return "hint";
  return {};
}

TEST(ObjdumpAgreement, EveryThumbHalfword) {
  const auto listing = read_objdump_listing(kCorpusDir + "/thumb_space.lst");
  std::map<std::uint32_t, const ListingLine*> at;
  for (const ListingLine& line : listing) at[line.address] = &line;
  ASSERT_GE(at.size(), 0x10000u);

  int disagreements = 0;
  int reported = 0;
  for (std::uint32_t h = 0; h <= 0xFFFF; ++h) {
    const auto half = static_cast<std::uint16_t>(h);
    const std::uint32_t slot = h * kSlotBytes;
    const auto found = at.find(slot);
    ASSERT_NE(found, at.end()) << std::hex << h;
    const ListingLine& line = *found->second;
    const Instr r = ThumbDecoder::decode(half, slot);
    EXPECT_TRUE(r.is_thumb);
    EXPECT_EQ(r.raw, h);

    std::string why;
    if (half >= kBlSuffixFirst) {
      // Slot [F000, h]: objdump's target is the pair's destination.
      const Instr hi = ThumbDecoder::decode(kBlPrefix, slot);
      const Instr lo = ThumbDecoder::decode(half, slot + 2);
      const auto target = static_cast<std::uint32_t>(std::strtoul(line.operands.c_str(), nullptr, 16));
      if (line.mnemonic != "bl" || lo.op != IrOp::BL_LO || hi.target + lo.swi_imm != target) why = "bl.lo";
    } else if (half >= kBlPrefixFirst) {
      const auto target = static_cast<std::uint32_t>(std::strtoul(line.operands.c_str(), nullptr, 16));
      if (line.mnemonic != "bl" || r.op != IrOp::BL_HI || r.target != target) why = "bl.hi";
    } else if (half >= kThumb2First) {
      // The first half of a 32-bit instruction of later architectures.
      if (!r.undefined) why = "expected undefined";
    } else if (thumb_v4t_reading(half, r, line).empty()) {
      why = compare_with_objdump(r, line);
    }
    if (!why.empty()) {
      ++disagreements;
      if (++reported <= 40) {
        ADD_FAILURE() << std::hex << "0x" << h << ": " << format_ir(r) << " | objdump: "
                      << line.mnemonic << " " << line.operands << " | " << why;
      }
    }
  }
  EXPECT_EQ(disagreements, 0);
}

// Corpus listings line by line against the decoders, then their text against the golden file.
void check_corpus(const std::string& name, bool thumb) {
  const auto listing = read_objdump_listing(kCorpusDir + "/" + name + ".lst");
  ASSERT_GT(listing.size(), 20u);
  std::ostringstream text;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    const ListingLine& line = listing[i];
    if (line.mnemonic == ".word" || line.mnemonic == ".short") continue;  // literal pools
    std::vector<Instr> records;
    if (thumb) {
      for (std::size_t k = 0; k < line.encoding.size(); ++k) {
        records.push_back(ThumbDecoder::decode(static_cast<std::uint16_t>(line.encoding[k]),
                                               line.address + 2 * static_cast<std::uint32_t>(k)));
      }
    } else {
      records.push_back(ArmDecoder::decode(line.encoding[0], line.address));
    }
    for (const Instr& r : records) text << format_ir(r) << '\n';
    if (thumb && records.size() == 2) {  // a BL pair
      const auto target = static_cast<std::uint32_t>(std::strtoul(line.operands.c_str(), nullptr, 16));
      EXPECT_EQ(records[0].op, IrOp::BL_HI);
      EXPECT_EQ(records[1].op, IrOp::BL_LO);
      EXPECT_EQ(records[0].target + records[1].swi_imm, target) << std::hex << line.address;
      continue;
    }
    if (thumb && !thumb_v4t_reading(static_cast<std::uint16_t>(line.encoding[0]), records[0], line).empty()) {
      continue;
    }
    const std::string why = compare_with_objdump(records[0], line);
    EXPECT_TRUE(why.empty()) << std::hex << line.address << ": " << format_ir(records[0])
                             << " | objdump: " << line.mnemonic << " " << line.operands << " | "
                             << why;
  }

  const std::string golden_path = kGoldenDir + "/" + name + ".txt";
  if (gbavantro::env::is_on("GBAVANTRO_UPDATE_GOLDEN", gbavantro::env::Rule::kOnWhenSet)) {
    std::ofstream(golden_path) << text.str();
    GTEST_SKIP() << "rewrote " << golden_path;
  }
  std::ifstream golden(golden_path);
  ASSERT_TRUE(golden) << golden_path << " is missing; run with GBAVANTRO_UPDATE_GOLDEN=1";
  std::stringstream expected;
  expected << golden.rdbuf();
  std::istringstream ours(text.str()), theirs(expected.str());
  std::string our_line, their_line;
  int line_number = 0;
  while (true) {
    const bool more_ours = static_cast<bool>(std::getline(ours, our_line));
    const bool more_theirs = static_cast<bool>(std::getline(theirs, their_line));
    ++line_number;
    if (!more_ours && !more_theirs) break;
    ASSERT_EQ(more_ours, more_theirs) << "line count differs at " << line_number;
    EXPECT_EQ(our_line, their_line) << name << " line " << line_number;
  }
}

TEST(ObjdumpAgreement, ArmCorpus) { check_corpus("arm_corpus", false); }
TEST(ObjdumpAgreement, ThumbCorpus) { check_corpus("thumb_corpus", true); }

}  // namespace
}  // namespace armv4t::testing
