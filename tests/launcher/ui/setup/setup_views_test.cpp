// The setup wizard and its progress modal on Dear ImGui's null backend.
#include <cstring>
#include <string>

#include "setup_fixture.h"

namespace launcher_ui_test {
namespace {

using launcher_setup::SystemKind;

// Draws the setup wizard and the progress modal from model states and reads the result back from
// the text log, the popup windows and the vertices in their draw lists. Direct calls to the
// launcher_setup helpers check the system kind, the warning rule and the cutting of statuses
// beside the drawn views. With setup jobs on, job_running decides which of the two popups appears,
// and the views write their outcome to setup_open and result in the same model. A check on the
// views therefore needs frames drawn after the last change to m_.
TEST_F(SetupViewsTest, SystemKindFromNameSubstrings) {
  const struct {
    const char* name;
    SystemKind kind;
  } cases[] = {
      {"PlayStation", SystemKind::kPlayStation},
      {"Sony pLaYsTaTiOn", SystemKind::kPlayStation},
      {"psx", SystemKind::kPlayStation},
      {"PS1 classic", SystemKind::kPlayStation},
      {"GAME BOY ADVANCE", SystemKind::kGameBoyAdvance},
      {"Handheld GBA", SystemKind::kGameBoyAdvance},
      {"super nintendo", SystemKind::kSuperNintendo},
      {"SNES", SystemKind::kSuperNintendo},
      {"", SystemKind::kOther},
      {nullptr, SystemKind::kOther},
      {"GAME BOY", SystemKind::kOther},
  };
  // Matching ignores case and finds a kind's name anywhere in the string: "Handheld GBA" is
  // recognised by its last word. "GAME BOY" without "ADVANCE" is not enough and falls to kOther,
  // as do an empty and a null name.
  for (const auto& c : cases) EXPECT_EQ(launcher_setup::system_kind(c.name), c.kind) << (c.name ? c.name : "null");
}

TEST_F(SetupViewsTest, EachKindHasItsHeadingAndStepTexts) {
  const struct {
    const char* name;
    const char* setup_text;
    const char* bios_title;
    const char* medium_help;
  } cases[] = {
      {"PlayStation", "%s needs a %s to launch. You must legally own the dumps.", "1. PlayStation BIOS (optional)",
       "Open redumper"},
      {"psx", "%s needs a %s to launch. You must legally own the dumps.", "1. PlayStation BIOS (optional)",
       "Open redumper"},
      {"Portable GBA",
       "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below (you must "
       "legally "
       "own these dumps).",
       "1. GBA BIOS (required)", "Select your verified Game Boy Advance ROM (.gba)."},
      {"",
       "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must legally own these "
       "dumps).",
       "1. BIOS", "Select your game ROM file."},
  };
  m_.bios_used = true;
  for (const auto& c : cases) {
    m_.system_name = c.name;
    frames();
    EXPECT_TRUE(text_log::seen("Setup required")) << c.name;
    for (const char* text : {c.setup_text, c.bios_title, c.medium_help, "%s. %s image", "Continue to launcher", "Quit"})
      EXPECT_TRUE(text_log::seen(text)) << c.name << ": " << text;
    // The loop above looks for the format string "%s. %s image"; this looks for what it became,
    // with the step number and the media noun filled in. The BIOS step takes number 1, which
    // leaves 2 for the medium.
    EXPECT_TRUE(text_log::shown("2. ROM image")) << c.name;
  }
  // Without a BIOS step the medium is step 1 and the generic text replaces the kind's own.
  m_.bios_used = false;
  m_.system_name = "Portable GBA";
  frames();
  EXPECT_TRUE(text_log::seen(
      "%s needs a playable %s before you can launch. Pick your file below (you must legally own this dump)."));
  EXPECT_FALSE(text_log::seen("1. GBA BIOS (required)"));
  EXPECT_TRUE(text_log::shown("1. ROM image"));
}

// The fixture leaves setup_open set and this case adds a running job, so both popups have a reason
// to appear; jobs_enabled being off has to override both.
TEST_F(SetupViewsTest, NothingWithoutSetupJobs) {
  m_.jobs_enabled = false;
  m_.job_running = true;
  frames();
  for (const char* text :
       {"Setup required", "Please wait \xE2\x80\x94 %s is working. Do not close this window.", "Quit"})
    EXPECT_FALSE(text_log::seen(text)) << text;
  EXPECT_EQ(popup("First-run setup"), nullptr);
}

// The warning depends on the file's extension, in either case, and on the system. "/discs/bin"
// ends in the same letters without a dot and must not warn, and a .bin file is fine for a system
// other than PlayStation. The text is looked up as a format string, so the path does not have to
// be filled in.
TEST_F(SetupViewsTest, TrackImageWarningForPlayStationBinAndImg) {
  const char* warning =
      "You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack discs are "
      "handled correctly.";
  m_.system_name = "PlayStation";
  m_.rom_chosen = true;
  const struct {
    const char* path;
    bool warns;
  } cases[] = {{"/discs/game (Track 1).BIN", true},
               {"/discs/game.img", true},
               {"/discs/game.cue", false},
               {"/discs/bin", false}};
  for (const auto& c : cases) {
    std::strcpy(m_.rom_path, c.path);
    frames();
    EXPECT_EQ(text_log::seen(warning), c.warns) << c.path;
  }
  m_.system_name = "Portable GBA";
  std::strcpy(m_.rom_path, "/discs/game.bin");
  frames();
  EXPECT_FALSE(text_log::seen(warning));
}

TEST_F(SetupViewsTest, RequiredBuildClosesByItselfUnlessRelaunching) {
  m_.setup_wizard_offered = true;  // the build must be generated before play
  m_.rom_chosen = true;
  std::strcpy(m_.rom_path, "/games/game.sfc");
  frames();
  EXPECT_TRUE(m_.setup_open) << "the build is not there yet";
  EXPECT_FALSE(text_log::seen("Continue to launcher"));
  // Prepared media would let the wizard close on the next frame. Setting result to 3 together with
  // it shows that this value holds the wizard open, and putting it back to 0 lets drawing alone
  // clear setup_open, without a click.
  m_.media_prepared = true;
  m_.result = 3;
  frames();
  EXPECT_TRUE(m_.setup_open) << "a relaunch is under way";
  m_.result = 0;
  frames();
  EXPECT_FALSE(m_.setup_open);
}

// Quit is reached from its neighbour's rectangle: one item spacing past the right edge of the
// finish button, then 10 pixels into Quit. Changing the order of the two buttons, or putting them
// on separate lines, breaks this case.
TEST_F(SetupViewsTest, QuitEndsTheLauncher) {
  frames();
  const text_log::ItemRect* finish = text_log::rect_of("Continue to launcher");
  ASSERT_NE(finish, nullptr);
  // Quit follows the finish button on its line.
  const float x = finish->x1 + ImGui::GetStyle().ItemSpacing.x + 10;
  click(x, (finish->y0 + finish->y1) / 2, [&] { draw(); });
  EXPECT_EQ(m_.result, 2);
}

TEST_F(SetupViewsTest, ProgressModalReplacesTheWizardWhileAJobRuns) {
  // An empty status is replaced by the "Working" text, and a negative progress means that none was
  // reported, so the bar follows job_spinner instead.
  job("", -1.0f);
  m_.job_spinner = 0.3f;
  frames();
  EXPECT_FALSE(text_log::seen("Setup required"));
  EXPECT_TRUE(text_log::seen("Please wait \xE2\x80\x94 %s is working. Do not close this window."));
  EXPECT_TRUE(text_log::shown("Working\xE2\x80\xA6"));
  EXPECT_TRUE(text_log::shown("Setup"));
  ImGuiWindow* w = popup("Setup progress");
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(w->Size.x, 480, 0.5f);
  // Each poll moves the idle bar on; an unreported progress shows it.
  EXPECT_NEAR(bar_fill(w), m_.job_spinner, 0.03f);
  job("Compiling", 0.5f);
  frames();
  // A progress of zero or more is a real share: 0.5 must fill half of the window's content width,
  // whatever the spinner holds.
  EXPECT_NEAR(bar_fill(popup("Setup progress")), 0.5f, 0.03f);
  m_.job_running = false;
  frames();
  EXPECT_TRUE(text_log::seen("Setup required")) << "the wizard is back once the job ended";
}

// The match is case-sensitive for "WARNING", since the lower-case word stays ordinary, while both
// "DO NOT" and "Do not" count, also in the middle of a text. The helper and the drawn colour are
// held to the same expectation, so the view cannot drift from the rule.
TEST_F(SetupViewsTest, WarningStatusesInTheWarningColour) {
  const struct {
    const char* status;
    bool warning;
  } cases[] = {{"Building sources", false},
               {"WARNING: low disk space", true},
               {"Linking; DO NOT unplug", true},
               {"Please, Do not close the launcher", true},
               {"warning in lower case", false}};
  for (const auto& c : cases) {
    job(c.status, 0.2f);
    frames();
    EXPECT_EQ(launcher_setup::status_is_warning(c.status), c.warning) << c.status;
    EXPECT_EQ(draws_colour(popup("Setup progress"), theme_.warn), c.warning) << c.status;
  }
}

// Measures statuses against a two-line box. Both helpers work inside a frame, where ImGui has a
// current font to measure with, and both use the same wrap width, so a height can be compared with
// the limit that fit_status was given.
class StatusFitTest : public SetupViewsTest {
 protected:
  std::string fit(const std::string& status) {
    std::string out;
    frame([&] {
      ImGui::Begin("##fit");
      out = launcher_setup::fit_status(status.c_str(), kWrap, two_lines());
      ImGui::End();
    });
    return out;
  }
  float height(const std::string& text) {
    float h = 0;
    frame([&] { h = ImGui::CalcTextSize(text.c_str(), nullptr, false, kWrap).y; });
    return h;
  }
  // With the theme's body text of 18 pixels this is 37: two lines make 36 and pass, three make 54
  // and do not.
  float two_lines() const { return 2 * theme_.text_body + 1; }
  static constexpr float kWrap = 300;
};

TEST_F(StatusFitTest, ShortStatusWholeLongOneCutToTwoLines) {
  EXPECT_EQ(fit("Downloading toolchain"), "Downloading toolchain");
  const std::string long_status =
      "Compiling translated sources for the selected game; this takes a while on the first run and much less "
      "afterwards, because the objects are cached between runs";
  // The limit here is 45 pixels, between two lines at 36 and three at 54.
  ASSERT_GT(height(long_status), 2.5f * theme_.text_body) << "the fixture must wrap to three lines";
  const std::string cut = fit(long_status);
  ASSERT_GE(cut.size(), 4u);
  // The ellipsis is three bytes in UTF-8, hence the 3 taken off wherever the kept prefix is meant.
  // The size check before it keeps that subtraction from wrapping round and asks for at least one
  // kept byte.
  EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
  EXPECT_EQ(long_status.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0) << cut;
  EXPECT_LE(height(cut), two_lines());
  // The longest such prefix: one more character no longer fits.
  const std::string longer = long_status.substr(0, cut.size() - 3 + 1) + "\xE2\x80\xA6";
  // The status is plain ASCII, so one more byte is one more whole character.
  EXPECT_GT(height(longer), two_lines());
}

TEST_F(StatusFitTest, MultiByteStatusesAreNeverSplit) {
  // Two- and three-byte characters (é, –) make up the text: no cut may land inside one.
  std::string status;
  // Each pair of turns adds 4 and then 6 bytes, so 60 turns give 300 and the tripled text 900,
  // both beyond the 259 bytes of the plain cut.
  for (int i = 0; i < 60; ++i) status += i % 2 ? "\xC3\xA9t\xC3\xA9 " : "\xE2\x80\x93 ";
  for (const std::string& s : {status, status + status + status}) {
    const std::string cut = fit(s);
    ASSERT_GE(cut.size(), 3u);
    const std::string prefix = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(s.compare(0, prefix.size(), prefix), 0);
    // UTF-8 continuation bytes have 10 as their top two bits. If the first byte left out is one of
    // these, its character was begun in the prefix and has been split.
    EXPECT_NE(static_cast<unsigned char>(s[prefix.size()]) & 0xC0, 0x80)
        << "cut inside a character at " << prefix.size();
    EXPECT_LE(cut.size(), launcher_setup::kStatusBytes);
  }
  // The 259-byte cut of a long status that fits never splits either.
  const std::string many(300, 'x');
  // The text is 260 bytes long, and a cut at 259 would keep the first half of the é, so the whole
  // character goes and 258 remain. The ASCII text below can use all 259.
  EXPECT_EQ(launcher_setup::cut_status((std::string(258, 'a') + "\xC3\xA9").c_str()), std::string(258, 'a'));
  EXPECT_EQ(launcher_setup::cut_status(many.c_str()).size(), 259u);
}

}  // namespace
}  // namespace launcher_ui_test
