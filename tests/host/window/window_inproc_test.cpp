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
#include <optional>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "host/frame_pacer.h"
#include "host/window/host_window.h"
#include "host/support/x_session.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/outside_tool.h"

namespace {
std::atomic<long> g_news{0};
}  // namespace

// Counting replacements of the global operators; malloc and free are their own pair here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace gbavantro {
namespace {

// Each case has an X server of its own. SDL keeps its video connection for the rest of the
// process once a window opens, so a case ends SDL before its server goes (the process had no SDL
// before it) and puts the switches back.
class WindowInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    display.emplace("DISPLAY", x.display().c_str());
    cadence.emplace("GBAVANTRO_PRESENT_CADENCE", "1");
    cadence_dump.emplace("GBAVANTRO_PRESENT_CADENCE_DUMP", dir.file("cadence.csv").c_str());
  }
  void TearDown() override { SDL_Quit(); }
  testing::XServer x;
  testing::TempDir dir;
  std::optional<testing::ScopedEnv> display;
  std::optional<testing::ScopedEnv> cadence;
  std::optional<testing::ScopedEnv> cadence_dump;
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

// Whether the one-minute load average reaches the cores: then every sleep may be stretched.
bool machine_is_busy() {
  double load = 0.0;
  return getloadavg(&load, 1) != 1 || load >= static_cast<double>(std::thread::hardware_concurrency());
}

// On the real clock: the mean period over two seconds and the worst lateness, printed for the
// record. Only the mean is held, and loosely (a pacer that does not wait, or waits twice, is what
// it catches): on a loaded machine a wake-up later than 1.5 ms rebases the schedule by design,
// and each rebase lengthens the mean without bound (+30% at twice the cores' load). So a mean
// below the period fails at any load, one far above it only on a machine with room to spare:
// under load that bound says nothing about the pacer.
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
  const double period = static_cast<double>(pacer.period_ns());
  EXPECT_GT(mean, period * 0.75) << "the pacer did not wait";
  if (!machine_is_busy()) EXPECT_LT(mean, period * 1.25) << "the pacer waited twice";
}

void push_key(SDL_Keycode sym, Uint16 mod, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

// Key presses (as SDL events) to one pump's pulses, with the default hotkeys and two of
// config.ini's own beside them.
TEST_F(WindowInProcess, KeyPressesToPulses) {
  std::FILE* f = std::fopen(dir.file("config.ini").c_str(), "w");
  std::fputs("[KeyMap]\nVolumeUp = Keypad +\nWindowBigger = Keypad +\nSolarLive = F5\nSolarDimmer = G\n", f);
  std::fclose(f);
  HostWindow w;
  ASSERT_TRUE(w.open(1, 240, 160, "keys", nullptr, false, false, false, false));
  w.load_input_config(dir.path().c_str(), true, 4);
  w.pump();
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    bool repeat;
    const char* want;  // the pulse that must be the only one set
  };
  const Case cases[] = {
      {SDLK_F3, KMOD_LSHIFT, false, "save3"},    {SDLK_F3, 0, false, "load3"},
      {SDLK_F9, KMOD_RSHIFT, false, "save9"},    {SDLK_F10, 0, false, ""},
      {SDLK_F5, 0, false, "load5"},              // F1..F9 come before any hotkey
      {SDLK_f, 0, false, "fps"},                 {SDLK_f, KMOD_LSHIFT, false, ""},
      {SDLK_f, KMOD_CAPS | KMOD_NUM, false, "fps"}, {SDLK_RETURN, KMOD_LALT, false, "fullscreen"},
      {SDLK_RETURN, KMOD_RALT, false, "fullscreen"}, {SDLK_RETURN, KMOD_LALT | KMOD_LCTRL, false, ""},
      {SDLK_p, KMOD_LSHIFT, false, "pause"},     {SDLK_p, KMOD_LSHIFT, true, ""},
      {SDLK_KP_PLUS, 0, false, "bigger+volume"}, {SDLK_KP_PLUS, 0, true, ""},
      {SDLK_g, 0, false, "dimmer"},              {SDLK_TAB, 0, false, ""},  // Turbo is held, not pulsed
      {SDLK_ESCAPE, 0, false, "quit"},
  };
  for (const Case& c : cases) {
    push_key(c.sym, c.mod, c.repeat);
    const HostInput in = w.pump();
    std::string got;
    if (in.save_slot != 0) got += "save" + std::to_string(in.save_slot);
    if (in.load_slot != 0) got += "load" + std::to_string(in.load_slot);
    if (in.fps_readout) got += "fps";
    if (in.fullscreen) got += "fullscreen";
    if (in.pause) got += "pause";
    if (in.window_bigger) got += "bigger";
    if (in.volume_up) got += std::string(got.empty() ? "" : "+") + "volume";
    if (in.solar_dimmer) got += "dimmer";
    if (in.solar_live) got += "live";
    if (in.quit) got += "quit";
    EXPECT_EQ(got, c.want) << SDL_GetKeyName(c.sym) << " mod " << c.mod << " repeat " << c.repeat;
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_TRUE(w.pump().quit);
  SDL_Event terminating{};
  terminating.type = SDL_APP_TERMINATING;
  SDL_PushEvent(&terminating);
  const HostInput in = w.pump();
  EXPECT_TRUE(in.quit && in.terminating);
  SDL_Event background{};
  background.type = SDL_APP_WILLENTERBACKGROUND;
  SDL_PushEvent(&background);
  background.type = SDL_APP_DIDENTERBACKGROUND;
  SDL_PushEvent(&background);
  EXPECT_TRUE(w.pump().background);  // two events, one report
  SDL_PushEvent(&background);
  EXPECT_FALSE(w.pump().background);  // nothing more until the foreground returns
  w.close();
}

TEST_F(WindowInProcess, OpensWithTheDefaultsAndClampsItsSettings) {
  HostWindow w;
  ASSERT_TRUE(w.open(0, 0, 0, nullptr, nullptr, false, false, false, false));
  int dw = 0;
  int dh = 0;
  ASSERT_TRUE(w.drawable_size(&dw, &dh));
  EXPECT_EQ(dw, 240);
  EXPECT_EQ(dh, 160);
  EXPECT_EQ(w.window_scale(), 1);
  SDL_Window* sdl = SDL_GetWindowFromID(w.window_id());
  ASSERT_NE(sdl, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "gbavantro");
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE, 0u);  // fixed 240 x 160: not resizable
  w.adjust_scale(-3);
  EXPECT_EQ(w.window_scale(), 1);
  w.adjust_scale(+20);
  EXPECT_EQ(w.window_scale(), 8);
  w.set_volume(150);
  EXPECT_EQ(w.volume(), 100);
  w.set_volume(-4);
  EXPECT_EQ(w.volume(), 0);
  EXPECT_TRUE(w.set_surface_size(400, 160));
  EXPECT_FALSE(w.set_surface_size(0, 160));
  w.close();
  EXPECT_FALSE(w.is_open());

  HostWindow custom;  // a custom surface can always be resized
  ASSERT_TRUE(custom.open(2, 400, 160, "wide", nullptr, false, true, false, false));
  SDL_Window* wide = SDL_GetWindowFromID(custom.window_id());
  ASSERT_NE(wide, nullptr);
  EXPECT_NE(SDL_GetWindowFlags(wide) & SDL_WINDOW_RESIZABLE, 0u);
  int ww = 0;
  int wh = 0;
  SDL_GetWindowSize(wide, &ww, &wh);
  EXPECT_EQ(ww, 800);
  EXPECT_EQ(wh, 320);
  std::vector<std::uint8_t> frame(400 * 160 * 3, 0x80);
  custom.present(frame.data());  // sharp scaler at a whole factor: the straight copy
  custom.set_linear_filter(true);
  EXPECT_TRUE(custom.linear_filter());
  custom.present(frame.data());
  custom.close();

  // The resize-driven view with the sharp filter in a window that is no whole multiple: the
  // picture goes through a 4x render target on the GPU (its layout line reads 999x666).
  HostWindow fit;
  ASSERT_TRUE(fit.open(1, 240, 160, "fit", nullptr, false, true, true, false));
  SDL_Window* fit_window = SDL_GetWindowFromID(fit.window_id());
  SDL_SetWindowSize(fit_window, 1000, 666);
  SDL_PumpEvents();
  std::vector<std::uint8_t> small(240 * 160 * 3, 0xF8);
  fit.present(small.data());
  fit.present(small.data());
  int fw = 0;
  int fh = 0;
  ASSERT_TRUE(fit.drawable_size(&fw, &fh));
  EXPECT_EQ(fw, 1000);
  EXPECT_EQ(fh, 666);
  fit.close();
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
