// The files a run is set to write, checked before it writes anything: none may land on the ROM,
// the BIOS or the battery save it reads, and one named as a descriptor (/dev/fd/N) must name a
// descriptor the run was given. Outputs named later (the debug server's) are checked where they
// are written (platform/run_files.h, platform/write_target.h).
#pragma once

#include <string>

namespace gbavantro {

struct Args;
struct GameSession;

// When a binary output (a dumped picture, footprints, a memory image) names standard output, the
// run's text lines go to standard error from here on, so the stream carries the binary alone.
// Called before the first status line.
void keep_standard_output_for_binary(const Args& args);

// Makes the located ROM and BIOS the run's files (an earlier run's in the same process are
// forgotten); then the battery save at save_path (when the cartridge has a chip, has_chip) must
// be neither and becomes one too; then the files beside the save (its lock file, slot and suspend
// states) and every output the options and environment name are checked against all of them.
// False with the one line that says which output names which of the run's files in *error.
bool check_run_outputs(const GameSession& s, const std::string& save_path, bool has_chip, std::string* error);

}  // namespace gbavantro
