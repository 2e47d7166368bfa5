// The launcher's choices as options of the game runner, appended after Play and when the saved
// settings skip the launcher.
#pragma once

#include <string>
#include <vector>

#include "launcher/boot/seam_config.h"
#include "runner/config/launch_description.h"

namespace gbavantro_seam {

// Appends "--scale", "--volume", "--linear-filter", the game's optional filter rows,
// "--screen", "--fullscreen=N" (one element, only when not windowed), "--gyro-sensitivity" and
// the view options; each name and value is its own element. Nothing is removed.
void seam_append_setting_args(std::vector<std::string>& args, const SeamConfig& config,
                              const gbavantro::RunOptions& options);

}  // namespace gbavantro_seam
