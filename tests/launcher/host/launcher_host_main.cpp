// gbavantro-launcher-host: the real launcher window under named host configurations, for tests.
//   gbavantro-launcher-host <variant> [game path] [out size]
// The variants are registered by the files beside this one (host_variants_*.cpp). Prints the
// result, the out path and the settings a test checks, one "key=value" line each, then what the
// variant adds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_variant.h"
#include "launcher/window/launcher_entry.h"
#include "runner/config/launch_description.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: gbavantro-launcher-host %s [game path] [out size]\n", host_variant_names().c_str());
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const HostVariant* variant = find_host_variant(argv[1]);
  if (variant == nullptr) return usage();
  const char* game_path = argc > 2 ? argv[2] : nullptr;
  const long out_size = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 512;
  if (out_size < 0 || out_size > 4096) return usage();

  using namespace gbavantro_seam;
  const gbavantro::RunOptions options = gbavantro::game_run_options();
  BootInputs inputs;
  inputs.config_ini = "config.ini";
  inputs.keybinds_ini = "keybinds.ini";
  if (game_path != nullptr) inputs.rom_path = game_path;
  SeamConfig config;
  SeamSolar solar;
  static LauncherHost host;
  fill_launcher_host(&host, config, solar, inputs, options);
  static VantroLauncherCSettings defaults;
  HostRun run{host, defaults, game_path};
  if (variant->prepare != nullptr) variant->prepare(run);

  const std::string title = host.title + " \u2014 Launcher";
  std::vector<char> out(static_cast<size_t>(out_size) + 1, '#');
  run.result = vantro_launcher_run_window(title.c_str(), &host.settings, run.null_config ? nullptr : &host.config,
                                          nullptr, game_path, out_size > 0 ? out.data() : nullptr,
                                          static_cast<size_t>(out_size));
  std::printf("result=%d\n", run.result);
  if (out_size > 0) std::printf("out=[%s]\n", out.data());
  const VantroLauncherCSettings& s = host.settings;
  std::printf("skip_launcher=%d\nscale=%d\nvolume=%d\nbios_path=[%s]\n", s.skip_launcher, s.scale, s.volume,
              field_text(s.bios_path).c_str());
  if (variant->report != nullptr) variant->report(run);
  return 0;
}
