// Stand-ins until the netplay views land: without a netplay table they are never reached.
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_views.h"

void draw_netplay(LauncherModel*, const LauncherTheme&) {}
void draw_lobby(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_mode_page(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_sign_in(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_footer(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_lobby_switch(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_modals(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_player_button(LauncherModel*, const LauncherTheme&) {}
