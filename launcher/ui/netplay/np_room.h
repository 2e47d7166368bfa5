// The lobby settings modal's rules: the room address split, reading the match settings from the
// host table, and the host's edits (clamped, then sent at once).
#pragma once

#include <cstddef>

#include "launcher/core/launcher_records.h"
#include "launcher/core/launcher_netplay_table.h"

// "address:port" at its last ':'; without a colon the whole text and "7777".
void np_split_endpoint(const char* endpoint, char* address, size_t address_size, char* port, size_t port_size);
void np_room_read_settings(LauncherModel* model, const VantroLauncherCNetplayCallbacks* table);
void np_room_set_delay(LauncherModel* model, const VantroLauncherCNetplayCallbacks* table, int frames);
void np_room_set_prediction(LauncherModel* model, const VantroLauncherCNetplayCallbacks* table, int frames);
