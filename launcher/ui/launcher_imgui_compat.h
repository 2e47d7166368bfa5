// Our bridge between the Dear ImGui the system ships (1.86, 16-bit characters) and the calls the
// launcher views are written against (1.91.9b). Every later addition the views use is provided
// here under one name, so a view never tests the library's version itself.
#ifndef GBAVANTRO_LAUNCHER_IMGUI_COMPAT_H
#define GBAVANTRO_LAUNCHER_IMGUI_COMPAT_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>

namespace vui {

// The interface level the views are written for.
inline constexpr const char* kViewsImGuiVersion = "1.91.9b";

// The keyboard-navigation cursor's colour slot (NavCursor in later versions).
inline constexpr ImGuiCol kColNavCursor = ImGuiCol_NavHighlight;

// Checks the linked library against its headers and that this layer covers the views' level;
// creates the context with keyboard navigation on and no imgui.ini read or written.
ImGuiContext* create_context();

// TextLink has no colour slot in 1.86: the layer keeps it.
void set_text_link_colour(const ImVec4& colour);
ImVec4 text_link_colour();

// The cursor always visible (LNG_NAV_ALWAYS): applied after every NewFrame.
void set_nav_cursor_always_visible(bool on);
bool nav_cursor_always_visible();
void after_new_frame();

// Moves keyboard focus onto the last item drawn (a button too, which 1.86's
// SetKeyboardFocusHere does not reach) and shows the cursor on it.
void focus_last_item();
// The last item has keyboard focus (the navigation cursor sits on it).
bool last_item_focused();

// Font density: atlases are rasterised at size x density and drawn at 1 / density.
float font_raster_size(float size, float density);
void apply_font_density(float density);

// A bordered child that takes its content's height: it is sized from the previous frame's
// content height (first frame: one line), as 1.91's auto-resizing children are.
bool begin_card(const char* id, float width, bool border = true);
void end_card();

// Shows text as a tooltip when the last item is hovered, disabled or not.
void tooltip_for_last_item(const char* text);

// 1.86 reads keys as a held state, so a key pressed and released between two frames would never
// be seen. The release is held back until one frame has seen the press.
// Returns true when the release was held back (the caller must not hand it on).
bool defer_key_release(int scancode, bool down);
// At the start of each frame's events: applies held-back releases of earlier frames and forgets
// the last frame's Start press.
void begin_frame_events();
// 1.86 gives the controller's Start button no navigation input: the event routing notes it.
void note_start_button();
bool start_button_pressed();

// The open-in-shell hook (the platform IO's Platform_OpenInShellFn in later versions): opens a
// folder or file with the desktop's handler. Installed by default: xdg-open started with the path
// as its one argument, never through a shell. Null uninstalls it. True when the opener started.
using OpenInShellFn = bool (*)(const char* path);
void set_open_in_shell(OpenInShellFn fn);
bool open_in_shell(const char* path);
// Starts xdg-open with the argument as its one argument; the child's id (the caller reaps it),
// or -1 when nothing started.
pid_t spawn_opener(const char* argument);

// Web links (the compatibility form of TextLinkOpenURL's opener): only "http://" or "https://"
// (in any case) followed by a host, without spaces or control characters, is opened; file:,
// javascript: and anything else starts nothing.
bool is_web_address(const char* url);
// spawn_opener for a web address; -1 for anything else.
pid_t spawn_web_opener(const char* url);
// The same with the child reaped in the background; true when the opener started.
bool open_web_address(const char* url);

// Sprite code points (U+F0000 and up) live in the Basic Multilingual Plane's private-use area
// while Dear ImGui holds them: U+F0000 + n <-> U+E000 + n for n below 0x1900.
inline constexpr uint32_t kSpriteBase = 0xF0000;
inline constexpr uint32_t kPrivateUseFirst = 0xE000;
inline constexpr uint32_t kPrivateUseLast = 0xF8FF;
// 0 when the code point has no place in ImGui's 16-bit characters.
ImWchar to_imgui_char(uint32_t codepoint);
uint32_t from_imgui_char(ImWchar ch);
// UTF-8 text with sprite code points rewritten for Dear ImGui, and back.
std::string to_imgui_text(std::string_view text);
std::string from_imgui_text(std::string_view text);

}  // namespace vui

#endif
