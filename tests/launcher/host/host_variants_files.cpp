// Game-card views this program's profile leaves off, under host configurations that switch them
// on:
//   files-psx       the PlayStation profile: the disc verdict block and the memory-card slots.
//                   FILES_DISC="verdict,sbi[,serial]" makes the fake disc identification answer
//                   (unset: no answer, the built-in identity); FILES_CARD names slot 1's card
//                   and FILES_CARD_MASK (decimal) the blocks the fake inspection reports used.
//   files-password  the battery-save row with the password row of a password text file.
// Both print the first memory-card path after the window closes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_variant.h"

namespace {

constexpr int kCardBlocks = 15;

int fake_identify(const char*, VantroLauncherCDiscIdentity* out) {
  const char* spec = std::getenv("FILES_DISC");
  if (spec == nullptr || spec[0] == '\0') return 0;
  int verdict = 0, sbi = 0;
  char serial[16] = "";
  if (std::sscanf(spec, "%d,%d,%15s", &verdict, &sbi, serial) < 2) return 0;
  std::snprintf(out->serial, sizeof out->serial, "%s", serial);
  std::snprintf(out->region, sizeof out->region, "NTSC-U");
  out->identified = 1;
  out->status = verdict;
  out->info_c = sbi;
  std::snprintf(out->title, sizeof out->title, "Stand-in Disc");
  return 1;
}

int fake_inspect(const char*, VantroLauncherCMemcardInfo* out) {
  const char* mask = std::getenv("FILES_CARD_MASK");
  const long bits = mask != nullptr ? std::strtol(mask, nullptr, 10) : 0;
  out->formatted = 1;
  for (int i = 0; i < kCardBlocks; ++i) out->blocks_in_use[i] = ((bits >> i) & 1) != 0 ? 1 : 0;
  return 1;
}

void prepare_psx(HostRun& run) {
  VantroLauncherCConfig& c = run.host.config;
  c.system_name = "PLAYSTATION";
  c.system_id = "psx";
  c.media_noun = "Disc";
  c.identify_disc = fake_identify;
  c.memcard_inspect = fake_inspect;
  VantroLauncherCSettings& s = run.host.settings;
  s.memcard_enabled[0] = s.memcard_enabled[1] = 1;
  if (const char* card = std::getenv("FILES_CARD"))
    std::snprintf(s.memcard_path[0], sizeof s.memcard_path[0], "%s", card);
}

void prepare_password(HostRun& run) {
  run.host.config.password_file = "password.txt";
  run.host.config.password_label = "Track code";
}

void report_card(const HostRun& run) {
  std::printf("memcard_path=[%s]\n", gbavantro_seam::field_text(run.host.settings.memcard_path[0]).c_str());
}

const HostVariantRegistration kPsx({"files-psx", prepare_psx, report_card});
const HostVariantRegistration kPassword({"files-password", prepare_password, report_card});

}  // namespace
