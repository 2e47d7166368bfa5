// How far the launcher trusts the chosen medium: the check mark or cross, and the disc verdict
// block (verdict line, disc selection and the checklist).
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_model.h"
#include "launcher/ui/files/launcher_files_views.h"
#include "launcher/ui/launcher_textures.h"

namespace {

// Draws a centred headline with its icon, a combo when there are several discs, and a three-column
// table of checks. draw_verdict_block collects the disc fields once per call and passes them to
// the headline and the table, while serial, region and the netplay and chosen flags are read
// straight from the model. This code keeps no state between frames. Its one change to the model is
// launcher_model_select_disc, called when a disc is picked in the combo.
constexpr float kMarkThickness = 2;
constexpr float kIconScale = 1.35f;
constexpr float kIconGap = 6;
constexpr const char* kDash = "\xE2\x80\x94";  // a missing value
const ImVec4 kFailedRed(0.945f, 0.322f, 0.322f, 1.0f);

const char* T(const char* s) { return launcher_i18n_text(s); }

struct VerdictLine {
  const char* text;
  const LauncherTexture* icon;
  ImVec4 colour;
};

// The rom_chosen test comes first, so a status number is not consulted until a disc is chosen. Any
// number other than 1, 2 or 3 reads as "Disc not recognized". The texts are untranslated here;
// draw_line passes them through T().
VerdictLine verdict_line(const LauncherModel* m, const LauncherTheme& th, int verdict) {
  if (!m->rom_chosen) return {"No disc selected", &g_verdict_none, th.text_dim};
  switch (verdict) {
    case 1: return {"Disc verified", &g_verdict_ok, th.good};
    case 2: return {"Disc verified (warnings)", &g_verdict_warn, th.warn};
    case 3: return {"Disc verification failed", &g_verdict_bad, kFailedRed};
    default: return {"Disc not recognized", &g_verdict_none, th.warn};
  }
}

// Centres icon, gap and text as one group. With a line height of 20 the icon is 27 high, and a
// 64x32 texture becomes 54 wide; with a text of 100 the group is 54 + 6 + 100 = 160, so in a width
// of 300 it starts 70 to the right. A group wider than the room starts at the cursor instead of
// moving left of it.
void draw_line(const LauncherModel* m, const LauncherTheme& th, const DiscVerdictFields& f, float width) {
  const VerdictLine v = verdict_line(m, th, f.verdict);
  const char* text = T(v.text);
  const float s = kIconScale * ImGui::GetTextLineHeight();
  const bool icon = v.icon->id != 0;
  // A texture of height 0 would divide by zero, so the icon then counts as a square.
  const float icon_w = icon && v.icon->height > 0 ? s * v.icon->width / v.icon->height : s;
  const float text_w = ImGui::CalcTextSize(text).x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - (icon_w + kIconGap + text_w)) / 2));
  if (icon) {
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(v.icon->id)), ImVec2(icon_w, s));
  } else if (m->rom_chosen) {
    state_mark(f.verdict == 1, th);
  } else {
    // Holds the icon's place, so the text starts where the centring put it and SameLine has an
    // item to follow.
    ImGui::Dummy(ImVec2(icon_w, s));
  }
  ImGui::SameLine(0, kIconGap);
  ImGui::PushStyleColor(ImGuiCol_Text, v.colour);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
  ImGui::Dummy(ImVec2(0, 8));
}

void draw_disc_selection(LauncherModel* m, const LauncherTheme& th, float width) {
  const int count = launcher_model_disc_count(m);
  if (count <= 1) return;
  const int selected = launcher_model_disc_selected(m);
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(T("Disc Selection"));
  ImGui::PopStyleColor();
  ImGui::Dummy(ImVec2(0, 4));
  ImGui::SetNextItemWidth(width);
  // A negative selection has no label to look up, so the closed combo shows an empty one.
  const char* preview = selected >= 0 ? launcher_model_disc_label(m, selected) : "";
  if (ImGui::BeginCombo("##disc_selection", preview)) {
    for (int i = 0; i < count; ++i) {
      // The index is the ID, so two discs with the same label remain separate entries.
      ImGui::PushID(i);
      if (ImGui::Selectable(launcher_model_disc_label(m, i), i == selected)) launcher_model_select_disc(m, i);
      if (i == selected) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  ImGui::Dummy(ImVec2(0, 10));
}

// One checklist row; mark: 1 check, 0 cross, -1 none.
void row(const LauncherTheme& th, const char* label, const char* value, int mark) {
  // The label is translated here, but the value is drawn exactly as passed.
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(T(label));
  ImGui::PopStyleColor();
  ImGui::TableSetColumnIndex(1);
  ImGui::TextUnformatted(value);
  ImGui::TableSetColumnIndex(2);
  if (mark >= 0) state_mark(mark == 1, th);
}

// Must agree with sbi_text: 2 is a check beside "OK", 1 a cross beside "Missing", 0 no mark beside
// "N/A".
int sbi_mark(int state) {
  if (state == 2) return 1;
  if (state == 0) return -1;
  return 0;
}

const char* sbi_text(int state) {
  if (state == 2) return "OK";
  if (state == 1) return "Missing";
  return "N/A";
}

void draw_checklist(const LauncherModel* m, const LauncherTheme& th, const DiscVerdictFields& f) {
  // ImGui wants EndTable only after a BeginTable that returned true, so this return skips it and
  // the later ones must not.
  if (!ImGui::BeginTable("verdict_checklist", 3, ImGuiTableFlags_SizingStretchProp, ImVec2(0, 0))) return;
  // Sized by the translated "ISO header" alone: a text of 70 gives the minimum of 96, one of 90
  // gives 108. A longer label in another row does not widen the column.
  const float key_w = std::max(96.0f, ImGui::CalcTextSize(T("ISO header")).x + 18);
  ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, key_w);
  ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, 28);
  // Without a disc the same four rows stay, with dashes and no marks, so the model's disc fields
  // are not read.
  if (!m->rom_chosen) {
    for (const char* label : {"Serial", "Region", "ISO header", "SBI File"}) row(th, label, kDash, -1);
    ImGui::EndTable();
    return;
  }
  const bool serial = m->disc_serial[0] != '\0', region = m->disc_region[0] != '\0';
  row(th, "Serial", serial ? m->disc_serial : kDash, serial ? 1 : 0);
  row(th, "Region", region ? m->disc_region : kDash, region ? 1 : 0);
  row(th, "ISO header", f.header_ok ? "OK" : "Mismatch", f.header_ok ? 1 : 0);
  row(th, "SBI File", sbi_text(f.sbi_state), sbi_mark(f.sbi_state));
  // A positive count is shown as a number; a count of 0 with a note gives a dash; a count of 0
  // without a note gives no row.
  if (m->netplay_enabled) {
    char count[16];
    std::snprintf(count, sizeof count, "%d", f.track_count);
    if (f.track_count > 0)
      row(th, "Tracks", count, f.tracks_ok != 0 ? 1 : 0);
    else if (f.track_note[0] != '\0')
      row(th, "Tracks", kDash, f.tracks_ok != 0 ? 1 : 0);
  }
  ImGui::EndTable();
}

}  // namespace

DiscVerdictFields disc_verdict_fields(const LauncherModel* m) {
  // The values fill the struct by position, so this order has to follow the order of its members.
  return {m->disc_status, m->disc_identified, m->disc_info_a, m->disc_info_b, m->disc_message, m->disc_info_c};
}

// The strokes go straight to the draw list, which does not move the layout; the closing Dummy
// reserves the square. At line height 20 the check runs from x + 3.2 through x + 8 to x + 16.8.
void state_mark(bool ok, const LauncherTheme& theme) {
  const float l = ImGui::GetTextLineHeight();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float c = p.y + l / 2;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (ok) {
    const ImU32 col = ImGui::ColorConvertFloat4ToU32(theme.good);
    dl->AddLine(ImVec2(p.x + 0.16f * l, c), ImVec2(p.x + 0.40f * l, c + 0.26f * l), col, kMarkThickness);
    dl->AddLine(ImVec2(p.x + 0.40f * l, c + 0.26f * l), ImVec2(p.x + 0.84f * l, c - 0.26f * l), col, kMarkThickness);
  } else {
    const ImU32 col = ImGui::ColorConvertFloat4ToU32(theme.warn);
    dl->AddLine(ImVec2(p.x + 0.22f * l, c - 0.24f * l), ImVec2(p.x + 0.78f * l, c + 0.24f * l), col, kMarkThickness);
    dl->AddLine(ImVec2(p.x + 0.78f * l, c - 0.24f * l), ImVec2(p.x + 0.22f * l, c + 0.24f * l), col, kMarkThickness);
  }
  ImGui::Dummy(ImVec2(l, l));
}

void draw_verdict_block(LauncherModel* model, const LauncherTheme& theme, float width) {
  const DiscVerdictFields f = disc_verdict_fields(model);
  draw_line(model, theme, f, width);
  draw_disc_selection(model, theme, width);
  // Taken before the table moves the cursor, because the wrap position below is measured in the
  // window's coordinates and not from the cursor.
  const float x = ImGui::GetCursorPosX();
  draw_checklist(model, theme, f);
  if (model->netplay_enabled && model->rom_chosen && f.track_note[0] != '\0' && f.tracks_ok == 0) {
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushTextWrapPos(x + width);
    ImGui::PushStyleColor(ImGuiCol_Text, theme.warn);
    ImGui::TextUnformatted(f.track_note);
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
  }
}
