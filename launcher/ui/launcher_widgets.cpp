/*
 * Draws the launcher's shared pieces through Dear ImGui, shortens text to a width and resolves
 * asset paths. The button and the heading paint on the current window's draw list in screen
 * coordinates and reserve their room with an ImGui item, so they need an open window and a set
 * g_th. The eliding functions measure with the font in force at the call, so the font has to be
 * pushed beforehand.
 */
#include "launcher/ui/launcher_widgets.h"

#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <imgui_internal.h>

#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_theme.h"

namespace {

constexpr const char kEllipsis[] = "\xE2\x80\xA6";  // "…"
constexpr int kGlowRings = 6;
constexpr float kArrowWidth = 11.0f;
constexpr float kArrowHalfHeight = 0.55f * kArrowWidth;
constexpr float kArrowGap = 10.0f;
constexpr float kTracking = 2.2f;

// GetColorU32 also applies the style's global alpha, so shapes painted by hand dim inside
// BeginDisabled just as ordinary items do.
ImU32 with_alpha(ImVec4 c, float factor) {
  c.w *= factor;
  return ImGui::GetColorU32(c);
}

// UTF-8 continuation bytes have the bit form 10xxxxxx: 0xA6 masks to 0x80 and matches, 'A' (0x41)
// masks to 0x40 and does not.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Copies at most out_size - 1 bytes, ending on a character boundary.
void copy_out(const std::string& text, char* out, size_t out_size) {
  if (out == nullptr || out_size == 0) return;
  // With out_size 3 and the three-byte ellipsis, n starts at 2, steps back over two continuation
  // bytes and ends at 0, which leaves an empty string instead of half a character.
  size_t n = std::min(text.size(), out_size - 1);
  while (n > 0 && n < text.size() && continuation(text[n])) --n;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

bool fits(const std::string& text, float width) { return ImGui::CalcTextSize(text.c_str()).x <= width; }

}  // namespace

bool neon_cta(const char* id, const char* label, ImVec2 size, bool enabled, bool arrow) {
  const LauncherTheme& th = *g_th;
  if (!enabled) ImGui::BeginDisabled();
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const ImVec2 b(a.x + size.x, a.y + size.y);
  // This item reserves the layout space and is the one the hover and focus queries below refer to,
  // so no other item may come between them.
  const bool pressed = ImGui::InvisibleButton(id, size) && enabled;
  const bool hovered = enabled && ImGui::IsItemHovered();
  const bool focused = vui::last_item_focused();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float r = th.radius_s;

  const float glow = hovered ? 0.16f : 0.10f;
  // The rings overlap and their alpha rises inward. Idle, ring 6 reaches 12 pixels out at about
  // 0.017 and ring 1 reaches 2 pixels out at 0.10. The 7 and 6 in the formula follow kGlowRings
  // and have to change with it.
  for (int n = kGlowRings; n >= 1; --n) {
    const float grow = 2.0f * n;
    dl->AddRectFilled(ImVec2(a.x - grow, a.y - grow), ImVec2(b.x + grow, b.y + grow),
                      with_alpha(th.accent, (7 - n) * glow / 6.0f), r + grow);
  }
  dl->AddRectFilled(a, b, with_alpha(th.accent_deep, 1.0f), r);
  dl->PushClipRect(a, b, true);
  // The corner colours run clockwise from the upper left, so accent is the top edge and
  // accent_deep the bottom one.
  dl->AddRectFilledMultiColor(a, b, with_alpha(th.accent, 1.0f), with_alpha(th.accent, 1.0f),
                              with_alpha(th.accent_deep, 1.0f), with_alpha(th.accent_deep, 1.0f));
  dl->PopClipRect();
  dl->AddRect(a, b, with_alpha(th.accent, hovered ? 0.9f : 0.5f), r, 0, 1.0f);
  if (focused)
    dl->AddRect(ImVec2(a.x - 2, a.y - 2), ImVec2(b.x + 2, b.y + 2), with_alpha(th.info, 1.0f), r + 2, 0,
                th.text_tracking);

  const char* text = label != nullptr ? label : "";
  // The true hides a "##" suffix from the measurement, matching FindRenderedTextEnd below;
  // otherwise the suffix would push the label off centre.
  const ImVec2 ts = ImGui::CalcTextSize(text, nullptr, true);
  const float total = ts.x + (arrow ? kArrowWidth + kArrowGap : 0.0f);
  // Arrow and label are centred as one group: a 100 pixel label with arrow totals 121, which
  // leaves 39.5 pixels on each side of a 200 pixel button.
  float x = a.x + (size.x - total) * 0.5f;
  const float mid = a.y + size.y * 0.5f;
  const ImU32 ink = with_alpha(th.on_accent, 1.0f);
  if (arrow) {
    dl->AddTriangleFilled(ImVec2(x, mid - kArrowHalfHeight), ImVec2(x + kArrowWidth, mid),
                          ImVec2(x, mid + kArrowHalfHeight), ink);
    x += kArrowWidth + kArrowGap;
  }
  dl->AddText(ImVec2(x, mid - ts.y * 0.5f), ink, text, ImGui::FindRenderedTextEnd(text));
  if (!enabled) ImGui::EndDisabled();
  return pressed;
}

void eyebrow_tracked(const char* text) {
  const LauncherTheme& th = *g_th;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float h = ImGui::GetTextLineHeight();
  const ImU32 ink = with_alpha(th.accent_text, 1.0f);
  dl->AddRectFilled(ImVec2(p.x, p.y + 0.12f * h), ImVec2(p.x + 3, p.y + 0.9f * h), ink, 1.5f);
  float x = p.x + 10;
  float end = x;
  // Each byte is drawn as its own string to get the letter spacing, which would cut a multi-byte
  // character into invalid pieces.
  for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
    const char one[2] = {*c, '\0'};
    dl->AddText(ImVec2(x, p.y), ink, one);
    const float w = ImGui::CalcTextSize(one).x;
    end = x + w;
    x += w + kTracking;
  }
  ImGui::Dummy(ImVec2(end - p.x, h));
}

void elide_left(const char* text, float width, char* out, size_t out_size) {
  const std::string whole = text != nullptr ? text : "";
  if (fits(whole, width)) {
    copy_out(whole, out, out_size);
    return;
  }
  // The longest tail that fits, starting on a character boundary after the first character.
  for (size_t i = 1; i < whole.size(); ++i) {
    if (continuation(whole[i])) continue;
    std::string candidate = kEllipsis + whole.substr(i);
    if (fits(candidate, width)) {
      copy_out(candidate, out, out_size);
      return;
    }
  }
  // Reached when no shortened tail fits; the ellipsis is written even if it is wider than the
  // width itself.
  copy_out(kEllipsis, out, out_size);
}

std::string elide_right(const char* text, float width) {
  const std::string whole = text != nullptr ? text : "";
  if (width <= 0 || fits(whole, width)) return whole;
  // The test comes before the decrement, so the unsigned counter does not wrap inside the body:
  // "abc" tries 2, 1 and 0.
  for (size_t keep = whole.size(); keep-- > 0;) {
    if (continuation(whole[keep])) continue;  // cut only before a character's first byte
    std::string candidate = whole.substr(0, keep) + kEllipsis;
    if (fits(candidate, width)) return candidate;
  }
  return kEllipsis;
}

std::string fill_in(const char* tmpl, const char* arg) {
  std::string s = tmpl;
  const size_t at = s.find("%s");
  // Only the first marker is replaced, and a "%s" inside arg stays as text. Without a marker the
  // template comes back unchanged.
  if (at != std::string::npos) s.replace(at, 2, arg);
  return s;
}

void image_fit(const LauncherTexture& t, float box_width, float box_height) {
  if (t.id == 0 || t.width <= 0 || t.height <= 0) {
    ImGui::Dummy(ImVec2(box_width, box_height));
    return;
  }
  // The smaller ratio wins: a 200 by 100 texture in a 100 by 100 box gets 0.5 and is drawn 100 by
  // 50.
  const float s = std::min(box_width / t.width, box_height / t.height);
  ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.id)), ImVec2(t.width * s, t.height * s),
               ImVec2(0, 0), ImVec2(1, 1));
}

std::string asset_in(const std::string& folder_in, const char* name_in) {
  std::string name = name_in != nullptr ? name_in : "";
  std::replace(name.begin(), name.end(), '\\', '/');
  // Tested after the slash conversion, so "C:\a.png" counts as absolute, while "C:a.png" has no
  // slash and is treated as relative.
  const bool drive = name.size() > 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
                     name[2] == '/';
  if (!name.empty() && (name[0] == '/' || drive)) return name;
  if (folder_in.empty()) return name;
  std::string folder = folder_in;
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (!name.empty() && folder.back() != '/') folder += '/';
  return folder + name;
}

std::string asset(const char* name) {
  std::string folder;
  // SDL allocates this string for the caller to free, and it may be null; the folder then stays
  // empty and the name is returned without one.
  if (char* base = SDL_GetBasePath()) {
    folder = base;
    SDL_free(base);
  }
  return asset_in(folder, name);
}

void text_coloured(const ImVec4& colour, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text != nullptr ? text : "");
  ImGui::PopStyleColor();
}

void text_wrapped(const char* text, float width) {
  // The wrap position is a window-local x, hence the added cursor position. A negative value would
  // switch wrapping off, so widths below 0 become 0 too.
  ImGui::PushTextWrapPos(width > 0 ? ImGui::GetCursorPosX() + width : 0.0f);
  ImGui::TextUnformatted(text != nullptr ? text : "");
  ImGui::PopTextWrapPos();
}

void text_wrapped(const ImVec4& colour, const char* text, float width) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  text_wrapped(text, width);
  ImGui::PopStyleColor();
}
