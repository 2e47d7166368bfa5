// Emoji in netplay texts: the display form swaps each emoji sequence for one sprite code point
// (U+F0000 + sprite index) and the transport form swaps them back before text leaves the
// launcher. Host and peer texts are drawn as text only, through draw_host_text.
#pragma once

#include <cstddef>

struct ImGuiInputTextCallbackData;

// The display form of UTF-8 text into out (at most size - 1 bytes and a NUL). Sprite code points
// already in the text (U+F0000..U+F03FF) become U+FFFD: host text never names our sprites.
void emoji_display(const char* text, char* out, size_t size);
// The transport form into a 1,024-byte out (at most 1,023 bytes and a NUL).
inline constexpr size_t kEmojiRestoreSize = 1024;
void emoji_restore(const char* text, char* out);
// Dear ImGui input callback: keeps typed or pasted emoji in their display form.
int emoji_input_callback(ImGuiInputTextCallbackData* data);

// Draws display-form text (sprite code points moved into Dear ImGui's range) unformatted.
void draw_host_text(const char* display_text);
// The same text through emoji_display first, into a buffer of `size` bytes.
void draw_emoji_text(const char* text, size_t size);
