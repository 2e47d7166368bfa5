// The game runner's command line.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "runner/config/args.h"

namespace gbavantro {

// Every option that takes a value. The pre-scan steps over their values with it; the parser
// refuses to read a value for an option missing here.
inline constexpr std::array<std::string_view, 24> kCliValueFlags{
    "--config",           "--bios",          "--rom",           "--bios-sha1",    "--rom-sha1",
    "--rom-crc32",        "--steps",         "--frames",        "--scale",        "--tcp",
    "--tcp-observe",      "--dump-bmp",      "--dump-png",      "--load-state",   "--view-width",
    "--widescreen",       "--save",          "--save-path",     "--gyro-sensitivity",
    "--sharp-filter",     "--linear-filter", "--affine-filter", "--screen",       "--volume",
};

// Picks the configuration file before anything else is read: the last "--config" value or
// bare argument wins. Sets config_path only.
void prescan_config_path(int argc, char** argv, Args* args);

// Applies argv[1..] left to right. Stops at the first refused argument with the reason in
// *error (when not null); fields set before it keep their new values.
bool parse_cli(int argc, char** argv, Args* args, std::string* error);

}  // namespace gbavantro
