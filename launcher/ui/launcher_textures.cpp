// The launcher's textures: loaded by the window layer from the assets beside the executable; a
// texture whose file is missing stays empty and the views reserve its space instead.
#include "launcher/ui/launcher_textures.h"

LauncherTexture g_boxart, g_pad, g_pad_analog, g_pad_digital, g_brand, g_wordmark, g_verdict_ok, g_verdict_warn,
    g_verdict_bad, g_verdict_none, g_memcard, g_tpak;
LauncherTexture g_cart[5];
