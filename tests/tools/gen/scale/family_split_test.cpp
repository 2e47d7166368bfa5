// Cutting the synthetic cartridge's family into more, smaller files and shards changes where
// the text lies, never the text: the code files, read in name order without their two-line
// heads, hold the same functions in the same order however the ranges were cut; every code file
// is compiled by exactly one shard; the tables and family.h are the same bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "family_model.h"
#include "family_writer.h"

namespace gbavantro::gen {
namespace {

constexpr const char* kRom = GBAVANTRO_CART_DIR "/scale_128k.gba";
constexpr const char* kInclude = "#include \"family.h\"\n\n";

Family load_family() {
  std::ifstream in(kRom, std::ios::binary);
  GuestImage rom;
  rom.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  Family family;
  std::string error;
  EXPECT_TRUE(build_family(std::move(rom), {}, false, {}, &family, &error)) << error;
  return family;
}

bool is_code_file(const std::string& name) {
  return name.rfind("rom_", 0) == 0 || name == "iwram_relocated_code.c" || name == "ewram_relocated_code.c";
}

// The code files' bodies (everything after the include line), in name order.
std::string code_text(const std::map<std::string, std::string>& files) {
  std::string out;
  for (const auto& [name, text] : files) {
    if (!is_code_file(name)) continue;
    const std::size_t body = text.find(kInclude);
    EXPECT_NE(body, std::string::npos) << name;
    out += text.substr(body + std::char_traits<char>::length(kInclude));
  }
  return out;
}

// Each code file, and how many shards include it.
std::map<std::string, int> inclusions(const std::map<std::string, std::string>& files) {
  std::map<std::string, int> count;
  for (const auto& [name, text] : files) {
    if (is_code_file(name)) count[name] += 0;
    if (name.rfind("shard_", 0) != 0) continue;
    for (std::size_t at = text.find("#include \""); at != std::string::npos; at = text.find("#include \"", at + 1)) {
      const std::size_t end = text.find('"', at + 10);
      ++count[text.substr(at + 10, end - at - 10)];
    }
  }
  return count;
}

TEST(FamilySplit, CuttingDenseRangesMovesTextWithoutChangingIt) {
  const Family family = load_family();
  const ImageDigests digests{"0123456789012345678901234567890123456789", 0x1234, ""};
  std::map<std::string, std::string> whole, cut;
  std::string error;
  ASSERT_TRUE(render_family(family, digests, {6, 32u << 10, std::size_t{1} << 40}, &whole, &error)) << error;
  ShardReport report;
  ASSERT_TRUE(render_family(family, digests, {12, 32u << 10, 256u << 10}, &cut, &error, &report)) << error;

  std::size_t whole_files = 0, cut_files = 0;
  for (const auto& entry : whole) whole_files += is_code_file(entry.first);
  for (const auto& entry : cut) cut_files += is_code_file(entry.first);
  EXPECT_GT(cut_files, whole_files) << "a threshold this low cuts ranges";
  EXPECT_EQ(code_text(cut), code_text(whole));
  for (const char* table : {"family.h", "cartridge_dispatch.c", "cartridge_symbols.c", "bios_dispatch_table.c"}) {
    EXPECT_EQ(cut.at(table), whole.at(table)) << table;
  }
  for (const auto* files : {&whole, &cut}) {
    for (const auto& [name, count] : inclusions(*files)) EXPECT_EQ(count, 1) << name;
  }
  // Parts are cut no finer than 4 KiB of the image.
  for (const auto& entry : cut) {
    unsigned first = 0, last = 0;
    if (std::sscanf(entry.first.c_str(), "rom_%8x_%8x.c", &first, &last) == 2) EXPECT_GE(last - first + 1, 0x1000u);
  }
  EXPECT_LT(report.largest_text_bytes, 2u << 20) << report.largest;
}

TEST(FamilySplit, RefusesLayoutsOutOfRange) {
  const Family family = load_family();
  std::map<std::string, std::string> files;
  std::string error;
  for (const ShardLayout& bad : {ShardLayout{0, 32u << 10}, ShardLayout{kMaxShards + 1, 32u << 10},
                                 ShardLayout{4, 0}, ShardLayout{4, 48u << 10}}) {
    EXPECT_FALSE(render_family(family, {}, bad, &files, &error)) << bad.shards << " " << bad.unit_bytes;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace gbavantro::gen
