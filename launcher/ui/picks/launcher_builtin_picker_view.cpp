// The built-in browser's contents for one frame: header, folder row, Up and Home, the listing,
// the name row, the error line and the confirm and Cancel buttons. The router draws them in its
// modal, the setup wizard inline.
#include <imgui.h>

#include <cfloat>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/launcher_theme.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/picks/launcher_builtin_picker.h"
#include "platform/env_switch.h"

namespace fs = std::filesystem;

namespace {

constexpr float kGap = 6;
constexpr float kFolderFieldWidth = 500;
constexpr float kNavButtonW = 82, kNavButtonH = 30;
constexpr float kListHeight = 300;
constexpr float kConfirmW = 180, kConfirmH = 34, kCancelW = 110;

template <size_t N>
void set_text(char (&out)[N], const std::string& text) {
  std::snprintf(out, N, "%s", text.c_str());
}

// The chosen name and the error belong to the folder being left, so both are cleared with the
// move.
void go_to(const std::string& folder) {
  set_text(g_picker.folder, folder);
  g_picker.name[0] = '\0';
  g_picker.error[0] = '\0';
}

void draw_header(const LauncherTheme& th) {
  ImGui::PushStyleColor(ImGuiCol_Text, th.accent);
  ImGui::TextUnformatted(g_picker.title);
  ImGui::PopStyleColor();
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(launcher_i18n_text("Built-in browser (no desktop file-picker service required)"));
  if (!g_picker.filter_label.empty()) {
    ImGui::TextUnformatted(fill_in(launcher_i18n_text("Showing: %s"), g_picker.filter_label.c_str()).c_str());
  }
  ImGui::PopStyleColor();
  ImGui::Dummy(ImVec2(0, kGap));
}

void draw_folder_row() {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(launcher_i18n_text("Folder"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(kFolderFieldWidth);
  // The flag makes the call return true on Enter, so the folder is checked then and not at each
  // keystroke.
  if (ImGui::InputText("##builtin_picker_directory", g_picker.folder, sizeof g_picker.folder,
                       ImGuiInputTextFlags_EnterReturnsTrue)) {
    std::error_code ec;
    if (fs::is_directory(g_picker.folder, ec))
      g_picker.error[0] = '\0';
    else
      set_text(g_picker.error, "That folder does not exist or cannot be opened.");
  }
  if (ImGui::Button(launcher_i18n_text("Up"), ImVec2(kNavButtonW, kNavButtonH))) {
    // At "/" the parent is "/" itself: the folder stays, the name and error clear.
    const fs::path parent = fs::path(g_picker.folder).parent_path();
    // "/home/u/roms" goes to "/home/u". A bare relative name such as "roms" has an empty parent,
    // and the button then does nothing. After a trailing slash the first press just removes the
    // slash.
    if (!parent.empty()) go_to(parent.string());
  }
  ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Home"), ImVec2(kNavButtonW, kNavButtonH))) {
    // With HOME unset the button does nothing. The value is not checked here; if it cannot be
    // opened, the listing reports it.
    if (const std::optional<std::string> home = gbavantro::env::value("HOME")) go_to(*home);  // plain value
  }
}

void draw_listing() {
  std::vector<PickerEntry> entries;
  if (!builtin_picker_list(entries)) {
    // An error already set, such as the one from the folder field, is more specific and is kept.
    if (g_picker.error[0] == '\0') set_text(g_picker.error, "Unable to open this folder.");
    // An empty box of the same height keeps the rows below from jumping. EndChild is required
    // whatever BeginChild returns.
    ImGui::BeginChild("##builtin_picker_entries", ImVec2(0, kListHeight), true);
    ImGui::EndChild();
    return;
  }
  ImGui::BeginChild("##builtin_picker_entries", ImVec2(0, kListHeight), true);
  // Clicks are remembered and applied after the loop, so all rows of this frame are drawn against
  // the same folder and name.
  std::string clicked_folder, clicked_file;
  for (const PickerEntry& e : entries) {
    const std::string full = e.path.string();
    const std::string shown = (e.is_dir ? "[Folder] " : "") + e.path.filename().string();
    // The full path is compared, so a bare name typed for saving highlights no row.
    const bool selected = !e.is_dir && full == g_picker.name;
    // The name is drawn as text beside an unlabelled row whose id is the full path: a "##" in a
    // file's name would otherwise end the label there.
    ImGui::PushID(full.c_str());
    // The row's start is saved because SameLine below uses it to bring the text back over the
    // selectable.
    const float x = ImGui::GetCursorPosX();
    // A single click is enough: a folder is entered, while a file is chosen and waits for the
    // confirm button.
    if (ImGui::Selectable("##entry", selected, ImGuiSelectableFlags_AllowDoubleClick)) {
      (e.is_dir ? clicked_folder : clicked_file) = full;
    }
    ImGui::SameLine(x, 0);
    // Shortening affects the drawn text alone; the id and the chosen path keep the full name.
    ImGui::TextUnformatted(elide_right(shown.c_str(), ImGui::GetContentRegionAvail().x).c_str());
    ImGui::PopID();
  }
  ImGui::EndChild();
  if (!clicked_folder.empty()) {
    go_to(clicked_folder);
  } else if (!clicked_file.empty()) {
    set_text(g_picker.name, clicked_file);
    g_picker.error[0] = '\0';
  }
}

// A folder pick has no name row, since its result is the folder on show.
void draw_name_row() {
  if (g_picker.kind == kPickFolder) return;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(g_picker.kind == kPickSaveFile ? "Save as" : "File");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(-1);
  // The focus request applies to the next widget, so it must come before the InputText. It is
  // cleared at once, because repeating it each frame would keep pulling the keyboard back here.
  if (g_picker.focus_name) {
    ImGui::SetKeyboardFocusHere();
    g_picker.focus_name = false;
  }
  // Permission to overwrite was given for the former name, so editing the text takes it back.
  if (ImGui::InputText("##builtin_picker_selected", g_picker.name, sizeof g_picker.name))
    g_picker.overwrite_armed = false;
}

// Returns the untranslated key; the caller passes it through launcher_i18n_text.
const char* confirm_label() {
  if (g_picker.kind == kPickFolder) return "Use this folder";
  if (g_picker.kind == kPickSaveFile) return g_picker.overwrite_armed ? "Overwrite" : "Save here";
  return "Use selected file";
}

}  // namespace

void draw_builtin_rom_picker_contents(const LauncherTheme& theme, bool in_popup) {
  if (!g_picker.open) return;
  draw_header(theme);
  draw_folder_row();
  draw_listing();
  draw_name_row();
  // Drawn after the folder row and the listing, so an error either of them sets appears in the
  // same frame. One set by the confirm button below appears in the next.
  if (g_picker.error[0] != '\0') {
    ImGui::PushStyleColor(ImGuiCol_Text, theme.warn);
    ImGui::TextUnformatted(g_picker.error);
    ImGui::PopStyleColor();
  }
  ImGui::Dummy(ImVec2(0, kGap));
  if (ImGui::Button(launcher_i18n_text(confirm_label()), ImVec2(kConfirmW, kConfirmH))) {
    // On success the record has been reset and the completion has run, possibly opening another
    // request, so nothing more is drawn from it. On failure the Cancel button still has to follow.
    if (builtin_picker_confirm(in_popup)) return;
  }
  ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(kCancelW, kConfirmH))) {
    // The popup must be closed from inside it, and before the completion gets its null and can
    // start something else.
    if (in_popup) ImGui::CloseCurrentPopup();
    builtin_picker_finish(nullptr);
  }
}

// Call this once a frame. The popup follows g_picker.open: it is opened again whenever a request
// that is not inline is held but the popup is not showing. Inline requests are left to the window
// that asked for them.
void draw_builtin_picker_modal(const LauncherTheme& theme) {
  constexpr const char* kModal = "##builtin_picker_modal";
  constexpr float kModalWidth = 720;
  if (!g_picker.open || g_picker.inline_mode) return;
  if (!ImGui::IsPopupOpen(kModal)) ImGui::OpenPopup(kModal);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // Centred anew each frame, because the height follows the contents and changes when the error or
  // filter line comes and goes.
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // Fixed width, height from the contents.
  ImGui::SetNextWindowSizeConstraints(ImVec2(kModalWidth, 0), ImVec2(kModalWidth, FLT_MAX));
  if (ImGui::BeginPopupModal(kModal, nullptr,
                             ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoTitleBar)) {
    // The contents may finish the request during this call; EndPopup is still needed, as it pairs
    // with the Begin above and not with the picker's state.
    draw_builtin_rom_picker_contents(theme, true);
    ImGui::EndPopup();
  }
}
