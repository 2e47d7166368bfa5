// The battery-save row: the password row for hosts that keep a password, then the save file's
// name (or "no save yet") with Import and Clear; and the "save" panel around it. The file's size
// is looked up anew every frame, so an import or clear shows at once; the look-up never blocks
// (a FIFO or device there reads as "no save yet").
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/media/launcher_password.h"
#include "launcher/ui/files/launcher_files_views.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/picks/launcher_pick.h"

namespace {

constexpr float kButtonW = 84, kButtonH = 30;
constexpr float kTwoButtons = 168;  // Import and Clear, without the gap between them
constexpr float kSaveValueX = 76;
constexpr float kPasswordMinField = 80;
constexpr int kSaveMemoryCards = 2;

char s_pw_buf[128];
bool s_pw_editing = false;

const char* T(const char* s) { return launcher_i18n_text(s); }

void dim(const LauncherTheme& th, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

const char* nonempty(const char* s) { return (s != nullptr && s[0] != '\0') ? s : nullptr; }

// Returns true when the save line follows.
bool draw_password_row(LauncherModel* m, const LauncherTheme& th) {
  const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  const char* label = nonempty(m->password_label_b);
  if (label == nullptr) label = nonempty(m->password_label_a);
  ImGui::AlignTextToFramePadding();
  dim(th, label != nullptr ? label : T("Password"));
  ImGui::SameLine(0, th.space_l);
  const float s = th.space_s;
  if (s_pw_editing) {
    ImGui::SetNextItemWidth(std::max(kPasswordMinField, ImGui::GetContentRegionAvail().x - kTwoButtons - 2 * s));
    ImGui::InputText("##pwedit", s_pw_buf, sizeof s_pw_buf);
    ImGui::SameLine(0, s);
    if (ImGui::Button(T("Save"), ImVec2(kButtonW, kButtonH))) {
      launcher_model_password_commit(m, s_pw_buf);
      s_pw_editing = false;
    }
    ImGui::SameLine(0, s);
    if (ImGui::Button(T("Cancel"), ImVec2(kButtonW, kButtonH))) s_pw_editing = false;
  } else {
    if (m->password_text[0] != '\0')
      ImGui::TextUnformatted(m->password_text);
    else
      dim(th, T("(Not set)"));
    ImGui::SameLine(right - kButtonW);
    if (ImGui::Button(T("Edit"), ImVec2(kButtonW, kButtonH))) {
      std::snprintf(s_pw_buf, sizeof s_pw_buf, "%s", m->password_text);
      s_pw_editing = true;
    }
  }
  if (!m->has_save_path) return false;
  ImGui::Dummy(ImVec2(0, 4));
  return true;
}

const char* name_part(const char* path) {
  if (path == nullptr) return "";
  const char* cut = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  if (back != nullptr && (cut == nullptr || back > cut)) cut = back;
  return cut != nullptr ? cut + 1 : path;
}

// The save file's size (-1 when there is no regular file to read) and name.
struct SaveLine {
  long long size;
  std::string name;
};
SaveLine save_line(const LauncherModel* m) {
  char name[128];
  std::snprintf(name, sizeof name, "%s", name_part(m->save_path));
  return {launcher_files::size_or_none(m->save_path), name};
}

// What the line shows after "Save": the file's name, or "no save yet".
const char* shown_text(const SaveLine& line) { return line.size < 0 ? T("no save yet") : line.name.c_str(); }

// The room the shown text has beside Import and Clear on a line `width` wide.
float room_beside_buttons(const LauncherTheme& th, float width) {
  return width - kSaveValueX - (th.space_s + kTwoButtons) - th.space_m;
}

// A text too wide to stand beside the buttons takes the line alone (cut with "…" only when even
// the whole line is too narrow) and the buttons move to the next line.
bool stacks(const LauncherTheme& th, const SaveLine& line, float width) {
  return ImGui::CalcTextSize(shown_text(line)).x > room_beside_buttons(th, width);
}

void draw_save_line(LauncherModel* m, const LauncherTheme& th) {
  const SaveLine line = save_line(m);
  const long long size = line.size;
  const float start = ImGui::GetCursorPosX();
  const float width = ImGui::GetContentRegionAvail().x;
  const float right = start + width;
  const bool stacked = stacks(th, line, width);
  if (!stacked) ImGui::AlignTextToFramePadding();  // a line of text alone needs no frame's height
  dim(th, T("Save"));
  ImGui::SameLine(start + kSaveValueX);
  const float room = stacked ? width - kSaveValueX : room_beside_buttons(th, width);
  const std::string shown = elide_right(shown_text(line), room);
  if (size < 0)
    dim(th, shown.c_str());
  else
    ImGui::TextUnformatted(shown.c_str());
  if (!stacked) ImGui::SameLine();
  ImGui::SetCursorPosX(right - (kTwoButtons + th.space_s));
  if (ImGui::Button(T("Import"), ImVec2(kButtonW, kButtonH))) {
    ui_pick_file(m, "Import SRAM save", {"*.srm", "*.sav"}, "Battery save (.srm .sav)", [m](const char* path) {
      if (path != nullptr) launcher_model_import_sram(m, path);
    });
  }
  ImGui::SameLine(0, th.space_s);
  const bool none = size < 0;
  if (none) ImGui::BeginDisabled();
  if (ImGui::Button(T("Clear"), ImVec2(kButtonW, kButtonH)) && !none) launcher_model_clear_sram(m);
  if (none) ImGui::EndDisabled();
  // What the core refused (the save itself chosen, a failed backup or write) stays visible.
  if (m->save_error[0] != '\0') {
    ImGui::PushTextWrapPos(0);
    ImGui::PushStyleColor(ImGuiCol_Text, th.warn);
    ImGui::TextUnformatted(m->save_error);
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
  }
}

}  // namespace

float save_row_extra_height(const LauncherModel* model, const LauncherTheme& theme, float width) {
  if (model->save_path == nullptr || !model->has_save_path) return 0;
  if (!stacks(theme, save_line(model), width)) return 0;
  return kButtonH + ImGui::GetStyle().ItemSpacing.y - (ImGui::GetFrameHeight() - ImGui::GetTextLineHeight());
}

void draw_save_row(LauncherModel* model, const LauncherTheme& theme) {
  if (model->password_text_path != nullptr || model->password_save_path != nullptr) {
    if (!draw_password_row(model, theme)) return;
  }
  draw_save_line(model, theme);
}

void panel_save_draw(LauncherModel* model, const LauncherTheme* theme) {
  if (model->profile != nullptr && model->profile->save_media == kSaveMemoryCards) {
    draw_memcard_slots(model, *theme);
    return;
  }
  if (vui::begin_card("save", 0, true)) {
    eyebrow_tracked(T("SAVES"));
    draw_save_row(model, *theme);
  }
  vui::end_card();
}
