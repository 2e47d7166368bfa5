// The wizard's web links. An address reaches xdg-open as one argument of an argument vector, and
// only when it is an http:// or https:// address: nothing else (file:, javascript:, a command
// line) is ever handed to the desktop.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>

#include <cerrno>
#include <string>

#include <thread>

#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/setup/setup_views.h"

extern char** environ;

namespace launcher_setup {

namespace {

constexpr const char* kOpener = "xdg-open";

bool starts_ignoring_case(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, std::char_traits<char>::length(prefix)) == 0;
}

// Control characters and spaces have no place in an address: one would let the opener read the
// address as something else.
bool plain_address(const char* url) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p != 0; ++p)
    if (*p <= 0x20 || *p == 0x7F) return false;
  return true;
}

}  // namespace

bool link_address_allowed(const char* url) {
  if (url == nullptr || !plain_address(url)) return false;
  const char* rest = nullptr;
  if (starts_ignoring_case(url, "https://"))
    rest = url + 8;
  else if (starts_ignoring_case(url, "http://"))
    rest = url + 7;
  return rest != nullptr && rest[0] != '\0' && rest[0] != '/';
}

pid_t spawn_link_opener(const char* url) {
  if (!link_address_allowed(url)) return -1;
  char* argv[] = {const_cast<char*>(kOpener), const_cast<char*>(url), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, kOpener, nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

void open_web_link(const char* url) {
  const pid_t pid = spawn_link_opener(url);
  if (pid <= 0) return;
  // xdg-open hands the address to the browser and ends; the launcher never waits for it.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void draw_link(const char* label, const char* url) {
  ImGui::PushStyleColor(ImGuiCol_Text, vui::text_link_colour());
  ImGui::TextUnformatted(label);
  ImGui::PopStyleColor();
  if (ImGui::IsItemHovered()) {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, b.y), b, ImGui::GetColorU32(vui::text_link_colour()));
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::SetTooltip("%s", url);
  }
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) open_web_link(url);
}

}  // namespace launcher_setup
