/*
 * Assembles one constant profile per console from compile-time data. Tables of buttons, panel
 * names, screen names and file patterns come first. make() starts from a zeroed record and fills
 * in what all consoles have in common, then the with_ helpers each take a record by value and
 * return it with one more group of fields set. Functions such as psx() wrap that chain and add
 * what is peculiar to one machine. The finished records hold pointers into the tables rather than
 * copies, so the tables must keep static lifetime.
 */
#include "launcher/core/launcher_profiles.h"

#include <initializer_list>
#include <cstddef>

namespace {

// Button rows: every binding id equals the button's position in the list.
constexpr LauncherPadButton kGbaButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},
                                             {"B", 5},  {"L", 6},    {"R", 7},    {"Start", 8}, {"Select", 9}};
constexpr LauncherPadButton kPsxButtons[] = {
    {"Up", 0},           {"Down", 1},           {"Left", 2},          {"Right", 3},
    {"Triangle", 4},     {"Circle", 5},         {"Cross", 6},         {"Square", 7},
    {"L1", 8},           {"L2", 9},             {"R1", 10},           {"R2", 11},
    {"L3", 12},          {"R3", 13},            {"Start", 14},        {"Select", 15},
    {"L-Stick Up", 16},  {"L-Stick Down", 17},  {"L-Stick Left", 18}, {"L-Stick Right", 19},
    {"R-Stick Up", 20},  {"R-Stick Down", 21},  {"R-Stick Left", 22}, {"R-Stick Right", 23}};
// Shared by the Super Nintendo, Nintendo DS, Master System and Virtual Boy profiles, so a changed
// row or id reaches all four.
constexpr LauncherPadButton kSnesButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3},
                                              {"A", 4},  {"B", 5},    {"X", 6},    {"Y", 7},
                                              {"L", 8},  {"R", 9},    {"Start", 10}, {"Select", 11}};
constexpr LauncherPadButton kN64Buttons[] = {
    {"A", 0},           {"B", 1},           {"Z", 2},          {"Start", 3},        {"D-Pad Up", 4},
    {"D-Pad Down", 5},  {"D-Pad Left", 6},  {"D-Pad Right", 7}, {"L", 8},           {"R", 9},
    {"C-Up", 10},       {"C-Down", 11},     {"C-Left", 12},    {"C-Right", 13},     {"Stick Up", 14},
    {"Stick Down", 15}, {"Stick Left", 16}, {"Stick Right", 17}};
constexpr LauncherPadButton kGenesisButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2},  {"Right", 3},
                                                 {"A", 4},  {"B", 5},    {"C", 6},     {"Start", 7},
                                                 {"X", 8},  {"Y", 9},    {"Z", 10},    {"Mode", 11}};
// Also the button list of both Game Boy profiles, through game_boy(), so an edit here is not
// confined to the NES.
constexpr LauncherPadButton kNesButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2},  {"Right", 3},
                                             {"A", 4},  {"B", 5},    {"Start", 6}, {"Select", 7}};

// The last numbers follow kGenesisButtons: its first 8 rows end at Start, and all 12 add X, Y, Z
// and Mode. The six-button extras therefore have to stay at the end of that list.
constexpr LauncherPadMode kGenesisPadModes[] = {{0, 0, "3-Button", 8}, {1, 0, "6-Button", 12}};

// Hotkeys offered, bit = position in kHotkeyNames.
constexpr int kHotkeysGba = 1013;    // Fullscreen, Pause, Fast-forward, Window bigger/smaller, Volume up/down, FPS
// Bits 0, 4, 7, 8, 9, 14, 15 and 17: 1 + 16 + 128 + 256 + 512 + 16384 + 32768 + 131072 = 181137.
// Inserting a name in the middle of kHotkeyNames would shift the meaning of every higher bit.
constexpr int kHotkeysPsx = 181137;  // Fullscreen, Fast-forward, Volume, FPS, Rewind, Save states, FF toggle
// kHotkeysBasic plus bits 14 and 15: 2047 + 16384 + 32768 = 51199.
constexpr int kHotkeysSnes = 51199;  // hotkeys 0..10, Rewind, Save states menu
constexpr int kHotkeysBasic = 2047;  // hotkeys 0..10
constexpr int kBatterySave = 1;
constexpr int kMemoryCards = 2;
constexpr int kPsxCardSlots = 2;

// The panel lists end with a null pointer because a profile stores only their address, with no
// count. A list that loses its null would be read past its end.
constexpr const char* kControllerPanels[] = {"controller_config", nullptr};
constexpr const char* kDashGame[] = {"game", "controller", nullptr};
constexpr const char* kDashPsx[] = {"game", "controller", "save", nullptr};
constexpr const char* kDashN64[] = {"game", "controller", "tpak", nullptr};
constexpr const char* kDashNds[] = {"game", "controller", "identity", nullptr};
constexpr const char* kSetGba[] = {"video", "audio", "system", "solar", "hotkeys", nullptr};
constexpr const char* kSetPsx[] = {"video", "audio", "input", "system", "hotkeys", nullptr};
constexpr const char* kSetHotkeys[] = {"video", "audio", "hotkeys", nullptr};
constexpr const char* kSetPlain[] = {"video", "audio", nullptr};
constexpr const char* kSetNds[] = {"video", "audio", "input", nullptr};

constexpr const char* kScreensGba[] = {"Raw", "Unlit", "Frontlit", "Backlit", "Classic"};
constexpr const char* kScreensGb[] = {"DMG", "Game Boy Pocket", "Game Boy Light", "Black & White",
                                      "Amber (Phosphor)", "Super Game Boy", "Super Game Boy (No Border)"};

// Unlike the panel lists, these have no closing null; their length travels separately through
// count(). The picker's filter text is a separate string that is not derived from them: kFilesGb
// includes *.sgb, for example, which neither Game Boy filter text mentions.
constexpr const char* kFilesGba[] = {"*.gba", "*.agb", "*.bin"};
constexpr const char* kFilesPsx[] = {"*.cue", "*.bin", "*.car", "*.sbi", "*.chd"};
constexpr const char* kFilesSnes[] = {"*.sfc", "*.smc", "*.fig", "*.swc"};
constexpr const char* kFilesN64[] = {"*.z64", "*.n64", "*.v64"};
constexpr const char* kFilesGenesis[] = {"*.bin", "*.md", "*.gen", "*.smd"};
constexpr const char* kFilesNes[] = {"*.nes"};
constexpr const char* kFilesGb[] = {"*.gb", "*.gbc", "*.sgb"};
constexpr const char* kFilesNds[] = {"*.nds", "*.srl"};

// No count is stored for these labels: launcher_model_renderer_label_at reads entry 0 or entry 1
// directly, so there must be two.
constexpr const char* kNesRenderers[] = {"Accelerated", "Software"};

// Takes the array by reference, so N is deduced from the table itself and a plain pointer is
// refused at compile time. On a null-terminated list it would count the null as well.
template <typename T, std::size_t N>
constexpr int count(const T (&)[N]) {
  return static_cast<int>(N);
}

// The fields every profile sets; the rest stay zero.
struct ProfileFacts {
  // ProfileFacts is filled by position, and its first four fields are all strings, so swapping two
  // of them in a make() call still compiles.
  const char* id;
  const char* display_name;
  const char* binds_id;
  const char* media_noun;
  const LauncherPadButton* buttons;
  int button_count;
  const char* pad_image;
  int player_count;
  // Zero offers no hotkeys. The profiles with a non-zero mask are exactly those whose settings
  // list names the "hotkeys" panel, so change the two together.
  int hotkey_mask;
  const char* const* dashboard;
  const char* const* settings;
};

// Whole-string comparison that can run at compile time, which std::strcmp cannot portably do. The
// loop stops at the first difference or at the end of a, and the last comparison then decides:
// "gb" against "gbc" stops at the terminator against 'c' and gives false. Neither pointer may be
// null.
constexpr bool same_id(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// Binding stores that keep a primary and a secondary key per button; the others keep one, and
// their keyboard captures bind through launcher_binds_set_button.
constexpr int binding_slots(const char* id) {
  // Ids are matched whole, so "gba" matches neither "gb" nor "gbc" and falls through to one slot.
  for (const char* two : {"psx", "n64", "gb", "gbc"})
    if (same_id(id, two)) return 2;
  return 1;
}

// The empty braces zero every field first, so whatever the later helpers do not set stays null or
// 0.
constexpr LauncherSystemProfile make(const ProfileFacts& f) {
  LauncherSystemProfile p{};
  p.id = f.id;
  p.display_name = f.display_name;
  p.binds_id = f.binds_id;
  p.media_noun = f.media_noun;
  p.pad_buttons = f.buttons;
  p.pad_button_count = f.button_count;
  p.pad_image = f.pad_image;
  p.player_count = f.player_count;
  // Looked up by id and not by binds_id, which is null in some profiles and would be dereferenced
  // by same_id().
  p.bind_slots = binding_slots(f.id);
  // The default for every console; psx() replaces it after make() has returned.
  p.save_media = kBatterySave;
  p.hotkey_mask = f.hotkey_mask;
  p.dashboard_panels = f.dashboard;
  p.settings_panels = f.settings;
  p.controller_panels = kControllerPanels;
  return p;
}

// p is a copy, so calls can be nested without touching another profile. Only the address of
// patterns is kept, and n must be that table's own count.
constexpr LauncherSystemProfile with_files(LauncherSystemProfile p, const char* const* patterns, int n,
                                           const char* filter) {
  p.file_patterns = patterns;
  p.file_pattern_count = n;
  p.picker_filter = filter;
  return p;
}

constexpr LauncherSystemProfile with_art(LauncherSystemProfile p, const char* brand, const char* wordmark) {
  p.brand_image = brand;
  p.wordmark_image = wordmark;
  return p;
}

constexpr LauncherSystemProfile with_screens(LauncherSystemProfile p, const char* const* kinds, int n) {
  p.screen_kinds = kinds;
  p.screen_kind_count = n;
  return p;
}

// Nested calls run from the inside out: make(), then the file patterns, then the art. The
// assignments below come last because one of them overrides a value that make() has set.
constexpr LauncherSystemProfile psx() {
  LauncherSystemProfile p = with_art(with_files(make({"psx", "PLAYSTATION", "psx", "Disc", kPsxButtons,
                                                      count(kPsxButtons), "pad.tga", 8, kHotkeysPsx, kDashPsx,
                                                      kSetPsx}),
                                                kFilesPsx, count(kFilesPsx),
                                                "PlayStation disc / SBI (.cue/.bin/.car/.sbi/.chd)"),
                                     "brand_psx.tga", nullptr);
  p.pad_image_alt = "pad_analog.tga";
  p.pad_image_alt2 = "pad_digital.tga";
  // Counts the image given to make() as well as the two alternates above.
  p.pad_image_count = 3;
  p.multitap_offered = 1;
  p.disc_media = 1;
  // Replaces the battery save set by make(), and goes together with the slot count on the next
  // line.
  p.save_media = kMemoryCards;
  p.memcard_slots = kPsxCardSlots;
  return p;
}

constexpr LauncherSystemProfile n64() {
  LauncherSystemProfile p = with_art(with_files(make({"n64", "NINTENDO 64", "n64", "ROM", kN64Buttons,
                                                      count(kN64Buttons), "pad_n64.tga", 4, 0, kDashN64,
                                                      kSetPlain}),
                                                kFilesN64, count(kFilesN64), "N64 ROM (.z64 .n64 .v64)"),
                                     "", "wordmark_n64.tga");
  p.pak_ports_follow_players = 1;
  return p;
}

constexpr LauncherSystemProfile genesis() {
  LauncherSystemProfile p = with_art(
      with_files(make({"genesis", "SEGA GENESIS", "genesis", "ROM", kGenesisButtons, count(kGenesisButtons),
                       "pad_genesis.tga", 4, 0, kDashGame, kSetPlain}),
                 kFilesGenesis, count(kFilesGenesis), "Sega Genesis ROM (.bin/.md/.gen/.smd)"),
      "brand_genesis.tga", nullptr);
  p.pad_modes = kGenesisPadModes;
  // Taken from the table, so a mode added there is counted without a change here.
  p.pad_mode_count = count(kGenesisPadModes);
  return p;
}

constexpr LauncherSystemProfile nes() {
  LauncherSystemProfile p = with_art(with_files(make({"nes", "NINTENDO ENTERTAINMENT SYSTEM", "nes", "ROM",
                                                      kNesButtons, count(kNesButtons), "pad_nes.tga", 4, 0,
                                                      kDashGame, kSetPlain}),
                                                kFilesNes, count(kFilesNes), "NES ROM (.nes)"),
                                     "brand_nes.tga", nullptr);
  p.renderer_labels = kNesRenderers;
  p.audio_flag = 1;
  return p;
}

// Builds both Game Boy profiles, which differ only in these arguments. The id doubles as the
// binding store's id, and both "gb" and "gbc" get two key slots from binding_slots().
constexpr LauncherSystemProfile game_boy(const char* id, const char* name, const char* filter, const char* pad,
                                         const char* brand) {
  return with_art(with_screens(with_files(make({id, name, id, "ROM", kNesButtons, count(kNesButtons), pad, 1, 0,
                                                kDashGame, kSetPlain}),
                                          kFilesGb, count(kFilesGb), filter),
                               kScreensGb, count(kScreensGb)),
                  brand, nullptr);
}

constexpr LauncherSystemProfile nds() {
  LauncherSystemProfile p = with_art(with_files(make({"nds", "NINTENDO DS", "nds", "ROM", kSnesButtons,
                                                      count(kSnesButtons), "pad_nds.tga", 1, 0, kDashNds,
                                                      kSetNds}),
                                                kFilesNds, count(kFilesNds), "Nintendo DS ROM (.nds .srl)"),
                                     "brand_nds.tga", nullptr);
  p.audio_flag = 1;
  return p;
}

}  // namespace

extern "C" {

// A const object at namespace scope is private to its source file unless it was declared extern
// first, so these definitions depend on the declarations in launcher_profiles.h to be visible
// elsewhere. Their initialisers are constant expressions, so the values are in place before any
// run-time initialisation.
const LauncherSystemProfile kSystemProfileGba = with_screens(
    with_files(make({"gba", "GAME BOY ADVANCE", "gba", "ROM", kGbaButtons, count(kGbaButtons), "pad_gba.tga", 1,
                     kHotkeysGba, kDashGame, kSetGba}),
               kFilesGba, count(kFilesGba), "Game Boy Advance ROM (.gba)"),
    kScreensGba, count(kScreensGba));
const LauncherSystemProfile kSystemProfilePsx = psx();
// The null is binds_id, so this profile names no binding store. It skips with_art() too, which
// leaves both art pointers null.
const LauncherSystemProfile kSystemProfileSnes =
    with_files(make({"snes", "SUPER NINTENDO", nullptr, "ROM", kSnesButtons, count(kSnesButtons), "pad.tga", 2,
                     kHotkeysSnes, kDashGame, kSetHotkeys}),
               kFilesSnes, count(kFilesSnes), "SNES ROM (.sfc .smc .fig .swc)");
const LauncherSystemProfile kSystemProfileN64 = n64();
const LauncherSystemProfile kSystemProfileGenesis = genesis();
const LauncherSystemProfile kSystemProfileNes = nes();
const LauncherSystemProfile kSystemProfileGbc =
    game_boy("gbc", "GAME BOY COLOR", "Game Boy Color ROM (.gbc/.gb)", "pad_gbc.tga", "brand_gbc.tga");
const LauncherSystemProfile kSystemProfileGb =
    game_boy("gb", "GAME BOY", "Game Boy ROM (.gb/.gbc)", "pad_gb.tga", "brand_gb.tga");
const LauncherSystemProfile kSystemProfileNds = nds();
// Made without with_files(), so file_patterns and picker_filter stay null and the pattern count is
// 0. The Virtual Boy profile below is the same in this.
const LauncherSystemProfile kSystemProfile_smsgg = make({"smsgg", "MASTER SYSTEM", nullptr, "ROM", kSnesButtons,
                                                         count(kSnesButtons), "pad.tga", 2, kHotkeysBasic,
                                                         kDashGame, kSetHotkeys});
const LauncherSystemProfile kSystemProfile_vb = make({"vb", "VIRTUAL BOY", nullptr, "ROM", kSnesButtons,
                                                      count(kSnesButtons), "pad.tga", 2, kHotkeysBasic, kDashGame,
                                                      kSetHotkeys});

}  // extern "C"
