/*
 * Checks a decoded instruction against one line of objdump text and describes each difference
 * found. The mnemonic is split into stem, S bit and condition with the help of a stem table, while
 * the operand text is reduced to a set of registers and a first immediate. The same set and
 * immediate are derived from the record, so both sides can be compared without rebuilding
 * objdump's syntax. Several helpers test numeric ranges of IrOp and therefore depend on the order
 * of that enum.
 */
#include "armv4t/support/objdump_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace armv4t::testing {
namespace {

// objdump mnemonic stems and the operations they stand for. Shift mnemonics are MOV with a
// shifted operand; push and pop are block transfers (or, for one register in ARM code, single
// transfers); neg is RSB from zero; the T-suffixed loads and stores are the post-indexed forms.
struct Stem {
  const char* text;
  // More than one entry means that any of them is accepted for the stem.
  std::vector<IrOp> ops;
  bool takes_s;  // an 's' between stem and condition is the S bit
};

// Built once on first use and kept for the whole run, so the Stem pointers handed out by
// parse_mnemonic stay valid. The order of entries does not matter, since the longest usable stem
// wins.
const std::vector<Stem>& stems() {
  static const std::vector<Stem> table = {
      {"and", {IrOp::AND}, true},   {"eor", {IrOp::EOR}, true},   {"sub", {IrOp::SUB}, true},
      {"rsb", {IrOp::RSB}, true},   {"add", {IrOp::ADD}, true},   {"adc", {IrOp::ADC}, true},
      {"sbc", {IrOp::SBC}, true},   {"rsc", {IrOp::RSC}, true},   {"tst", {IrOp::TST}, false},
      {"teq", {IrOp::TEQ}, false},  {"cmp", {IrOp::CMP}, false},  {"cmn", {IrOp::CMN}, false},
      {"orr", {IrOp::ORR}, true},   {"mov", {IrOp::MOV}, true},   {"bic", {IrOp::BIC}, true},
      {"mvn", {IrOp::MVN}, true},   {"lsl", {IrOp::MOV}, true},   {"lsr", {IrOp::MOV}, true},
      {"asr", {IrOp::MOV}, true},   {"ror", {IrOp::MOV}, true},   {"rrx", {IrOp::MOV}, true},
      {"nop", {IrOp::MOV}, false},  {"neg", {IrOp::RSB}, true},   {"adr", {IrOp::ADD}, false},
      {"b", {IrOp::B}, false},      {"bl", {IrOp::BL}, false},    {"bx", {IrOp::BX}, false},
      {"ldr", {IrOp::LDR}, false},  {"str", {IrOp::STR}, false},  {"ldrb", {IrOp::LDRB}, false},
      {"strb", {IrOp::STRB}, false}, {"ldrt", {IrOp::LDR}, false}, {"strt", {IrOp::STR}, false},
      {"ldrbt", {IrOp::LDRB}, false}, {"strbt", {IrOp::STRB}, false},
      {"ldrh", {IrOp::LDRH}, false}, {"strh", {IrOp::STRH}, false},
      {"ldrsb", {IrOp::LDRSB}, false}, {"ldrsh", {IrOp::LDRSH}, false},
      {"ldm", {IrOp::LDM}, false},  {"ldmia", {IrOp::LDM}, false}, {"ldmib", {IrOp::LDM}, false},
      {"ldmda", {IrOp::LDM}, false}, {"ldmdb", {IrOp::LDM}, false}, {"ldmfd", {IrOp::LDM}, false},
      {"stm", {IrOp::STM}, false},  {"stmia", {IrOp::STM}, false}, {"stmib", {IrOp::STM}, false},
      {"stmda", {IrOp::STM}, false}, {"stmdb", {IrOp::STM}, false}, {"stmfd", {IrOp::STM}, false},
      {"push", {IrOp::STM, IrOp::STR}, false}, {"pop", {IrOp::LDM, IrOp::LDR}, false},
      {"swp", {IrOp::SWP}, false},  {"swpb", {IrOp::SWPB}, false},
      {"mul", {IrOp::MUL}, true},   {"mla", {IrOp::MLA}, true},   {"umull", {IrOp::UMULL}, true},
      {"umlal", {IrOp::UMLAL}, true}, {"smull", {IrOp::SMULL}, true},
      {"smlal", {IrOp::SMLAL}, true}, {"svc", {IrOp::SWI}, false},
      {"mrs", {IrOp::MRS}, false},  {"msr", {IrOp::MSR}, false},
  };
  return table;
}

// The first fifteen entries must stay in the numeric order of Cond, because parse_cond casts the
// index. The last two are other spellings: hs is CS and lo is CC.
constexpr std::array<const char*, 17> kConds = {"eq", "ne", "cs", "cc", "mi", "pl", "vs", "vc", "hi",
                                                "ls", "ge", "lt", "gt", "le", "al", "hs", "lo"};

std::optional<Cond> parse_cond(const std::string& text) {
  // No suffix means the instruction is unconditional, so "add" and "addal" give the same
  // condition.
  if (text.empty()) return Cond::AL;
  for (std::size_t i = 0; i < kConds.size(); ++i) {
    if (text == kConds[i]) {
      if (i == 15) return Cond::CS;
      if (i == 16) return Cond::CC;
      return static_cast<Cond>(i);
    }
  }
  return std::nullopt;
}

struct Mnemonic {
  const Stem* stem = nullptr;
  bool s = false;
  Cond cond = Cond::AL;
};

std::string plain_mnemonic(const std::string& text) {
  std::string m = text;
  for (const char* suffix : {".n", ".w", "<und>"}) {
    // Cuts from the suffix to the end of the text, so "adds.n" becomes "adds" and the width marker
    // never reaches the condition parser.
    const auto at = m.find(suffix);
    if (at != std::string::npos) m.erase(at);
  }
  return m;
}

// stem [s] [cond], or for the UAL block transfers and bytes stem [cond] in any order objdump
// prints them; the longest stem that leaves a valid remainder wins.
std::optional<Mnemonic> parse_mnemonic(const std::string& text) {
  const std::string m = plain_mnemonic(text);
  std::optional<Mnemonic> best;
  std::size_t best_length = 0;
  for (const Stem& stem : stems()) {
    const std::string s = stem.text;
    // A shorter stem cannot replace a longer match. For "bleq" the stem "b" leaves "leq", which is
    // no condition, while "bl" leaves "eq" and wins; for "bls" only "b" plus "ls" works.
    if (m.compare(0, s.size(), s) != 0 || s.size() < best_length) continue;
    std::string rest = m.substr(s.size());
    Mnemonic candidate;
    candidate.stem = &stem;
    // Takes the S bit ahead of the condition: "adds" leaves an empty rest and "addscs" leaves
    // "cs". A two-letter rest is left whole for the condition parser, as in "mulls", which is mul
    // with ls.
    if (stem.takes_s && !rest.empty() && rest[0] == 's' && rest.size() != 2) {
      candidate.s = true;
      rest = rest.substr(1);
    } else if (stem.takes_s && rest.size() == 3 && rest[2] == 's') {  // divided syntax "addeqs"
      candidate.s = true;
      rest = rest.substr(0, 2);
    }
    const auto cond = parse_cond(rest);
    // An unknown remainder rules out this stem only; another may still fit. For "strhi", "strh"
    // leaves "i" and fails, but "str" leaves "hi".
    if (!cond) continue;
    candidate.cond = *cond;
    best = candidate;
    best_length = s.size();
  }
  return best;
}

// Returns -1 for a name that is not recognised. The digits after 'r' are not checked here;
// named_registers does that before it calls.
int register_number(const std::string& name) {
  if (name.size() >= 2 && name[0] == 'r') return std::atoi(name.c_str() + 1);
  if (name == "sp") return 13;
  if (name == "lr") return 14;
  if (name == "pc") return 15;
  return -1;
}

// The cast matters because isalnum is undefined for negative char values. Counting '_' as part of
// a word keeps a name such as CPSR_fc in one piece.
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Whole-word register names: r0-r15, sp, lr, pc.
std::set<int> named_registers(const std::string& operands) {
  // A set drops order and repeats, so "add r0, r0, r1" gives {0, 1}. The listing must print r10 to
  // r12 by number, since sl, fp and ip are not recognised.
  std::set<int> regs;
  std::size_t i = 0;
  while (i < operands.size()) {
    if (!is_word_char(operands[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < operands.size() && is_word_char(operands[end])) ++end;
    const std::string word = operands.substr(i, end - i);
    const bool numbered = word.size() >= 2 && word.size() <= 3 && word[0] == 'r' &&
                          std::all_of(word.begin() + 1, word.end(), ::isdigit);
    if (numbered || word == "sp" || word == "lr" || word == "pc") {
      const int reg = register_number(word);
      // Three-character words such as "r99" pass the digit test, so the range is checked as well.
      if (reg >= 0 && reg <= 15) regs.insert(reg);
    }
    i = end;
  }
  return regs;
}

// Registers the record names, as objdump would list them.
std::set<int> record_registers(const Instr& r, bool push_pop) {
  std::set<int> regs;
  const auto op = static_cast<std::uint16_t>(r.op);
  // Operations 1 to 16 are treated as the data-processing group, which relies on IrOp's numbering.
  // Comparisons have no destination and moves have no first operand, so the unused field is left
  // out of the set.
  if (op >= 1 && op <= 16) {
    const bool test = r.op == IrOp::TST || r.op == IrOp::TEQ || r.op == IrOp::CMP || r.op == IrOp::CMN;
    const bool move = r.op == IrOp::MOV || r.op == IrOp::MVN;
    if (!test) regs.insert(r.rd);
    if (!move) regs.insert(r.rn);
    if (r.op2.is_reg) {
      regs.insert(r.op2.rm);
      // For a shift by register, shift_amount holds a register number and not a bit count.
      if (r.op2.shift_by_reg) regs.insert(r.op2.shift_amount);
    }
    return regs;
  }
  switch (r.op) {
    case IrOp::BX: regs.insert(r.rm); break;
    case IrOp::LDR: case IrOp::STR: case IrOp::LDRB: case IrOp::STRB:
    case IrOp::LDRH: case IrOp::STRH: case IrOp::LDRSB: case IrOp::LDRSH:
      regs.insert(r.rd);
      // objdump writes push and pop without naming the stack pointer, so the base is left out for
      // them here and in the block transfers below.
      if (!push_pop) regs.insert(r.mem.base);
      if (r.mem.reg_offset) regs.insert(r.mem.offset_rm);
      break;
    case IrOp::LDM: case IrOp::STM:
      if (!push_pop) regs.insert(r.block.base);
      for (int i = 0; i < 16; ++i) {
        if ((r.block.reg_list >> i) & 1) regs.insert(i);
      }
      break;
    case IrOp::SWP: case IrOp::SWPB: regs = {r.rd, r.rm, r.rn}; break;
    case IrOp::MUL: regs = {r.rd, r.rm, r.rs}; break;
    case IrOp::MLA: case IrOp::UMULL: case IrOp::UMLAL: case IrOp::SMULL: case IrOp::SMLAL:
      regs = {r.rd, r.rm, r.rs, r.rn};
      break;
    case IrOp::MRS: regs.insert(r.rd); break;
    case IrOp::MSR:
      if (r.op2.is_reg) regs.insert(r.op2.rm);
      break;
    default: break;
  }
  return regs;
}

std::optional<std::int64_t> first_immediate(const std::string& operands) {
  const auto hash = operands.find('#');
  if (hash == std::string::npos) return std::nullopt;
  // Base 0 accepts decimal, hexadecimal and signed text, and parsing stops at the first character
  // that does not fit: "[r1, #-4]" gives -4.
  return std::strtoll(operands.c_str() + hash + 1, nullptr, 0);
}

// The immediate objdump prints first for this record, if any.
std::optional<std::int64_t> record_immediate(const Instr& r) {
  const auto op = static_cast<std::uint16_t>(r.op);
  if ((op >= 1 && op <= 16) || r.op == IrOp::MSR) {
    if (!r.op2.is_reg) return static_cast<std::int64_t>(r.op2.imm);
    // These forms print no number: the amount is in a register, or RRX implies it.
    if (r.op2.shift_by_reg || r.op2.shift_type == ShiftType::RRX) return std::nullopt;
    if (r.op2.shift_type == ShiftType::LSL && r.op2.shift_amount == 0) return std::nullopt;
    // LSR and ASR by 32 are encoded with amount 0, while objdump prints #32, so the raw 0 is
    // translated before comparing.
    const bool by_32 = r.op2.shift_amount == 0 &&
                       (r.op2.shift_type == ShiftType::LSR || r.op2.shift_type == ShiftType::ASR);
    return by_32 ? 32 : r.op2.shift_amount;
  }
  // Covers the single transfers as one run of enum values, so LDR to LDRSH must stay contiguous in
  // IrOp.
  if (op >= static_cast<std::uint16_t>(IrOp::LDR) && op <= static_cast<std::uint16_t>(IrOp::LDRSH)) {
    if (r.mem.reg_offset) {
      const bool none = r.mem.offset_shift_type == ShiftType::LSL && r.mem.offset_shift_amount == 0;
      if (none || r.mem.offset_shift_type == ShiftType::RRX) return std::nullopt;
      const bool by_32 = r.mem.offset_shift_amount == 0 &&
                         (r.mem.offset_shift_type == ShiftType::LSR ||
                          r.mem.offset_shift_type == ShiftType::ASR);
      return by_32 ? 32 : r.mem.offset_shift_amount;
    }
    if (r.mem.offset_imm == 0) return std::nullopt;
    const auto offset = static_cast<std::int64_t>(r.mem.offset_imm);
    // The record keeps magnitude and direction apart; an offset of 4 with add cleared becomes -4,
    // as printed.
    return r.mem.add ? offset : -offset;
  }
  return std::nullopt;
}

// Limits the S bit comparison to operations where the suffix is optional. TST, TEQ, CMP and CMN
// set flags without printing an 's', so they are excluded. The literal ranges must follow any
// renumbering of IrOp.
bool is_flag_setting_class(IrOp op) {
  const auto value = static_cast<std::uint16_t>(op);
  const bool test = op == IrOp::TST || op == IrOp::TEQ || op == IrOp::CMP || op == IrOp::CMN;
  return (value >= 1 && value <= 16 && !test) || (value >= 35 && value <= 40);
}

}  // namespace

bool objdump_knows_v4t(const ListingLine& line) {
  return !line.mnemonic.empty() && parse_mnemonic(line.mnemonic).has_value();
}

std::string compare_with_objdump(const Instr& r, const ListingLine& line) {
  std::ostringstream why;
  const auto mnemonic = parse_mnemonic(line.mnemonic);
  if (line.mnemonic.empty() || !mnemonic) {
    // When the record is undefined as well, both sides agree and the empty text is returned.
    if (!r.undefined) why << "objdump has no ARMv4T instruction here, the decoder has " << ir_op_name(r.op);
    return why.str();
  }
  // Stops here because the fields of an undefined record have nothing to be compared with.
  if (r.undefined) return "the decoder says undefined, objdump says " + line.mnemonic;

  bool class_ok = false;
  // One match is enough: "push" accepts either STM or STR. From here on differences are collected,
  // so one result can name several.
  for (const IrOp op : mnemonic->stem->ops) class_ok |= op == r.op;
  if (!class_ok) why << "op " << ir_op_name(r.op) << " vs " << line.mnemonic << "; ";
  if (mnemonic->cond != r.cond) why << "cond " << cond_text(r.cond) << "; ";
  if (mnemonic->stem->takes_s && is_flag_setting_class(r.op) && mnemonic->s != r.set_flags) {
    why << "S bit " << r.set_flags << "; ";
  }

  const std::string stem = mnemonic->stem->text;
  const bool push_pop = stem == "push" || stem == "pop";
  const bool nop = stem == "nop";
  const bool branch = r.op == IrOp::B || r.op == IrOp::BL;
  // A nop prints no operands although its record is a MOV with registers. Branches and SWI carry a
  // bare number, which is compared separately below.
  if (!nop && !branch && r.op != IrOp::SWI) {
    const std::set<int> theirs = named_registers(line.operands);
    const std::set<int> ours = record_registers(r, push_pop);
    if (theirs != ours) {
      why << "registers {";
      for (const int reg : ours) why << " r" << reg;
      why << " }; ";
    }
    const auto their_imm = first_immediate(line.operands);
    const auto our_imm = record_immediate(r);
    // NEG prints no #0, PUSH and POP of one register hide the offset of the STR or LDR they
    // stand for, and objdump writes a zero offset either way; a missing value reads as 0.
    const bool neg = stem == "neg" || push_pop;
    // Comparing as 32-bit values makes signed and unsigned spellings equal: #-268435456 and
    // 0xF0000000 are the same constant.
    const std::uint32_t their_value = static_cast<std::uint32_t>(their_imm.value_or(0));
    const std::uint32_t our_value = static_cast<std::uint32_t>(our_imm.value_or(0));
    if (!neg && their_value != our_value) why << "immediate " << our_value << "; ";
  }
  if (branch) {
    // The target is printed in hexadecimal without a prefix. Parsing stops at the space before a
    // symbol, so "8010 <loop>" gives 0x8010.
    const std::uint32_t target = static_cast<std::uint32_t>(std::strtoul(line.operands.c_str(), nullptr, 16));
    if (target != r.target) why << "target 0x" << std::hex << r.target << "; ";
  }
  if (r.op == IrOp::SWI) {
    // Unlike a branch target, this number may be decimal or carry a 0x prefix, so base 0 lets the
    // text decide.
    const std::uint32_t comment = static_cast<std::uint32_t>(std::strtoul(line.operands.c_str(), nullptr, 0));
    if (comment != r.swi_imm) why << "comment 0x" << std::hex << r.swi_imm << "; ";
  }
  return why.str();
}

}  // namespace armv4t::testing
