/* The netplay host table: everything online the launcher shows or does goes through these
 * entries, which a host program fills. The launcher does no networking of its own. Plain C99 as
 * well as C++: a host crosses this boundary with data only.
 *
 * Conventions: user_data is passed first to every entry; any entry may be null and is tested
 * before each call; integers are 32-bit, flags are tested for non-zero, texts are NUL-terminated
 * UTF-8; a returned text stays the host's and is copied at once. The launcher zero-fills every
 * record before the host fills it. Reserved entries keep their position and are never called.
 * UI thread only. */
#ifndef GBAVANTRO_LAUNCHER_NETPLAY_TABLE_H
#define GBAVANTRO_LAUNCHER_NETPLAY_TABLE_H

#include <stdint.h>

#include "launcher/core/launcher_netplay_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The first void* in each of these shapes is the table's user_data. They cover the entries with
   common argument lists; an entry that fills a record or takes several values spells out its own
   signature inside the table. */
typedef void (*VantroNpVoidFn)(void*);
typedef int (*VantroNpIntFn)(void*);
typedef const char* (*VantroNpTextFn)(void*);
typedef void (*VantroNpSetIntFn)(void*, int);
typedef void (*VantroNpSetTextFn)(void*, const char*);
/* Takes a text like the set shape but hands an int back, so the caller can learn the outcome of a
   send, a join or a name check. */
typedef int (*VantroNpTextQueryFn)(void*, const char*);
typedef int (*VantroNpIntQueryFn)(void*, int);
/* The char* is the caller's buffer and the int its size, so the host writes the text and its
   terminating NUL inside that size and keeps no ownership of it. */
typedef int (*VantroNpBufferFn)(void*, char*, int);
/* Has no user_data parameter, unlike the callable shapes, so in C++ a reserved entry called in the
   usual way with user_data does not compile. */
typedef void (*VantroNpReservedFn)(void);

/* 111 entries after user_data, in this order (the numbers are the entries' positions). */
typedef struct VantroLauncherCNetplayCallbacks {
  /* Handed back unchanged as the first argument of a call, as netplay_start does. It takes
     position 0, so with pointers of equal size entry n lies n pointers from the start:
     rollback_enabled, entry 39, is at byte 312 where pointers have 8 bytes. Inserting or removing
     a field moves all later entries, and a host built against the old layout would then fill the
     wrong ones. */
  void* user_data;
  /* netplay_start copies this into the model's lobby_url as soon as netplay is enabled, before it
     looks at any lobby to return to. */
  VantroNpTextFn lobby_server_url;                                             /* 1 */
  VantroNpSetTextFn set_lobby_server_url;                                      /* 2 */
  VantroNpVoidFn connect;                                                      /* 3 */
  /* When the launcher reopens from a match, netplay_start asks this before it reads the LAN
     address, the rollback flag and the seat count. Null or zero ends the setup there, with the
     online page open and the match defaults kept. */
  VantroNpIntFn is_connected;                                                  /* 4 */
  VantroNpVoidFn poll;                                                         /* 5 */
  VantroNpSetTextFn set_player_name;                                           /* 6 */
  /* Asked by netplay_start only while the saved netplay name is empty, so a name the player
     already has wins. The result also feeds the suggested lobby name: "Ann" gives "Ann's Lobby". */
  VantroNpTextFn default_player_name;                                          /* 7 */
  VantroNpVoidFn refresh_lobbies;                                              /* 8 */
  VantroNpIntFn lobby_count;                                                   /* 9 */
  /* Works as a pair with lobby_count: one gives the number of rows, the other fills a single
     record owned by the caller. The members, online players, chat lines and queues further down
     are read with the same count and index pattern, so no pointer into a host list crosses the
     boundary. */
  int (*lobby_at)(void*, int index, VantroLauncherCNetplayLobby* out);         /* 10 */
  VantroNpBufferFn local_address;                                              /* 11 */
  VantroNpBufferFn public_address;                                             /* 12 */
  /* endpoint is the only text here that is not const, so the host may write to it. settings
     travels as void*, which keeps the settings type out of this header; both sides must agree on
     what it points to. */
  int (*create_lobby)(void*, const char* name, char* endpoint, const char* password, void* settings,
                      int lan, int max_players);                               /* 13 */
  /* Takes the whole lobby row and not an index, so the choice does not depend on the list keeping
     its order between refreshes. For a LAN or Direct IP lobby the row's id carries the address in
     the form "lan:<address>". */
  int (*join_lobby)(void*, const VantroLauncherCNetplayLobby* row, const char* password,
                    const char* guest_bind);                                   /* 14 */
  VantroNpVoidFn leave_lobby;                                                  /* 15 */
  VantroNpIntFn in_lobby;                                                      /* 16 */
  VantroNpIntFn is_host;                                                       /* 17 */
  VantroNpIntFn member_count;                                                  /* 18 */
  /* index is a position in the member list, while the seat is a field of the filled record. The
     two need not agree, since spectators have seats from the spectator base upward; a record with
     an empty name stands for a free seat. */
  int (*member_at)(void*, int index, VantroLauncherCNetplayMember* out);       /* 19 */
  /* Both numbers are seats as found in the member record, not indexes for member_at. */
  int (*move_member)(void*, int from_seat, int to_seat);                       /* 20 */
  /* Two separate pointers that hold positions 21 and 22, so that set_start_flag stays at 23. */
  VantroNpReservedFn reserved_21, reserved_22;                                 /* 21-22 */
  VantroNpSetIntFn set_start_flag;                                             /* 23 */
  int (*start_match)(void*, void* settings);                                   /* 24 */
  VantroNpIntFn match_ready;                                                   /* 25 */
  VantroNpVoidFn session_taken;                                                /* 26 */
  /* The host fills the caller's fixed block of 236 bytes: a 4-byte valid field and 232 opaque
     bytes. The launcher reads only valid, so the rest can change its meaning without a change here
     as long as the size stays. */
  int (*session)(void*, VantroLauncherCNetplaySession* out);                   /* 27 */
  /* The record's address and label hold 64 bytes each, the same as one row of host_address and
     host_address_label in the netplay state, which has room for 8 rows. */
  int (*host_address_at)(void*, int index, VantroLauncherCNetplayHostAddress* out); /* 28 */
  VantroNpSetIntFn kick_member;                                                /* 29 */
  VantroNpTextFn last_error;                                                   /* 30 */
  VantroNpVoidFn clear_last_error;                                             /* 31 */
  /* The state keeps the match delay in 2..20 and starts it at 3 until a lobby or match chooses
     another. */
  VantroNpIntFn input_delay;                                                   /* 32 */
  VantroNpSetIntFn set_input_delay;                                            /* 33 */
  VantroNpReservedFn reserved_34, reserved_35;                                 /* 34-35 */
  /* netplay_start replaces a count below 2 with the lobby default: 1 becomes the default, 4 stays
     4. A null entry leaves the model's seat count as it was. */
  VantroNpIntFn lobby_seat_count;                                              /* 36 */
  VantroNpReservedFn reserved_37, reserved_38;                                 /* 37-38 */
  /* Overrides the model's match_rollback on the return from a match; with a null entry the flag
     keeps its starting value, true. */
  VantroNpIntFn rollback_enabled;                                              /* 39 */
  VantroNpSetIntFn set_rollback_enabled;                                       /* 40 */
  /* The state keeps the prediction in 2..16 and starts it at 7, four frames ahead of the default
     delay of 3. */
  VantroNpIntFn input_prediction;                                              /* 41 */
  VantroNpSetIntFn set_input_prediction;                                       /* 42 */
  VantroNpIntFn match_multitap_analog;                                         /* 43 */
  VantroNpSetIntFn set_match_multitap_analog;                                  /* 44 */
  VantroNpIntFn is_connecting;                                                 /* 45 */
  /* An array of seven pointers takes the same room as seven fields, 46 to 52, so
     link_mode_available lands on 53. The arrays below work the same way, and their lengths must
     not change. */
  VantroNpReservedFn reserved_46_52[7];                                        /* 46-52 */
  VantroNpIntFn link_mode_available;                                           /* 53 */
  /* In a lobby row, kind 1 marks the two-console link lobby. */
  VantroNpIntFn lobby_kind;                                                    /* 54 */
  VantroNpSetIntFn set_lobby_kind;                                             /* 55 */
  VantroNpReservedFn reserved_56_58[3];                                        /* 56-58 */
  VantroNpIntQueryFn start_flag_query;                                         /* 59 */
  VantroNpReservedFn reserved_60_63[4];                                        /* 60-63 */
  VantroNpIntQueryFn request_seat;                                             /* 64 */
  VantroNpIntQueryFn request_swap;                                             /* 65 */
  /* Has two outputs: the name goes into a buffer of the given size and the seat through the
     pointer, both owned by the caller. */
  int (*incoming_swap)(void*, char* name, int size, int* seat);                /* 66 */
  VantroNpSetIntFn answer_swap;                                                /* 67 */
  VantroNpIntFn swap_outcome;                                                  /* 68 */
  VantroNpVoidFn clear_swap_outcome;                                           /* 69 */
  VantroNpIntFn allow_spectators;                                              /* 70 */
  VantroNpSetIntFn set_allow_spectators;                                       /* 71 */
  VantroNpIntFn spectators_enabled;                                            /* 72 */
  VantroNpIntFn spectator_capacity;                                            /* 73 */
  VantroNpReservedFn reserved_74, reserved_75;                                 /* 74-75 */
  /* Gives the seat number from which spectators are counted; player seats are 0..7. */
  VantroNpIntQueryFn spectator_base;                                           /* 76 */
  /* Passes having a card and offering it as two separate facts, as the member record does with
     has_memcard and memcard_offered. */
  void (*set_memcard_offer)(void*, int has_card, int offer);                   /* 77 */
  VantroNpIntFn guest_memcards_allowed;                                        /* 78 */
  VantroNpSetIntFn set_guest_memcards_allowed;                                 /* 79 */
  VantroNpIntFn lobby_chat_count;                                              /* 80 */
  VantroNpTextQueryFn lobby_chat_send;                                         /* 81 */
  /* The record's stamp changes when a newer line arrives, so a stamp kept from an earlier read
     shows whether there is something new. */
  int (*lobby_chat_line)(void*, int index, VantroLauncherCNetplayChatLine* out); /* 82 */
  VantroNpIntFn host_may_spectate;                                             /* 83 */
  VantroNpIntFn online_player_count;                                           /* 84 */
  int (*online_player_at)(void*, int index, VantroLauncherCNetplayPlayer* out); /* 85 */
  VantroNpIntFn server_chat_count;                                             /* 86 */
  VantroNpTextQueryFn server_chat_send;                                        /* 87 */
  /* Uses the same record as the lobby chat, but the state keeps a separate stamp for each chat, so
     the two must not be compared with each other. */
  int (*server_chat_line)(void*, int index, VantroLauncherCNetplayChatLine* out); /* 88 */
  VantroNpTextQueryFn name_is_rejected;                                        /* 89 */
  VantroNpIntFn sign_in_available;                                             /* 90 */
  VantroNpIntFn start_sign_in;                                                 /* 91 */
  VantroNpIntFn sign_in_state;                                                 /* 92 */
  VantroNpTextFn account_display_name;                                         /* 93 */
  VantroNpTextFn account_handle;                                               /* 94 */
  VantroNpTextFn sign_in_error;                                                /* 95 */
  VantroNpVoidFn sign_out;                                                     /* 96 */
  VantroNpTextQueryFn display_name_rejected;                                   /* 97 */
  /* message_ids points to count texts, so one report can name several chat lines. The reason
     travels as a text key and not as a number. */
  int (*report_message)(void*, const char* const* message_ids, int count, const char* reason_key,
                        const char* note);                                     /* 98 */
  VantroNpSetTextFn set_blocked_list;                                          /* 99 */
  VantroNpSetIntFn set_lobby_scope;                                            /* 100 */
  VantroNpIntFn automatch_available;                                           /* 101 */
  VantroNpIntFn queue_count;                                                   /* 102 */
  int (*queue_at)(void*, int index, VantroLauncherCNetplayQueue* out);         /* 103 */
  VantroNpTextQueryFn join_queue;                                              /* 104 */
  VantroNpVoidFn leave_queue;                                                  /* 105 */
  VantroNpIntFn automatch_state;                                               /* 106 */
  VantroNpIntFn queue_seconds;                                                 /* 107 */
  VantroNpIntFn queue_waiting;                                                 /* 108 */
  /* There is no index, so one offer at a time can be read. seconds_left is a number as of the
     moment the record is filled, and a countdown needs a fresh read. */
  int (*match_offer)(void*, VantroLauncherCNetplayOffer* out);                 /* 109 */
  VantroNpSetIntFn answer_offer;                                               /* 110 */
  /* The last position. A new entry belongs after it, or in a reserved place, so that the positions
     above stay as they are. */
  VantroNpTextFn automatch_error;                                              /* 111 */
} VantroLauncherCNetplayCallbacks;

#ifdef __cplusplus
}
#endif

#endif
