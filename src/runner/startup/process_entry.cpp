#include "runner/startup/process_entry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/env_switch.h"
#include "platform/exe_path.h"
#include "platform/regular_file.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHostCompilerFile = "host-compiler.txt";
constexpr const char* kHealCompilerVar = "GBAVANTRO_HEAL_CXX";
constexpr const char* kInputReplayVar = "GBAVANTRO_INPUT_REPLAY";

struct Preset {
  const char* name;
  const char* value;
};
constexpr Preset kPlayerPresets[] = {
    {"GBAVANTRO_SELFHEAL_RECOMPILE", "0"},     // no overlay compiler on a player's machine
    {"GBAVANTRO_MISS_FRAG", "NUL"},            // miss report to the null device
    {"GBAVANTRO_COVERAGE_JSON", "NUL"},        // coverage file to the null device
    {"GBAVANTRO_SESSION_DIAGNOSTICS", "0"},    // no run diagnostics
};

// Continuation bytes are 10xxxxxx; a lead byte says how many follow. Overlong forms and
// surrogates are refused like any other invalid sequence.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07u;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    constexpr std::uint32_t kMinForLength[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool is_launcher_switch(std::string_view arg) { return arg == "--launcher" || arg == "--no-launcher"; }

}  // namespace

EntryPlan plan_entry(int argc, char** argv) {
  EntryPlan plan;
  bool forced = false;
  std::size_t launcher_switches = 0;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    if (arg == "--help" || arg == "-h") {
      plan.help = true;
      return plan;  // nothing else matters
    }
    if (arg == "--dev") {
      plan.developer = true;
      continue;
    }
    const bool after_program = !plan.args.empty();
    if (after_program && arg == "--launcher") forced = true;
    if (after_program && is_launcher_switch(arg)) ++launcher_switches;
    plan.args.emplace_back(arg);
  }
  // Nothing but the launcher's own switches asks for the launcher road; the boot glue reads and
  // drops them there. A direct run drops them here, so the game runner never sees them.
  plan.launcher = forced || plan.args.size() <= 1 + launcher_switches;
  if (!plan.launcher) {
    plan.args.erase(std::remove_if(plan.args.begin() + 1, plan.args.end(),
                                   [](const std::string& arg) { return is_launcher_switch(arg); }),
                    plan.args.end());
  }
  return plan;
}

void preset_player_switches() {
  for (const Preset& preset : kPlayerPresets) ::setenv(preset.name, preset.value, /*overwrite=*/0);
}

void configure_host_launch(bool launcher, bool dev) {
  const fs::path exe = platform::executable_path();
  if (!exe.empty()) {
    const fs::path folder = exe.parent_path();
    if (launcher) {
      std::error_code ec;
      fs::current_path(folder, ec);  // a failure leaves the folder the user started in
    }
    if (dev && !env::value(kHealCompilerVar)) {  // plain value: presence decides
      const std::string compiler =
          platform::read_outside_first_line("[gbavantro:runtime]", (folder / kHostCompilerFile).string());
      std::error_code ec;
      if (!compiler.empty() && valid_utf8(compiler) && fs::exists(compiler, ec)) {
        ::setenv(kHealCompilerVar, compiler.c_str(), /*overwrite=*/1);
      }
    }
  }
  if (!dev) ::unsetenv(kInputReplayVar);
}

}  // namespace gbavantro
