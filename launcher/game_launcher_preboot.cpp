// TODO: the launcher window is not part of this build yet. Until it is, the launcher counts as
// skipped: nothing is shown and nothing is added. Only the glue's own options leave the list, as
// they always do, so the game runner never sees them.
#include <algorithm>

#include "launcher/game_boot.h"

int game_launcher_preboot(std::vector<std::string>& args, const gbavantro::RunOptions& /*options*/) {
  if (args.size() > 1) {
    args.erase(std::remove_if(args.begin() + 1, args.end(),
                              [](const std::string& arg) { return arg == "--launcher" || arg == "--no-launcher"; }),
               args.end());
  }
  return 0;
}
