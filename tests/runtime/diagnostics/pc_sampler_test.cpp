// The sampler's histogram text and its live-dump switch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/diagnostics/pc_sampler.h"
#include "runtime/core/symbol_lookup.h"

namespace gbavantro {
namespace {

using Entries = std::vector<std::pair<std::uint32_t, std::uint64_t>>;

// Renders through an in-memory stream. open_memstream allocates the buffer, and its pointer and
// size are reliable only after a flush or close, so the stream is closed before the string is
// built and the buffer is freed by hand afterwards.
std::string render(const char* label, Entries entries, const SampleHeader& header) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  write_sample_hist(out, label, std::move(entries), header);
  std::fclose(out);
  std::string s(text, size);
  std::free(text);
  return s;
}

// A final newline adds no empty entry, so the size equals the number of printed lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(SampleHistogram, PrintsTheThirtyBusiestAddressesHighestFirst) {
  Entries entries;
  // Counts rise with the address, so the writer has to reverse the order: entry 44 is 0x080000B0
  // with 45 samples, and 45 / 1035 is 4.35%. The thirtieth address printed is entry 15, 0x0800003C
  // with 16 samples.
  for (std::uint32_t i = 0; i < 45; ++i) entries.emplace_back(0x08000000 + i * 4, i + 1);  // total 1035
  SampleHeader header;
  header.pc = 0x080000B0;
  header.cpsr = 0x1F;
  header.cycles = 123;
  const auto lines = lines_of(render("exit", entries, header));
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "[sample] exit samples=1035 current_pc=0x080000B0 cpsr=0x0000001F cycles=123");
  EXPECT_EQ(lines[1], "  0x080000B0   4.35%  (45)");
  EXPECT_EQ(lines[2], "  0x080000AC   4.25%  (44)");
  EXPECT_EQ(lines[30], "  0x0800003C   1.55%  (16)");
}

TEST(SampleHistogram, NamesThePictureProcessorsPositionWhenOneIsPublished) {
  SampleHeader header;
  header.has_ppu = true;
  header.ppu_frame = 600;
  header.vcount = 159;
  const auto lines = lines_of(render("live", {{0x03000000, 3}}, header));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "[sample] live samples=3 current_pc=0x00000000 cpsr=0x00000000 cycles=0 ppu_frame=600 vcount=159");
  // The percentage is padded to five characters, so 100.00 runs one wider than the column.
  EXPECT_EQ(lines[1], "  0x03000000  100.00%  (3)");
}

TEST(SampleHistogram, NothingForAnEmptyOrZeroHistogram) {
  EXPECT_EQ(render("exit", {}, {}), "");
  // Entries exist here but their total is zero, which leaves no divisor for the percentages; even
  // the header is left out.
  EXPECT_EQ(render("exit", {{0x08000000, 0}, {0x08000004, 0}}, {}), "");
}

TEST(SampleHistogram, AddressesInsideAFunctionCarryItsName) {
  static const std::string long_name(200, 'n');
  static const GbaSymbolEntry symbols[] = {
      {0x08000100, 0x40, "race_update"},
      {0x08000200, 0x40, long_name.c_str()},
  };
  gba_symbol_register_cart(symbols, 2);
  const auto lines = lines_of(render("exit", {{0x08000110, 2}, {0x08000204, 1}, {0x02000000, 1}}, {}));
  // Cleared before the assertions, because a failing ASSERT_EQ returns at once and would leave the
  // names registered for later tests.
  gba_symbol_register_cart(nullptr, 0);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "  0x08000110 <race_update+0x10>  50.00%  (2)");
  // A long name is cut so the suffix, closing "+0x4>" included, stays within 95 characters.
  const std::string cut_suffix = " <" + std::string(95 - 2 - 5, 'n') + "+0x4>";
  // The two addresses with one sample tie, so either order passes. The suffix is 2 + 88 + 5 = 95
  // characters, which keeps 88 of the 200 letters.
  EXPECT_TRUE(lines[2] == "  0x08000204" + cut_suffix + "  25.00%  (1)" ||
              lines[3] == "  0x08000204" + cut_suffix + "  25.00%  (1)");
}

TEST(SampleLiveSeconds, UnsetOrBelowOneMeansNoLiveDumps) {
  const struct {
    const char* text;
    std::int64_t seconds;
  } cases[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"-2", 0}, {"x", 0}, {"1", 1}, {"30", 30}};
  for (const auto& c : cases) EXPECT_EQ(sample_live_seconds_from_text(c.text), c.seconds) << (c.text ? c.text : "unset");
}

TEST(SampleSwitch, TheSamplerStaysOffWithoutTheSwitch) {
  // This executable runs without GBAVANTRO_SAMPLE.
  pc_sampler_start_if_requested();
  EXPECT_FALSE(pc_sampler_running());
}

}  // namespace
}  // namespace gbavantro
