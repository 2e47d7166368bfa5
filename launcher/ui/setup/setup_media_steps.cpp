// The media page's BIOS step and medium step: one game file, or a set of discs in slots.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>

#include "launcher/core/launcher_model.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "launcher/ui/setup/setup_views.h"
#include "runner/config/expected_digests.h"

// Defined by the translated family an executable links; absent in builds without one.
namespace gbavantro {
// A weak function that is not linked has a null address, so its address must be tested before a
// call, as gba_bios_help does.
const ExpectedDigests& expected_digests() __attribute__((weak));
}

namespace launcher_setup {

namespace {

constexpr float kBiosPathWidth = 300;
constexpr float kRomPathWidth = 360;
const ImVec2 kBrowseBios(120, kPathButtonHeight);
const ImVec2 kUseOpenBios(128, kPathButtonHeight);
const ImVec2 kBrowseRom(128, kPathButtonHeight);
const ImVec2 kFindDiscs(150, 28);
constexpr float kDiscPathColumn = 72;
constexpr float kDiscPathMargin = 100;
constexpr float kDiscBrowseWidth = 88;
constexpr float kTooltipFontSizes = 32;
// Characters without the terminator; pick_disc adds one for its buffer.
constexpr size_t kPickerTitleChars = 95;
// How many of a SHA-1's 40 hex digits the help text shows.
constexpr size_t kDigestHintDigits = 8;

// Serves twice: as the tooltip of the disc set's "(?)" mark and as the first part of the help for
// a single PlayStation disc.
constexpr const char* kDiscFormsNote =
    "Accepted disc images: a Redump-style .cue sheet with all of its track .bin files, a compressed .chd dump, "
    "or the .car image of an official re-release. A single-track image cannot be turned into a multitrack one. "
    "Always point Generate at the .cue sheet.";
constexpr const char* kDiscPatterns[] = {"*.cue", "*.bin", "*.img", "*.iso", "*.car", "*.chd"};

// Holds untranslated literals; draw_bios_step passes them through T when it draws.
struct BiosTexts {
  const char* title;
  const char* none;
  const char* picker;
};

BiosTexts bios_texts(SystemKind kind) {
  switch (kind) {
    case SystemKind::kGameBoyAdvance:
      return {"1. GBA BIOS (required)", "(none selected)", "Select GBA BIOS (gba_bios.bin)"};
    case SystemKind::kPlayStation:
      return {"1. PlayStation BIOS (optional)", "OpenBIOS", "Select PlayStation BIOS (SCPH1001.BIN)"};
    default: return {"1. BIOS", "(none selected)", "Select BIOS file"};
  }
}

// Builds the help text around the first digits of the expected digest. Without a linked family the
// hint is empty and the sentence is still shown.
std::string gba_bios_help() {
  const char* digest = &gbavantro::expected_digests != nullptr ? gbavantro::expected_digests().bios_sha1 : "";
  // strnlen stops at 8 characters or at an earlier terminator, so a short digest is not read past
  // its end.
  const std::string hint(digest, strnlen(digest, kDigestHintDigits));
  return std::string(T("Browse for your gba_bios.bin dump (16 KB, SHA-1 ")) + hint +
         T("\xE2\x80\xA6 \xE2\x80\x94 dumped from a Game Boy Advance). Setup packages do not ship a redistributable "
           "GBA BIOS.");
}

void disc_forms_mark(const LauncherTheme& th) {
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted("(?)");
  ImGui::PopStyleColor();
  // BeginTooltip and EndTooltip must come as a pair, so the function leaves before the first when
  // the mark is not hovered.
  if (!ImGui::IsItemHovered()) return;
  ImGui::BeginTooltip();
  // The wrap width is a multiple of the font size, so it grows with the text: a 16-pixel font
  // wraps at 512 pixels.
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * kTooltipFontSizes);
  ImGui::TextUnformatted(T(kDiscFormsNote));
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

void pick_disc(LauncherModel* m, int slot) {
  char title[kPickerTitleChars + 1];
  tr_format(title, sizeof title, "Select %s (.cue/.bin/.car/.chd)", launcher_model_disc_label(m, slot));
  PickRequest request =
      rom_pick_request(m, title, kDiscPatterns, static_cast<int>(std::size(kDiscPatterns)), "Disc image (.cue .bin .img .iso .car .chd)", true);
  // Model pointer and slot are captured by value, so the callback does not lean on this function's
  // locals. A null path leaves the slot as it was.
  request.on_done = [m, slot](const char* path) {
    if (path != nullptr) launcher_model_set_disc_path(m, slot, path);
  };
  ui_pick(m, std::move(request));
}

void disc_row(LauncherModel* m, const LauncherTheme& th, int i, float row_width) {
  // The rows all have a button labelled "Browse". Without an ID of its own per row, ImGui would
  // take them for one widget.
  ImGui::PushID(i);
  // Taken before anything is drawn, so that the path and button columns are measured from the
  // start of the row.
  const float x = ImGui::GetCursorPosX();
  // Lowers the plain text to the height of the text inside the Browse button on the same row.
  ImGui::AlignTextToFramePadding();
  ImGui::PushStyleColor(ImGuiCol_Text, th.text);
  ImGui::TextUnformatted(launcher_model_disc_label(m, i));
  ImGui::PopStyleColor();
  ImGui::SameLine(x + kDiscPathColumn);
  const float width = row_width - kDiscPathMargin;
  const char* suggested = launcher_model_disc_suggested_name(m, i);
  // Three states: the path of a ready disc, else a dimmed file name to look for, else "(not
  // selected)". The tooltip gives the text that the column may have shortened.
  if (launcher_model_disc_ready(m, i) != 0) {
    elided_path(launcher_model_disc_path(m, i), width, th.text);
    hover_tooltip(launcher_model_disc_path(m, i));
  } else if (suggested != nullptr && suggested[0] != '\0') {
    elided_path(suggested, width, th.text_dim);
    char tip[640];
    tr_format(tip, sizeof tip, "Look for a file named:\n%s", suggested);
    hover_tooltip(tip);
  } else {
    ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
    ImGui::TextUnformatted(T("(not selected)"));
    ImGui::PopStyleColor();
  }
  ImGui::SameLine(x + row_width - kDiscBrowseWidth);
  if (ImGui::Button(T("Browse"), ImVec2(kDiscBrowseWidth, 0))) pick_disc(m, i);
  ImGui::PopID();
}

void disc_set(LauncherModel* m, const LauncherTheme& th, const char* n, int count) {
  char text[160];
  tr_format(text, sizeof text, "%s. Disc images (%d)", n, count);
  step_title(text, th);
  const int located = launcher_model_discs_ready_count(m);
  // The buffer can be used again here because step_title has already drawn the title.
  tr_format(text, sizeof text, "%d of %d located", located, count);
  ImGui::PushStyleColor(ImGuiCol_Text, located < count ? th.warn : th.good);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(T("- all discs are required."));
  ImGui::PopStyleColor();
  ImGui::SameLine();
  disc_forms_mark(th);

  const ImGuiStyle& style = ImGui::GetStyle();
  // Fits the frame to its rows: count rows with spacing, less the spacing after the last, plus
  // padding above and below. Three rows of 20 with spacing 4 and padding 8 give 3 * 24 - 4 + 16 =
  // 84.
  const float height = count * ImGui::GetFrameHeightWithSpacing() - style.ItemSpacing.y + 2 * style.WindowPadding.y;
  ImGui::BeginChild("##setup_discs", ImVec2(0, height), true, ImGuiWindowFlags_NoScrollbar);
  // Asked inside the child window, so its padding is already taken off.
  const float row_width = ImGui::GetContentRegionAvail().x;
  for (int i = 0; i < count; ++i) disc_row(m, th, i, row_width);
  // ImGui wants EndChild after BeginChild whatever BeginChild returned.
  ImGui::EndChild();

  // The search starts from a disc already located and needs one still missing: with four discs,
  // the button works while one to three are there.
  const bool can_find = located > 0 && located < count;
  if (button_if(T("Find other discs"), kFindDiscs, can_find)) {
    // The outcome goes into job_status, which draw_media_page prints below the steps.
    const int found = launcher_model_autofill_sibling_discs(m);
    if (found > 0)
      tr_format(m->job_status, sizeof m->job_status, "Located %d more disc image(s).", found);
    else
      std::snprintf(m->job_status, sizeof m->job_status, "%s",
                    T("No sibling disc images found next to the one you picked -- browse for them."));
  }
  // Covers only the case of no disc yet. With all discs located the button is disabled without a
  // tooltip.
  if (located == 0) hover_tooltip(T("Pick one disc first, then this looks for the rest."));
}

// Drives the status tag of the medium step. For a disc profile a chosen file of known size is not
// enough: disc_status 0 and 3 still count as needed.
bool rom_needed(const LauncherModel* m) {
  if (!m->rom_chosen || !rom_size_known(m)) return true;
  return m->profile != nullptr && m->profile->disc_media == 1 && (m->disc_status == 0 || m->disc_status == 3);
}

// ".bin" or ".img" in any case, from the last '.' of the file's path.
const char* track_image_extension(const char* path) {
  // The last '.' may belong to a folder: "/a.bin/game" gives ".bin/game", which equals neither
  // extension, so the answer is null. A match points into path and lives no longer than it.
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return nullptr;
  return (strcasecmp(dot, ".bin") == 0 || strcasecmp(dot, ".img") == 0) ? dot : nullptr;
}

// The text buffer is shared by the title, the button label and the closing hint, so each must be
// drawn before the next is formatted.
void single_medium(LauncherModel* m, const LauncherTheme& th, SystemKind kind, const char* n) {
  const char* noun = media_noun(m);
  char text[320];
  tr_format(text, sizeof text, "%s. %s image", n, noun);
  step_title(text, th);
  switch (kind) {
    case SystemKind::kGameBoyAdvance:
      wrapped_text(T("Select your verified Game Boy Advance ROM (.gba)."), th.text_dim);
      break;
    case SystemKind::kSuperNintendo:
      wrapped_text(T("Select your Super Nintendo ROM (.sfc / .smc)."), th.text_dim);
      break;
    // The note is joined at run time from two translated pieces, and the string must outlive the
    // wrapped_text call that reads it.
    case SystemKind::kPlayStation: {
      const std::string note =
          std::string(T(kDiscFormsNote)) + " " + T("The disc must be dumped with every one of its tracks.");
      wrapped_text(note.c_str(), th.text_dim);
      draw_link(T("Open redumper"), kRedumperUrl);
      break;
    }
    default: wrapped_text(T("Select your game ROM file."), th.text_dim); break;
  }
  status_tag(!rom_needed(m), th);
  elided_path(m->rom_path[0] != '\0' ? m->rom_path : T("(none selected)"), kRomPathWidth, th.text);
  ImGui::SameLine();
  // ImGui does not show what follows "##" but counts it in the widget's identity, which keeps this
  // button apart from one with the same visible label.
  tr_format(text, sizeof text, "Browse %s##setup", noun);
  if (ImGui::Button(text, kBrowseRom)) {
    char title[320];
    tr_format(title, sizeof title, kind == SystemKind::kPlayStation ? "Select %s (.cue/.bin/.car/.chd)" : "Select %s",
              noun);
    const LauncherSystemProfile* p = m->profile;
    // The list is used only when pointer and count are both set; otherwise null and 0 go to the
    // picker together.
    const bool patterns = p != nullptr && p->file_patterns != nullptr && p->file_pattern_count > 0;
    request_rom_picker(m, title, patterns ? p->file_patterns : nullptr, patterns ? p->file_pattern_count : 0,
                       p != nullptr ? p->picker_filter : nullptr, true);
  }
  if (m->profile != nullptr && m->profile->disc_media == 1) draw_verdict_block(m, th, ImGui::GetContentRegionAvail().x);
  // Looks at the path only once a file counts as chosen. For "game.BIN" the hint quotes ".BIN" as
  // the player's file has it.
  const char* ext = m->rom_chosen ? track_image_extension(m->rom_path) : nullptr;
  if (kind == SystemKind::kPlayStation && ext != nullptr) {
    tr_format(text, sizeof text,
              "You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack discs are "
              "handled correctly.",
              ext);
    wrapped_text(text, th.warn);
  }
}

}  // namespace

// Draws title, help, status and path, then the buttons, and last the model's message about the
// BIOS. The path shown and the status tag come from different fields, so a chosen file can appear
// while it is still unverified.
void draw_bios_step(LauncherModel* m, const LauncherTheme& th, SystemKind kind) {
  const BiosTexts texts = bios_texts(kind);
  step_title(T(texts.title), th);
  if (kind == SystemKind::kGameBoyAdvance)
    wrapped_text(gba_bios_help().c_str(), th.text_dim);
  else if (kind == SystemKind::kPlayStation)
    wrapped_text(T("Optional \xE2\x80\x94 OpenBIOS is used unless you browse for a retail dump (exactly 512 KB)."),
                 th.text_dim);
  else
    wrapped_text(T("Browse for a BIOS image required by this console."), th.text_dim);
  // With no path set, the row shows the system's own wording, "OpenBIOS" for the PlayStation, in
  // the dimmed colour.
  const bool chosen = m->settings.bios_path[0] != '\0';
  status_tag(m->bios_verified, th);
  elided_path(chosen ? m->settings.bios_path : T(texts.none), kBiosPathWidth, chosen ? th.text : th.text_dim);
  ImGui::SameLine();
  if (ImGui::Button(T("Browse BIOS##setup"), kBrowseBios)) request_bios_picker(m, T(texts.picker), true);
  if (kind == SystemKind::kPlayStation) {
    ImGui::SameLine();
    // Disabled while no file is chosen, and the tooltip then says that OpenBIOS is already in use.
    if (button_if(T("Use OpenBIOS##setup"), kUseOpenBios, chosen)) launcher_model_request_bios_path(m, "");
    hover_tooltip(chosen ? T("Switch to bundled OpenBIOS (no rebuild).") : T("OpenBIOS is already selected."));
  }
  if (m->bios_message[0] != '\0')
    wrapped_text(m->bios_message, (m->bios_notice || m->bios_needs_regen) ? th.warn : th.text_dim);
}

// More than one disc gives the set with slots; a count of 0 or 1 gives the single file row. The
// step number is 2 after a BIOS step and 1 without.
void draw_medium_step(LauncherModel* m, const LauncherTheme& th, SystemKind kind) {
  const char* n = m->bios_used ? "2" : "1";
  const int count = launcher_model_disc_count(m);
  if (count > 1)
    disc_set(m, th, n, count);
  else
    single_medium(m, th, kind, n);
}

// The pushed colour must be popped before returning, since ImGui's style stack is shared with
// whatever is drawn next.
void step_title(const char* text, const LauncherTheme& th) {
  ImGui::Spacing();
  ImGui::PushStyleColor(ImGuiCol_Text, th.accent);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// Draws a shortened copy from a local buffer and leaves the path itself alone, so callers can
// still offer the full text as a tooltip.
void elided_path(const char* path, float width, const ImVec4& colour) {
  char shown[512];
  elide_left(path, width, shown, sizeof shown);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(shown);
  ImGui::PopStyleColor();
}

// "--" is the label for a size not known yet. Another label, even an empty one, counts as known,
// so code that resets the file must put "--" back.
bool rom_size_known(const LauncherModel* m) { return std::strcmp(m->rom_size_label, "--") != 0; }

}  // namespace launcher_setup
