// Pieces of the frame loop in files of their own: texture loading, the font atlas with its
// colour-emoji sprites and the style, and the event routing with binding captures.
#ifndef GBAVANTRO_LAUNCHER_BACKEND_INTERNAL_H
#define GBAVANTRO_LAUNCHER_BACKEND_INTERNAL_H

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_emoji_sprites.h"
#include "launcher/ui/launcher_theme.h"
#include "launcher/ui/input/launcher_pads.h"
#include "launcher/window/launcher_font_file.h"

namespace vui_backend {

// Controllers seen by the last poll (kept beside the views that read them).
inline constexpr int kMaxPads = kLauncherMaxPads;
using ::g_pad_count;
using ::g_pads;
// A controller button was pressed outside any capture: gamepad navigation may start.
extern bool s_pad_nav_armed;

void load_textures(const LauncherModel* model);
void free_textures();

// The text fonts beside the executable (launcher_font_file.h).
FontFiles load_fonts();
// Rebuilds the atlas and the style for a content scale; true when the renderer's font texture
// must be recreated.
void apply_scale(const LauncherTheme& theme, const FontFiles& fonts, float content_scale);
bool atlas_needs_rebuild(float content_scale, float built_scale);
void apply_style(const LauncherTheme& theme);

// Routes one SDL event: binding captures first, then Dear ImGui.
void route_event(SDL_Event& event, LauncherPlatform* platform, LauncherModel* model);
// The held-controller-button capture of the "psx" profile, once per frame.
void poll_held_capture(LauncherModel* model);

}  // namespace vui_backend

// The controller page's automatic-mapping step; -1 when none runs.
extern int32_t s_automap_i;

#endif
