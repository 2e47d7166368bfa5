// Row helpers shared by the settings page's panels, and the layout rules they follow, kept apart
// from the drawing so that tests can read them.
#ifndef GBAVANTRO_LAUNCHER_SETTINGS_ROWS_H
#define GBAVANTRO_LAUNCHER_SETTINGS_ROWS_H

#include <cstdint>
#include <string>

#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_theme.h"

namespace settings_ui {

// Button heights of the settings rows.
inline constexpr float kRowButtonHeight = 30;
// Text boxes that take an elided path hold at most this many bytes.
inline constexpr std::size_t kElidedBytes = 192;
// The narrowest box an elided path is ever given.
inline constexpr float kMinPathWidth = 50;

// The label in text_dim, aligned with framed controls; then the cursor moves right by the larger
// of space_m and (available width - control_width), so a control that wide ends at the right edge.
void row_label(const char* label, float control_width, const LauncherTheme& theme);
// row_checkbox and row_button translate their texts themselves, each just before the item it
// names, so the test log places every label on its item.
// A checkbox as wide as the frame height; true when clicked (the caller toggles the setting).
bool row_checkbox(const char* label, const char* id, bool ticked, const LauncherTheme& theme);
// A labelled button control_width by 30; true when pressed.
bool row_button(const char* label, const char* text, float control_width, const LauncherTheme& theme);
// An empty space `height` pixels high between rows. Not an item: the test log reads the last
// item before each label as the one drawn with the label before it.
void row_gap(float height);
// Moves the cursor, after SameLine, so an item `width` wide ends at the right edge.
void align_right(float width);
// Text in one of the theme's colours, never read as a format.
void coloured_text(const char* text, const ImVec4& colour);
// text (or `empty_text` when text is empty) elided from the left into kElidedBytes to width.
std::string elided(const char* text, const char* empty_text, float width);

// The display panel's layout: compact unless one of the "large" rows is offered.
bool display_full_layout(const LauncherModel* model);
// The display child fills the page (no row beyond the always-present ones, two columns).
bool display_fills_page(const LauncherModel* model, bool two_columns);
// The audio child fills the page (no optional row, two columns).
bool audio_fills_page(const LauncherModel* model, bool two_columns);
// The hotkeys offered: the profile's mask (hotkeys 0..10 without a profile), widened by the
// solar and open-launcher capabilities.
uint32_t hotkey_mask(const LauncherModel* model);
// Hotkey table columns for an available width: one per 280 pixels, 1..3.
int hotkey_columns(float available_width);
// What the full layout shows of an HD pack folder: its last component (a trailing separator kept).
std::string hdpack_shown_name(const char* dir);

}  // namespace settings_ui

#endif
