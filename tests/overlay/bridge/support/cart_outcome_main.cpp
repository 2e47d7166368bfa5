// Runs the BIOS-waits cartridge on whatever family this executable links and prints what the
// run ended with, one "key=value" per line: the guest clock when the results appeared, the
// halted share of it, the results block, digests of the latched picture and of VRAM, and the
// addresses that missed. One executable per family, since a program links exactly one; the
// test compares their outputs.
//
//   bridge_waits_outcome_<family> <rom> <bios>
#include <cinttypes>
#include <cstdio>

#include "overlay/bridge/support/bios_waits_layout.h"
#include "overlay/bridge/support/cart_runner.h"
#include "gba/digest/crc32.h"
#include "overlay/self_heal/self_heal_records.h"
#include "runtime/core/runtime_arm.h"

int main(int argc, char** argv) {
  namespace waits = bridge_test::bios_waits;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <rom> <bios>\n", argv[0]);
    return 2;
  }
  bridge_test::CartRunner runner(argv[1], argv[2]);
  if (!runner.loaded()) {
    std::fprintf(stderr, "cannot load %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  // After its results the cartridge sleeps in VBlankIntrWait: every run stops at that halt.
  const bool done = runner.run_until_word(waits::kDoneWord, waits::kDoneMagic, waits::kMaxCycles) &&
                    runner.run_until_halted(waits::kMaxCycles);
  std::printf("done=%d\n", done ? 1 : 0);
  std::printf("cycles=%" PRIu64 "\n", g_runtime_cycles);
  std::printf("halted_cycles=%" PRIu64 "\n", runner.halted_cycles());
  std::printf("results=");
  for (std::uint32_t i = 0; i < waits::kResultWords; ++i) std::printf("%08X ", runner.read32(waits::kResults + 4 * i));
  std::printf("\n");
  const auto& frame = runner.ppu().latched_frame;
  std::printf("picture_crc=%08X\n", gba::crc32(frame.data(), frame.size()));
  const auto& vram = runner.bus().vram;
  std::printf("vram_crc=%08X\n", gba::crc32(vram.data(), vram.size()));
  std::printf("misses=");
  for (const auto& m : gbavantro::self_heal_snapshot().misses) std::printf("%08X ", m.pc);
  std::printf("\n");
  return 0;
}
