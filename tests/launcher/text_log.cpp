#include "text_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <imgui.h>

#include "launcher/launcher_i18n.h"

namespace text_log {

// Outside the anonymous namespace: the hook below appends to it.
std::vector<std::string> g_frame;

namespace {

int g_frame_number = 0;
int g_imgui_frame = -1;

std::FILE* log_file() {
  static std::FILE* file = [] {
    const char* path = std::getenv("GBAVANTRO_TEST_TEXT_LOG");
    return path != nullptr && path[0] != '\0' ? std::fopen(path, "w") : nullptr;
  }();
  return file;
}

}  // namespace

void begin_frame() {
  g_frame.clear();
  ++g_frame_number;
  if (std::FILE* f = log_file()) {
    std::fprintf(f, "--- frame %d\n", g_frame_number);
    std::fflush(f);
  }
}

const std::vector<std::string>& frame_texts() { return g_frame; }

bool seen(std::string_view text) { return std::find(g_frame.begin(), g_frame.end(), text) != g_frame.end(); }

}  // namespace text_log

extern "C" const char* launcher_i18n_language(void) { return "en"; }

extern "C" const char* launcher_i18n_text(const char* text) {
  const char* t = text != nullptr ? text : "";
  // A new Dear ImGui frame starts a new record, so the real frame loop needs no hook.
  if (ImGui::GetCurrentContext() != nullptr && ImGui::GetFrameCount() != text_log::g_imgui_frame) {
    text_log::g_imgui_frame = ImGui::GetFrameCount();
    text_log::begin_frame();
  }
  text_log::g_frame.emplace_back(t);
  if (std::FILE* f = text_log::log_file()) {
    std::fprintf(f, "%s\n", t);
    std::fflush(f);
  }
  return t;
}
