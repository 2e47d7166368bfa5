// The netplay views' routines shared between pages, modals and footers.
#pragma once

#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_theme.h"
#include "launcher/core/launcher_netplay_table.h"

// Online page routines.
void np_connect_and_list(LauncherModel* model);
void np_join_selected(LauncherModel* model);
void np_ingest_last_error(LauncherModel* model, const VantroLauncherCNetplayCallbacks* table);
void np_push_blocks(LauncherModel* model);
void np_refresh_host_ip(LauncherModel* model);
// A joined lobby's facts from its row: LAN address (or none) and seat count.
void np_note_joined(LauncherModel* model, const VantroLauncherCNetplayLobby& row);

// Match start: the host's PLAY in the lobby, and taking a started match's session.
void np_start_match(LauncherModel* model);
void np_try_launch(LauncherModel* model);

// Shared drawing.
void np_view_combo(LauncherModel* model);
void np_draw_country_flag(const LauncherTheme& theme, const char* code);
bool np_mode_card(const LauncherTheme& theme, const char* id, const char* title, const char* text, float width,
                  bool primary);
void np_copyable_readonly_input(const char* id, char* text, size_t size, const LauncherTheme& theme);
void np_player_menu(LauncherModel* model, const LauncherTheme& theme, const char* account_id, const char* name,
                    const char* message_id);
void np_open_name_modal(LauncherModel* model);
// A modal requested by *flag: opened centred while the flag is set, closed once it is cleared.
bool np_begin_modal(const char* name, bool* flag, float width = 0);
void np_automatch_queue(LauncherModel* model, const char* queue_id);

// Modals, drawn every frame by draw_netplay_modals.
void draw_netplay_host_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_player_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_automatch_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_report_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_join_modals(LauncherModel* model, const LauncherTheme& theme);
void draw_lobby_room_modal(LauncherModel* model, const LauncherTheme& theme);

// The lobby view's settings were read from the host table (cleared to read them again).
extern bool g_lobby_settings_synced;

// Chat panel shared by the lobby chat and the server chat.
struct ChatPanelIo {
  void* user_data;
  int (*count)(void*);
  int (*send)(void*, const char*);
  int (*line)(void*, int, VantroLauncherCNetplayChatLine*);
};
void draw_chat_panel(LauncherModel* model, const LauncherTheme& theme, const ChatPanelIo& io, const char* id,
                     const char* heading, const char* empty_text, const char* hint, const char* failure_text,
                     char* input, uint32_t* stamp, bool* focus);
// The chat's send step: trims, restores emoji and sends; false when nothing was sent.
bool np_chat_send(LauncherModel* model, const ChatPanelIo& io, char* input, const char* failure_text);

// The report's reason key sent to the host ("harassment" for a reason outside the table).
const char* np_report_reason_key(int reason);

// Host Lobby modal: Create Lobby's action (true when created) and its failure line.
bool np_create_lobby(LauncherModel* model);
const char* np_host_create_status();
