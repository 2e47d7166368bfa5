// The wizard's web links: drawn as link text; a click hands the address to the compatibility
// layer's web opener, which opens only http:// and https:// addresses.
#include <imgui.h>

#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/setup/setup_views.h"

namespace launcher_setup {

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
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) vui::open_web_address(url);
}

}  // namespace launcher_setup
