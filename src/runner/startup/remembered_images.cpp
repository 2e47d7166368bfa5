/*
 * Arming stores the current VBlank count; the first later poll that finds the count changed and no
 * fault pending disarms and remembers both paths.
 */
#include "runner/startup/remembered_images.h"

#include "runner/config/asset_resolver.h"
#include "runner/startup/game_session.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro {

void await_first_frame_before_remembering(GameSession& s) {
  s.images_pending_remember = true;
  s.images_vblank_mark = g_runtime_vblank_starts;
}

void remember_images_if_due(GameSession& s) {
  if (!s.images_pending_remember || g_runtime_vblank_starts == s.images_vblank_mark) return;
  // The flag stays set here, so a pending fault defers the write without cancelling it.
  if (runtime_guest_fault_pending()) return;
  s.images_pending_remember = false;
  remember_asset(bios_asset_spec(s.args), s.program_path, s.args.bios_path);
  remember_asset(rom_asset_spec(s.args), s.program_path, s.args.rom_path);
}

}  // namespace gbavantro
