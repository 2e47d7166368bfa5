// The game controllers the frame loop listed at the start of this frame. The frame loop fills
// the list through launcher_input_poll; the controller views only read it.
#ifndef GBAVANTRO_LAUNCHER_PADS_H
#define GBAVANTRO_LAUNCHER_PADS_H

#include <cstdint>

#include "launcher/core/launcher_records.h"

inline constexpr int kLauncherMaxPads = 8;
extern LauncherPadInfo g_pads[kLauncherMaxPads];
extern int32_t g_pad_count;

#endif
