/* The fixed-size records the netplay host table fills: lobbies, members, players, chat lines,
 * host addresses, queues, offers and the session. Plain C99; every text is NUL-terminated by the
 * launcher before it is read. */
#ifndef GBAVANTRO_LAUNCHER_NETPLAY_RECORDS_H
#define GBAVANTRO_LAUNCHER_NETPLAY_RECORDS_H

#include <stdint.h>

#define VANTRO_NETPLAY_SESSION_BYTES 236

typedef struct VantroLauncherCNetplayLobby {
  char id[40]; /* "lan:<address>" for a LAN / Direct IP lobby */
  char name[160];
  int32_t players;
  int32_t max_players;
  int32_t locked;
  int32_t latency_ms; /* negative: not measured */
  int32_t kind;       /* 1: two-console link lobby */
  char country[4];
  int32_t spectators_allowed;
  int32_t max_spectators;
  int32_t spectators;
} VantroLauncherCNetplayLobby;

typedef struct VantroLauncherCNetplayMember {
  int32_t seat; /* 0..7 players; spectators from the spectator base */
  char name[64]; /* empty: the seat is free */
  char account_id[40];
  int32_t ready;
  int32_t lobby_host;
  int32_t latency_ms;
  int32_t is_self;
  int32_t bios_known;
  int32_t has_retail_bios;
  int32_t uses_open_bios;
  int32_t spectator;
  int32_t memcard_capable;
  int32_t has_memcard;
  int32_t memcard_offered;
  char country[4];
} VantroLauncherCNetplayMember;

typedef struct VantroLauncherCNetplayPlayer {
  char name[64];
  char account_id[40];
  char country[4];
  char lobby_title[64];
  int32_t joined_lobby;
  int32_t hosting;
  int32_t is_self;
} VantroLauncherCNetplayPlayer;

typedef struct VantroLauncherCNetplayChatLine {
  char sender[64];
  char message_id[40];
  char account_id[40];
  char text[256];
  int32_t is_self;
  int32_t is_system;
  uint32_t stamp; /* changes whenever a newer line arrives */
} VantroLauncherCNetplayChatLine;

typedef struct VantroLauncherCNetplayHostAddress {
  char address[64];
  char label[64];
} VantroLauncherCNetplayHostAddress;

typedef struct VantroLauncherCNetplayQueue {
  char id[32];
  char name[48];
  char title[64];
  char description[128];
  char release[16];
  int32_t reserved;
} VantroLauncherCNetplayQueue;

typedef struct VantroLauncherCNetplayOffer {
  char opponent[64];
  char handle[64];
  char country[4];
  char queue[64];
  int32_t latency_ms;
  int32_t seconds_left;
} VantroLauncherCNetplayOffer;

/* Opaque to the launcher but for its first int, non-zero for a valid session. */
typedef struct VantroLauncherCNetplaySession {
  int32_t valid;
  uint8_t opaque[VANTRO_NETPLAY_SESSION_BYTES - 4];
} VantroLauncherCNetplaySession;

#endif
