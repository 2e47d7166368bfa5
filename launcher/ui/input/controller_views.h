// The controller views: the controller page (view 2) with its optional cards, the dashboard's
// player cards, the assist tools page (view 5), the pak panel, and the small pieces they share
// (source lists, pad-code labels, layout rules).
#ifndef GBAVANTRO_LAUNCHER_CONTROLLER_VIEWS_H
#define GBAVANTRO_LAUNCHER_CONTROLLER_VIEWS_H

#include <cstddef>
#include <cstdint>

#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_theme.h"

// ---- Controller page ----------------------------------------------------------------------
void draw_controller_config_view(LauncherModel* model, const LauncherTheme& theme);
// The Auto Map All sequence: the player it runs for and its next step, -1 when none runs. The
// frame loop keeps gamepad navigation off while s_automap_i is 0 or more.
extern int32_t s_automap_player;
extern int32_t s_automap_i;

// Columns of the generic binding table: the available width over one column's width, 1..4.
int binds_grid_columns(float available_width, float column_width);
// The button a cell of the generic table shows (cells fill row by row), and the number of cells.
struct BindsGrid {
  int columns = 1;
  int cells = 0;
  bool fixed = false;  // the profile's own column order is used
};
BindsGrid binds_grid(const LauncherModel* model, int count, float available_width, float column_width);
int binds_grid_button(const LauncherModel* model, const BindsGrid& grid, int cell);
// The running sequence's status line ("Auto Map %d/%d - press %s%s"), untranslated parts filled.
void automap_status_text(const LauncherModel* model, const BindsGrid& grid, bool pad_table, char* out,
                         size_t size);

// ---- Sources and pad labels ---------------------------------------------------------------
// Items of an open input-source combo for one player.
void draw_source_selectables(LauncherModel* model, int player);

struct PadSourceEntry {
  char guid[40];
  char name[64];
  int32_t instance;
  bool connected;
};
inline constexpr int kMaxPadSources = 32;
// The controller entries of the source list (every profile but "nes"), in list order.
int build_pad_sources(const LauncherModel* model, int player, PadSourceEntry (&out)[kMaxPadSources]);
// Another visible player has this controller as its source.
bool pad_source_taken(const LauncherModel* model, int player, const char* guid);

// Label of a stored pad code (button, axis direction or chord); returns the formatted length.
int settings_pad_label(int code, char* buf, size_t size);
// Short name of one game-controller button ("back" reads "select", "leftstick" "l3" ...).
const char* settings_pad_button_label(int button);
// Where controller button and axis names come from; null entries restore SDL's names.
struct PadNameSource {
  const char* (*button)(int32_t button);
  const char* (*axis)(int32_t axis);
};
void set_pad_name_source(const PadNameSource& source);

// ---- Dashboard player cards ---------------------------------------------------------------
struct PlayerCardGrid {
  int columns = 1;   // cards per row
  float width = 0;   // width of one card
};
PlayerCardGrid player_card_grid(float available_width, float gap, int players);
void draw_player_panel(LauncherModel* model, const LauncherTheme& theme, int player, float width);

// ---- Assist shortcuts ---------------------------------------------------------------------
bool assist_pad_column_available(const LauncherModel* model);
void draw_assist_pad_chord_hint(const LauncherModel* model, const LauncherTheme& theme);

// ---- Paks ---------------------------------------------------------------------------------
void pak_kind_picker(LauncherModel* model, int port, float width);
void pak_body_transfer(LauncherModel* model, const LauncherTheme& theme, int port);

// ---- Motion -------------------------------------------------------------------------------
// Stick output of a gyro rate (rad/s) at a sensitivity: -128 x rate x sensitivity, +-1536.
float gyro_output(float rate, float sensitivity);
// Player 1's listed controller, or null.
const LauncherPadInfo* player_one_pad(const LauncherModel* model);

#endif
