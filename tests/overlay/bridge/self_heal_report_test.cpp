// The self-heal reports: clustering, the stdout lines, the TOML proposal and the JSON summary,
// byte for byte. Expected texts are written here in UTF-8 as the reader sees them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "gen_config.h"
#include "overlay/self_heal/self_heal_records.h"
#include "runtime/core/symbol_lookup.h"
#include "support/temp_dir.h"

namespace {

using gbavantro::SelfHealMiss;
using gbavantro::SelfHealMissRun;

// Binary mode keeps line ends as they are stored, which the byte-for-byte comparisons need. A file
// that cannot be opened reads as an empty string, so its absence surfaces as a failed comparison
// or search in the caller.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Clustering ---------------------------------------------------------------------------

struct ClusterCase {
  // Becomes part of the generated test's name, so it may hold only letters, digits and underscores
  // and must be unique within the suite.
  const char* name;
  std::vector<SelfHealMiss> misses;
  // Expected runs as half-open index ranges into misses: {0, 3} covers entries 0, 1 and 2, and the
  // next run begins at 3.
  std::vector<SelfHealMissRun> runs;
};

class ClusterTest : public ::testing::TestWithParam<ClusterCase> {};

TEST_P(ClusterTest, RunsAreMaximalSameStateAndCloseTogether) {
  const ClusterCase& c = GetParam();
  const auto runs = gbavantro::self_heal_cluster_misses(c.misses, gbavantro::kJumpTableMaxGap,
                                                        gbavantro::kJumpTableMinRun);
  // Fatal on purpose: the loop indexes both vectors by the same i and would read past the end of
  // the expected runs if the counts differed.
  ASSERT_EQ(runs.size(), c.runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].begin_index, c.runs[i].begin_index) << "run " << i;
    EXPECT_EQ(runs[i].end_index, c.runs[i].end_index) << "run " << i;
    EXPECT_EQ(runs[i].jump_table_candidate, c.runs[i].jump_table_candidate) << "run " << i;
  }
}

// The first gaps are 0x140 - 0x100 = 64 and 0x1C0 - 0x140 = 128, which still join; 0x242 - 0x1C0 =
// 130 does not, so the fourth miss stands alone. Three joined misses make a candidate and two do
// not. The pair of different states is 128 apart, a distance that would join, so only the state
// can split it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClusterTest,
    ::testing::Values(
        ClusterCase{"empty", {}, {}},
        ClusterCase{"gaps_64_128_then_130",
                    {{0x100, true, 1}, {0x140, true, 1}, {0x1C0, true, 1}, {0x242, true, 1}},
                    {{0, 3, true}, {3, 4, false}}},
        ClusterCase{"different_states_128_apart", {{0x100, false, 1}, {0x180, true, 1}}, {{0, 1, false}, {1, 2, false}}},
        ClusterCase{"two_are_no_candidate", {{0x100, false, 1}, {0x104, false, 1}}, {{0, 2, false}}},
        ClusterCase{"state_change_splits_a_tight_run",
                    {{0x100, true, 1}, {0x102, true, 1}, {0x104, false, 1}, {0x108, false, 1}, {0x10C, false, 1}},
                    {{0, 2, false}, {2, 5, true}}},
        ClusterCase{"descending_pc_splits", {{0x200, true, 1}, {0x100, true, 1}}, {{0, 1, false}, {1, 2, false}}}),
    [](const ::testing::TestParamInfo<ClusterCase>& p) { return std::string(p.param.name); });

// ---- Reports -----------------------------------------------------------------------------

class ReportTest : public ::testing::Test {
 protected:
  // The records, the program identity and the interpreted-run reason are process-wide: each case
  // starts with none and leaves none.
  ReportTest() { clear(); }
  // The symbol table is dropped here and not in clear(), because typical_session is what fills it.
  // Left registered, its name would show up as "near gf_thumb" in the stdout lines of later cases
  // in the same process.
  ~ReportTest() override {
    clear();
    gba_symbol_register_cart(nullptr, 0);
  }
  // g_interp_insns is not touched directly, so cases that expect interpreted_insns=0 after another
  // case in the same process rely on self_heal_reset to zero it.
  static void clear() {
    gbavantro::self_heal_reset();
    gbavantro::self_heal_set_program_identity(nullptr, nullptr, nullptr);
    gbavantro::self_heal_set_interpreted_run(gbavantro::InterpretedRun::no);
  }

  // Repeating the same address and state raises that record's bridged count instead of adding a
  // record: times = 2 is reported as one line ending in x2.
  static void miss(std::uint32_t pc, bool thumb, int times = 1) {
    for (int i = 0; i < times; ++i) gbavantro::self_heal_record_miss(pc, thumb);
  }

  // One BIOS miss alone, then three Thumb misses 64 and 128 bytes apart: a candidate run.
  static void typical_session() {
    // Static storage keeps the rows alive after this function returns, since the registration is
    // handed a pointer to them. The three Thumb misses lie within 0x100 bytes of the symbol's
    // start and are reported near it; the BIOS miss gets no name.
    static const GbaSymbolEntry symbols[] = {{0x08000100, 0x100, "gf_thumb"}};
    gba_symbol_register_cart(symbols, 1);
    gbavantro::self_heal_set_program_identity("VELOCARIA", "AVLE", "abc");
    // The order of the calls is the order of the reported records. The ARM miss comes first, so
    // the change of state alone already keeps it out of the Thumb run.
    miss(0x00000200, false);
    miss(0x08000100, true);
    miss(0x08000140, true, 2);
    miss(0x080001C0, true);
    // No guest code runs in these cases, so the count is planted by hand. It must follow the
    // fixture's reset, which would otherwise clear it.
    gbavantro::g_interp_insns = 1234;
  }

  gbavantro::testing::TempDir dir;
};

// Every line begins with #, so the generator can skip the whole header when it reads the proposal
// back. The dashes are compared as UTF-8 bytes.
constexpr const char* kProposalHeader =
    "# vantro_master_misses.toml.frag — AUTO-GENERATED proposal.\n"
    "# These guest PCs were reached by runtime_dispatch with no generated\n"
    "# function and were bridged through the interpreter this session.\n"
    "# A HUMAN reviews them; the translation reads this file as it is:\n"
    "#   cmake ... -DGBAVANTRO_GEN_CONFIG=<this file>\n"
    "# (or append it to the file that option already names) and build\n"
    "# again. Nothing merges it on its own.\n"
    "#\n"
    "# Proposal shapes:\n"
    "#   [[extra_func]]  — a standalone missed function entry.\n"
    "#   [[jump_table]]  — flagged in a comment when a tight run of\n"
    "#       consecutive same-mode misses looks like a computed-jump\n"
    "#       switch's case targets. Sizing the table covers the whole\n"
    "#       switch in ONE entry; prefer it over the per-case [[extra_func]].\n"
    "# BIOS PCs (< 0x4000) seed the BIOS image, all others the cartridge.\n";

TEST_F(ReportTest, WithoutMissesOnlyTheFullyStaticLineAndNoFileIsTouched) {
  // The file exists beforehand with known content because merely opening it for writing would
  // truncate it; a check for a missing file would not notice that.
  const std::string path = dir.write("proposal.toml", std::string("keep me"));
  ::testing::internal::CaptureStdout();
  gbavantro::self_heal_write_report(path.c_str());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "self_heal_coverage=FULLY_STATIC dispatch_misses=0 interpreted_insns=0 healed_native=0\n");
  EXPECT_EQ(read_text(path), "keep me");
}

TEST_F(ReportTest, StdoutLinesAndProposalOfATypicalSession) {
  typical_session();
  const std::string path = dir.file("proposal.toml");
  ::testing::internal::CaptureStdout();
  gbavantro::self_heal_write_report(path.c_str());
  // dispatch_misses counts distinct addresses, not bridges: the session bridged 1 + 1 + 2 + 1 = 5
  // times but reports 4. The per-address lines carry the individual counts.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "self_heal_coverage=NOT_STATIC dispatch_misses=4 interpreted_insns=1234 healed_native=0 native_calls=0 "
            "inflight=0 failed=0\n"
            "  (the interpreter bridged 4 distinct PC(s) this session; see " + path +
            " for [[extra_func]] / [[jump_table]] proposals — review them, then build with -DGBAVANTRO_GEN_CONFIG=" +
            path + " (or append it to the file that option names); never merged on its own)\n"
            "  1 jump-table candidate region(s) flagged — prefer a sized [[jump_table]] over the per-PC "
            "[[extra_func]] runs.\n"
            "    bridged 0x00000200 (arm) x1\n"
            "    bridged 0x08000100 (thumb) x1 near gf_thumb\n"
            "    bridged 0x08000140 (thumb) x2 near gf_thumb\n"
            "    bridged 0x080001C0 (thumb) x1 near gf_thumb\n");

  // Belongs to the note of each entry inside the candidate run; the lone BIOS entry has the plain
  // note.
  const std::string suffix = "; part of a JUMP-TABLE CANDIDATE (prefer a sized [[jump_table]])";
  // The banner stands once, ahead of the first entry of its run. Its address range includes the
  // last miss, 0x080001C0, although the run's end index is exclusive. The suggested [[jump_table]]
  // is commented out, as its base and count are left for a human to fill in.
  EXPECT_EQ(read_text(path),
            std::string(kProposalHeader) +
                "#\n# game:  VELOCARIA\n# code:  AVLE\n# sha1:  abc\n\n"
                "[[extra_func]]\naddr = 0x00000200\nmode = \"arm\"\n"
                "note = \"proposed from self-heal miss-log; bridged x1\"\n\n"
                "# ── JUMP-TABLE CANDIDATE: 3 consecutive thumb misses in [0x08000100, 0x080001C0] ──\n"
                "# Likely the case targets of a computed-jump switch the finder\n"
                "# could not size. PREFER one sized [[jump_table]] over the 3\n"
                "# [[extra_func]] below: find the abs32 table base (the\n"
                "# `ldr rT,[pc,#..]; add rT,index<<2; ldr/mov pc` dispatcher) and\n"
                "# add, in their place:\n#   [[jump_table]]\n#   addr = <base>\n#   count = <CMP bound>\n"
                "#   stride = 4\n#   format = \"abs32\"\n#   entries_mode = \"auto\"\n"
                "[[extra_func]]\naddr = 0x08000100\nmode = \"thumb\"\n"
                "note = \"proposed from self-heal miss-log; bridged x1" + suffix + "\"\n\n"
                "[[extra_func]]\naddr = 0x08000140\nmode = \"thumb\"\n"
                "note = \"proposed from self-heal miss-log; bridged x2" + suffix + "\"\n\n"
                "[[extra_func]]\naddr = 0x080001C0\nmode = \"thumb\"\n"
                "note = \"proposed from self-heal miss-log; bridged x1" + suffix + "\"\n\n");
}

// The advice the report gives works: the proposal is a configuration of the generator as it is
// written, alone or after lines of seeds, and seeds exactly the addresses that missed.
TEST_F(ReportTest, ProposalIsAGeneratorConfigurationAsWritten) {
  using gbavantro::CpuMode;
  typical_session();
  const std::string path = dir.file("proposal.toml");
  ::testing::internal::CaptureStdout();
  // The capture only keeps the report out of the test log; its text is checked elsewhere. It must
  // be ended before another capture can start.
  gbavantro::self_heal_write_report(path.c_str());
  ::testing::internal::GetCapturedStdout();
  const std::string proposal = read_text(path);
  // The comparison below is between vectors, so it checks the order and the CPU state of the seeds
  // as well as their addresses.
  const std::vector<std::pair<std::uint32_t, CpuMode>> missed = {
      {0x00000200, CpuMode::ARM}, {0x08000100, CpuMode::THUMB}, {0x08000140, CpuMode::THUMB},
      {0x080001C0, CpuMode::THUMB}};
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<std::uint32_t, CpuMode>> seeds;
  };
  // Expected seeds follow the order of the text: the line put in front comes first, then the
  // proposal's entries.
  std::vector<std::pair<std::uint32_t, CpuMode>> after_seed = {{0x08000400, CpuMode::THUMB}};
  after_seed.insert(after_seed.end(), missed.begin(), missed.end());
  // The second text mixes a plain seed line with TOML tables, which is what a user gets by
  // appending the proposal to an existing seed file.
  const Case cases[] = {{"alone", proposal, missed},
                        {"after a seed line", "seed 0x08000400 thumb\n" + proposal, after_seed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each text is parsed into a fresh configuration, so seeds of the first case cannot count
    // towards the second.
    gbavantro::gen::GenConfig config;
    std::string error;
    ASSERT_TRUE(gbavantro::gen::parse_gen_config(c.text, &config, &error)) << error;
    std::vector<std::pair<std::uint32_t, CpuMode>> seeds;
    for (const gbavantro::gen::SeedLine& seed : config.seeds) {
      EXPECT_FALSE(seed.is_explicit);
      seeds.emplace_back(seed.addr, seed.mode);
    }
    EXPECT_EQ(seeds, c.seeds);
    // The jump-table advice consists of comments only, so the candidate region must not turn into
    // a table by itself.
    EXPECT_TRUE(config.jump_tables.empty());
  }
}

// A run that never entered translated code has no coverage to report: the line says so and why,
// no proposal is written, and the summary agrees.
TEST_F(ReportTest, AWholeInterpretedRunReportsItsReasonInsteadOfACoverage) {
  using gbavantro::InterpretedRun;
  const std::pair<InterpretedRun, const char*> cases[] = {{InterpretedRun::forced, "forced"},
                                                          {InterpretedRun::images_differ, "images_differ"}};
  // No miss is recorded in this loop, so the reason alone decides the coverage word. Each reason
  // also names its own file, which keeps the two existence checks independent.
  for (const auto& [why, reason] : cases) {
    SCOPED_TRACE(reason);
    gbavantro::self_heal_set_interpreted_run(why);
    const std::string path = dir.file(std::string(reason) + ".toml");
    ::testing::internal::CaptureStdout();
    gbavantro::self_heal_write_report(path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string("self_heal_coverage=INTERPRETED reason=") + reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(gbavantro::self_heal_misses_json().find("\"coverage\":\"INTERPRETED\""), std::string::npos);
  }
  // With the reason withdrawn, the same empty records are reported as FULLY_STATIC again. The null
  // path is accepted here because there is nothing to propose.
  gbavantro::self_heal_set_interpreted_run(InterpretedRun::no);
  ::testing::internal::CaptureStdout();
  gbavantro::self_heal_write_report(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "self_heal_coverage=FULLY_STATIC dispatch_misses=0 interpreted_insns=0 healed_native=0\n");
}

// The count of 1 is part of the text, so it fits only sessions with a single distinct miss.
constexpr const char* kNoFileAskedFor =
    "  (the interpreter bridged 1 distinct PC(s) this session; no proposal file was asked for: run again with "
    "GBAVANTRO_MISS_FRAG=<file> and it writes their [[extra_func]] / [[jump_table]] proposals there, to review and "
    "build with -DGBAVANTRO_GEN_CONFIG=<file>)\n";

// A run given no proposal file names the switch that writes one, rather than a file it never wrote.
TEST_F(ReportTest, NullPathNamesTheSwitchThatWritesAProposalAndWritesNothing) {
  // No symbol is registered and one miss is too few for a candidate, so the expected output has
  // neither a "near" name nor a jump-table line.
  miss(0x08000000, false);
  ::testing::internal::CaptureStdout();
  gbavantro::self_heal_write_report(nullptr);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "self_heal_coverage=NOT_STATIC dispatch_misses=1 interpreted_insns=0 healed_native=0 native_calls=0 "
            "inflight=0 failed=0\n" + std::string(kNoFileAskedFor) + "    bridged 0x08000000 (arm) x1\n");
  // Guards against a placeholder appearing where a file path would stand.
  EXPECT_EQ(out.find("(none)"), std::string::npos);
}

// The forms the README shows for the proposal file are what the generator reads: an
// [[extra_func]] and a sized [[jump_table]], as the README's example block writes them.
TEST_F(ReportTest, TheReadmesProposalFormsAreAGeneratorConfiguration) {
  // An unreadable README comes back as an empty string and is caught by the search for the block
  // just below.
  const std::string readme = read_text(GBAVANTRO_SOURCE_DIR "/README.md");
  // The leading newline ties the match to the start of a line with exactly four spaces of indent.
  // The result points at that newline, hence the first + 1 where the block is cut out.
  const std::size_t first = readme.find("\n    [[extra_func]]\n");
  ASSERT_NE(first, std::string::npos) << "no indented example block opening with [[extra_func]] in README.md";
  // The indented block: every line from there on that is indented or empty.
  std::string block;
  std::istringstream lines(readme.substr(first + 1));
  // rfind with position 0 tests for a prefix. Empty lines stay in the block because they separate
  // its tables; the first non-empty line with less than four spaces of indent ends it.
  for (std::string line; std::getline(lines, line) && (line.empty() || line.rfind("    ", 0) == 0);) {
    // Removes the four columns of Markdown indent, so "    [[extra_func]]" becomes
    // "[[extra_func]]", while any deeper indent survives.
    block += (line.empty() ? line : line.substr(4)) + "\n";
  }
  gbavantro::gen::GenConfig config;
  std::string error;
  ASSERT_TRUE(gbavantro::gen::parse_gen_config(block, &config, &error)) << error << "\n" << block;
  // Both size checks are fatal because the lines after them index element 0.
  ASSERT_EQ(config.seeds.size(), 1u) << block;
  EXPECT_EQ(config.seeds[0].mode, gbavantro::CpuMode::THUMB);
  ASSERT_EQ(config.jump_tables.size(), 1u) << block;
  const gbavantro::gen::JumpTableLine& table = config.jump_tables[0];
  EXPECT_GT(table.count, 1u) << "a sized table";
  EXPECT_EQ(table.stride, 4u);
  EXPECT_TRUE(table.auto_mode);
}

TEST_F(ReportTest, UnknownIdentityInTheProposalEmptyInTheSummary) {
  // The fixture has set all three identity texts to null. The proposal spells that out as
  // (unknown) for its human reader, while the JSON keeps the keys with empty strings.
  miss(0x08000000, false);
  const std::string path = dir.file("p.toml");
  ::testing::internal::CaptureStdout();
  gbavantro::self_heal_write_report(path.c_str());
  ::testing::internal::GetCapturedStdout();
  EXPECT_NE(read_text(path).find("#\n# game:  (unknown)\n# code:  (unknown)\n# sha1:  (unknown)\n\n"),
            std::string::npos);
  EXPECT_EQ(gbavantro::self_heal_misses_json().rfind("{\"ok\":true,\"program\":\"\",\"code\":\"\",\"sha1\":\"\",", 0),
            0u);
}

TEST_F(ReportTest, UnopenableProposalIsReportedAndStdoutStillPrinted) {
  miss(0x08000000, false);
  // The parent folders do not exist and the report is not expected to create them, so opening the
  // file fails.
  const std::string path = dir.file("no/such/folder/p.toml");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  gbavantro::self_heal_write_report(path.c_str());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "self_heal: could not open " + path + " for the miss proposal\n");
  // The failure costs only the file: the bridged lines still appear, and the summary line points
  // back to the message on stderr instead of advising to use a file that is not there.
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("    bridged 0x08000000 (arm) x1\n"), std::string::npos);
  EXPECT_NE(out.find("  (the interpreter bridged 1 distinct PC(s) this session; no proposal written: " + path +
                     " could not be written, as said above)\n"),
            std::string::npos)
      << "no file was written:\n" << out;

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(gbavantro::self_heal_write_coverage_json(path.c_str()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "self_heal: could not open " + path + " for the coverage summary\n");
  // A null path is refused with false too, just like one that cannot be opened.
  EXPECT_FALSE(gbavantro::self_heal_write_coverage_json(nullptr));
}

TEST_F(ReportTest, JsonSummaryOfATypicalSession) {
  typical_session();
  // The misses keep the order they were recorded in. Each one carries the candidate flag of its
  // run, so the three Thumb entries say true and the BIOS entry false, matching the single
  // candidate region.
  EXPECT_EQ(gbavantro::self_heal_misses_json(),
            "{\"ok\":true,\"program\":\"VELOCARIA\",\"code\":\"AVLE\",\"sha1\":\"abc\",\"coverage\":\"NOT_STATIC\","
            "\"enabled\":false,\"distinct_misses\":4,\"interpreted_insns\":1234,\"healed_native\":0,"
            "\"native_calls\":0,\"inflight\":0,\"failed\":0,\"jump_table_candidate_regions\":1,\"misses\":["
            "{\"pc\":\"0x00000200\",\"mode\":\"arm\",\"bridged\":1,\"healed\":false,\"native_calls\":0,"
            "\"jump_table_candidate\":false},"
            "{\"pc\":\"0x08000100\",\"mode\":\"thumb\",\"bridged\":1,\"healed\":false,\"native_calls\":0,"
            "\"jump_table_candidate\":true},"
            "{\"pc\":\"0x08000140\",\"mode\":\"thumb\",\"bridged\":2,\"healed\":false,\"native_calls\":0,"
            "\"jump_table_candidate\":true},"
            "{\"pc\":\"0x080001C0\",\"mode\":\"thumb\",\"bridged\":1,\"healed\":false,\"native_calls\":0,"
            "\"jump_table_candidate\":true}]}");

  const std::string path = dir.file("coverage.json");
  EXPECT_TRUE(gbavantro::self_heal_write_coverage_json(path.c_str()));
  // The file holds the same text as the in-memory summary plus one closing newline.
  EXPECT_EQ(read_text(path), gbavantro::self_heal_misses_json() + "\n");
}

TEST_F(ReportTest, JsonSummaryWithoutMissesIsComplete) {
  // Without misses every key is still present, with zeros and an empty array, so a reader needs no
  // special case for a fully static run.
  EXPECT_EQ(gbavantro::self_heal_misses_json(),
            "{\"ok\":true,\"program\":\"\",\"code\":\"\",\"sha1\":\"\",\"coverage\":\"FULLY_STATIC\",\"enabled\":false,"
            "\"distinct_misses\":0,\"interpreted_insns\":0,\"healed_native\":0,\"native_calls\":0,\"inflight\":0,"
            "\"failed\":0,\"jump_table_candidate_regions\":0,\"misses\":[]}");
}

// The raw bytes given as identity, and the same text as it must stand between the quotes in the
// JSON.
struct EscapeCase {
  const char* name;
  std::string title;
  std::string json;
};

// ReportTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class IdentityEscapeTest : public ReportTest, public ::testing::WithParamInterface<EscapeCase> {};

// Header texts come from the cartridge and may hold anything; the summary stays valid JSON.
TEST_P(IdentityEscapeTest, IdentityTextsAreEscaped) {
  const EscapeCase& c = GetParam();
  // The same text goes into all three fields, so each of them is shown to be escaped.
  gbavantro::self_heal_set_program_identity(c.title.c_str(), c.title.c_str(), c.title.c_str());
  const std::string expected = "{\"ok\":true,\"program\":\"" + c.json + "\",\"code\":\"" + c.json + "\",\"sha1\":\"" +
                               c.json + "\",\"coverage\"";
  EXPECT_EQ(gbavantro::self_heal_misses_json().rfind(expected, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IdentityEscapeTest,
    ::testing::Values(EscapeCase{"plain", "VELOCARIA", "VELOCARIA"},
                      EscapeCase{"quote_and_backslash", "A\"B\\C", "A\\\"B\\\\C"},
                      EscapeCase{"control_characters", "A\nB\tC\x01", "A\\nB\\tC\\u0001"},
                      EscapeCase{"utf8_passes_through", "Vélo—🏁", "Vélo—🏁"},
                      EscapeCase{"stray_high_bytes", "A\xE9\xFF", "A\\u00e9\\u00ff"},
                      EscapeCase{"truncated_sequence", "A\xE2\x80", "A\\u00e2\\u0080"}),
    [](const ::testing::TestParamInfo<EscapeCase>& p) { return std::string(p.param.name); });

TEST_F(ReportTest, NullDeviceNameLeavesNoFileBehind) {
  typical_session();
  const auto old_cwd = std::filesystem::current_path();
  // Where NUL is an ordinary file name, a file created under it would land in this empty folder
  // and be found by the last check.
  std::filesystem::current_path(dir.path());
  ::testing::internal::CaptureStdout();
  gbavantro::self_heal_write_report("NUL");
  const std::string out = ::testing::internal::GetCapturedStdout();
  const bool written = gbavantro::self_heal_write_coverage_json("NUL");
  // Restored before the expectations, so neither the later cases nor the removal of the folder
  // depend on how they turn out.
  std::filesystem::current_path(old_cwd);
  EXPECT_TRUE(written);
  EXPECT_NE(out.find("this session; no proposal file was asked for:"), std::string::npos)
      << "\"NUL\" is no file:\n" << out;
  // The name must be handled like a missing path, not printed as the place of a proposal.
  EXPECT_EQ(out.find("NUL"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The debug server builds the summary on its own thread while the guest records misses.
TEST_F(ReportTest, SummaryWhileMissesAreRecorded) {
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      const std::string json = gbavantro::self_heal_misses_json();
      // Every snapshot must be a finished document, even when it is taken between two records. A
      // failed ASSERT here returns from the lambda only and so ends the reader, not the test.
      ASSERT_EQ(json.substr(json.size() - 2), "]}");
    }
  });
  for (std::uint32_t i = 0; i < 2000; ++i) {
    // Addresses step by 4 and the state alternates, so each miss is a new record and a run of its
    // own.
    miss(0x08000000 + 4 * i, (i & 1) != 0);
    gbavantro::g_interp_insns.fetch_add(3);
  }
  done = true;
  // The reader uses done by reference and reads the shared records, so it has to end before this
  // scope and the fixture's cleanup do.
  reader.join();
  EXPECT_EQ(gbavantro::self_heal_distinct_misses(), 2000u);
}

}  // namespace
