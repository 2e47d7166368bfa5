// The game's boot glue on the launcher path: the launcher itself, then the start-up check that
// lets the game run only with the retail BIOS and the supported ROM. Both may extend the
// argument list that the process entry hands to the game runner.
#pragma once

#include <string>
#include <vector>

#include "runner/config/launch_description.h"

// Decides whether the launcher shows, runs it and appends the player's choices to args.
// Non-zero: the player closed the launcher instead of starting the game.
int game_launcher_preboot(std::vector<std::string>& args, const gbavantro::RunOptions& options);

// Verifies the BIOS ("--bios" or bios.cfg) and the ROM ("--rom" or rom.cfg): the ROM must have
// a cartridge header the runner accepts, then the size and SHA-1 of the image the build
// translated; a digest refusal names the ways forward as the runner's does. On success appends
// "--rom" <rom> "--bios" <bios> "--rom-sha1" <expected digest> and returns 0; otherwise prints
// the refusal on standard error, leaves args unchanged and returns 1. "--help"/"-h" among the
// arguments returns 0 at once without any check.
// The cache files are read from the running executable's folder. A refusal sends the player to
// the launcher only where one can open (a display is present).
int game_validate_inputs(std::vector<std::string>& args, const gbavantro::RunOptions& options);
// The same with the folder of bios.cfg and rom.cfg and the launcher's chance given, for tests.
int game_validate_inputs_in(std::vector<std::string>& args, const gbavantro::RunOptions& options,
                            const std::string& exe_folder, bool launcher_can_open = true);
