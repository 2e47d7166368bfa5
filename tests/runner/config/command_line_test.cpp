// The runner's command line: pre-scan, parser, window default and environment overrides.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner/config/args_build.h"
#include "runner/config/cli.h"
#include "runner/config/text_parse.h"

namespace gbavantro {
namespace {

// argv with the program name in front, as main receives it.
class Argv {
 public:
  // The program name goes in before any pointer is taken. Inserting at the front moves the
  // strings, and a short string keeps its characters inside the object itself, so a pointer taken
  // earlier could be left pointing at the wrong place.
  explicit Argv(std::vector<std::string> args) : storage_(std::move(args)) {
    storage_.insert(storage_.begin(), "VelocariaVantro");
    for (std::string& s : storage_) pointers_.push_back(s.data());
    // C++ guarantees main a null pointer at argv[argc], so the list ends with one here too.
    pointers_.push_back(nullptr);
  }
  // Counted from the strings, because the pointer list is one longer: {"--rom", "x"} gives argc 3
  // and four pointers.
  int argc() const { return static_cast<int>(storage_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  // Owns the characters that pointers_ refers to. It must not grow or change after construction,
  // and a copied Argv would still point into the strings of its source.
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

// One row of the argument table: the arguments without the program name, the expected outcome, and
// an optional look at the parsed fields.
struct CliCase {
  const char* name;
  std::vector<std::string> args;
  const char* error;  // null: accepted
  // May be null when the outcome alone matters. It runs for refused rows as well, which is how
  // they show what a refusal leaves behind.
  std::function<void(const Args&)> check;
};

// Runs the pre-scan and then the parser on the same Args, starting from the defaults. The Args
// come back even when the parser refuses, holding whatever was stored up to that point; the caller
// tells the two apart by *ok.
Args parse(std::vector<std::string> args, bool* ok, std::string* error) {
  Argv argv(std::move(args));
  Args parsed = default_args();
  prescan_config_path(argv.argc(), argv.argv(), &parsed);
  *ok = parse_cli(argv.argc(), argv.argv(), &parsed, error);
  return parsed;
}

TEST(CommandLine, TableOfArguments) {
  // Every row starts from fresh defaults, so rows cannot affect each other. The widescreen rows
  // follow width = 240 + 2 * value: 40 gives 320, and 1073741703 gives 2147483646, which is
  // INT_MAX - 1. One more would give 2147483648, which no longer fits an int, so it is refused.
  const std::vector<CliCase> cases = {
      {"no arguments", {}, nullptr, [](const Args& a) {
         EXPECT_EQ(a.config_path, "game.toml");
         EXPECT_EQ(a.frames, -1);
         EXPECT_EQ(a.scale, 3);
         // Three states: -1 means neither switch was given, while 0 and 1 are explicit choices.
         // The "flags" row below gets 0 from --no-bios-skip-intro.
         EXPECT_EQ(a.bios_skip_intro, -1);
       }},
      {"last config wins", {"--config", "a.toml", "b.toml"}, nullptr,
       [](const Args& a) { EXPECT_EQ(a.config_path, "b.toml"); }},
      {"joined config is no option", {"--config=x.toml"}, "unknown argument --config=x.toml", nullptr},
      {"value flag at the end", {"--rom"}, "missing value for --rom",
       [](const Args& a) { EXPECT_EQ(a.config_path, "game.toml"); }},
      {"value taken whatever it looks like", {"--rom", "--window"}, nullptr, [](const Args& a) {
         // A value option takes the next argument without looking at it, so --window becomes the
         // path here and never acts as a switch.
         EXPECT_EQ(a.rom_path, "--window");
         EXPECT_FALSE(a.window);
       }},
      {"steps hex", {"--steps", "0x10"}, nullptr, [](const Args& a) {
         // The prefix picks the base: 0x10 is read as 16, and 010 in the next row as octal 8.
         EXPECT_EQ(a.steps, 16);
         EXPECT_TRUE(a.has_steps);
       }},
      {"steps octal", {"--steps", "010"}, nullptr, [](const Args& a) { EXPECT_EQ(a.steps, 8); }},
      {"steps trailing text", {"--steps", "12abc"}, "invalid --steps value", nullptr},
      {"steps beyond 32 bits refused", {"--steps", "99999999999"}, "invalid --steps value", nullptr},
      {"steps negative refused", {"--steps", "-5"}, "invalid --steps value", nullptr},
      {"frames beyond 32 bits refused", {"--frames", "2147483647999"}, "invalid --frames value", nullptr},
      {"frames negative", {"--frames", "-4"}, nullptr, [](const Args& a) {
         // Unlike --steps, --frames accepts a negative number and stores it unchanged. has_frames
         // records that it was given, which the number alone could not show, since the default is
         // negative too.
         EXPECT_EQ(a.frames, -4);
         EXPECT_TRUE(a.has_frames);
       }},
      {"fullscreen flag", {"--fullscreen"}, nullptr, [](const Args& a) { EXPECT_EQ(a.fullscreen, 1); }},
      {"fullscreen clamps high", {"--fullscreen=7"}, nullptr, [](const Args& a) { EXPECT_EQ(a.fullscreen, 2); }},
      {"fullscreen clamps low", {"--fullscreen=-3"}, nullptr, [](const Args& a) { EXPECT_EQ(a.fullscreen, 0); }},
      {"fullscreen empty", {"--fullscreen="}, "invalid --fullscreen value (expected 0..2)", nullptr},
      {"widescreen negative", {"--widescreen", "-1"}, "invalid --widescreen value (expected >= 0)", nullptr},
      {"widescreen zero", {"--view-width", "300", "--widescreen", "0"}, nullptr,
       [](const Args& a) { EXPECT_EQ(a.view_width, 240); }},
      {"widescreen 40", {"--widescreen", "40"}, nullptr, [](const Args& a) { EXPECT_EQ(a.view_width, 320); }},
      {"widescreen largest", {"--widescreen", "1073741703"}, nullptr,
       [](const Args& a) { EXPECT_EQ(a.view_width, INT_MAX - 1); }},
      {"widescreen too large", {"--widescreen", "1073741704"}, "invalid --widescreen value (expected >= 0)", nullptr},
      {"view width below native", {"--view-width", "239"}, "invalid --view-width value (expected >= 240)", nullptr},
      {"observe port zero", {"--tcp-observe", "0"}, "invalid --tcp-observe port", nullptr},
      {"observe port too large", {"--tcp-observe", "65536"}, "invalid --tcp-observe port", nullptr},
      {"refused port keeps the earlier one", {"--tcp-observe", "5", "--tcp-observe", "70000"},
       "invalid --tcp-observe port", [](const Args& a) { EXPECT_EQ(a.tcp_observe_port, 5); }},
      {"observe port", {"--tcp-observe", "65535"}, nullptr,
       [](const Args& a) { EXPECT_EQ(a.tcp_observe_port, 65535); }},
      {"tcp makes quiet", {"--tcp", "4000"}, nullptr, [](const Args& a) {
         EXPECT_EQ(a.tcp_port, 4000);
         // Quiet is a side effect of --tcp, as it is of --window further down; neither row passes
         // a quiet option.
         EXPECT_TRUE(a.quiet);
       }},
      {"tcp beyond 16 bits", {"--tcp", "70000"}, "invalid --tcp value (expected 1..65535)", nullptr},
      {"tcp port zero", {"--tcp", "0"}, "invalid --tcp value (expected 1..65535)", nullptr},
      {"tcp port negative", {"--tcp", "-1"}, "invalid --tcp value (expected 1..65535)", nullptr},
      {"tcp not a number", {"--tcp", "abc"}, "invalid --tcp value (expected 1..65535)", nullptr},
      {"tcp port bounds", {"--tcp", "1", "--tcp", "65535"}, nullptr,
       [](const Args& a) { EXPECT_EQ(a.tcp_port, 65535); }},
      {"refused tcp port keeps the earlier one", {"--tcp", "5", "--tcp", "0"},
       "invalid --tcp value (expected 1..65535)", [](const Args& a) { EXPECT_EQ(a.tcp_port, 5); }},
      {"gyro upper bound", {"--gyro-sensitivity", "4"}, nullptr,
       [](const Args& a) { EXPECT_FLOAT_EQ(a.gyro_sensitivity, 4.0f); }},
      {"gyro lower bound", {"--gyro-sensitivity", "0.25"}, nullptr,
       [](const Args& a) { EXPECT_FLOAT_EQ(a.gyro_sensitivity, 0.25f); }},
      {"gyro above", {"--gyro-sensitivity", "4.01"}, "invalid --gyro-sensitivity value (expected 0.25..4.00)", nullptr},
      {"gyro below", {"--gyro-sensitivity", "0.2"}, "invalid --gyro-sensitivity value (expected 0.25..4.00)", nullptr},
      {"gyro nan", {"--gyro-sensitivity", "nan"}, "invalid --gyro-sensitivity value (expected 0.25..4.00)", nullptr},
      {"gyro trailing", {"--gyro-sensitivity", "2x"}, "invalid --gyro-sensitivity value (expected 0.25..4.00)", nullptr},
      {"linear filter any integer", {"--linear-filter", "5"}, nullptr,
       [](const Args& a) { EXPECT_TRUE(a.linear_filter); }},
      {"sharp filter only 0 or 1", {"--sharp-filter", "5"}, "invalid --sharp-filter value (expected 0 or 1)", nullptr},
      {"affine filter", {"--affine-filter", "1"}, nullptr, [](const Args& a) { EXPECT_TRUE(a.affine_filter); }},
      {"volume bound", {"--volume", "101"}, "invalid --volume value (expected 0..100)", nullptr},
      {"digests", {"--rom-sha1", "ABCDEF", "--bios-sha1", "FEED", "--rom-crc32", "0xDEADBEEF"}, nullptr,
       [](const Args& a) {
         // Digests given in capitals are stored in lower case, while the CRC is stored as a number
         // and may carry a 0x prefix.
         EXPECT_EQ(a.rom_sha1, "abcdef");
         EXPECT_EQ(a.bios_sha1, "feed");
         EXPECT_EQ(a.rom_crc32, 0xDEADBEEFu);
       }},
      {"bad crc reads 0", {"--rom-crc32", "zz"}, nullptr, [](const Args& a) { EXPECT_EQ(a.rom_crc32, 0u); }},
      {"last occurrence wins", {"--scale", "2", "--save", "a.sav", "--save-path", "b.sav", "--scale", "5"}, nullptr,
       [](const Args& a) {
         EXPECT_EQ(a.scale, 5);
         // --save and --save-path fill the same field, so the later of the two wins even though
         // they are spelled differently.
         EXPECT_EQ(a.save_path, "b.sav");
       }},
      {"window makes quiet", {"--window"}, nullptr, [](const Args& a) {
         // window_set is kept apart from window, so an explicit choice can be told from the
         // default.
         EXPECT_TRUE(a.window && a.window_set && a.quiet);
       }},
      {"flags", {"--bios-hle", "--bios-hle-keep-intro", "--no-bios-skip-intro", "--resize-view", "--view-density",
                 "--touch-emulation"}, nullptr, [](const Args& a) {
         EXPECT_TRUE(a.bios_hle && a.bios_hle_keep_intro && a.resize_view && a.view_density && a.touch_emulation);
         EXPECT_EQ(a.bios_skip_intro, 0);
       }},
      {"help passed over", {"--help", "-h"}, nullptr, nullptr},
      {"empty argument", {""}, "unknown argument ", nullptr},
      {"unknown dash argument", {"-x"}, "unknown argument -x", nullptr},
      {"fields before a refusal stay", {"--scale", "4", "--bogus"}, "unknown argument --bogus",
       [](const Args& a) { EXPECT_EQ(a.scale, 4); }},
  };

  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    std::string error;
    const Args a = parse(c.args, &ok, &error);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << error;
    } else {
      EXPECT_FALSE(ok);
      // The whole text must match, including the argument that some messages repeat.
      EXPECT_EQ(error, c.error);
    }
    // Outside the branch on purpose, so refused rows are checked too: after --tcp 5 --tcp 0 the
    // port must still be 5. The test for null is needed because calling an empty std::function
    // throws.
    if (c.check) c.check(a);
  }
}

// "-x" is refused with a message in the table above, so this reaches the path that would write
// one. The return value is then the only report.
TEST(CommandLine, NullErrorPointerIsAllowed) {
  Argv argv({"-x"});
  Args a;
  EXPECT_FALSE(parse_cli(argv.argc(), argv.argv(), &a, nullptr));
}

TEST(CommandLine, EveryValueOptionIsInTheTable) {
  // A listed option followed by a value is consumed whole by the pre-scan, never taken as
  // the configuration file.
  for (std::string_view option : kCliValueFlags) {
    SCOPED_TRACE(std::string(option));
    Argv argv({std::string(option), "1"});
    Args a;
    // The parser is left out because it would refuse some of these pairs, such as --view-width 1,
    // for their value.
    prescan_config_path(argv.argc(), argv.argv(), &a);
    // If an option were missing from the pre-scan's handling, the "1" after it would be taken as
    // the configuration file and show up here.
    EXPECT_EQ(a.config_path, option == "--config" ? "1" : "game.toml");
  }
}

TEST(TextParse, IntegersAndHex) {
  struct Row {
    const char* text;
    bool ok;
    int value;
  };
  // Leading blanks are accepted but trailing ones are not, and a prefix without digits is no
  // number. The last rows sit on the limits of int: 2147483648 is one past INT_MAX and refused,
  // while INT_MIN itself is accepted.
  const Row rows[] = {{"0x10", true, 16}, {"010", true, 8}, {" -7", true, -7}, {"7 ", false, 0},
                      {"", false, 0},     {"0x", false, 0}, {"-99999999999", false, 0},
                      {"2147483648", false, 0}, {"-2147483648", true, INT_MIN}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // A marker that no row expects, so a refused text can be seen to leave the output untouched.
    int v = 12345;
    EXPECT_EQ(parse_int(r.text, &v), r.ok);
    EXPECT_EQ(v, r.ok ? r.value : 12345);
  }
  // parse_hex_u32 has no way to report failure, so bad text and a real zero both give 0. 1ffffffff
  // needs 33 bits and gives 0 instead of being cut to 0xFFFFFFFF.
  EXPECT_EQ(parse_hex_u32("0xFFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_EQ(parse_hex_u32("1ffffffff"), 0u);
  EXPECT_EQ(parse_hex_u32("0x"), 0u);
  EXPECT_EQ(parse_hex_u32("c0ffee"), 0xC0FFEEu);
  EXPECT_EQ(trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(lower_ascii("AbC"), "abc");
}

TEST(WindowDefault, DecidedOnlyWithoutLimits) {
  struct Row {
    std::vector<std::string> args;
    bool window;
    bool quiet;
    int frames;
  };
  // The values expected after both parsing and the window default. A step, frame or TCP argument
  // keeps the window closed and frames as parsed; the quiet in the TCP row comes from the parser.
  const Row rows[] = {
      {{}, true, true, -1},
      {{"--no-window"}, false, false, 1},  // exactly one headless frame
      {{"--window"}, true, true, -1},
      {{"--steps", "5"}, false, false, -1},
      {{"--frames", "9"}, false, false, 9},
      {{"--tcp", "4000"}, false, true, -1},
  };
  for (const Row& r : rows) {
    bool ok = false;
    std::string error;
    Args a = parse(r.args, &ok, &error);
    ASSERT_TRUE(ok) << error;
    apply_window_default(true, &a);
    EXPECT_EQ(a.window, r.window);
    EXPECT_EQ(a.quiet, r.quiet);
    EXPECT_EQ(a.frames, r.frames);
  }
  // With false passed and no limits given, the result matches --no-window: no window and a single
  // frame.
  Args headless;
  apply_window_default(false, &headless);
  EXPECT_FALSE(headless.window);
  EXPECT_EQ(headless.frames, 1);
}

TEST(LaunchDescription, SuppliesNameAndDigests) {
  RunOptions options;
  options.title = "Some Game";
  options.expected_rom_sha1 = "ABCDEF0123";
  options.expected_rom_crc32 = 0x1234;
  Args a;
  apply_launch_description(options, &a);
  EXPECT_EQ(a.short_name, "Some Game");
  EXPECT_EQ(a.rom_sha1, "abcdef0123");
  EXPECT_EQ(a.rom_crc32, 0x1234u);

  RunOptions empty;
  empty.title = "";
  empty.expected_rom_sha1 = "";
  apply_launch_description(empty, &a);  // nothing supplied: nothing changes
  // The same Args are used again so that values from the first description are there to be lost if
  // the second call overwrote them.
  EXPECT_EQ(a.short_name, "Some Game");
  EXPECT_EQ(a.rom_sha1, "abcdef0123");
}

TEST(LaunchDescription, ThisGameSuppliesNoCallbacks) {
  const RunOptions o = game_run_options();
  EXPECT_STREQ(o.title, "Velocaria (USA)");
  // Both limits equal 240, the smallest width that --view-width accepts in the argument table.
  EXPECT_EQ(o.max_view_width, 240);
  EXPECT_EQ(o.resize_view_max_width, 240);
  EXPECT_EQ(o.rewind_seconds, 0);
  EXPECT_EQ(o.rewind_interval, 15);
  EXPECT_EQ(o.fast_forward_multiplier, 4);
  EXPECT_STREQ(o.default_save_path, "saves/velocaria_usa.sav");
  EXPECT_FALSE(o.netplay_session);
  // The callbacks are pinned as null, so giving this game one means changing this test as well.
  EXPECT_EQ(o.frame_callback, nullptr);
  EXPECT_EQ(o.touch_provider, nullptr);
  EXPECT_EQ(o.host_overlay, nullptr);
  EXPECT_EQ(o.game_tcp_command, nullptr);
  EXPECT_EQ(o.game_diagnostics, nullptr);
  EXPECT_EQ(o.solar_provider, nullptr);
  EXPECT_EQ(o.view_policy, nullptr);
}

struct EnvCase {
  const char* name;
  const char* value;  // null: unset
  std::vector<std::string> args;
  std::function<void(const Args&)> check;
};

// Switches assign in both directions when set, also against the command line.
TEST(EnvironmentOverrides, BeatTheCommandLine) {
  // "01" switches off, so a switch is neither read as a number nor compared with "0" as a whole.
  // The port reads 8080 from "8080x", where the command line refuses trailing text in numbers such
  // as --steps 12abc. A port of 70000 is out of range and leaves the 7000 already parsed.
  const std::vector<EnvCase> cases = {
      {"GBAVANTRO_BIOS_HLE", "0", {"--bios-hle"}, [](const Args& a) { EXPECT_FALSE(a.bios_hle); }},
      {"GBAVANTRO_BIOS_HLE", "", {"--bios-hle"}, [](const Args& a) { EXPECT_FALSE(a.bios_hle); }},
      {"GBAVANTRO_BIOS_HLE", "yes", {}, [](const Args& a) { EXPECT_TRUE(a.bios_hle); }},
      {"GBAVANTRO_BIOS_HLE", nullptr, {"--bios-hle"}, [](const Args& a) { EXPECT_TRUE(a.bios_hle); }},
      {"GBAVANTRO_BIOS_HLE_KEEP_INTRO", "1", {}, [](const Args& a) { EXPECT_TRUE(a.bios_hle_keep_intro); }},
      {"GBAVANTRO_BIOS_SKIP_INTRO", "1", {"--no-bios-skip-intro"},
       [](const Args& a) { EXPECT_EQ(a.bios_skip_intro, 1); }},
      {"GBAVANTRO_BIOS_SKIP_INTRO", "0", {"--bios-skip-intro"}, [](const Args& a) { EXPECT_EQ(a.bios_skip_intro, 0); }},
      {"GBAVANTRO_RESIZE_VIEW", "0", {"--resize-view"}, [](const Args& a) { EXPECT_FALSE(a.resize_view); }},
      {"GBAVANTRO_TOUCH_EMULATION", "1", {}, [](const Args& a) { EXPECT_TRUE(a.touch_emulation); }},
      {"GBAVANTRO_VIEW_DENSITY", "01", {"--view-density"}, [](const Args& a) { EXPECT_FALSE(a.view_density); }},
      {"GBAVANTRO_TCP_OBSERVE", "8080x", {"--tcp-observe", "7000"},
       [](const Args& a) { EXPECT_EQ(a.tcp_observe_port, 8080); }},
      {"GBAVANTRO_TCP_OBSERVE", "70000", {"--tcp-observe", "7000"},
       [](const Args& a) { EXPECT_EQ(a.tcp_observe_port, 7000); }},
      {"GBAVANTRO_VIEW_ZOOM", "2.5", {}, [](const Args& a) { EXPECT_FLOAT_EQ(a.view_zoom, 2.5f); }},
      {"GBAVANTRO_VIEW_ZOOM", "5", {}, [](const Args& a) { EXPECT_FLOAT_EQ(a.view_zoom, 1.0f); }},
  };
  for (const EnvCase& c : cases) {
    // The null case needs its own text, because a std::string cannot be built from a null pointer.
    SCOPED_TRACE(std::string(c.name) + "=" + (c.value ? c.value : "<unset>"));
    // The environment belongs to the whole process, so the unset case actively removes a variable
    // that the test may have inherited.
    if (c.value) {
      ::setenv(c.name, c.value, 1);
    } else {
      ::unsetenv(c.name);
    }
    bool ok = false;
    std::string error;
    Args a = parse(c.args, &ok, &error);
    ASSERT_TRUE(ok) << error;
    // Applied after parsing, which is what lets the environment win over the arguments.
    apply_env_overrides(&a);
    // Called without a null test, unlike in the argument table, so every row here must supply a
    // check.
    c.check(a);
    ::unsetenv(c.name);
  }
}

}  // namespace
}  // namespace gbavantro
