// Stand-ins until the settings page's panels land: they draw nothing.
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_views.h"

// Empty definitions that let callers of these seven settings panels link; each ignores the model
// and the theme it is given, so calling one changes neither the frame nor the model.
void panel_identity_draw(LauncherModel*, const LauncherTheme*) {}
void panel_video_draw(LauncherModel*, const LauncherTheme*) {}
void panel_audio_draw(LauncherModel*, const LauncherTheme*) {}
void panel_input_draw(LauncherModel*, const LauncherTheme*) {}
void panel_system_draw(LauncherModel*, const LauncherTheme*) {}
void panel_solar_draw(LauncherModel*, const LauncherTheme*) {}
void panel_hotkeys_draw(LauncherModel*, const LauncherTheme*) {}
