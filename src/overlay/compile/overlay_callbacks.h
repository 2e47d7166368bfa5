// The table of runtime entry points every overlay receives (interface version 5).
#pragma once

#include "runtime/core/runtime_arm.h"
#include "runtime/core/overlay_runtime_arm.h"

namespace gbavantro {

// runtime_should_yield as the table's slot 28 holds it: 1 or 0 as a 32-bit integer.
int ovl_should_yield(void);

// Fills every slot with the program's own runtime functions and variables.
void fill_overlay_callbacks(GbaOverlayCallbacks* table);

}  // namespace gbavantro
