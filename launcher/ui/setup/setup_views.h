// The first-run setup wizard's pieces: the system kinds its texts follow, its two pages, the
// progress modal of its jobs, the web links it offers and the small drawing helpers they share.
#pragma once

#include <sys/types.h>

#include <string>

#include <imgui.h>

#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_theme.h"
#include "launcher/ui/launcher_widgets.h"

namespace launcher_setup {

enum class SystemKind { kPlayStation, kGameBoyAdvance, kSuperNintendo, kOther };

// By case-insensitive substrings of the host's system name; null or empty gives kOther.
SystemKind system_kind(const char* system_name);

// The pages draw inside the open "First-run setup" popup. True when the page started a job this
// frame: the wizard then hands the screen to the progress modal at once.
bool draw_media_page(LauncherModel* model, const LauncherTheme& theme);
bool draw_toolchain_page(LauncherModel* model, const LauncherTheme& theme);

// The media page's BIOS and medium steps (the medium step is numbered after the BIOS step).
void draw_bios_step(LauncherModel* model, const LauncherTheme& theme, SystemKind kind);
void draw_medium_step(LauncherModel* model, const LauncherTheme& theme, SystemKind kind);
// A step's heading in the accent colour.
void step_title(const char* text, const LauncherTheme& theme);
// A path elided from the left to width, in the colour given.
void elided_path(const char* path, float width, const ImVec4& colour);
// The size of the chosen game file was measured.
bool rom_size_known(const LauncherModel* model);

// The progress modal's status line: the status cut to kStatusBytes, then, when its wrapped text
// at wrap_width is taller than max_height, the longest prefix that fits with "…" appended.
// Never cuts inside a UTF-8 character. Measures with the current font.
inline constexpr size_t kStatusBytes = 259;
std::string fit_status(const char* status, float wrap_width, float max_height);
// The status cut to kStatusBytes on a character boundary.
std::string cut_status(const char* status);
// "WARNING" at the start, "Do not close" or "DO NOT" anywhere.
bool status_is_warning(const char* status);

// Web links: only http:// and https:// addresses are opened, with xdg-open started through
// posix_spawnp and the address as its one argument (no shell sees it).
inline constexpr const char* kToolchainRepoName = "sorvik-dev/sorvik-toolchains";
inline constexpr const char* kToolchainRepoUrl = "https://github.com/sorvik-dev/sorvik-toolchains";
inline constexpr const char* kToolchainReleasesUrl = "https://github.com/sorvik-dev/sorvik-toolchains/releases";
inline constexpr const char* kToolchainPackName = "sorvik-toolchains portable pack";
inline constexpr const char* kToolchainZipName = "sorvik-toolchain-linux-x64.zip";
inline constexpr const char* kRedumperUrl = "https://github.com/superg/redumper";
// A clickable text in the link colour with the address as tooltip.
void draw_link(const char* label, const char* url);

// The two popups, opened from the launcher window by their ids ("###" + id) under translated
// titles; closing one that is open without drawing it keeps it from blocking the launcher.
inline constexpr const char* kWizardPopup = "First-run setup";
inline constexpr const char* kProgressPopup = "Setup progress";
std::string popup_label(const char* id);
void close_popup_if_open(const char* id);

// Shared drawing helpers.
const char* T(const char* text);
// snprintf with the format translated first; the English format is what the compiler checks.
void tr_format(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
const char* game_title(const LauncherModel* model);  // "this game" when none
const char* media_noun(const LauncherModel* model);  // "ROM" when none
inline void wrapped_text(const char* text, const ImVec4& colour) { text_wrapped(colour, text); }
// The "OK" / "Needed" tag at the start of a path line, which ends in a browse button this high.
inline constexpr float kPathButtonHeight = 32;
void status_tag(bool ok, const LauncherTheme& theme);
// A button that may be disabled; true when pressed while enabled.
bool button_if(const char* label, ImVec2 size, bool enabled);
// The tooltip over the last item when it is hovered, disabled or not; null shows nothing.
void hover_tooltip(const char* text);

}  // namespace launcher_setup

void draw_setup_progress_modal(LauncherModel* model, const LauncherTheme& theme);
// The disc verdict of the files views; the wizard shows it under a disc profile's medium step.
void draw_verdict_block(LauncherModel* model, const LauncherTheme& theme, float width);
