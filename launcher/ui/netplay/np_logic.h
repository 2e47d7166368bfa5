// The netplay front end's rules as plain functions over the model and the host table, so they
// are tested without drawing: gates, limits, clamps, the lobby snapshot, seat drops, the
// start-of-match delay and prediction, the name rule and the network settings file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/core/launcher_records.h"
#include "launcher/core/launcher_netplay_table.h"

inline constexpr int kNpMaxSeats = 8;
inline constexpr int kNpMaxSpectators = 4;
inline constexpr int kNpMinDelay = 2, kNpMaxDelay = 20;
inline constexpr int kNpMinPrediction = 2, kNpMaxPrediction = 16;
inline constexpr int kNpDefaultPort = 7777;

// The model's table when netplay is on, else null: every routine starts here.
const VantroLauncherCNetplayCallbacks* np_table(const LauncherModel* model);

// The local seat, 1-based, for the dashboard's first player card (1 when nothing tells).
int netplay_local_seat_number(const LauncherModel* model);

// "lan:" (exactly, case matters) followed by the address: true with the address copied out.
bool np_lan_address(const char* id, char* out, size_t size);
// 1..65535 written with decimal digits only (leading zeros allowed).
bool np_port_valid(const char* text);
// An advertised address Create Lobby accepts.
bool np_host_ip_usable(const char* ip);
bool np_create_lobby_enabled(const LauncherModel* model);
bool np_join_direct_enabled(const char* ip, const char* port);
int np_clamp_players(int players);          // 2..8
int np_player_limit(int player_count);      // the Host Lobby modal's largest player count
int np_clamp_delay(int frames);             // 2..20
int np_clamp_prediction(int frames);        // 2..16
// Input delay at match start from the largest peer latency: delay-sync or rollback steps.
int np_auto_delay(int latency_ms, bool rollback);
int np_auto_prediction(int delay);
// "m:ss" of a queue time.
void np_queue_time(int seconds, char* out, size_t size);

// The seat tables of the current lobby, rebuilt every frame.
struct LobbySnapshot {
  VantroLauncherCNetplayMember seat_members[kNpMaxSeats];
  bool seat_taken[kNpMaxSeats];
  VantroLauncherCNetplayMember spectator_members[kNpMaxSpectators];
  bool spectator_taken[kNpMaxSpectators];
  int32_t seat_count;
  int32_t spectator_slots;
  int32_t spectator_first_seat;
  int32_t seated;
  int32_t not_ready_count;
  char not_ready_names[160];
  bool local_is_host;
  bool link_lobby;
};
void np_lobby_snapshot(LauncherModel* model, const VantroLauncherCNetplayCallbacks* table, LobbySnapshot* out);

// One seat table as the seat rows see it.
struct LobbySeatView {
  const VantroLauncherCNetplayMember* members;
  const bool* taken;
  int32_t count;
  int32_t first_index;
  bool spectators;
  const char* prefix;  // "P" or "S"
};
// A member dragged from seat `from_seat` dropped on row `row` of `target`: asks the host table
// to move, seat or swap, or leaves the refusal in netplay_status.
void np_drop_member(LauncherModel* model, const VantroLauncherCNetplayCallbacks* table, const LobbySeatView* views,
                    int view_count, const LobbySeatView& target, int row, bool local_is_host, int from_seat);

// The name other players see: the account name while signed in, else netplay_name; never null.
const char* np_effective_name(LauncherModel* model);
// Saves name_edit as the player name (the Player Name modal's Save). False with name_error set
// when the host rejects it.
bool np_save_player_name(LauncherModel* model);

// "saves/netplay/network settings": read once per process by the online page; written whole.
inline constexpr const char* kNpSettingsFolder = "saves/netplay";
inline constexpr const char* kNpSettingsFile = "saves/netplay/network settings";
bool np_load_network_settings(LauncherModel* model);
void np_save_network_settings(const LauncherModel* model);
