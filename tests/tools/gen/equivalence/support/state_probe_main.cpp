// One headless run of a cartridge by the game runner, in process, followed by the state the
// machine ended in: one "eq.<item>=<value>" line per item the equivalence test compares
// (registers, memory-region digests, the final picture, the save chip, where the picture
// processor stands) and "info." lines it only reads. The program takes the game runner's own
// command line; GBAVANTRO_FORCE_INTERP selects full interpretation as it does for the game.
// Each probe executable links one translated family, so the test runs one family per process.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "overlay/self_heal/self_heal_records.h"
#include "runner/startup/game_session.h"
#include "runner/loop/guest_stack.h"
#include "runner/config/launch_description.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace {

// Guest addresses from here up are cartridge code (ROM, or RAM it copied code to); below is the
// BIOS, whose interrupt return every family leaves to the dispatch-miss path.
constexpr std::uint32_t kCartridgeCodeFirst = 0x02000000;
constexpr std::size_t kResultHeadWords = 8;

std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint64_t kOffset = 0xCBF29CE484222325ull;
  constexpr std::uint64_t kPrime = 0x100000001B3ull;
  std::uint64_t h = kOffset;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * kPrime;
  return h;
}

template <typename Bytes>
void print_digest(const char* name, const Bytes& bytes) {
  std::printf("eq.%s=%016" PRIx64 "\n", name, fnv1a(bytes.data(), bytes.size()));
}

template <std::size_t N>
void print_words(const char* name, const std::uint32_t (&words)[N]) {
  std::printf("eq.%s=", name);
  for (std::size_t i = 0; i < N; ++i) std::printf("%s%08" PRIx32, i == 0 ? "" : ",", words[i]);
  std::printf("\n");
}

std::uint32_t ewram_word(const gba::GbaBus& bus, std::size_t index) {
  std::uint32_t v = 0;
  for (std::size_t b = 0; b < 4; ++b) v |= std::uint32_t{bus.ewram[index * 4 + b]} << (8 * b);
  return v;
}

// How many different RGB colours the native picture holds: 1 for a flat or all-black screen.
std::size_t distinct_colours(const std::vector<std::uint8_t>& picture) {
  std::set<std::uint32_t> colours;
  const std::size_t bytes = std::min(picture.size(), gba::kNativeFrameBytes);
  for (std::size_t i = 0; i + 2 < bytes; i += 3) {
    colours.insert(std::uint32_t{picture[i]} | (std::uint32_t{picture[i + 1]} << 8) |
                   (std::uint32_t{picture[i + 2]} << 16));
  }
  return colours.size();
}

void print_state(const gbavantro::GameSession& s) {
  const gba::GbaBus& bus = *s.bus;
  const gba::GbaPpu& ppu = *s.ppu;
  std::printf("\n");
  print_words("R", g_cpu.R);
  std::printf("eq.cpsr=%08" PRIx32 "\n", g_cpu.cpsr);
  print_words("r13_bank", g_cpu.r13_bank);
  print_words("r14_bank", g_cpu.r14_bank);
  print_words("spsr_bank", g_cpu.spsr_bank);
  print_words("usr_r8_r12", g_cpu.usr_r8_r12);
  print_words("fiq_r8_r12", g_cpu.fiq_r8_r12);
  print_digest("ewram", bus.ewram);
  print_digest("iwram", bus.iwram);
  print_digest("vram", bus.vram);
  print_digest("oam", bus.oam);
  print_digest("palette", bus.palette);
  print_digest("io", bus.io.regs);
  const std::vector<std::uint8_t>& picture = ppu.latched_frame;
  std::printf("eq.picture=%016" PRIx64 "\n", fnv1a(picture.data(), std::min(picture.size(), gba::kNativeFrameBytes)));
  std::printf("info.picture_colours=%zu\n", distinct_colours(picture));
  std::vector<std::uint8_t> save = bus.save.sram_bytes();
  for (const std::vector<std::uint8_t>& part : {bus.save.eeprom_bytes(), bus.save.flash_bytes()}) {
    save.insert(save.end(), part.begin(), part.end());
  }
  std::printf("eq.save_bytes=%zu\n", save.size());
  print_digest("save", save);
  std::printf("eq.clock=frame %" PRIu64 " line %" PRIu32 " dot %" PRIu32 " remainder %" PRIu32 "\n", ppu.frame_count,
              ppu.line, ppu.dot, ppu.cycle_remainder);
  std::printf("eq.result_head=");
  for (std::size_t i = 0; i < kResultHeadWords; ++i) std::printf("%s%08" PRIx32, i == 0 ? "" : ",", ewram_word(bus, i));
  std::printf("\n");

  std::size_t cart_misses = 0;
  for (const gbavantro::SelfHealMiss& m : gbavantro::self_heal_snapshot().misses) {
    if (m.pc >= kCartridgeCodeFirst) ++cart_misses;
  }
  std::printf("info.cart_misses=%zu\n", cart_misses);
  std::printf("info.backend=%s\n", g_force_interp == 1 ? "interpreter" : "translated");
  std::printf("info.unwind_requests=%" PRIu64 "\n", g_runtime_requested_unwinds);
  std::printf("info.unwind_depth=%" PRIu32 "\n", g_runtime_unwind_request_depth);
  std::fflush(stdout);
}

int probe(int argc, char** argv, const gbavantro::RunOptions& options) {
  auto session = std::make_unique<gbavantro::GameSession>(options);
  if (!gbavantro::start_game(argc, argv, *session)) return 1;
  const int status = gbavantro::run_frames_mode(*session);
  print_state(*session);
  gbavantro::set_active_bus(nullptr);
  gbavantro::set_active_ppu(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const gbavantro::RunOptions options = gbavantro::game_run_options();
  return gbavantro::run_on_guest_stack([&] { return probe(argc, argv, options); });
}
