// Small drawing routines shared by every launcher view, and the resolver of asset paths beside
// the executable. They draw with the active theme (g_th).
#ifndef GBAVANTRO_LAUNCHER_WIDGETS_H
#define GBAVANTRO_LAUNCHER_WIDGETS_H

#include <cstddef>
#include <string>

#include <imgui.h>

#include "launcher/core/launcher_records.h"

// The glowing call-to-action button (PLAY and the main netplay actions). True when pressed this
// frame; never when disabled. With arrow, a play triangle leads the label.
bool neon_cta(const char* id, const char* label, ImVec2 size, bool enabled, bool arrow);
// A small-caps section heading with an accent bar; texts are ASCII capitals.
void eyebrow_tracked(const char* text);
// The text, or its end behind a leading "…", fitted to width with the current font. The result
// never starts or ends inside a UTF-8 character.
void elide_left(const char* text, float width, char* out, size_t out_size);
// The text, or its start followed by "…", fitted to width with the current font (whole
// characters only); "…" alone when not even one character fits. A width of 0 or less keeps it.
std::string elide_right(const char* text, float width);
// A translated template with its one "%s" filled in (translations are data, never a format).
std::string fill_in(const char* tmpl, const char* arg);
// The texture scaled to fit the box with its aspect kept; an absent texture reserves the box.
void image_fit(const LauncherTexture& texture, float box_width, float box_height);
// Text drawn as text (never as a format) in a colour; null draws nothing visible.
void text_coloured(const ImVec4& colour, const char* text);
// Text wrapped `width` pixels from the cursor (0: at the window's right edge), in a colour or in
// the current text colour.
void text_wrapped(const ImVec4& colour, const char* text, float width = 0);
void text_wrapped(const char* text, float width = 0);
// A relative asset name resolved beside the executable (backslashes become slashes); absolute
// names come back as they are. asset("") is the executable's folder.
std::string asset(const char* name);
// asset's rule with the executable's folder given (empty: unknown).
std::string asset_in(const std::string& folder, const char* name);

#endif
