/*
 * Supplies what the views need on top of Dear ImGui 1.86, partly by reading and writing the
 * library's internal state. Each frame begin_frame_events comes first, then the events feed
 * defer_key_release and note_start_button, and after_new_frame follows NewFrame. Cards work as
 * nested begin and end pairs that pass a measured height to the next frame. Text is converted on
 * its way into ImGui and back by one shared decoder. The state between calls sits in plain globals
 * without a lock, so the calls belong on the thread that runs ImGui.
 */
#include "launcher/ui/launcher_imgui_compat.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include <imgui_internal.h>

static_assert(IMGUI_VERSION_NUM == 18600, "the compatibility layer is written for Dear ImGui 1.86");
static_assert(sizeof(ImWchar) == 2, "Debian's 1.86 keeps 16-bit characters");

namespace vui {
namespace {

ImVec4 g_text_link{0.26f, 0.59f, 0.98f, 1.0f};
bool g_nav_always = false;
bool g_start_pressed = false;

// Key releases held back for one frame, and the keys whose press this frame's NewFrame has not
// seen yet.
std::vector<int> g_held_releases;
// Scancodes pressed since the last begin_frame_events; a release of one of these has to wait.
std::vector<int> g_pressed_unseen;

// Keeps the height's storage slot apart from values the parent stores under the plain id.
constexpr ImGuiID kCardHeightSalt = 0x43415244;  // "CARD"

// Open cards, innermost last: where end_card stores the height it measured.
struct CardFrame {
  ImGuiWindow* parent;
  ImGuiID key;
};
std::vector<CardFrame> g_cards;

}  // namespace

ImGuiContext* create_context() {
  IMGUI_CHECKVERSION();
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  g_nav_always = false;
  g_held_releases.clear();
  g_pressed_unseen.clear();
  return ctx;
}

void set_text_link_colour(const ImVec4& colour) { g_text_link = colour; }
ImVec4 text_link_colour() { return g_text_link; }

void set_nav_cursor_always_visible(bool on) { g_nav_always = on; }
bool nav_cursor_always_visible() { return g_nav_always; }

// NewFrame can hide the highlight again after mouse use, so one call at startup would not be
// enough.
void after_new_frame() {
  if (g_nav_always) GImGui->NavDisableHighlight = false;
}

// SetFocusID may itself hide the highlight, so the flag is cleared after it. The last two lines
// keep a resting mouse from taking over the hover and cancel a pending move of the mouse pointer.
// An item without an id, such as plain text, is ignored.
void focus_last_item() {
  ImGuiContext& g = *GImGui;
  const ImGuiID id = g.LastItemData.ID;
  if (id == 0) return;
  ImGui::SetFocusID(id, g.CurrentWindow);
  ImGui::FocusWindow(g.CurrentWindow);
  g.NavDisableHighlight = false;
  g.NavDisableMouseHover = true;
  g.NavMousePosDirty = false;
}

bool last_item_focused() {
  ImGuiContext& g = *GImGui;
  return g.LastItemData.ID != 0 && g.NavId == g.LastItemData.ID && !g.NavDisableHighlight &&
         g.NavWindow == g.CurrentWindow;
}

// A density of zero or less counts as 1. At 1.5 a 16 px font is rasterised at 24 px, and
// apply_font_density scales it back to 16.
float font_raster_size(float size, float density) { return size * (density > 0.0f ? density : 1.0f); }

void apply_font_density(float density) {
  ImGui::GetIO().FontGlobalScale = 1.0f / (density > 0.0f ? density : 1.0f);
}

// Every call needs its end_card, whatever this returns, or both ImGui's window stack and g_cards
// go out of step.
bool begin_card(const char* id, float width, bool border) {
  ImGuiWindow* parent = ImGui::GetCurrentWindow();
  const ImGuiID key = parent->GetID(id) ^ kCardHeightSalt;
  float height = parent->StateStorage.GetFloat(key, 0.0f);
  if (height <= 0.0f) height = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().WindowPadding.y * 2.0f;
  g_cards.push_back(CardFrame{parent, key});
  return ImGui::BeginChild(id, ImVec2(width, height), border, ImGuiWindowFlags_NoScrollbar);
}

// The child has to be measured before EndChild makes the parent current again. A change in content
// therefore shows in the card's size one frame later.
void end_card() {
  ImGuiWindow* child = ImGui::GetCurrentWindow();
  // Content height: from the child's top to the lowest item, plus the bottom padding.
  const float content = child->DC.CursorMaxPos.y - child->Pos.y + child->WindowPadding.y;
  ImGui::EndChild();
  if (g_cards.empty()) return;
  const CardFrame card = g_cards.back();
  g_cards.pop_back();
  card.parent->StateStorage.SetFloat(card.key, std::max(1.0f, content));
}

void tooltip_for_last_item(const char* text) {
  if (text == nullptr || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  // Tooltips inside a disabled block would inherit its faded alpha.
  ImGuiContext& g = *GImGui;
  const bool disabled = (g.CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
  const float alpha = g.Style.Alpha;
  // Borrows the alpha from before the disabled block, then puts the faded one back for the rest of
  // that block.
  if (disabled) g.Style.Alpha = g.DisabledAlphaBackup;
  ImGui::SetTooltip("%s", text);
  if (disabled) g.Style.Alpha = alpha;
}

bool defer_key_release(int scancode, bool down) {
  if (down) {
    // Key repeat can report the same press again; the search keeps one entry per key.
    if (std::find(g_pressed_unseen.begin(), g_pressed_unseen.end(), scancode) == g_pressed_unseen.end())
      g_pressed_unseen.push_back(scancode);
    // A new press cancels a release still waiting from before.
    g_held_releases.erase(std::remove(g_held_releases.begin(), g_held_releases.end(), scancode),
                          g_held_releases.end());
    return false;
  }
  // A press seen by an earlier frame is no longer listed, so its release passes straight through.
  if (std::find(g_pressed_unseen.begin(), g_pressed_unseen.end(), scancode) == g_pressed_unseen.end()) return false;
  g_held_releases.push_back(scancode);
  return true;
}

// Has to run before the new events are handled, otherwise a held release could wipe out a fresh
// press of the same key.
void begin_frame_events() {
  ImGuiIO& io = ImGui::GetIO();
  for (int scancode : g_held_releases)
    if (scancode >= 0 && scancode < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[scancode] = false;
  g_held_releases.clear();
  g_pressed_unseen.clear();
  g_start_pressed = false;
}

void note_start_button() { g_start_pressed = true; }
bool start_button_pressed() { return g_start_pressed; }

ImWchar to_imgui_char(uint32_t cp) {
  // Testing the base first keeps the unsigned subtraction from wrapping. U+F0005 becomes U+E005;
  // an index past 0x18FF falls through and returns 0.
  if (cp >= kSpriteBase && cp - kSpriteBase <= kPrivateUseLast - kPrivateUseFirst)
    return static_cast<ImWchar>(kPrivateUseFirst + (cp - kSpriteBase));
  if (cp <= 0xFFFF) return static_cast<ImWchar>(cp);
  return 0;
}

uint32_t from_imgui_char(ImWchar ch) {
  if (ch >= kPrivateUseFirst && ch <= kPrivateUseLast) return kSpriteBase + (ch - kPrivateUseFirst);
  return ch;
}

namespace {

// Writes one to four bytes by range; U+E005, for instance, becomes EE 80 85.
void put_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one well-formed sequence at text[i]; 0 length for anything else (copied as is).
size_t decode(std::string_view text, size_t i, uint32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = b(i);
  // Continuation bytes and the overlong leads C0 and C1 get length 0. The three-byte test also
  // matches F5 and above, which the next line rejects.
  size_t len = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (lead >= 0xF5) len = 0;
  if (len == 0 || i + len > text.size()) return 0;
  // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three and 0x07
  // for four.
  cp = lead & (0xFF >> (len + 1));
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  return len;
}

template <typename Map>
std::string remap(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t len = decode(text, i, cp);
    // A malformed byte is copied alone and decoding resumes at the next one, so the loop always
    // advances and no input is lost.
    if (len == 0) {
      out += text[i++];
      continue;
    }
    const uint32_t mapped = map(cp);
    if (mapped == cp) out.append(text.substr(i, len));
    else put_utf8(out, mapped);
    i += len;
  }
  return out;
}

}  // namespace

// A code point with no 16-bit place stays as it was. A sprite shrinks from four bytes to three, so
// byte offsets differ between the two forms.
std::string to_imgui_text(std::string_view text) {
  return remap(text, [](uint32_t cp) {
    const ImWchar ch = cp >= kSpriteBase ? to_imgui_char(cp) : 0;
    return ch != 0 ? static_cast<uint32_t>(ch) : cp;
  });
}

std::string from_imgui_text(std::string_view text) {
  // Without the range test the cast would cut U+1E005 down to U+E005 and turn it into a sprite.
  return remap(text, [](uint32_t cp) { return cp <= 0xFFFF ? from_imgui_char(static_cast<ImWchar>(cp)) : cp; });
}

}  // namespace vui
