// The dashboard's game card: the box art (or a drawn cartridge), the verification line or the
// disc verdict block, region and file, the browse buttons, the notice, the MSU-1 prompt and the
// save row. Stateless: everything comes from the model each frame.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_model.h"
#include "launcher/media/launcher_rom_patch.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/ui/files/launcher_files_views.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_textures.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/picks/launcher_pick.h"

namespace {

// Art height: what the rest of the card needs is kept free, within these bounds.
constexpr float kReserveCart = 198, kReserveDisc = 318, kReserveDiscs = 62, kReserveSave = 96,
                kReservePassword = 96, kReserveMsu1 = 198;
constexpr float kArtMin = 248, kArtMax = 368;
// The placeholder's aspect is width per height: at the least art height of 248 it is about 179
// wide.
constexpr float kArtRadius = 4, kPlaceholderRadius = 6, kPlaceholderAspect = 0.72f;
constexpr float kKeyColumn = 76;
constexpr float kBrowseH = 34, kBuiltinH = 28, kMsu1ButtonH = 32;

const char* T(const char* s) { return launcher_i18n_text(s); }
ImU32 u32(const ImVec4& c) { return ImGui::ColorConvertFloat4ToU32(c); }
void gap(float h) { ImGui::Dummy(ImVec2(0, h)); }

// A null and an empty noun both become "ROM". The result is untranslated; draw_contents passes it
// through T() once and hands it on.
const char* noun_of(const LauncherModel* m) {
  return (m->media_noun != nullptr && m->media_noun[0] != '\0') ? m->media_noun : "ROM";
}

// A model without a profile counts as a cartridge game.
bool disc_mode(const LauncherModel* m) { return m->profile != nullptr && m->profile->disc_media == 1; }

// The note above the built-in browser's button, or null when the desktop picker serves.
const char* picker_note() {
  // The failure is tested first, because a picker that was found can still fail when it runs, and
  // the availability test alone would then hide the note.
  if (g_native_picker_failed) return "The desktop file picker could not run.";
  if (launcher_native_file_picker_available() != 0) return nullptr;
  return "No desktop file picker (zenity/kdialog) found.";
}

// While the BIOS holds PLAY back the card says so: which file did not verify (or that none is
// chosen) and where to choose one; the verifier's own words show on hover.
std::string bios_reason(const LauncherModel* m) {
  if (!m->bios_used || m->bios_verified) return {};
  const char* path = m->settings.bios_path;
  return path[0] != '\0' ? fill_in(T("BIOS %s did not verify: see Settings."), launcher_files::file_name_part(path))
                         : std::string(T("No BIOS selected: see Settings."));
}

// Height of text wrapped at the card's width, with the spacing after it.
float wrapped_height(const char* text, float width) {
  // The width has to be the one the text is drawn with, or the reserve is wrong by whole lines.
  return ImGui::CalcTextSize(text, nullptr, false, width).y + ImGui::GetStyle().ItemSpacing.y;
}

// The rows under the art that come and go: the art gives way to them, so they never push the
// save row out of the card. Worked out once a frame, for the art's height and for drawing.
struct OptionalRows {
  const char* picker_note;  // untranslated; null when the desktop picker serves
  std::string bios_reason;  // empty when the BIOS holds nothing back
};

float optional_rows_height(const LauncherModel* m, const OptionalRows& rows, float width) {
  float h = 0;
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // The note never comes alone: draw_builtin_fallback puts its button under it, so both heights
  // are counted together.
  if (rows.picker_note != nullptr) h += wrapped_height(T(rows.picker_note), width) + kBuiltinH + spacing;
  if (m->job_error[0] != '\0') h += wrapped_height(m->job_error, width);
  if (!rows.bios_reason.empty()) h += wrapped_height(rows.bios_reason.c_str(), width);
  return h;
}

// The art gets what is left of the card after the other rows, held within 248 to 368. A cartridge
// with a save path and no optional rows reserves 198 + 96 = 294: with 600 free the art is 306
// high, with 700 it stops at 368, and with 500 the 206 left is raised to 248, so the content is
// then 42 taller than the space.
float art_height(const LauncherModel* m, const LauncherTheme& th, const OptionalRows& rows, float width) {
  float reserve = disc_mode(m) ? kReserveDisc : kReserveCart;
  if (launcher_model_disc_count(m) > 1) reserve += kReserveDiscs;
  if (m->has_save_path) reserve += kReserveSave;
  if (m->password_text_path != nullptr) reserve += kReservePassword;
  if (m->msu1_prompt_open) reserve += kReserveMsu1;
  reserve += optional_rows_height(m, rows, width) + save_row_extra_height(m, th, width);
  const float h = ImGui::GetContentRegionAvail().y - reserve;
  return h > kArtMax ? kArtMax : std::max(kArtMin, h);
}

// Fits the picture into the box without distorting it: height decides first, and width takes over
// when the result is too wide. A 512 by 256 picture in a box of 300 by 368 would be 736 wide, so
// it becomes 300 by 150 and the rows below move up. The caller has checked that neither side of
// the picture is zero, as both are divided by.
void draw_box_art(const LauncherTheme& th, float width, float height) {
  float w = height * g_boxart.width / g_boxart.height;
  if (w > width) {
    w = width;
    height = width * g_boxart.height / g_boxart.width;
  }
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - w) / 2);
  const ImVec2 p = ImGui::GetCursorScreenPos(), q(p.x + w, p.y + height);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_boxart.id)), p, q, ImVec2(0, 0),
                      ImVec2(1, 1), IM_COL32_WHITE, kArtRadius);
  dl->AddRect(p, q, u32(th.border), kArtRadius);
  // Drawing through the draw list does not move the layout cursor; this empty item claims the
  // space, and without it the next rows would be drawn over the picture.
  ImGui::Dummy(ImVec2(w, height));
}

// Without box art (a missing or unreadable picture) the drawn cartridge is the card's picture.
void draw_cartridge(const LauncherTheme& th, float width, float height) {
  const float w = std::min(width, kPlaceholderAspect * height);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - w) / 2);
  const ImVec2 p = ImGui::GetCursorScreenPos(), q(p.x + w, p.y + height);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p, q, u32(th.panel_alt), kPlaceholderRadius);
  dl->AddRect(p, q, u32(th.border), kPlaceholderRadius);
  const float cx = (p.x + q.x) / 2, cy = (p.y + q.y) / 2;
  // All parts are fractions of the body's width f and height g, so the drawing scales as a whole.
  // A frame 216 wide gives a body of about 112 by 117.
  const float f = 0.52f * w, g = 1.04f * f;
  const float left = cx - f / 2, top = cy - g / 2, right = cx + f / 2, bottom = cy + g / 2;
  dl->AddRectFilled(ImVec2(left, top), ImVec2(right, bottom), u32(th.accent_deep), 0.1f * f);
  // Three pins, each 0.12 f wide, start at 0.20, 0.44 and 0.68 of the body's width and so end at
  // 0.80, centred on it. They stick out above the top edge and are drawn after the body to lie
  // over it.
  for (int i = 0; i < 3; ++i) {
    const float x = left + (0.2f + 0.24f * i) * f;
    dl->AddRectFilled(ImVec2(x, top - 0.05f * g), ImVec2(x + 0.12f * f, top + 0.1f * g), u32(th.accent), 0.03f * f);
  }
  dl->AddRectFilled(ImVec2(left + 0.16f * f, top + 0.3f * g), ImVec2(right - 0.16f * f, bottom - 0.16f * g),
                    u32(th.panel), 0.04f * f);
  ImGui::Dummy(ImVec2(w, height));
}

// While a picked file is being read and hashed, the line says so instead of a verdict.
void draw_checking_line(const LauncherTheme& th, float width, const char* noun) {
  char text[64];
  std::snprintf(text, sizeof text, "%s", fill_in(T("Checking %s\u2026"), noun).c_str());  // cut to 64 bytes
  // Text wider than the card starts at its left edge; without the lower bound of 0 it would begin
  // outside.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - ImGui::CalcTextSize(text).x) / 2));
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

void draw_verification_line(const LauncherModel* m, const LauncherTheme& th, float width, const char* noun) {
  if (m->rom_checking) {
    draw_checking_line(th, width, noun);
    return;
  }
  const bool verified = launcher_model_rom_verified(m) != 0;
  char text[64];
  // Having no file chosen outranks the verifier's answer, so "not recognized" appears only for a
  // file that is really there.
  const char* tmpl = !m->rom_chosen ? T("No %s loaded") : verified ? T("%s verified") : T("%s not recognized");
  std::snprintf(text, sizeof text, "%s", fill_in(tmpl, noun).c_str());  // cut to 64 bytes
  // Needs both, so the "No %s loaded" line gets the cross and the warning colour whatever the
  // verifier says.
  const bool ok = m->rom_chosen && verified;
  const float l = ImGui::GetTextLineHeight();
  // The mark, the gap of 6 and the text are centred as one row: at width 300, with a line height
  // of 16 and text 118 wide, it starts at 80. The 6 must match the one given to SameLine below.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - (l + 6 + ImGui::CalcTextSize(text).x)) / 2));
  state_mark(ok, th);
  ImGui::SameLine(0, 6);
  ImGui::PushStyleColor(ImGuiCol_Text, ok ? th.good : th.warn);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// The key is translated here, the value is shown as it is. The value is shortened to the width
// available in its own cell, so its column must be selected before measuring.
void meta_row(const LauncherTheme& th, const char* key, const char* value) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(T(key));
  ImGui::PopStyleColor();
  ImGui::TableSetColumnIndex(1);
  ImGui::TextUnformatted(elide_right(value, ImGui::GetContentRegionAvail().x).c_str());
}

void draw_meta(const LauncherModel* m, const LauncherTheme& th, bool disc) {
  // EndTable may be called only when BeginTable returned true, hence the early return.
  if (!ImGui::BeginTable("meta", 2, ImGuiTableFlags_SizingStretchProp, ImVec2(0, 0))) return;
  ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, kKeyColumn);
  ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
  if (!disc && m->region != nullptr && m->region[0] != '\0') meta_row(th, "Region", m->region);
  meta_row(th, "File", m->rom_label);
  ImGui::EndTable();
}

// The profile's patterns, or none.
struct Patterns {
  const char* const* list = nullptr;
  int count = 0;
  const char* label = nullptr;
};
// A missing profile, a null list and a count of zero or less all give the empty set, and the
// filter label is then dropped as well.
Patterns patterns_of(const LauncherModel* m) {
  const LauncherSystemProfile* p = m->profile;
  if (p == nullptr || p->file_patterns == nullptr || p->file_pattern_count <= 0) return {};
  return {p->file_patterns, p->file_pattern_count, p->picker_filter};
}

void draw_browse(LauncherModel* m, float width, const char* noun) {
  // Stays 0 with fewer than two discs, and is not positive when the model has no number for the
  // selected disc; the label and title then do without one.
  int number = 0;
  char label[48];
  if (launcher_model_disc_count(m) < 2) {
    std::snprintf(label, sizeof label, "%s %s", T("Browse For"), noun);
  } else {
    number = launcher_model_disc_number(m, launcher_model_disc_selected(m));
    if (number > 0)
      std::snprintf(label, sizeof label, "%s %s %d", T("Browse For"), noun, number);
    else
      std::snprintf(label, sizeof label, "%s %s", T("Browse For"), noun);
  }
  // The button names both a number and SBI, the picker's title only one of them: for disc 2 with
  // the noun "Disc" they read "Browse For Disc 2 / SBI" and "Select Disc 2".
  const bool sbi = m->apply_sbi_fn != nullptr;
  // The limit of strncat counts the characters to append, not the buffer's size, and leaves out
  // the terminator: after a 20-character label 27 of the 48 bytes are left.
  if (sbi) std::strncat(label, " / SBI", sizeof label - std::strlen(label) - 1);
  if (!ImGui::Button(label, ImVec2(width, kBrowseH))) return;
  char title[64];
  if (number > 0)
    std::snprintf(title, sizeof title, "Select %s %d", noun, number);
  else
    std::snprintf(title, sizeof title, "Select %s%s", noun, sbi ? " / SBI" : "");
  const Patterns p = patterns_of(m);
  request_rom_picker(m, title, p.list, p.count, p.label, false);
}

void draw_builtin_fallback(LauncherModel* m, const LauncherTheme& th, float width, const char* noun, const char* note) {
  if (note == nullptr) return;
  text_wrapped(th.text_dim, T(note));
  char label[64];
  std::snprintf(label, sizeof label, "%s %s", T("Browse For"), noun);
  // Besides telling the user which browser opens, the suffix keeps this label apart from the main
  // button's, since ImGui derives a button's identity from its label.
  std::strncat(label, " (built-in)", sizeof label - std::strlen(label) - 1);
  if (!ImGui::Button(label, ImVec2(width, kBuiltinH))) return;
  char title[64];
  std::snprintf(title, sizeof title, "Select %s", noun);
  const Patterns p = patterns_of(m);
  PickRequest request = rom_pick_request(m, title, p.list, p.count, p.label, false);
  // The callback holds the bare model pointer, so the model must outlive the open browser. A null
  // path leaves the current file as it is.
  request.on_done = [m](const char* path) {
    if (path != nullptr) launcher_model_pick_rom(m, path);
  };
  // Goes straight to the built-in browser instead of through request_rom_picker, as this button
  // exists for when the desktop picker does not serve.
  open_builtin_picker(m, std::move(request));
}

void draw_msu1(LauncherModel* m, const LauncherTheme& th, float width) {
  gap(10);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, th.panel_alt);
  ImGui::PushStyleColor(ImGuiCol_Border, th.warn);
  if (vui::begin_card("msu1_patch_block", width, true)) {
    ImGui::PushStyleColor(ImGuiCol_Text, th.warn);
    ImGui::TextUnformatted(T("MSU-1 patch available"));
    ImGui::PopStyleColor();
    // The host's own text wins when there is one; either text goes through T() below.
    const char* help = (m->host_text_a != nullptr && m->host_text_a[0] != '\0')
                           ? m->host_text_a
                           : "An MSU-1 patch exists for this game. Patch a copy beside your ROM (the original is "
                             "never modified)?";
    // A wrap position of 0 means the right edge of the content area, so the text follows the
    // card's width.
    ImGui::PushTextWrapPos(0);
    ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
    ImGui::TextUnformatted(T(help));
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    gap(8);
    const float w = ImGui::GetContentRegionAvail().x;
    if (ImGui::Button(T("Patch ROM"), ImVec2(w, kMsu1ButtonH))) launcher_model_apply_msu1_patch(m);
    gap(th.space_xs);
    if (ImGui::Button(T("Skip (Play Unpatched)"), ImVec2(w, kMsu1ButtonH))) launcher_model_skip_msu1_patch(m);
  }
  // Called whatever begin_card returned, and before the two colours pushed for the card are
  // popped.
  vui::end_card();
  ImGui::PopStyleColor(2);
}

void draw_contents(LauncherModel* m, const LauncherTheme& th) {
  const float width = ImGui::GetContentRegionAvail().x;
  const char* noun = T(noun_of(m));
  const bool disc = disc_mode(m);
  const OptionalRows rows{picker_note(), bios_reason(m)};
  const float art_h = art_height(m, th, rows, width);
  // A texture id alone is not enough: draw_box_art divides by both sides of the picture.
  if (g_boxart.id != 0 && g_boxart.width > 0 && g_boxart.height > 0)
    draw_box_art(th, width, art_h);
  else
    draw_cartridge(th, width, art_h);
  gap(10);
  if (disc)
    draw_verdict_block(m, th, width);
  else
    draw_verification_line(m, th, width, noun);
  gap(10);
  draw_meta(m, th, disc);
  gap(12);
  draw_browse(m, width, noun);
  // Browse may have found the desktop picker failing just now: its note shows in this frame already.
  draw_builtin_fallback(m, th, width, noun, g_native_picker_failed ? picker_note() : rows.picker_note);
  if (m->job_error[0] != '\0') text_wrapped(th.warn, m->job_error);
  if (!rows.bios_reason.empty()) {
    text_wrapped(th.warn, rows.bios_reason.c_str());
    // The tooltip belongs to the last item drawn, so it must come directly after the reason's
    // text.
    if (m->bios_message[0] != '\0') vui::tooltip_for_last_item(m->bios_message);
  }
  if (m->msu1_prompt_open) draw_msu1(m, th, width);
  if (m->has_save_path || m->password_text_path != nullptr || m->password_save_path != nullptr) {
    gap(8);
    ImGui::PushStyleColor(ImGuiCol_Separator, th.border);
    ImGui::Separator();
    ImGui::PopStyleColor();
    gap(6);
    draw_save_row(m, th);
  }
}

}  // namespace

void draw_game_panel(LauncherModel* model, const LauncherTheme& theme, bool fill) {
  if (fill) {
    if (ImGui::BeginChild("game", ImVec2(0, 0), true)) draw_contents(model, theme);
    // ImGui wants EndChild after every BeginChild, even one that returned false because nothing is
    // visible.
    ImGui::EndChild();
    return;
  }
  if (vui::begin_card("game", 0, true)) draw_contents(model, theme);
  vui::end_card();
}

void panel_game_draw(LauncherModel* model, const LauncherTheme* theme) {
  draw_game_panel(model, *theme, g_game_fill_h);
}
