// The game runner on the long-handler cartridge's family, headless ("--frames") or as a debug
// server ("--tcp"), as the game runs either; afterwards it prints the cartridge's result block
// ("result=" and its words in hexadecimal) and the runtime's interrupt nesting, so a test can read
// what the guest counted however the run was driven. GBAVANTRO_FORCE_INTERP selects full
// interpretation as it does for the game.
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "carts/long_handler/long_handler.h"
#include "gba/bus/gba_bus.h"
#include "runner/config/launch_description.h"
#include "runner/loop/guest_stack.h"
#include "runner/services/tcp_run.h"
#include "runner/startup/game_session.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace {

constexpr std::size_t kEwramResult = LONG_HANDLER_RESULT & 0xFFFFFF;

std::uint32_t ewram_word(const gba::GbaBus& bus, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t b = 0; b < 4; ++b) v |= std::uint32_t{bus.ewram[kEwramResult + at + b]} << (8 * b);
  return v;
}

int probe(int argc, char** argv, const gbavantro::RunOptions& options) {
  auto session = std::make_unique<gbavantro::GameSession>(options);
  if (!gbavantro::start_game(argc, argv, *session)) return 1;
  const int status = session->args.tcp_port >= 1 ? gbavantro::run_debug_server_mode(*session)
                                                 : gbavantro::run_frames_mode(*session);
  std::printf("\nresult=");
  for (std::size_t at = 0; at < LH_BLOCK_BYTES; at += 4) {
    std::printf("%s%08" PRIx32, at == 0 ? "" : ",", ewram_word(*session->bus, at));
  }
  std::printf("\nirq_nest_depth=%" PRIu32 "\nbackend=%s\n", g_irq_nest_depth,
              g_force_interp == 1 ? "interpreter" : "translated");
  std::fflush(stdout);
  gbavantro::set_active_bus(nullptr);
  gbavantro::set_active_ppu(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const gbavantro::RunOptions options = gbavantro::game_run_options();
  return gbavantro::run_on_guest_stack([&] { return probe(argc, argv, options); });
}
