// The generated text of every instruction form and edge case, byte for byte against the
// reviewed files in golden/. GBAVANTRO_UPDATE_GOLDEN=1 rewrites them from the current
// generator (review the diff before keeping it).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "armv4t/ir_format.h"
#include "golden_cases.h"
#include "golden_format.h"
#include "platform/env_switch.h"

namespace gbavantro::testing {
namespace {

std::string golden_path(const char* file) { return std::string(CODEGEN_GOLDEN_DIR) + "/" + file; }

std::string compose(const GoldenFile& file) {
  std::string text;
  for (const GoldenCase& c : file.cases) {
    text += std::string(kGoldenCaseMark) + c.name + "\n";
    text += std::string(kGoldenTextMark) + armv4t::format_ir(golden_instr(c)) + "\n";
    text += golden_text(c);
  }
  return text;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class GoldenTexts : public ::testing::TestWithParam<std::size_t> {};

TEST_P(GoldenTexts, MatchTheReviewedFile) {
  const GoldenFile& file = golden_files()[GetParam()];
  const std::string path = golden_path(file.file);
  // Rule: on when set, non-empty and not starting with '0'.
  if (env::is_on("GBAVANTRO_UPDATE_GOLDEN", env::Rule::kOnWhenSet)) {
    std::ofstream(path, std::ios::binary) << compose(file);
    GTEST_SKIP() << "rewrote " << path;
  }
  const std::vector<GoldenEntry> reviewed = parse_golden(read_text(path));
  ASSERT_EQ(reviewed.size(), file.cases.size()) << path << " is out of date";
  for (std::size_t i = 0; i < file.cases.size(); ++i) {
    const GoldenCase& c = file.cases[i];
    EXPECT_EQ(reviewed[i].name, c.name) << path;
    EXPECT_EQ(golden_text(c), reviewed[i].code) << path << ": " << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GoldenTexts, ::testing::Range<std::size_t>(0, golden_files().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param_info) {
                           std::string name = golden_files()[param_info.param].file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace gbavantro::testing
