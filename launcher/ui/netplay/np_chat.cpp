// The chat panel of the lobby and of the server: the log with its senders, the input with
// emoji kept in display form, and the send step.
#include <cstring>
#include <imgui.h>
#include <string>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_text.h"
#include "launcher/online/vantro_moderation.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/netplay/np_emoji_text.h"
#include "launcher/ui/netplay/np_views.h"

namespace {

// Draws a chat log with an input row beneath it, for whichever source the ChatPanelIo callbacks
// reach. Each draw reads the lines afresh, drops those of ignored players and passes the rest to
// chat_line. Text is held in a display form while on screen or being edited, and np_chat_send
// turns it back before handing it to the host. The caller owns the input buffer, the scroll stamp
// and the focus flag, and must keep them between frames, one set for each panel.
const char* T(const char* s) { return launcher_i18n_text(s); }

constexpr float kMinLogH = 80, kLogBottomGap = 10;
constexpr float kSendW = 72, kSendGap = 8, kSenderGap = 6;
constexpr size_t kSenderBytes = 128, kLineBytes = 640;
// The size ImGui is told for the caller's input buffer, so that buffer must hold at least this
// many bytes.
constexpr size_t kInputBytes = 256;

void chat_line(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayChatLine& line, int i) {
  ImGui::PushID(i);
  if (line.is_system != 0) {
    ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
    draw_emoji_text(line.text, kLineBytes);
    ImGui::PopStyleColor();
  } else {
    ImGui::PushStyleColor(ImGuiCol_Text, line.is_self != 0 ? th.good : th.accent);
    draw_emoji_text(line.sender[0] != '\0' ? line.sender : "?", kSenderBytes);
    ImGui::PopStyleColor();
    // The menu hooks onto the sender name drawn just above, so it must come before the message
    // text. The player's own lines get none.
    if (line.is_self == 0) np_player_menu(m, th, line.account_id, line.sender, line.message_id);
    ImGui::SameLine(0, kSenderGap);
    char shown[kLineBytes];
    // Emoji are converted first and the ImGui form second; np_chat_send undoes the two steps in
    // the opposite order.
    emoji_display(line.text, shown, sizeof shown);
    const std::string text = vui::to_imgui_text(shown);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
  }
  ImGui::PopID();
}

}  // namespace

// Trims spaces, restores the text and sends it, returning true when the host took it. Trailing
// spaces are cut in the buffer itself and leading ones skipped by pointer: "  hi  " leaves "  hi"
// in the buffer and sends "hi". Blank input or a missing send entry returns false without a status
// line. After a refusal the text stays in the buffer for another try.
bool np_chat_send(LauncherModel* m, const ChatPanelIo& io, char* input, const char* failure_text) {
  size_t end = std::strlen(input);
  while (end > 0 && input[end - 1] == ' ') input[--end] = '\0';
  const char* start = input;
  while (*start == ' ') ++start;
  if (*start == '\0' || io.send == nullptr) return false;
  const std::string held = vui::from_imgui_text(start);
  char restored[kEmojiRestoreSize];
  emoji_restore(held.c_str(), restored);
  if (io.send(io.user_data, restored) != 0) {
    launcher_text::copy(m->netplay_status, failure_text);
    return false;
  }
  input[0] = '\0';
  return true;
}

void draw_chat_panel(LauncherModel* m, const LauncherTheme& th, const ChatPanelIo& io, const char* id, const char* heading,
                     const char* empty_text, const char* hint, const char* failure_text, char* input, uint32_t* stamp,
                     bool* focus) {
  // The child and widget labels below are fixed, so the panel's id is what separates two chat
  // panels.
  ImGui::PushID(id);
  ImGui::PushStyleColor(ImGuiCol_Text, th.accent_text);
  ImGui::TextUnformatted(T(heading));
  ImGui::PopStyleColor();
  ImGui::Spacing();
  const int n = io.count != nullptr ? io.count(io.user_data) : 0;
  // Leaves room for the input row: with 300 pixels available and a 20 pixel frame the log gets
  // 270. With 100 the sum gives 70, so the minimum of 80 applies.
  const float log_h = std::max(kMinLogH, ImGui::GetContentRegionAvail().y - (kLogBottomGap + ImGui::GetFrameHeight()));
  ImGui::BeginChild("##chat_log", ImVec2(0, log_h), true);
  uint32_t newest = 0;
  if (n <= 0) {
    ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
    ImGui::TextWrapped("%s", T(empty_text));
    ImGui::PopStyleColor();
  }
  for (int i = 0; i < n && io.line != nullptr; ++i) {
    VantroLauncherCNetplayChatLine line;
    std::memset(&line, 0, sizeof line);
    if (io.line(io.user_data, i, &line) == 0) continue;
    line.sender[sizeof line.sender - 1] = line.text[sizeof line.text - 1] = '\0';
    line.account_id[sizeof line.account_id - 1] = line.message_id[sizeof line.message_id - 1] = '\0';
    // Taken before the ignore test, so the stamp follows the last line read, hidden or not.
    newest = line.stamp;
    if (line.is_system == 0 && line.is_self == 0 && vantro_moderation_is_ignored(line.account_id) != 0) continue;
    chat_line(m, th, line, i);
  }
  // Scrolls when the last stamp differs from the remembered one, so a player reading older lines
  // is not pulled down on each frame. It must run before EndChild, since it scrolls the current
  // window.
  if (newest != *stamp) {
    ImGui::SetScrollHereY(1.0f);
    *stamp = newest;
  }
  ImGui::EndChild();
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - (kSendW + kSendGap));
  // SetKeyboardFocusHere applies to the next widget, so it comes right before the input.
  if (*focus) {
    ImGui::SetKeyboardFocusHere();
    *focus = false;
  }
  const bool entered = ImGui::InputTextWithHint("##chat_edit", T(hint), input, kInputBytes,
                                                ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit,
                                                emoji_input_callback);
  ImGui::SameLine(0, kSendGap);
  const bool pressed = ImGui::Button(T("Send"), ImVec2(kSendW, 0));
  // Enter ends editing, so focus is asked back for the next frame and the player can keep typing.
  // A click on Send does not do this.
  if (entered) *focus = true;
  if (entered || pressed) np_chat_send(m, io, input, failure_text);
  ImGui::PopID();
}
