// The artwork lines of the text log (see text_log.h): which textures of the launcher's table
// loaded, once per Dear ImGui context, and where each one was drawn, per frame, read from the
// frame's draw data once it is rendered.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "launcher/ui/launcher_textures.h"

namespace text_log {

void write_log_line(const char* prefix, const std::string& text);  // text_log.cpp

namespace {

struct NamedTexture {
  const char* name;
  const LauncherTexture* texture;
};

// The frame loop's table, in load order.
const NamedTexture kTable[] = {
    {"g_boxart", &g_boxart},         {"g_pad", &g_pad},
    {"g_pad_analog", &g_pad_analog}, {"g_pad_digital", &g_pad_digital},
    {"g_brand", &g_brand},           {"g_wordmark", &g_wordmark},
    {"g_cart[0]", &g_cart[0]},       {"g_cart[1]", &g_cart[1]},
    {"g_cart[2]", &g_cart[2]},       {"g_cart[3]", &g_cart[3]},
    {"g_cart[4]", &g_cart[4]},       {"g_tpak", &g_tpak},
    {"g_verdict_ok", &g_verdict_ok}, {"g_verdict_warn", &g_verdict_warn},
    {"g_verdict_bad", &g_verdict_bad}, {"g_verdict_none", &g_verdict_none},
    {"g_memcard", &g_memcard},
};

ImGuiContext* g_hooked = nullptr;

const char* name_of(ImTextureID id) {
  for (const NamedTexture& t : kTable)
    if (t.texture->id != 0 && reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.texture->id)) == id) return t.name;
  return nullptr;
}

// One line per draw command that samples an artwork texture: the box around its vertices.
void log_images(ImGuiContext*, ImGuiContextHook*) {
  const ImDrawData* data = ImGui::GetDrawData();
  if (data == nullptr || !data->Valid) return;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      const char* name = cmd.UserCallback == nullptr ? name_of(cmd.TextureId) : nullptr;
      if (name == nullptr || cmd.ElemCount == 0) continue;
      ImVec2 lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX);
      for (unsigned int i = 0; i < cmd.ElemCount; ++i) {
        const ImVec2 p = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)])].pos;
        lo = ImVec2(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = ImVec2(std::max(hi.x, p.x), std::max(hi.y, p.y));
      }
      char line[96];
      std::snprintf(line, sizeof line, "# image %s %.0f %.0f %.0f %.0f", name, static_cast<double>(lo.x),
                    static_cast<double>(lo.y), static_cast<double>(hi.x), static_cast<double>(hi.y));
      write_log_line("", line);
    }
  }
}

void forget_context(ImGuiContext* context, ImGuiContextHook*) {
  if (context == g_hooked) g_hooked = nullptr;
}

}  // namespace

// Called with every translated label: the first one of a context logs the table and hooks the
// context's rendering.
void note_context() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (context == nullptr || context == g_hooked) return;
  g_hooked = context;
  for (const NamedTexture& t : kTable) {
    char line[96];
    if (t.texture->id != 0)
      std::snprintf(line, sizeof line, "# texture %s %d %d", t.name, t.texture->width, t.texture->height);
    else
      std::snprintf(line, sizeof line, "# texture %s -", t.name);
    write_log_line("", line);
  }
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_RenderPost;
  hook.Callback = log_images;
  ImGui::AddContextHook(context, &hook);
  hook.Type = ImGuiContextHookType_Shutdown;
  hook.Callback = forget_context;
  ImGui::AddContextHook(context, &hook);
}

}  // namespace text_log
