// The hub from two threads, as in a run with the debug server: the main thread submits pointer
// samples, publishes layouts and drains once per frame while the server's thread queues
// scripts, submits gestures and reads the hub. Run under the tsan preset to check the locking.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/touch/touch_hub.h"

namespace gbavantro {
namespace {

constexpr int kFrames = 2000;
constexpr std::uint64_t kServerRounds = 200;

TEST(TouchHubThreads, MainThreadAndServerThreadShareTheHub) {
  TouchHub& hub = TouchHub::instance();
  std::atomic<bool> done{false};
  std::atomic<std::uint64_t> server_rounds{0};

  std::thread server([&] {
    int round = 0;
    while (!done.load(std::memory_order_acquire)) {
      if (round % 50 == 0) {
        hub.queue_script({{0, TouchPhase::kDown, 100, 10, 10, false}, {3, TouchPhase::kUp, 100, 10, 10, false}});
      }
      Gesture back;
      back.kind = GestureKind::kBack;
      hub.submit_gesture(back);
      (void)hub.status_json();
      (void)hub.events_json(0, 0);
      (void)hub.points();
      (void)hub.script_active();
      (void)hub.take_host_actions();
      (void)hub.recorded_event(1);
      ++round;
      server_rounds.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::yield();
    }
  });

  std::uint64_t events_seen = 0;
  std::uint64_t last_seq = 0;
  bool ordered = true;
  unsigned long long last_frame = 0;
  auto take = [&](unsigned long long frame, std::uint32_t t) {
    const TouchDrain d = hub.drain(frame, t);
    for (const TouchEvent& ev : d.events) {
      ordered = ordered && ev.seq == last_seq + 1 && ev.frame == frame;
      last_seq = ev.seq;
    }
    events_seen += d.events.size();
  };
  // Frames run until both the count is reached and the server has had its turns.
  for (int frame = 1; frame <= kFrames || server_rounds.load(std::memory_order_relaxed) < kServerRounds; ++frame) {
    TouchPresentation p;
    p.rect_w = 960 + frame % 2;
    hub.set_presentation(p);
    const auto t = static_cast<std::uint32_t>(frame * 16);
    TouchEvent e;
    e.pointer = 1;
    e.t_ms = t;
    e.phase = frame % 2 != 0 ? TouchPhase::kDown : TouchPhase::kUp;
    hub.submit(e);
    hub.advance(t);
    hub.record_key_synth({static_cast<std::uint64_t>(frame), 0x3FF, 0x3FF, 0x3FF});
    take(static_cast<unsigned long long>(frame), t);
    last_frame = static_cast<unsigned long long>(frame);
  }
  done.store(true, std::memory_order_release);
  server.join();
  take(last_frame + 1, 0);

  // Every event reached the main thread once and in order: its own and the scripted ones.
  EXPECT_TRUE(ordered);
  EXPECT_EQ(events_seen, last_seq);
  EXPECT_GE(events_seen, static_cast<std::uint64_t>(kFrames));
}

}  // namespace
}  // namespace gbavantro
