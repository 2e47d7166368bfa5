// Link text for mod packages and features, and the opener behind it.
#include "launcher/ui/mods/mod_links.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "launcher/core/launcher_mod_records.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_theme.h"
#include "launcher/ui/mods/mod_views.h"

namespace {

// Draws the bytes from begin up to end, so a slice of a longer string needs no copy; a null end
// means up to the terminator. The text is drawn unformatted, so percent signs in it stay literal.
void dim_text(const LauncherTheme& th, const char* begin, const char* end) {
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(begin, end);
  ImGui::PopStyleColor();
}

// Both parts must be present. An empty name would also match at every position with length zero,
// and split_author_runs would then never move forward.
bool usable_link(const VantroLauncherCModAuthorLink& link) { return link.text[0] != '\0' && link.url[0] != '\0'; }

}  // namespace

namespace mods {

bool text_link_open_url(const char* label, const char* url) {
  // The button's own id is the same for each link, so label and address together tell links apart:
  // two links reading "Website" with different addresses stay separate.
  ImGui::PushID(label);
  ImGui::PushID(url);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 size = ImGui::CalcTextSize(label, nullptr, false);
  // Dear ImGui asserts on a zero-sized invisible button, so an empty label still gets a width of
  // 1.
  const bool pressed = ImGui::InvisibleButton("##link", ImVec2(size.x > 0 ? size.x : 1, size.y));
  // Hover refers to the last submitted item, so it is read straight after the button. The label is
  // then painted over the button's area with RenderText, which submits no item of its own.
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  ImGui::PopID();
  const ImVec4 colour = vui::text_link_colour();
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::RenderText(pos, label, nullptr, false);
  ImGui::PopStyleColor();
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const float y = pos.y + size.y - 1;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + size.x, y),
                                        ImGui::ColorConvertFloat4ToU32(colour));
  }
  if (pressed) vui::open_web_address(url);
  return pressed;
}

// The runs cover the text from start to end without gaps. Their link pointers point into the
// caller's array, which must outlive the result. For "Ann and Bob" with links Bob and Ann, Ann is
// found at 0 and Bob at 8, giving [0,3) link, [3,8) plain, [8,11) link.
std::vector<AuthorRun> split_author_runs(const char* author, const VantroLauncherCModAuthorLink* links,
                                         int32_t link_count) {
  std::vector<AuthorRun> runs;
  if (author == nullptr) return runs;
  const std::string_view text(author);
  // The count comes with the record, so it is capped at the array's fixed size; a negative count
  // simply makes the search loop run zero times.
  const int32_t count = links == nullptr ? 0 : std::min<int32_t>(link_count, VANTRO_LAUNCHER_MOD_AUTHOR_LINKS);
  size_t p = 0;
  while (p < text.size()) {
    size_t best_at = std::string_view::npos;
    const VantroLauncherCModAuthorLink* best = nullptr;
    size_t best_len = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (!usable_link(links[i])) continue;
      const std::string_view name(links[i].text, strnlen(links[i].text, sizeof links[i].text));
      const size_t at = text.find(name, p);
      if (at != std::string_view::npos && (best == nullptr || at < best_at)) {
        best_at = at;
        best = &links[i];
        best_len = name.size();
      }
    }
    if (best == nullptr) {
      runs.push_back({p, text.size(), nullptr});
      break;
    }
    // When a link starts exactly at p there is no plain text before it, and no empty run is added.
    if (best_at > p) runs.push_back({p, best_at, nullptr});
    runs.push_back({best_at, best_at + best_len, best});
    p = best_at + best_len;
  }
  return runs;
}

}  // namespace mods

void draw_linkified_mod_author(const char* author, const VantroLauncherCModAuthorLink* links, int32_t link_count,
                               const LauncherTheme& theme) {
  if (author == nullptr || author[0] == '\0') return;
  dim_text(theme, "by: ", nullptr);
  ImGui::SameLine(0, 0);
  const std::vector<mods::AuthorRun> runs = mods::split_author_runs(author, links, link_count);
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) ImGui::SameLine(0, 0);
    const mods::AuthorRun& run = runs[i];
    if (run.link == nullptr) {
      dim_text(theme, author + run.begin, author + run.end);
      continue;
    }
    // Runs are slices of the author text without a terminator of their own, while
    // text_link_open_url needs C strings.
    const std::string name(author + run.begin, author + run.end);
    const std::string url(run.link->url, strnlen(run.link->url, sizeof run.link->url));
    mods::text_link_open_url(name.c_str(), url.c_str());
  }
}
