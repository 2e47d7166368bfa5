// The golden cases of the code generator: one row per instruction form or edge case, grouped by
// the golden file that holds its reviewed text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "armv4t/codegen/arm_codegen.h"
#include "armv4t/arm_ir.h"

namespace gbavantro::testing {

struct GoldenCase {
  const char* name;
  bool thumb;
  std::uint32_t encoding;
  std::uint32_t address;
  // Function bounds; 0 and 0 mean a function of this one instruction.
  std::uint32_t func_start = 0;
  std::uint32_t func_end = 0;
  std::vector<std::pair<std::uint32_t, std::string>> names = {};  // target -> host function
  std::vector<std::uint32_t> idle_backedges = {};
  std::vector<std::uint32_t> alu_imm_sites = {};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> link_targets = {};
  bool bx_is_return = false;
  // Record changes no decoder makes (damaged or unsupported records); null for none.
  void (*patch)(armv4t::Instr&) = nullptr;
};

struct GoldenFile {
  const char* file;  // under golden/
  std::vector<GoldenCase> cases;
};

const std::vector<GoldenFile>& golden_files();

// The decoded (and patched) instruction of a case, and its generated text.
armv4t::Instr golden_instr(const GoldenCase& c);
std::string golden_text(const GoldenCase& c);

}  // namespace gbavantro::testing
