// Panels and views whose own parts are not in the launcher yet: each draws nothing, so a page
// that names them keeps its layout and every other control works.
#include "launcher/launcher_panels.h"
#include "launcher/launcher_textures.h"
#include "launcher/launcher_views.h"

// Defines the launcher's shared textures and gives its panel and view functions empty bodies. The
// textures have static storage and no initialiser, and nothing here loads an image into them. The
// functions ignore their arguments, so calling one leaves the model and the theme unchanged. A
// real implementation must replace its stub here, because two definitions of the same function
// fail to link.
LauncherTexture g_boxart, g_pad, g_pad_analog, g_pad_digital, g_brand, g_wordmark, g_verdict_ok, g_verdict_warn,
    g_verdict_bad, g_verdict_none, g_memcard, g_tpak;
LauncherTexture g_cart[5];

// The panel functions take the theme by pointer, and with empty bodies even a null model or theme
// is harmless.
void panel_game_draw(LauncherModel*, const LauncherTheme*) {}
void panel_controller_draw(LauncherModel*, const LauncherTheme*) {}
void panel_identity_draw(LauncherModel*, const LauncherTheme*) {}
void panel_save_draw(LauncherModel*, const LauncherTheme*) {}
void panel_tpak_draw(LauncherModel*, const LauncherTheme*) {}
void panel_video_draw(LauncherModel*, const LauncherTheme*) {}
void panel_audio_draw(LauncherModel*, const LauncherTheme*) {}
void panel_input_draw(LauncherModel*, const LauncherTheme*) {}
void panel_system_draw(LauncherModel*, const LauncherTheme*) {}
void panel_solar_draw(LauncherModel*, const LauncherTheme*) {}
void panel_hotkeys_draw(LauncherModel*, const LauncherTheme*) {}
void panel_controller_config_draw(LauncherModel*, const LauncherTheme*) {}

// From here on the theme is a reference, so callers need an actual theme object even though
// nothing reads it.
void draw_setup_wizard_modal(LauncherModel*, const LauncherTheme&) {}
void draw_patch_and_mods(LauncherModel*, const LauncherTheme&) {}
void draw_assist_tools(LauncherModel*, const LauncherTheme&) {}
void draw_netplay(LauncherModel*, const LauncherTheme&) {}
void draw_lobby(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_mode_page(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_sign_in(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_footer(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_lobby_switch(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_modals(LauncherModel*, const LauncherTheme&) {}
void draw_netplay_player_button(LauncherModel*, const LauncherTheme&) {}
