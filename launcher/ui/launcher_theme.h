// The launcher's look: role colours and metrics that every view draws with, one palette per
// console the library serves.
#ifndef GBAVANTRO_LAUNCHER_THEME_H
#define GBAVANTRO_LAUNCHER_THEME_H

#include <cstdint>

#include <imgui.h>

struct LauncherTheme {
  ImVec4 bg;            // window background, GL clear colour, top of the backdrop gradient
  ImVec4 bg_low;        // lower colour of the backdrop gradient
  ImVec4 panel;         // child windows, popups, scrollbar track
  ImVec4 panel_alt;     // second panel shade
  ImVec4 control;       // frames and buttons
  ImVec4 control_hover; // hovered and active frames, headers
  ImVec4 border;        // borders, separators, scrollbar thumb
  ImVec4 accent;        // check marks, pressed buttons, the call-to-action button
  ImVec4 accent_deep;   // darker accent of the call-to-action button
  ImVec4 on_accent;     // text drawn on the accent colour
  ImVec4 accent_text;   // text links and section eyebrows
  ImVec4 text;
  ImVec4 text_dim;
  ImVec4 good;
  ImVec4 warn;
  ImVec4 info;          // also the keyboard-navigation cursor
  ImVec4 shadow;        // scanline overlay lines
  float space_xs;
  float space_s;
  float space_m;
  float space_l;
  float radius_s;
  float radius_l;
  float text_hero;
  float text_body;      // the base font size in pixels
  float text_title;
  float text_small;
  float text_tracking;  // also the focus-ring thickness of the call-to-action button
  int32_t scanlines;    // draw the scanline overlay over the whole window
};

// Palettes by name, in the order launcher_theme_palette_name answers them.
enum class LauncherPalette { kDefault, kPsx, kGba, kGbc, kGb, kGenesis, kNds, kN64, kNes };

// The palette a host's system id selects; a null id gives the default.
LauncherPalette launcher_theme_palette(const char* system_id);
LauncherTheme launcher_theme_for_palette(LauncherPalette palette);
// launcher_theme_for_palette(launcher_theme_palette(system_id)).
LauncherTheme launcher_theme_build(const char* system_id);

// The active theme while the frame loop runs; views without a theme argument read it.
extern const LauncherTheme* g_th;

#endif
