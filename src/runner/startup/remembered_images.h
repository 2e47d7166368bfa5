// The BIOS and ROM paths a run remembers for the next start (bios.cfg, rom.cfg). They are
// written only once the guest has run through its first frame without a fault: an image that
// passed every check at start-up yet faults (or takes the process down) before its first frame
// must not come back on the next start without "--bios" or "--rom".
#pragma once

#include <cstdint>

namespace gbavantro {

struct GameSession;

// Start-up, once the images passed every check: the run now waits for its first frame.
void await_first_frame_before_remembering(GameSession& session);

// Called wherever frames advance and at the end of the run: writes the remembered paths once
// the first VBlank since start-up has begun and no guest fault is pending; cheap otherwise.
void remember_images_if_due(GameSession& session);

}  // namespace gbavantro
