// The pick dispatch, the game-file request and the built-in browser's rules, without drawing:
// patterns, listing order, start folders, the confirm rules and how often a completion runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/ui/picks/launcher_builtin_picker.h"
#include "picker_slate.h"
#include "runner/support/stand_in_zenity.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using gbavantro::testing::StandInZenity;
using gbavantro::testing::TempDir;

// Records every completion call.
struct Calls {
  std::vector<std::string> paths;  // "<null>" for a null path
  // The callback keeps a pointer to this object, so a Calls must stay in place and outlive the
  // last completion of its request. Null becomes "<null>" because a std::string cannot be built
  // from a null pointer; it marks a request that ended without a path.
  PickDone done() {
    return [this](const char* p) { paths.emplace_back(p != nullptr ? p : "<null>"); };
  }
};

// Title and filter label keep their defaults, so tests that use this helper see the browser's own
// fallback texts.
PickRequest request_of(int32_t kind, std::vector<std::string> patterns, PickDone done, std::string start = "") {
  PickRequest r;
  r.kind = kind;
  r.patterns = std::move(patterns);
  r.on_done = std::move(done);
  r.start_path = std::move(start);
  return r;
}

class PicksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // Relative names are resolved in the temporary folder from here on, which the "a.gba" pick and
    // the last start folder rely on.
    fs::current_path(dir_.path());
  }
  // TearDown runs before the members are destroyed, so the process has left the temporary folder
  // by the time dir_ goes.
  void TearDown() override { fs::current_path(old_cwd_); }
  std::string touch(const std::string& name) {
    // Names may carry a folder, as "games/velocaria.gba" does; for a plain name the parent is the
    // temporary folder itself and nothing is created.
    fs::create_directories((dir_.path() / name).parent_path());
    return dir_.write(name, std::string("x"));
  }
  launcher_ui_test::PickerSlate pickers_;
  TempDir dir_;
  fs::path old_cwd_;
};

TEST_F(PicksTest, PatternsTestTheFileNameOnlyAsciiCaseFolded) {
  struct Case {
    std::vector<std::string> patterns;
    const char* name;
    bool passes;
  };
  const std::vector<std::string> gba = {"*.gba", "*.agb", "*.bin"};
  // "/roms.gba/x.gb" fails although its folder would match. An empty list, an empty pattern, "*"
  // and "*.*" let everything through, even a name without a dot. "*gba" is a plain suffix, and a
  // pattern without a star must equal the whole name, so "game.gba" rejects "xgame.gba".
  const Case cases[] = {
      {gba, "GAME.GBA", true},        {gba, "x.agb", true},          {gba, "x.gb", false},
      {gba, "/roms.gba/x.gb", false}, {gba, "/a/b/race.Gba", true},  {{}, "anything", true},
      {{""}, "no_dot", true},         {{"*"}, "no_dot", true},       {{"*.*"}, "no_dot", true},
      {{"*gba"}, "xgba", true},       {{"game.gba"}, "GAME.gba", true}, {{"game.gba"}, "xgame.gba", false},
  };
  for (const Case& c : cases) {
    // The matcher reads its patterns from the shared picker state, so setting them is enough and
    // no browser has to be open.
    g_picker.patterns = c.patterns;
    EXPECT_EQ(builtin_picker_matches(c.name), c.passes) << c.name << " with " << c.patterns.size() << " patterns";
  }
}

TEST_F(PicksTest, ListingPutsFoldersFirstThenLowerCasedNamesAndDropsWhatFails) {
  fs::create_directories(dir_.path() / "z");
  touch("B.gba");
  touch("a.gba");
  touch("x.gb");
  // The underscore (0x5F) lies between the capitals and the small letters. Sorting before "a.gba"
  // (0x61) shows that names are compared in lower case; in upper case it would come after "B.gba".
  touch("_.bin");
  // The name passes the patterns but its target is missing, so the entry is dropped. The link
  // below leads to a folder and is listed as one, under its own name.
  fs::create_symlink(dir_.path() / "missing.gba", dir_.path() / "dangling.gba");
  fs::create_symlink(dir_.path() / "z", dir_.path() / "linked");
  open_builtin_picker(nullptr, request_of(kPickOpenFile, {"*.gba", "*.bin"}, nullptr, dir_.path().string()));
  std::vector<PickerEntry> entries;
  ASSERT_TRUE(builtin_picker_list(entries));
  std::vector<std::string> names;
  for (const PickerEntry& e : entries) names.push_back((e.is_dir ? "[d]" : "") + e.path.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"[d]linked", "[d]z", "_.bin", "a.gba", "B.gba"}));

  // The kind is read at each listing, so changing it leaves just the two folders. The vector still
  // holds five entries from before: a size of 2 shows that it is refilled, not appended to.
  g_picker.kind = kPickFolder;
  ASSERT_TRUE(builtin_picker_list(entries));
  EXPECT_EQ(entries.size(), 2u);
  // A folder that cannot be read makes the listing return false, which sets it apart from an empty
  // folder.
  std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", (dir_.path() / "gone").c_str());
  EXPECT_FALSE(builtin_picker_list(entries));
}

TEST_F(PicksTest, StartFolderFollowsItsOrder) {
  const std::string rom = touch("games/velocaria.gba");
  const fs::path app = dir_.path() / "app";
  fs::create_directories(app);
  LauncherModel model{};
  // The request's start path, then the game file (preselected), then the AppImage's folder,
  // HOME, the working folder.
  std::snprintf(model.rom_path, sizeof model.rom_path, "%s", rom.c_str());
  // The model already names a game file, yet the request's own start path wins and nothing is
  // preselected.
  open_builtin_picker(&model, request_of(kPickOpenFile, {}, nullptr, app.string()));
  EXPECT_EQ(std::string(g_picker.folder), app.string());
  EXPECT_EQ(std::string(g_picker.name), "");
  open_builtin_picker(&model, request_of(kPickOpenFile, {}, nullptr));
  EXPECT_EQ(std::string(g_picker.folder), (dir_.path() / "games").string());
  // The preselected name is the full path, not just the file name.
  EXPECT_EQ(std::string(g_picker.name), rom);
  EXPECT_TRUE(g_picker.focus_name);
  open_builtin_picker(&model, request_of(kPickFolder, {}, nullptr));
  EXPECT_EQ(std::string(g_picker.name), "") << "a folder pick preselects no file";
  EXPECT_EQ(std::string(g_picker.title), "Select folder");

  ::setenv("VANTRO_APPIMAGE_PATH", (app / "Velocaria.AppImage").c_str(), 1);
  ::setenv("HOME", (dir_.path() / "games").c_str(), 1);
  // A null model skips the game file step. The AppImage was never created: its folder is enough.
  open_builtin_picker(nullptr, request_of(kPickOpenFile, {}, nullptr));
  EXPECT_EQ(std::string(g_picker.folder), app.string());
  ::setenv("VANTRO_APPIMAGE_PATH", "/no/such/folder/x.AppImage", 1);
  // The AppImage's folder does not exist, so the search moves on to HOME, which points at "games".
  open_builtin_picker(nullptr, request_of(kPickSaveFile, {}, nullptr));
  EXPECT_EQ(std::string(g_picker.folder), (dir_.path() / "games").string());
  EXPECT_EQ(std::string(g_picker.title), "Save file");
  ::unsetenv("VANTRO_APPIMAGE_PATH");
  ::unsetenv("HOME");
  open_builtin_picker(nullptr, request_of(kPickOpenFile, {}, nullptr));
  EXPECT_EQ(std::string(g_picker.folder), fs::current_path().string());
  EXPECT_EQ(std::string(g_picker.title), "Select file");
}

TEST_F(PicksTest, RomRequestStartsAtAnExistingGameFileOrTheDiscHint) {
  const std::string rom = touch("velocaria.gba");
  const std::string hint = touch("hint.cue");
  // The null in the middle is counted in the 3 passed below and has to be skipped without ending
  // the list.
  const char* const patterns[] = {"*.gba", nullptr, "*.agb"};
  LauncherModel model{};
  std::snprintf(model.rom_path, sizeof model.rom_path, "%s", rom.c_str());
  ::setenv("VANTRO_DISC_HINT", hint.c_str(), 1);
  // An empty title becomes "Select game file" and a null label an empty one. The completion is
  // left unset for the caller to fill in.
  PickRequest r = rom_pick_request(&model, "", patterns, 3, nullptr, true);
  EXPECT_EQ(r.title, "Select game file");
  EXPECT_EQ(r.patterns, (std::vector<std::string>{"*.gba", "*.agb"}));
  EXPECT_EQ(r.filter_label, "");
  EXPECT_TRUE(r.inline_mode);
  EXPECT_FALSE(static_cast<bool>(r.on_done));
  EXPECT_EQ(r.start_path, rom);
  // The model still holds the path, but the file is gone, so the request falls back to the disc
  // hint.
  fs::remove(rom);
  EXPECT_EQ(rom_pick_request(&model, "T", patterns, 0, "L", false).start_path, hint) << "a deleted game file";
  ::setenv("VANTRO_DISC_HINT", dir_.path().c_str(), 1);
  // The pattern pointer is null while the count is 3, so the count alone must not lead to a read.
  // The hint is now a folder, not a file, and gives no start path.
  EXPECT_EQ(rom_pick_request(&model, "T", nullptr, 3, nullptr, false).start_path, "") << "a folder hint";
  ::unsetenv("VANTRO_DISC_HINT");
  EXPECT_EQ(rom_pick_request(nullptr, "T", nullptr, 0, nullptr, false).start_path, "");
}

TEST_F(PicksTest, SaveModeArmsOverwriteAndNeedsAFileName) {
  touch("card.mcd");
  Calls calls;
  open_builtin_picker(nullptr, request_of(kPickSaveFile, {"*.mcd"}, calls.done(), dir_.path().string()));
  std::snprintf(g_picker.name, sizeof g_picker.name, "card.mcd");
  // Saving over an existing file takes two confirmations: the first refuses and arms the
  // overwrite, the second, with the name unchanged, completes. The completion gets the browser's
  // folder joined with the typed name.
  EXPECT_FALSE(builtin_picker_confirm(false));
  EXPECT_TRUE(g_picker.overwrite_armed);
  EXPECT_STREQ(g_picker.error, "That file already exists. Press Overwrite to replace it.");
  EXPECT_TRUE(builtin_picker_confirm(false));
  EXPECT_EQ(calls.paths, (std::vector<std::string>{(dir_.path() / "card.mcd").string()}));
  EXPECT_FALSE(g_picker.open);

  open_builtin_picker(nullptr, request_of(kPickSaveFile, {}, calls.done(), dir_.path().string()));
  // None of these has a file name after its last slash, so they are refused before any folder is
  // looked at.
  for (const char* name : {"", "sub/", "/"}) {
    std::snprintf(g_picker.name, sizeof g_picker.name, "%s", name);
    EXPECT_FALSE(builtin_picker_confirm(false)) << name;
    EXPECT_STREQ(g_picker.error, "Type a file name to save as.") << name;
  }
  std::snprintf(g_picker.name, sizeof g_picker.name, "nowhere/new.mcd");
  // The file may be new, but the folder it goes into must exist.
  EXPECT_FALSE(builtin_picker_confirm(false));
  EXPECT_STREQ(g_picker.error, "That folder does not exist.");
  // An absolute name replaces the browser's folder. The file does not exist yet, so one
  // confirmation is enough.
  const std::string absolute = (dir_.path() / "fresh.mcd").string();
  std::snprintf(g_picker.name, sizeof g_picker.name, "%s", absolute.c_str());
  EXPECT_TRUE(builtin_picker_confirm(false));
  EXPECT_EQ(calls.paths.back(), absolute);
}

TEST_F(PicksTest, OpenAndFolderModesRefuseWhatDoesNotFit) {
  const std::string rom = touch("a.gba");
  touch("notes.txt");
  Calls calls;
  PickRequest r = request_of(kPickOpenFile, {"*.gba"}, calls.done(), dir_.path().string());
  r.filter_label = "Game Boy Advance ROM (.gba)";
  open_builtin_picker(nullptr, std::move(r));
  // No name has been typed yet. The message quotes the filter label when the request has one; the
  // request further down has none and gets the general wording.
  EXPECT_FALSE(builtin_picker_confirm(false));
  EXPECT_STREQ(g_picker.error, "Select an existing file matching: Game Boy Advance ROM (.gba)");
  // This file exists, so the refusal comes from the pattern alone.
  std::snprintf(g_picker.name, sizeof g_picker.name, "notes.txt");
  EXPECT_FALSE(builtin_picker_confirm(false));
  std::snprintf(g_picker.name, sizeof g_picker.name, "a.gba");  // relative: against the working folder
  EXPECT_TRUE(builtin_picker_confirm(false));
  // Open mode hands the path over as typed, without the browser's folder, whereas save mode joins
  // the two.
  EXPECT_EQ(calls.paths, (std::vector<std::string>{"a.gba"}));

  open_builtin_picker(nullptr, request_of(kPickOpenFile, {}, calls.done(), dir_.path().string()));
  EXPECT_FALSE(builtin_picker_confirm(false));
  EXPECT_STREQ(g_picker.error, "Select an existing file of the right type.");
  open_builtin_picker(nullptr, request_of(kPickFolder, {}, calls.done(), dir_.path().string()));
  // Folder mode answers with the browser's folder and needs no name. After the refusal the browser
  // stays open, so correcting the folder and confirming again completes the same request.
  std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s/gone", dir_.path().c_str());
  EXPECT_FALSE(builtin_picker_confirm(false));
  EXPECT_STREQ(g_picker.error, "Open an existing folder first.");
  std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", dir_.path().c_str());
  EXPECT_TRUE(builtin_picker_confirm(false));
  EXPECT_EQ(calls.paths.back(), dir_.path().string());
}

// Each request ends in one completion call, except a browser request replaced before its answer.
TEST_F(PicksTest, CompletionRunsOncePerRequest) {
  StandInZenity zenity(dir_.path());
  const std::string rom = touch("demo.gba");
  // One answer per dialog, in order: a pick, a cancel, a file that "*.gba" rejects, and the reply
  // to the warning which that rejection brings up.
  zenity.answer({rom, "", "/x/notes.txt", "warned"});
  Calls picked, cancelled, refused;
  ui_pick_file(nullptr, "Select ROM", {"*.gba"}, "GBA", picked.done());
  ui_pick_file(nullptr, "Select ROM", {"*.gba"}, "GBA", cancelled.done());
  ui_pick_file(nullptr, "Select ROM", {"*.gba"}, "GBA", refused.done());
  EXPECT_EQ(picked.paths, (std::vector<std::string>{rom}));
  EXPECT_EQ(cancelled.paths, (std::vector<std::string>{"<null>"}));
  EXPECT_EQ(refused.paths, (std::vector<std::string>{"<null>"}));
  // Three requests make four dialogs. A cancel and a refusal both reach the completion as null, so
  // the caller cannot tell them apart.
  EXPECT_EQ(zenity.calls(), 4) << "the refusal shows zenity's warning";
  EXPECT_FALSE(g_picker.open);
  EXPECT_FALSE(g_native_picker_failed);
  // Title, label and completion are all missing here: the dialog must still be shown once, and the
  // empty completion must not be called.
  ui_pick_file(nullptr, nullptr, {}, nullptr, nullptr);  // no completion: still runs
  EXPECT_EQ(zenity.calls(), 5);
}

TEST_F(PicksTest, APickerThatCannotRunHandsTheRequestToTheBrowser) {
  StandInZenity zenity(dir_.path());
  // zenity is the only program on PATH and cannot start: the dispatch's -1.
  ::setenv("PATH", (dir_.path() / "bin").c_str(), 1);
  const fs::path script = dir_.path() / "bin" / "zenity";
  { std::ofstream(script, std::ios::trunc) << "#!/no/such/interpreter\n"; }
  // The script has to be executable so that the start fails on its missing interpreter and not on
  // permissions. The system reports that as "No such file or directory" even though the script
  // itself exists.
  fs::permissions(script, fs::perms::owner_all);
  Calls first, second;
  ::testing::internal::CaptureStderr();
  // The call returns with the browser open and the completion still pending, unlike a desktop
  // pick, which has answered by the time it returns.
  ui_pick_folder(nullptr, nullptr, first.done());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[vui] the desktop file picker could not run (zenity could not be started: No such file or directory); "
            "using the built-in browser\n");
  EXPECT_TRUE(g_native_picker_failed);
  EXPECT_TRUE(g_picker.open);
  EXPECT_EQ(g_picker.kind, kPickFolder);
  EXPECT_TRUE(first.paths.empty()) << "the browser answers later";
  // Opening a second request overwrites the first in the shared picker state, so finishing reaches
  // the second completion alone.
  open_builtin_picker(nullptr, request_of(kPickOpenFile, {}, second.done()));
  builtin_picker_finish(nullptr);
  EXPECT_TRUE(first.paths.empty()) << "a replaced request is dropped uncalled";
  EXPECT_EQ(second.paths, (std::vector<std::string>{"<null>"}));
}

TEST_F(PicksTest, APathLongerThanTheBufferIsRefusedWithOneLine) {
  StandInZenity zenity(dir_.path());
  // 1 + 600 + 4 = 605 bytes, over the limit of 511. The ending matches "*.gba", so the length is
  // the one reason for the refusal.
  const std::string long_path = "/" + std::string(600, 'p') + ".gba";
  zenity.answer({long_path});
  Calls calls;
  ::testing::internal::CaptureStderr();
  ui_pick_file(nullptr, "Select ROM", {"*.gba"}, nullptr, calls.done());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(calls.paths, (std::vector<std::string>{"<null>"}));
  EXPECT_EQ(err, "[vui] the chosen path is longer than 511 bytes; nothing was picked\n");
  // The desktop picker did run, so a path it returns that is too long ends the request and does
  // not hand it to the browser.
  EXPECT_FALSE(g_picker.open);
}

}  // namespace
