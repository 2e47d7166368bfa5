// One row of a lobby seat table (player or spectator table).
#pragma once

#include "launcher/ui/launcher_theme.h"
#include "launcher/ui/netplay/np_logic.h"

void draw_lobby_seat_row(LauncherModel* model, const LauncherTheme& theme, const VantroLauncherCNetplayCallbacks* table,
                         const LobbySeatView& view, int row, const LobbySeatView* views, int view_count, bool local_is_host,
                         float line_height);
