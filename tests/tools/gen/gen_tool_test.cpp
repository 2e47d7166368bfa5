// The generator: its configuration, names, dispatch rows, and that the tool writes the same
// bytes every time it runs over the same images.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "c_names.h"
#include "dispatch_rows.h"
#include "family_model.h"
#include "family_writer.h"
#include "gen_config.h"
#include "support/temp_dir.h"

// POSIX leaves this declaration to the program; run() uses it to give the child the test's own
// environment.
extern char** environ;

namespace gbavantro::gen {
namespace {

using gbavantro::testing::read_bytes;
using gbavantro::testing::TempDir;

TEST(GenConfig, ParsesEveryDirective) {
  GenConfig c;
  std::string error;
  // The first line ends in CRLF and the entry line has a comment after its fields, so the parser
  // has to cope with both.
  const char* text =
      "# comment line\r\n"
      "seed 0x08000400 thumb\n"
      "entry 0x08000402 thumb   # an explicit entry\n"
      "function 0x08037f42 thumb race race_entries\n"
      "data 0x08001000 0x08001100 sine table\n"
      "copy 0x03000000 0x08002000 0x400 iwram code\n"
      "exclude 0x30 0x38 interrupt return\n"
      "omit 0x08000500 arm\n"
      "max_functions 500\n";
  ASSERT_TRUE(parse_gen_config(text, &c, &error)) << error;
  // "seed" and "entry" lines share one list in file order; is_explicit is what tells them apart
  // later.
  ASSERT_EQ(c.seeds.size(), 2u);
  EXPECT_FALSE(c.seeds[0].is_explicit);
  EXPECT_TRUE(c.seeds[1].is_explicit);
  ASSERT_EQ(c.functions.size(), 1u);
  // The two words after the mode are the category, which goes into the function's C name, and the
  // stem of the file it is written to.
  EXPECT_EQ(c.functions[0].category, "race");
  EXPECT_EQ(c.functions[0].file, "race_entries");
  ASSERT_EQ(c.data.size(), 1u);
  // The name is the rest of the line, spaces included, not just the next word.
  EXPECT_EQ(c.data[0].name, "sine table");
  ASSERT_EQ(c.copies.size(), 1u);
  EXPECT_EQ(c.copies[0].size, 0x400u);
  ASSERT_EQ(c.excludes.size(), 1u);
  EXPECT_EQ(c.excludes[0].end, 0x38u);
  ASSERT_EQ(c.omits.size(), 1u);
  EXPECT_EQ(c.max_functions, 500u);
}

TEST(GenConfig, RefusesBadLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"frobnicate 1\n", "line 1: unknown directive"},
      {"\nseed 0x0800010 thumb extra\n", "line 2: seed needs"},
      {"seed 0x08000101 thumb\n", "line 1: address is not aligned"},
      {"seed 0x08000102 arm\n", "line 1: address is not aligned"},
      {"seed 0x1000000000 arm\n", "line 1: bad address"},
      {"seed 0x0800010g arm\n", "line 1: bad address"},
      {"seed 0x08000100 mips\n", "line 1: mode must be"},
      {"function 0x08000100 thumb race-2 race_entries\n", "is not a C identifier"},
      {"function 0x08000100 thumb race Race_Entries\n", "must be lower-case"},
      {"function 0x00000100 arm race bios_bits\n", "belong to the cartridge"},
      {"data 0x08000200 0x08000100\n", "range end must lie above"},
      {"exclude 0x30\n", "exclude needs"},
      {"copy 0x03000000 0x08000000 0\n", "copy size out of range"},
      {"copy 0xFFFFFF00 0x08000000 0x200\n", "copy size out of range"},
      {"max_functions lots\n", "max_functions needs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GenConfig config;
    std::string error;
    EXPECT_FALSE(parse_gen_config(c.text, &config, &error));
    // A substring match, so a message may say more than the reason listed here; the cases that
    // begin with "line" also pin the line number.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// A run's proposal tables read as written, between and after directive lines; a key's string may
// hold a '#'.
TEST(GenConfig, ReadsProposalTables) {
  GenConfig c;
  std::string error;
  // Tables have no closing mark: one ends at the next header, at a directive line or at the end of
  // the text. The seed line after the first jump table checks the directive case, and the last
  // table checks the end of the text, with CRLF line ends as well.
  const char* text =
      "seed 0x08000400 thumb\n"
      "# a proposal\n"
      "[[extra_func]]\n"
      "addr = 0x08000200\n"
      "mode = \"arm\"\n"
      "note = \"bridged x3 # not a comment\"\n"
      "\n"
      "[[jump_table]]   # sized by hand\n"
      "addr = 0x08001000\n"
      "count = 5\n"
      "stride = 8\n"
      "format = \"abs32\"\n"
      "entries_mode = \"thumb\"\n"
      "seed 0x08000500 arm\n"
      "[[jump_table]]\n"
      "addr = 0x1000\n"
      "count = 2\n"
      "[[extra_func]]\r\n"
      "addr = 0x00000128\r\n"
      "mode = \"arm\"\r\n";
  ASSERT_TRUE(parse_gen_config(text, &c, &error)) << error;
  ASSERT_EQ(c.seeds.size(), 4u);
  // An extra_func table becomes a seed in its place in the file: 0x08000200 comes before the seed
  // line for 0x08000500, although that line follows a second table.
  const std::pair<std::uint32_t, CpuMode> seeds[] = {{0x08000400, CpuMode::THUMB}, {0x08000200, CpuMode::ARM},
                                                      {0x08000500, CpuMode::ARM}, {0x00000128, CpuMode::ARM}};
  for (std::size_t i = 0; i < c.seeds.size(); ++i) {
    EXPECT_EQ(c.seeds[i].addr, seeds[i].first) << i;
    EXPECT_EQ(c.seeds[i].mode, seeds[i].second) << i;
  }
  ASSERT_EQ(c.jump_tables.size(), 2u);
  EXPECT_EQ(c.jump_tables[0].addr, 0x08001000u);
  EXPECT_EQ(c.jump_tables[0].count, 5u);
  EXPECT_EQ(c.jump_tables[0].stride, 8u);
  EXPECT_FALSE(c.jump_tables[0].auto_mode);
  EXPECT_EQ(c.jump_tables[0].mode, CpuMode::THUMB);
  // The second jump table gives only addr and count, so it shows the defaults: a stride of 4 and a
  // mode chosen per entry.
  EXPECT_EQ(c.jump_tables[1].stride, 4u);
  EXPECT_TRUE(c.jump_tables[1].auto_mode);
}

TEST(GenConfig, RefusesBadProposalTablesWithTheirLine) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"[[frob]]\n", "line 1: unknown table [[frob]]"},
      {"[extra_func]\n", "line 1: unknown table"},
      {"\n[[extra_func]]\naddr = 0x08000200\n", "line 2: [[extra_func]] needs addr and mode"},
      {"[[extra_func]]\naddr = 0x08000201\nmode = \"thumb\"\n", "line 1: address is not aligned"},
      {"[[extra_func]]\naddr = 0x08000200\nmode = \"mips\"\n", "line 1: mode must be"},
      {"[[extra_func]]\naddr = 0x08000200\nsize = 4\n", "line 3: [[extra_func]] has no key \"size\""},
      {"[[extra_func]]\naddr = 0x08000200\naddr = 0x08000300\n", "line 3: key \"addr\" given twice"},
      {"[[extra_func]]\nnote = \"open\n", "line 2: unterminated string"},
      {"[[jump_table]]\naddr = 0x08001000\n", "line 1: [[jump_table]] needs addr and count"},
      {"[[jump_table]]\naddr = 0x08001000\ncount = 0\n", "count must be a number above 0"},
      {"[[jump_table]]\naddr = 0x08001000\ncount = 2\nformat = \"rel16\"\n", "the only table format"},
      {"[[jump_table]]\naddr = 0x08001000\ncount = 2\nstride = 2\n", "stride must be"},
      {"[[jump_table]]\naddr = 0xFFFFFFF0\ncount = 8\n", "runs past the address space"},
      {"addr = 0x08000200\n", "line 1: unknown directive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GenConfig config;
    std::string error;
    EXPECT_FALSE(parse_gen_config(c.text, &config, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(CNames, IdentifiersAndFileStems) {
  for (const char* ok : {"gf_race_08037f42", "_x", "a1", "gf_autojt_080001C8_07"}) EXPECT_TRUE(is_c_identifier(ok)) << ok;
  // Names end up in generated C and C++ sources, so keywords are refused too, even "class", which
  // only C++ reserves. Letters outside ASCII are refused as well.
  for (const char* bad : {"", "1a", "a-b", "a b", "int", "switch", "class", "gf_ä"}) EXPECT_FALSE(is_c_identifier(bad)) << bad;
  EXPECT_TRUE(is_file_stem("race_entries2"));
  // A stem is only the name before the extension, so it may hold neither a dot nor a slash; "../x"
  // would otherwise lead out of the output folder.
  for (const char* bad : {"", "Race", "a/b", "../x", "a.c"}) EXPECT_FALSE(is_file_stem(bad)) << bad;
}

// Builds a function covering [start, end), with end exclusive: an ARM function from 0x20 to 0x24
// holds one instruction. Fields not set here keep their defaults.
FamilyFunction make(std::uint32_t start, std::uint32_t end, CpuMode mode) {
  FamilyFunction f;
  f.fn.start = f.fn.source = start;
  f.fn.end = end;
  f.fn.mode = mode;
  return f;
}

TEST(DispatchRows, OneRowPerInstructionWithTheInnermostFunctionWinning) {
  GuestImage image;
  image.base = 0x08000000;
  // 0x40 bytes reach past the highest function end, offset 0x24.
  image.bytes.assign(0x40, 0);
  // An explicit outer function [0x00, 0x10) holds the Thumb function [0x08, 0x0C); an ARM
  // function shares address 0x20 with a Thumb one.
  const std::vector<FamilyFunction> fns = {make(0x08000000, 0x08000010, CpuMode::THUMB),
                                           make(0x08000008, 0x0800000C, CpuMode::THUMB),
                                           make(0x08000020, 0x08000024, CpuMode::ARM),
                                           make(0x08000020, 0x08000022, CpuMode::THUMB)};
  const std::vector<DispatchRow> rows = build_dispatch_rows(fns, image);
  struct Want {
    std::uint32_t addr;
    bool thumb, resume;
    std::size_t fn;
  };
  // The inner function takes 0x08 and 0x0A, then the outer one goes on at 0x0C with resume rows,
  // so it still has a single start row although its rows are split in two. At 0x20 both sets keep
  // a row, ARM before Thumb.
  const Want want[] = {{0x08000000, true, false, 0}, {0x08000002, true, true, 0}, {0x08000004, true, true, 0},
                       {0x08000006, true, true, 0},  {0x08000008, true, false, 1}, {0x0800000A, true, true, 1},
                       {0x0800000C, true, true, 0},  {0x0800000E, true, true, 0},  {0x08000020, false, false, 2},
                       {0x08000020, true, false, 3}};
  ASSERT_EQ(rows.size(), std::size(want));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].addr, want[i].addr);
    EXPECT_EQ(rows[i].thumb, want[i].thumb);
    EXPECT_EQ(rows[i].resume, want[i].resume);
    EXPECT_EQ(rows[i].function, want[i].fn);
  }
  EXPECT_EQ(check_dispatch_rows(rows, fns.size()), "");
}

TEST(DispatchRows, InvariantViolationsAreNamed) {
  using R = DispatchRow;
  struct Case {
    std::vector<DispatchRow> rows;
    std::size_t functions;
    const char* reason;
  };
  // Row fields are address, thumb, resume, function index. Order is by address and then ARM before
  // Thumb, which is why the second case fails with equal addresses. The third has one address and
  // set twice, where resume does not make the rows distinct. In the last, index 3 is out of range
  // for a family of one function.
  const Case cases[] = {
      {{R{0x10, false, false, 0}, R{0x08, false, false, 1}}, 2, "rows out of order"},
      {{R{0x10, true, false, 0}, R{0x10, false, false, 1}}, 2, "rows out of order"},
      {{R{0x10, false, false, 0}, R{0x10, false, true, 0}}, 1, "two rows"},
      {{R{0x10, false, true, 0}}, 1, "has 0 start rows"},
      {{R{0x10, false, false, 0}, R{0x14, false, false, 0}}, 1, "has 2 start rows"},
      {{R{0x10, false, true, 0}, R{0x14, false, false, 0}}, 1, "below its function's start"},
      {{R{0x10, false, false, 3}}, 1, "unknown function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_NE(check_dispatch_rows(c.rows, c.functions).find(c.reason), std::string::npos);
  }
}

// Fills in the bytes only and leaves base at its default. An empty result is not reported here, so
// a test that depends on the contents asserts that they are there.
GuestImage load(const std::string& path) {
  GuestImage image;
  image.bytes = read_bytes(path);
  return image;
}

// Matches on the start address alone: where an ARM and a Thumb function share one, the first in
// the list is returned. The pointer goes into the vector and is good only while that is unchanged.
const FamilyFunction* find(const std::vector<FamilyFunction>& fns, std::uint32_t start) {
  const auto it = std::find_if(fns.begin(), fns.end(), [&](const FamilyFunction& f) { return f.fn.start == start; });
  return it == fns.end() ? nullptr : &*it;
}

TEST(BuildFamily, NamesFilesAndLeavesOutWhatTheConfigurationSays) {
  const GuestImage rom = load(GBAVANTRO_CART_DIR "/demo.gba");
  const GuestImage bios = load(GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin");
  ASSERT_FALSE(rom.bytes.empty());
  ASSERT_FALSE(bios.bytes.empty());
  GenConfig config;
  std::string error;
  // One directive for each effect checked below: a function given a name and a file, a BIOS range
  // kept out of translation, and a cartridge function left out.
  ASSERT_TRUE(parse_gen_config("function 0x08000200 arm irq demo_entries\n"
                               "exclude 0x30 0x38 interrupt return\n"
                               "omit 0x080000C0 arm\n",
                               &config, &error));
  Family family;
  ASSERT_TRUE(build_family(rom, bios, true, config, &family, &error)) << error;

  const FamilyFunction* start = find(family.cart, 0x08000000);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->host_name, "gf_start_vector");
  // Without a configured file, a function goes to one named after the address block it lies in,
  // here 0x8000 bytes long. The handler at 0x08000200 is in the same block, but its directive
  // moves it to demo_entries.
  EXPECT_EQ(start->file, "rom_08000000_08007fff");
  const FamilyFunction* handler = find(family.cart, 0x08000200);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->host_name, "gf_irq_08000200");
  EXPECT_EQ(handler->file, "demo_entries");
  EXPECT_EQ(find(family.cart, 0x080000C0), nullptr) << "omitted";
  // Leaving the function out of the list is not enough: a name still in this map could let a
  // caller refer to a C function that is never written. The rendered start vector is checked for
  // the dispatch call further down.
  EXPECT_EQ(family.names.count(function_key(0x080000C0, CpuMode::ARM)), 0u) << "calls to it dispatch";

  // The first element spells out std::pair so the list's type can be deduced; the bare braces
  // after it convert to that type.
  for (const auto& [addr, name] : {std::pair{0x00u, "bios_reset_vector"}, {0x08u, "bios_swi_vector"},
                                   {0x18u, "bios_irq_vector"}}) {
    const FamilyFunction* vector = find(family.bios_functions, addr);
    ASSERT_NE(vector, nullptr) << name;
    EXPECT_EQ(vector->host_name, name);
    EXPECT_EQ(vector->file, "bios_recompiled");
  }
  for (const FamilyFunction& f : family.bios_functions) {
    // Overlap of two half-open ranges: a function ending exactly at 0x30 or starting at 0x38 is
    // allowed, one covering any byte between is not.
    EXPECT_FALSE(f.fn.start < 0x38 && f.fn.end > 0x30) << f.host_name << " covers the excluded return code";
  }

  std::map<std::string, std::string> files;
  ImageDigests digests{"0123456789012345678901234567890123456789", 0x1234, ""};
  ASSERT_TRUE(render_family(family, digests, {4, kDefaultUnitBytes}, &files, &error)) << error;
  // Shards are numbered from 00, so the 4 asked for end at shard_03.
  EXPECT_EQ(files.count("shard_03.c"), 1u);
  EXPECT_EQ(files.count("shard_04.c"), 0u);
  // Indexing the map with a missing name adds an empty text, in which the search finds nothing, so
  // an absent file fails the test too.
  EXPECT_NE(files["rom_08000000_08007fff.c"].find("runtime_dispatch(0x080000C0u);"), std::string::npos)
      << "the start vector dispatches the left-out function";
  // The checksum is written with all eight hex digits, so 0x1234 appears as 0x00001234u.
  EXPECT_NE(files["expected_digests.cpp"].find("\"0123456789012345678901234567890123456789\", 0x00001234u, \"\""),
            std::string::npos);
}

// Each entry of a configured jump table is a function of the family, in the mode its bit 0 or
// the table gives; a table outside its image is refused.
TEST(BuildFamily, JumpTableEntriesAreSeeds) {
  constexpr std::uint32_t kArmReturn = 0xE12FFF1E;    // bx lr
  constexpr std::uint16_t kThumbReturn = 0x4770;      // bx lr
  GuestImage rom;
  rom.bytes.assign(0x400, 0);
  // Stores a word least significant byte first, the order in which the guest reads it.
  const auto put32 = [&](std::uint32_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) rom.bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0x000, kArmReturn);  // the start vector
  // The table names no entries_mode, so bit 0 of each entry decides: 0x08000201 means Thumb code
  // at 0x08000200, and 0x08000300 means ARM code at that very address.
  put32(0x100, 0x08000201);  // the table: a Thumb entry, then an ARM one
  put32(0x104, 0x08000300);
  rom.bytes[0x200] = kThumbReturn & 0xFF;
  rom.bytes[0x201] = kThumbReturn >> 8;
  put32(0x300, kArmReturn);

  GenConfig config;
  std::string error;
  ASSERT_TRUE(parse_gen_config("[[jump_table]]\naddr = 0x08000100\ncount = 2\n", &config, &error)) << error;
  Family family;
  ASSERT_TRUE(build_family(rom, {}, false, config, &family, &error)) << error;
  const FamilyFunction* thumb = find(family.cart, 0x08000200);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->fn.mode, CpuMode::THUMB);
  const FamilyFunction* arm = find(family.cart, 0x08000300);
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->fn.mode, CpuMode::ARM);

  GenConfig outside;
  // The image ends at 0x08000400, so the first entry at 0x080003FC just fits and the second lies
  // past the end. Parsing still succeeds because it never sees the image; build_family has to
  // refuse the table.
  ASSERT_TRUE(parse_gen_config("[[jump_table]]\naddr = 0x080003FC\ncount = 2\n", &outside, &error)) << error;
  Family refused;
  EXPECT_FALSE(build_family(rom, {}, false, outside, &refused, &error));
  EXPECT_NE(error.find("jump table at 0x080003fc runs outside its image"), std::string::npos) << error;
}

TEST(BuildFamily, RefusesConfiguredFilesTheGeneratorOwns) {
  const GuestImage rom = load(GBAVANTRO_CART_DIR "/demo.gba");
  // Two fixed names, a shard name and the address-block name that functions without a configured
  // file get. Sharing any of them would have two sources of text for one output file.
  for (const char* stem : {"cartridge_dispatch", "family", "shard_01", "rom_08000000_08007fff"}) {
    GenConfig config;
    // Added to the list directly, without the parser, so the refusal has to come from
    // build_family.
    config.functions.push_back({0x08000200, CpuMode::ARM, "irq", stem});
    Family family;
    std::string error;
    EXPECT_FALSE(build_family(rom, {}, false, config, &family, &error)) << stem;
    EXPECT_NE(error.find(stem), std::string::npos);
  }
}

// Runs a program to its end and returns its exit code, or -1 if it did not start or was ended by a
// signal. args must hold at least the program's path, which is used as given with no search of
// PATH. The wait also means that the program's files can be read once this returns.
int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each run is a process of its own, so output that depended on addresses or on leftovers in memory
// could come out different.
TEST(GenTool, TwoRunsWriteIdenticalBytes) {
  TempDir dir;
  const std::string gen = GBAVANTRO_BUILD_DIR "/gbavantro-gen";
  for (const char* out : {"first", "second"}) {
    // --config is given twice, once for the cartridge and once for the BIOS, and both apply to the
    // same run.
    ASSERT_EQ(run({gen, "--rom", GBAVANTRO_CART_DIR "/demo.gba", "--bios", GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin",
                   "--config", GBAVANTRO_SOURCE_DIR "/carts/demo/demo.gen", "--config",
                   GBAVANTRO_SOURCE_DIR "/generated_family/vantro_bios.gen", "--out", dir.file(out)}),
              0);
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("first"))) {
    names.push_back(entry.path().filename().string());
  }
  // Guards the loop below, which would pass without comparing anything if the folder were nearly
  // empty.
  ASSERT_GE(names.size(), 8u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> first = read_bytes(dir.path() / "first" / name);
    // Two empty files would compare equal, so emptiness is checked on its own.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, read_bytes(dir.path() / "second" / name));
  }
}

TEST(GenTool, RefusesBadInvocations) {
  TempDir dir;
  const std::string gen = GBAVANTRO_BUILD_DIR "/gbavantro-gen";
  const std::string bad_config = dir.write("bad.gen", "seed 0x08000101 thumb\n");
  // Exit code 2 is for a command line that lacks a required option; the runs below give 1, for a
  // bad value, an unreadable image or a refused configuration.
  EXPECT_EQ(run({gen, "--rom", GBAVANTRO_CART_DIR "/demo.gba"}), 2) << "no output folder";
  EXPECT_EQ(run({gen, "--rom", GBAVANTRO_CART_DIR "/demo.gba", "--out", dir.file("o"), "--shards", "0"}), 1);
  EXPECT_EQ(run({gen, "--rom", dir.file("missing.gba"), "--out", dir.file("o")}), 1);
  EXPECT_EQ(run({gen, "--rom", GBAVANTRO_CART_DIR "/demo.gba", "--config", bad_config, "--out", dir.file("o")}), 1);
  // The three runs above that name an output folder all name this one, so a single check covers
  // them.
  EXPECT_FALSE(std::filesystem::exists(dir.file("o") + "/family.h")) << "nothing written after a failure";
}

}  // namespace
}  // namespace gbavantro::gen
