// gbavantro-test-host [host options] -- [game arguments]
//   --touch-provider        install the touch provider (A while a pointer is in the view)
//   --touch-log PATH        log every frame the provider sees to PATH
//   --touch-claims N        gestures the game claims (decimal or 0x hex)
//   --touch-pad-default N   the on-screen pad's default visibility (above 0: shown)
//   run-service options: see parse_service_option in test_host.h
// The game arguments go to run_game as its command line, after the program name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runner/loop/guest_stack.h"
#include "runner/startup/runtime.h"
#include "test_host.h"

namespace {

using gbavantro::RunOptions;
using gbavantro::test_host::HostOptions;

bool parse_number(const char* text, long* out) {
  char* end = nullptr;
  *out = std::strtol(text, &end, 0);
  return end != text && *end == '\0';
}

// Reads the host's own options up to "--"; the index after it, or -1 on a bad option.
int parse_host_options(int argc, char** argv, HostOptions* host, RunOptions* options) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) return i + 1;
    const bool has_value = i + 1 < argc;
    long number = 0;
    if (std::strcmp(arg, "--touch-provider") == 0) {
      host->touch_provider = true;
    } else if (std::strcmp(arg, "--touch-log") == 0 && has_value) {
      host->touch_log = argv[++i];
    } else if (std::strcmp(arg, "--touch-claims") == 0 && has_value && parse_number(argv[i + 1], &number)) {
      options->touch_claims = static_cast<std::uint32_t>(number);
      ++i;
    } else if (std::strcmp(arg, "--touch-pad-default") == 0 && has_value && parse_number(argv[i + 1], &number)) {
      options->touch_pad_default = static_cast<std::int32_t>(number);
      ++i;
    } else if (const int taken = gbavantro::test_host::parse_service_option(argc, argv, i, options); taken > 0) {
      i += taken - 1;
    } else {
      std::fprintf(stderr, "gbavantro-test-host: unknown or incomplete option %s\n", arg);
      return -1;
    }
  }
  return argc;
}

}  // namespace

int main(int argc, char** argv) {
  RunOptions options = gbavantro::game_run_options();
  HostOptions host;
  const int first_game_arg = parse_host_options(argc, argv, &host, &options);
  if (first_game_arg < 0) return 2;
  if (host.touch_provider) gbavantro::test_host::install_touch_provider(options, host);

  std::vector<char*> game_args{argv[0]};
  for (int i = first_game_arg; i < argc; ++i) game_args.push_back(argv[i]);
  const int count = static_cast<int>(game_args.size());
  game_args.push_back(nullptr);
  return gbavantro::run_on_guest_stack([&] { return gbavantro::run_game(count, game_args.data(), options); });
}
