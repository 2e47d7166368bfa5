// The lobby's rows of the PlayStation profile: the memory card P2 may bring to the match and
// the BIOS every seat runs.
#pragma once

#include "launcher/ui/launcher_theme.h"
#include "launcher/ui/netplay/np_logic.h"

bool np_psx_profile(const LauncherModel* model);
// The local player's card state for set_memcard_offer: 0 no card in slot 1, else 1 (or the
// inspected card's presence).
int np_memcard_has_card(const LauncherModel* model);
void draw_lobby_memcard_note(const LauncherTheme& theme, const VantroLauncherCNetplayCallbacks* table, const LobbySnapshot& s);
void draw_lobby_bios_note(const LauncherTheme& theme, const LobbySnapshot& s);
// P2's card toggle beside the member's name (player table, seat 1).
void draw_seat_memcard_toggle(LauncherModel* model, const LauncherTheme& theme, const VantroLauncherCNetplayCallbacks* table,
                              const VantroLauncherCNetplayMember& member, bool local_is_host);
// The toggle's tooltip for its state (name is the member's).
void np_memcard_tooltip(char* out, size_t size, const VantroLauncherCNetplayMember& member, bool allowed, bool own_row,
                        bool clickable, bool local_is_host);
