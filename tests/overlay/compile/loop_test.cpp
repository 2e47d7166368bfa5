// The long cross-function loop of the loop cartridge with its crossing function, pong, left out
// of the translation and served as an overlay: ping (translated) branches to pong (overlay),
// which branches back. Translated code leaves through tail calls, but the dispatcher's call of
// an overlay is not one (it must learn whether an overlay ran), and tcc makes no sibling calls
// at all, so every round leaves host frames behind. This test measures how much, over a bounded
// number of rounds on a large stack, and checks that the rounds still compute the right result.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <fstream>

#include "tools/gen/machine_stand_in.h"
#include "overlay/compile/overlay_callbacks.h"
#include "overlay/compile/overlay_compile.h"
#include "support/temp_dir.h"

namespace {

using gbavantro::HealBackend;

constexpr std::uint32_t kCartEntry = 0x08000000;
constexpr std::uint32_t kRomBase = 0x08000000;
constexpr std::uint32_t kPing = 0x080000D8;
constexpr std::uint32_t kPong = 0x080000E8;
constexpr std::uint32_t kSystemMode = 0x1F;
constexpr std::uint32_t kRounds = 20000;  // then r0 is forced to 1 so the ping loop ends
constexpr std::size_t kLargeStack = 256u << 20;

gbavantro::OverlayCompiled g_pong;
std::uint32_t g_pong_entries = 0;
std::uintptr_t g_first_sp = 0;
std::uintptr_t g_lowest_sp = UINTPTR_MAX;

void note_entry(std::uint32_t entry) {
  if (entry != kPing) return;
  const auto sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (g_first_sp == 0) g_first_sp = sp;
  if (sp < g_lowest_sp) g_lowest_sp = sp;
}

void* run_guest(void*) {
  g_cpu = ArmCpuState{};
  g_cpu.cpsr = kSystemMode;
  g_cpu.R[15] = kCartEntry;
  g_runtime_fn_entry_hook = note_entry;
  runtime_dispatch(kCartEntry);
  g_runtime_fn_entry_hook = nullptr;
  return nullptr;
}

// Each backend's case counts its own rounds and measures its own stack.
class OverlayLoop : public ::testing::TestWithParam<HealBackend> {
 protected:
  void SetUp() override {
    g_pong_entries = 0;
    g_first_sp = 0;
    g_lowest_sp = UINTPTR_MAX;
  }
};

TEST_P(OverlayLoop, CrossingFunctionAsOverlayGrowsTheHostStackPerRound) {
  gbavantro::testing::TempDir dir;
  std::ifstream in(GBAVANTRO_CART_DIR "/gen_loop.gba", std::ios::binary);
  const std::vector<std::uint8_t> rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(rom.empty());
  static GbaOverlayCallbacks table{};
  gbavantro::fill_overlay_callbacks(&table);
  gbavantro::OverlayWorkItem item;
  item.pc = kPong;
  item.image = rom.data();
  item.image_size = rom.size();
  item.base = kRomBase;
  std::string error;
  ASSERT_TRUE(gbavantro::overlay_compile_one(item, dir.file("cache"), &table, true, GetParam(), &g_pong, &error))
      << error;

  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kLargeStack), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, run_guest, nullptr), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);

  EXPECT_EQ(g_pong_entries, kRounds);
  EXPECT_EQ(g_cpu.R[1], kRounds * 3u) << "ping and pong rounds";
  EXPECT_EQ(g_stand_in_last_swi, 0xEE0000u);
  const double per_round = static_cast<double>(g_first_sp - g_lowest_sp) / kRounds;
  std::printf("pong as a %s overlay: %.1f bytes of host stack per round; the cartridge's 10,000,000 rounds "
              "would need %.0f MiB; a 256 KiB stack holds %.0f rounds\n",
              gbavantro::heal_backend_name(GetParam()), per_round, per_round * 1e7 / (1 << 20),
              per_round > 0 ? 256 * 1024 / per_round : 0.0);
  RecordProperty("stack_bytes_per_round", static_cast<int>(per_round));
}

INSTANTIATE_TEST_SUITE_P(Backends, OverlayLoop, ::testing::Values(HealBackend::tcc, HealBackend::gcc),
                         [](const auto& p) { return std::string(gbavantro::heal_backend_name(p.param)); });

}  // namespace

// Healing for this test: the one overlay, and a stop for anything else.
extern "C" {
int g_force_interp = 0;
uint32_t g_runtime_force_interp_step_active = 0;

int overlay_try_dispatch(uint32_t pc, int thumb) {
  if (pc != kPong || thumb != 0) return 0;
  if (++g_pong_entries == kRounds) g_cpu.R[0] = 1;  // the next ping ends the loop
  g_pong.fn();
  return 1;
}
uint32_t runtime_dispatch_miss(uint32_t target) {
  std::fprintf(stderr, "unexpected dispatch miss at 0x%08X\n", target);
  std::abort();
}
uint32_t runtime_bridge_interpret(uint32_t, bool, uint32_t, uint64_t) { std::abort(); }
void runtime_force_interp_step(void) { std::abort(); }
void runtime_unimplemented_op(const char* op, uint32_t pc) {
  std::fprintf(stderr, "unimplemented %s at 0x%08X\n", op, pc);
  std::abort();
}
}
