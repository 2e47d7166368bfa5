/* The consoles the launcher serves, one static profile each. This program selects
 * kSystemProfileGba ("GAME BOY ADVANCE"); the others stay present and inert. */
#ifndef GBAVANTRO_LAUNCHER_PROFILES_H
#define GBAVANTRO_LAUNCHER_PROFILES_H

#include "launcher/core/launcher_host_records.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const LauncherSystemProfile kSystemProfileGba;
extern const LauncherSystemProfile kSystemProfilePsx;
extern const LauncherSystemProfile kSystemProfileSnes;
extern const LauncherSystemProfile kSystemProfileN64;
extern const LauncherSystemProfile kSystemProfileGenesis;
extern const LauncherSystemProfile kSystemProfileNes;
extern const LauncherSystemProfile kSystemProfileGbc;
extern const LauncherSystemProfile kSystemProfileGb;
extern const LauncherSystemProfile kSystemProfileNds;
extern const LauncherSystemProfile kSystemProfile_smsgg;
extern const LauncherSystemProfile kSystemProfile_vb;

/* The profile a host's system name selects: the whole name compared ignoring ASCII case, in
 * the order PLAYSTATION, SUPER NINTENDO, NINTENDO 64, SEGA GENESIS (or "genesis"), GAME BOY
 * ADVANCE, NINTENDO ENTERTAINMENT SYSTEM (or "nintendo"), GAME BOY COLOR, GAME BOY, NINTENDO
 * DS, MASTER SYSTEM, VIRTUAL BOY. *player_limit (when not null) receives the players that
 * system allows. Null, and *player_limit untouched, when no name matches. */
const LauncherSystemProfile* launcher_profile_for_system(const char* system_name, int* player_limit);

#ifdef __cplusplus
}
#endif

#endif
