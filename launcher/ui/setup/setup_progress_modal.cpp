// The progress modal of the setup wizard's background jobs: title, a status area of a fixed two
// lines and a progress bar. It keeps no state; the core publishes everything in the model.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/setup/setup_views.h"

namespace launcher_setup {

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";
constexpr size_t kEllipsisBytes = 3;
constexpr float kWidth = 480;
constexpr float kGapAfterIntro = 14;
constexpr float kGap = 8;
constexpr float kBarHeight = 14;
constexpr int kStatusLines = 2;

// The largest length <= n that does not end inside a UTF-8 sequence.
size_t char_start(const char* s, size_t n) {
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

float wrapped_height(const std::string& text, float wrap_width) {
  return ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size(), false, wrap_width).y;
}

const char* job_title(const LauncherModel* m) {
  if (m->job_title[0] != '\0') return m->job_title;
  if (m->setup_text_a != nullptr && m->setup_text_a[0] != '\0') return m->setup_text_a;
  return T("Setup");
}

}  // namespace

bool status_is_warning(const char* status) {
  return status != nullptr &&
         (std::strncmp(status, "WARNING", 7) == 0 || std::strstr(status, "Do not close") != nullptr ||
          std::strstr(status, "DO NOT") != nullptr);
}

std::string cut_status(const char* status) {
  const size_t whole = std::strlen(status);
  return std::string(status, char_start(status, whole > kStatusBytes ? kStatusBytes : whole));
}

std::string fit_status(const char* status, float wrap_width, float max_height) {
  const std::string text = cut_status(status);
  if (wrapped_height(text, wrap_width) <= max_height) return text;
  // Fitting only gets harder as the prefix grows, and moving a length back to its character's
  // start keeps that order: a plain binary search over the byte length finds the longest prefix.
  auto fits = [&](size_t n) {
    return wrapped_height(text.substr(0, char_start(text.c_str(), n)) + kEllipsis, wrap_width) <= max_height;
  };
  size_t lo = 0, hi = std::min(text.size(), kStatusBytes - kEllipsisBytes);
  while (lo < hi) {
    const size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return text.substr(0, char_start(text.c_str(), lo)) + kEllipsis;
}

}  // namespace launcher_setup

void draw_setup_progress_modal(LauncherModel* m, const LauncherTheme& th) {
  using namespace launcher_setup;
  const std::string id = std::string("###") + kProgressPopup;
  if (!ImGui::IsPopupOpen(id.c_str())) ImGui::OpenPopup(id.c_str());
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(kWidth, 0));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoSavedSettings;
  if (!ImGui::BeginPopupModal(popup_label(kProgressPopup).c_str(), nullptr, flags)) return;
  ImGui::PushStyleColor(ImGuiCol_Text, th.accent);
  ImGui::TextUnformatted(job_title(m));
  ImGui::PopStyleColor();
  char intro[512];
  tr_format(intro, sizeof intro, "Please wait \xE2\x80\x94 %s is working. Do not close this window.", game_title(m));
  wrapped_text(intro, th.text_dim);
  ImGui::Dummy(ImVec2(0, kGapAfterIntro));

  // The status area keeps two lines whatever the status holds, so nothing below it moves.
  const float line = ImGui::GetTextLineHeight();
  const float area = kStatusLines * line + 1;
  const float top = ImGui::GetCursorPosY();
  if (m->job_status[0] == '\0') {
    wrapped_text(T("Working\xE2\x80\xA6"), th.accent);
  } else {
    const float wrap = ImGui::GetContentRegionAvail().x;
    const bool warning = status_is_warning(cut_status(m->job_status).c_str());
    wrapped_text(fit_status(m->job_status, wrap, area).c_str(), warning ? th.warn : th.accent);
  }
  ImGui::SetCursorPosY(top + area);

  ImGui::Dummy(ImVec2(0, kGap));
  const float fraction = m->job_progress >= 0 ? m->job_progress : m->job_spinner;
  ImGui::ProgressBar(fraction, ImVec2(-1, kBarHeight), "");
  if (m->job_error[0] != '\0') {
    ImGui::Dummy(ImVec2(0, kGap));
    wrapped_text(m->job_error, th.warn);
  }
  if (!m->job_running) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}
