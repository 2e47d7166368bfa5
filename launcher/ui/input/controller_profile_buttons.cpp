// Gamepad profile buttons of the source card for the SNES, N64 and PS1 profiles: save, rename
// and forget the stored profile of the controller a player has chosen, with their rename dialogs.
#include <algorithm>
#include <cstdio>
#include <imgui.h>

#include "launcher/stores/launcher_binds.h"
#include "launcher/ui/input/controller_cards.h"
#include "launcher/ui/launcher_imgui_compat.h"

namespace {

using namespace controller_cards;

// The delete width serves twice, as the button's size and as the distance same_line_at_right
// leaves before the content edge, so the two stay equal and the button ends flush with the card.
constexpr float kDeleteW = 130, kFieldW = 320, kDialogButtonW = 120;
constexpr double kSavedNoteSeconds = 2.5;
// Shared by the three buffers, by open_rename and by the text field, so a name is at most 63 bytes
// plus its terminator.
constexpr size_t kNameBytes = 64;

// Dialog state lives at file level because the dialogs are redrawn each frame and the typed text
// has to survive between them. There is one buffer and one flag per profile, not per player, so
// opening a dialog for another player replaces the text.
char s_snes_rename_buf[kNameBytes];
char s_n64_rename_buf[kNameBytes];
char s_rename_buf[kNameBytes];
bool s_snes_rename_open = false;
bool s_n64_rename_open = false;
bool s_rename_open = false;
// Deadline on the ImGui::GetTime clock; the note shows while the time is below it, and 0 keeps it
// hidden until the first save.
double s_n64_saved_until = 0;

// What differs between the three dialogs; draw_rename holds the shared flow. The struct is rebuilt
// for each call, so buf and open must point at state that outlives the frame.
struct RenameDialog {
  const char* title;
  const char* prompt;
  const char* field_id;
  char* buf;
  bool* open;
  void (*rename)(LauncherModel*, int, const char*);
};

// Only seeds the text and raises the flag; the popup itself is opened by the draw_rename call that
// follows later in the same frame. A longer name is cut to fit the buffer.
void open_rename(const LauncherModel* m, int player, char* buf, bool* open) {
  std::snprintf(buf, kNameBytes, "%s", m->pad_name[player]);
  *open = true;
}

// Must run each frame, whether or not a dialog is wanted, because it both opens the popup from the
// flag and draws it while it is up.
void draw_rename(LauncherModel* m, int player, const RenameDialog& d) {
  // The translated title is also the popup's ID, so the same T(d.title) has to be used for the
  // query, the opening and the modal. The query keeps an open popup from being opened again each
  // frame.
  if (*d.open && !ImGui::IsPopupOpen(T(d.title))) ImGui::OpenPopup(T(d.title));
  // The pivot of one half puts the dialog's middle on the viewport's middle, and the appearing
  // condition lets the user drag it away afterwards.
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  // Passing the flag adds a close button to the title bar that clears it. EndPopup may be called
  // only when this returns true, hence the early return.
  if (!ImGui::BeginPopupModal(T(d.title), d.open, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::TextUnformatted(T(d.prompt));
  ImGui::SetNextItemWidth(kFieldW);
  const bool entered = ImGui::InputText(d.field_id, d.buf, kNameBytes, ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::Spacing();
  // The flag has to drop together with the popup; if it stayed set, the test at the top would open
  // the dialog again on the next frame.
  if (ImGui::Button(T("Cancel"), ImVec2(kDialogButtonW, 0))) {
    *d.open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  // Read once so BeginDisabled and EndDisabled stay paired. It is tested again on confirming,
  // because disabling OK does not stop the Enter key in the text field.
  const bool empty = d.buf[0] == '\0';
  if (empty) ImGui::BeginDisabled();
  const bool ok = ImGui::Button(T("OK"), ImVec2(kDialogButtonW, 0));
  if (empty) ImGui::EndDisabled();
  if ((entered || ok) && !empty) {
    // Player indexes are zero-based in this code, while the rename call gets the number counted
    // from one: index 0 is passed as 1.
    d.rename(m, player + 1, d.buf);
    *d.open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// Puts the next item kDeleteW before the right edge of the card's content, or right after the
// previous one when the card is too narrow for that.
void same_line_at_right(float width) {
  const float right = ImGui::GetWindowContentRegionMax().x - width;
  ImGui::SameLine();
  // A second SameLine with an offset overrides the plain one. With the content edge at 600 and a
  // width of 130 the target is 470: a cursor at 350 jumps there, one at 500 stays so the button
  // does not cover its neighbour.
  if (right > ImGui::GetCursorPosX()) ImGui::SameLine(right);
}

// Has to follow its button directly, since the hover test looks at the last item drawn. The "%s"
// keeps a percent sign in a translation from being read as a format.
void enabled_tooltip(bool enabled, const char* text) {
  if (enabled && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", T(text));
}

// Starts with SameLine, so it continues a row the caller has already begun. The chosen flag is a
// copy taken before the buttons, so a click that changes the model cannot unbalance the disabled
// block.
void draw_snes(LauncherModel* m, int player, bool chosen) {
  ImGui::SameLine();
  if (!chosen) ImGui::BeginDisabled();
  if (ImGui::Button(T("Save Profile"))) launcher_binds_save_snes_gamepad(m, player + 1);
  enabled_tooltip(chosen, "Store this controller's mapping, name and deadzone so it comes back next time it is selected");
  ImGui::SameLine();
  if (ImGui::Button(T("Rename"))) open_rename(m, player, s_snes_rename_buf, &s_snes_rename_open);
  same_line_at_right(kDeleteW);
  if (ImGui::Button(T("Delete Profile"), ImVec2(kDeleteW, 0))) launcher_binds_delete_snes_gamepad(m, player + 1);
  enabled_tooltip(chosen, "Forget this controller's saved profile. The mapping in use is not changed.");
  if (!chosen) ImGui::EndDisabled();
  // Drawn outside the disabled block, so a dialog that is already open stays usable when no
  // gamepad is chosen any more.
  draw_rename(m, player,
              {"Rename Controller", "Display name for this controller:", "##snes_rename_pad", s_snes_rename_buf,
               &s_snes_rename_open, launcher_binds_rename_snes_gamepad});
}

void draw_n64(LauncherModel* m, const LauncherTheme& theme, int player, bool chosen) {
  ImGui::SameLine();
  if (!chosen) ImGui::BeginDisabled();
  if (ImGui::Button(T("Save Profile"))) {
    launcher_binds_save_n64_gamepad(m, player + 1);
    // Saving at 10.0 seconds keeps the note up until 12.5; saving again meanwhile moves the
    // deadline on.
    s_n64_saved_until = ImGui::GetTime() + kSavedNoteSeconds;
  }
  enabled_tooltip(chosen, "Store this controller's mapping, name and deadzone so it comes back next time it is selected");
  ImGui::SameLine();
  if (ImGui::Button(T("Rename Gamepad"))) open_rename(m, player, s_n64_rename_buf, &s_n64_rename_open);
  same_line_at_right(kDeleteW);
  if (ImGui::Button(T("Delete Gamepad"), ImVec2(kDeleteW, 0))) launcher_binds_delete_n64_gamepad(m, player + 1);
  enabled_tooltip(chosen, "Forget this controller's saved mapping, name and deadzone.");
  if (!chosen) ImGui::EndDisabled();
  // Placed after the button row without SameLine, so the note takes a line of its own and the
  // content below moves down while it shows.
  if (ImGui::GetTime() < s_n64_saved_until) ImGui::TextColored(theme.accent_text, "%s", T("Input Profile Saved!"));
  draw_rename(m, player,
              {"Rename Gamepad", "Display name for this gamepad:", "##n64_rename_pad", s_n64_rename_buf,
               &s_n64_rename_open, launcher_binds_rename_n64_gamepad});
}

// There is no save button here, because the PS1 binding card has its own beside the grid.
void draw_psx(LauncherModel* m, int player, bool chosen) {
  ImGui::SameLine();
  if (!chosen) ImGui::BeginDisabled();
  if (ImGui::Button(T("Rename Gamepad"))) open_rename(m, player, s_rename_buf, &s_rename_open);
  same_line_at_right(kDeleteW);
  if (ImGui::Button(T("Delete Gamepad"), ImVec2(kDeleteW, 0))) launcher_binds_delete_psx_gamepad(m, player + 1);
  if (!chosen) ImGui::EndDisabled();
  draw_rename(m, player,
              {"Rename Gamepad", "Display name for this gamepad:", "##rename_pad", s_rename_buf, &s_rename_open,
               launcher_binds_rename_psx_gamepad});
}

}  // namespace

namespace controller_cards {

// The choice is looked up once and handed down, so the whole row agrees on it. A profile other
// than these three draws nothing.
void draw_gamepad_profile_buttons(LauncherModel* m, const LauncherTheme& theme, int player) {
  const bool chosen = chosen_gamepad(m, player);
  if (profile_is(m, "snes"))
    draw_snes(m, player, chosen);
  else if (profile_is(m, "n64"))
    draw_n64(m, theme, player, chosen);
  else if (profile_is(m, "psx"))
    draw_psx(m, player, chosen);
}

}  // namespace controller_cards
