// The game card of the dashboard and what it holds: the verification line and its marks, the
// disc verdict block, the battery-save row with its password row, and the memory-card slots.
#ifndef GBAVANTRO_LAUNCHER_FILES_VIEWS_H
#define GBAVANTRO_LAUNCHER_FILES_VIEWS_H

#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_theme.h"

// A check mark (ok) or a cross one text line high, then an item of that square.
void state_mark(bool ok, const LauncherTheme& theme);
// The disc form of the verification line, centred in width.
void draw_verdict_block(LauncherModel* model, const LauncherTheme& theme, float width);
// The game card; fill: the card takes the rest of its column instead of its content's height.
void draw_game_panel(LauncherModel* model, const LauncherTheme& theme, bool fill);
// The password row (when configured) and the battery-save line at the cursor.
void draw_save_row(LauncherModel* model, const LauncherTheme& theme);
// What the save line needs beyond its one row at this width: its buttons move to a line of their
// own when the file's name does not fit beside them.
float save_row_extra_height(const LauncherModel* model, const LauncherTheme& theme, float width);
// One memory-card slot (0 or 1) and the slots' layout of the "save" panel.
void draw_memcard_slot(LauncherModel* model, const LauncherTheme& theme, int slot);
void draw_memcard_slots(LauncherModel* model, const LauncherTheme& theme);

// The disc identity under the names the views use; the model keeps the host record's order.
struct DiscVerdictFields {
  int verdict;        // 0 not recognized, 1 verified, 2 with warnings, 3 failed
  bool header_ok;
  int track_count;
  int tracks_ok;
  const char* track_note;
  int sbi_state;      // 0 not applicable, 1 missing, 2 present
};
DiscVerdictFields disc_verdict_fields(const LauncherModel* model);

#endif
