// Which profile a host's system name selects. Whole names only: "GAME BOY ADVANCE SP" is no
// Game Boy Advance, and the order matters because "GAME BOY" must not win over its siblings.
#include "launcher/core/launcher_profiles.h"
#include "launcher/core/launcher_text.h"

namespace {

struct NamedProfile {
  const char* name;
  const LauncherSystemProfile* profile;
  int player_limit;
};

const NamedProfile kByName[] = {
    {"PLAYSTATION", &kSystemProfilePsx, 8},
    {"SUPER NINTENDO", &kSystemProfileSnes, 2},
    {"NINTENDO 64", &kSystemProfileN64, 4},
    {"SEGA GENESIS", &kSystemProfileGenesis, 4},
    {"genesis", &kSystemProfileGenesis, 4},
    {"GAME BOY ADVANCE", &kSystemProfileGba, 1},
    {"NINTENDO ENTERTAINMENT SYSTEM", &kSystemProfileNes, 4},
    {"nintendo", &kSystemProfileNes, 4},
    {"GAME BOY COLOR", &kSystemProfileGbc, 1},
    {"GAME BOY", &kSystemProfileGb, 1},
    {"NINTENDO DS", &kSystemProfileNds, 1},
    {"MASTER SYSTEM", &kSystemProfile_smsgg, 2},
    {"VIRTUAL BOY", &kSystemProfile_vb, 2},
};

}  // namespace

extern "C" const LauncherSystemProfile* launcher_profile_for_system(const char* system_name, int* player_limit) {
  for (const NamedProfile& entry : kByName) {
    if (launcher_text::equal_ignoring_case(system_name, entry.name)) {
      if (player_limit != nullptr) *player_limit = entry.player_limit;
      return entry.profile;
    }
  }
  return nullptr;
}
