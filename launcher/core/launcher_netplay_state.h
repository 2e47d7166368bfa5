/* State of the netplay views kept in the launcher model: modal flags, edit buffers and the
 * joined lobby's facts. Zero-filled with the model; only the netplay views write it. Plain C. */
#ifndef GBAVANTRO_LAUNCHER_NETPLAY_STATE_H
#define GBAVANTRO_LAUNCHER_NETPLAY_STATE_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#define LAUNCHER_NETPLAY_HOST_ADDRESSES 8

typedef struct LauncherNetplayState {
  int32_t netplay_mode;      /* 1 LAN / Direct IP, 2 online */
  int32_t selected_lobby;    /* -1 none (the online page resets it on entry); the model's
                              * online_page_open says whether the list was asked for since */
  bool in_lan_lobby;
  char lan_lobby_address[96];
  bool name_modal_open;
  bool name_prompted;
  char name_error[128];
  char lobby_name_error[128];
  bool host_modal_open;
  bool host_lan;
  char preferred_ip[64];
  char lobby_password[64]; /* only ever handed to create_lobby */
  char host_address[LAUNCHER_NETPLAY_HOST_ADDRESSES][64];
  char host_address_label[LAUNCHER_NETPLAY_HOST_ADDRESSES][64];
  int32_t host_address_count;
  bool network_settings_open;
  bool join_password_open;
  char join_password[64]; /* only ever handed to join_lobby */
  bool join_direct_open;
  bool moderation_open;
  bool automatch_open;
  bool offer_popup_open;
  bool report_open;
  char report_message_id[40];
  char report_sender[64];
  int32_t report_reason;
  char report_note[512];
  char report_error[160];
  char server_chat_input[256];
  uint32_t server_chat_stamp;
  bool server_chat_focus;
  char lobby_chat_input[256];
  uint32_t lobby_chat_stamp;
  bool lobby_chat_focus;
  bool room_open;
  bool room_info_shown; /* the flag kept beside room_open, cleared with it */
  char public_ip[64];
  bool public_ip_fetched;
  int32_t match_input_delay;      /* 2..20 */
  int32_t match_input_prediction; /* 2..16 */
  bool match_manual_delay;
  bool match_manual_prediction;
  bool match_rollback;
} LauncherNetplayState;

#endif
