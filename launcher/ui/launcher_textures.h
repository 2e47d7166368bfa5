// Artwork textures the frame loop loads at start and the views read; an id of 0 is absent.
#ifndef GBAVANTRO_LAUNCHER_TEXTURES_H
#define GBAVANTRO_LAUNCHER_TEXTURES_H

#include "launcher/core/launcher_records.h"

extern LauncherTexture g_boxart, g_pad, g_pad_analog, g_pad_digital, g_brand, g_wordmark, g_verdict_ok,
    g_verdict_warn, g_verdict_bad, g_verdict_none, g_memcard, g_tpak;
extern LauncherTexture g_cart[5];

#endif
