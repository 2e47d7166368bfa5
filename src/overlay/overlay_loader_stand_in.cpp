// The overlay loader before its compiler lands: overlays are never on, every request is
// declined and every miss stays on the interpreter bridge. The start-up line tells the user so,
// in the words the full loader uses when overlays are off.
// TODO: replace with the loader and compile worker (emit, compile, cache, warm load).
#include <cstdio>

#include "overlay/overlay_loader.h"
#include "platform/env_switch.h"
#include "runtime/runtime_arm.h"

namespace gbavantro {

void overlay_loader_init(const std::string& /*cache_base*/, const std::string& /*rom_sha1*/,
                         const gba::GbaBios* /*bios*/) {
  if (env::is_on("GBAVANTRO_STRICT_STATIC", env::Rule::kOnWhenSet)) {
    std::printf("strict_static=ENABLED self_heal_recompile=DISABLED cache_load=DISABLED interpreter_bridge=ABORT\n");
    std::fflush(stdout);
    return;
  }
  const auto recompile = env::value("GBAVANTRO_SELFHEAL_RECOMPILE");
  const bool off_by_user = recompile && (*recompile == "0" || *recompile == "false" || *recompile == "off");
  const char* reason = off_by_user ? "GBAVANTRO_SELFHEAL_RECOMPILE=0" : "build default";
  std::printf("self_heal_recompile=DISABLED (%s - pure Stage-1 interpreter bridge this session)\n", reason);
  std::fflush(stdout);
}

bool overlay_request_compile(std::uint32_t /*pc*/, bool /*thumb*/) { return false; }

void overlay_drain_ready() {}

void overlay_loader_shutdown() {}

bool overlay_query(std::uint32_t /*pc*/, bool /*thumb*/, std::uint64_t* native_calls) {
  if (native_calls != nullptr) *native_calls = 0;
  return false;
}

void overlay_counters(std::uint64_t* healed, std::uint64_t* native_calls, std::uint64_t* inflight,
                      std::uint64_t* failed) {
  for (std::uint64_t* out : {healed, native_calls, inflight, failed}) {
    if (out != nullptr) *out = 0;
  }
}

bool overlay_was_enabled() { return false; }

bool overlay_enabled() { return false; }

std::uint64_t overlay_game_thread_compile_ns() { return 0; }

}  // namespace gbavantro

extern "C" int overlay_try_dispatch(uint32_t /*pc*/, int /*thumb*/) { return 0; }
