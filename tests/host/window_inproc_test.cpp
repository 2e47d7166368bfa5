// The window in this process under a private X server: no allocation in the steady state of
// present, pump and pacer; the pacer's figures on the real clock; a virtual controller's
// buttons in KEYINPUT.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <time.h>
#include <vector>

#include "host/frame_pacer.h"
#include "host/host_window.h"
#include "host/support/x_session.h"
#include "support/temp_dir.h"

namespace {
std::atomic<long> g_news{0};
}  // namespace

void* operator new(std::size_t size) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace gbavantro {
namespace {

class WindowInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("GBAVANTRO_PRESENT_CADENCE", "1", 1);
    setenv("GBAVANTRO_PRESENT_CADENCE_DUMP", dir.file("cadence.csv").c_str(), 1);
  }
  testing::XServer x;
  testing::TempDir dir;
};

TEST_F(WindowInProcess, SteadyStateAllocatesNothing) {
  HostWindow w;
  ASSERT_TRUE(w.open(2, 240, 160, "alloc", "frontlit", false, false, false, false));
  w.set_fps_readout(true);
  std::vector<std::uint8_t> frame(240 * 160 * 3, 0x55);
  FramePacer pacer(2000.0);  // fast, so the test stays short
  for (int i = 0; i < 30; ++i) {  // warm-up: first layout line, driver caches
    w.present(frame.data());
    w.pump();
    pacer.wait_for_next_frame();
  }
  const long before = g_news.load();
  for (int i = 0; i < 600; ++i) {
    frame[i] = static_cast<std::uint8_t>(i);
    w.present(frame.data());
    const HostInput in = w.pump();
    EXPECT_FALSE(in.quit);
    pacer.wait_for_next_frame();
  }
  EXPECT_EQ(g_news.load() - before, 0);
  w.close();
  // The cadence dump, written at close through the atomic writer: a header and one row a present.
  std::FILE* f = std::fopen(dir.file("cadence.csv").c_str(), "r");
  ASSERT_NE(f, nullptr);
  int rows = 0;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) rows += c == '\n';
  std::fclose(f);
  EXPECT_EQ(rows, 1 + 30 + 600);
}

std::int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// On the real clock: the mean period over two seconds and the worst lateness, printed for the
// record. Only the mean is held, and loosely (a pacer that does not wait, or waits twice, is what
// it catches): on a loaded machine a wake-up later than 1.5 ms rebases the schedule by design,
// and each rebase lengthens the mean; under the whole suite in parallel that reaches +10%.
TEST(FramePacerRealClock, MeanPeriodAndWorstLateness) {
  FramePacer pacer(kGbaFrameHz);
  constexpr int kFrames = 120;
  std::int64_t worst = 0;
  const std::int64_t start = now_ns();
  for (int i = 0; i < kFrames; ++i) {
    const std::int64_t due = pacer.next_deadline_ns();
    pacer.wait_for_next_frame();
    worst = std::max(worst, now_ns() - due);
  }
  const double mean = static_cast<double>(now_ns() - start) / kFrames;
  std::printf("pacer: mean period %.0f ns (target %lld), worst lateness %.3f ms\n", mean,
              static_cast<long long>(pacer.period_ns()), worst / 1e6);
  EXPECT_NEAR(mean, static_cast<double>(pacer.period_ns()), static_cast<double>(pacer.period_ns()) * 0.25);
}

TEST_F(WindowInProcess, VirtualControllerButtonsJoinTheKeyboard) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "virtual pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  HostWindow w;
  ASSERT_TRUE(w.open(1, 240, 160, "pad", nullptr, false, false, false, false));
  SDL_Joystick* js = SDL_JoystickOpen(index);
  ASSERT_NE(js, nullptr);
  EXPECT_EQ(w.pump().keyinput, 0x3FF);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
  SDL_JoystickUpdate();
  EXPECT_EQ(w.pump().keyinput, 0x3FF & ~0x001 & ~0x040 & ~0x200);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_DPAD_UP, 0);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0);
  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000);  // assist fast pad 111
  SDL_JoystickUpdate();
  const HostInput in = w.pump();
  EXPECT_EQ(in.keyinput, 0x3FF);
  EXPECT_TRUE(in.fast_forward);
  SDL_JoystickClose(js);
  w.close();
  SDL_JoystickDetachVirtual(index);
}

}  // namespace
}  // namespace gbavantro
