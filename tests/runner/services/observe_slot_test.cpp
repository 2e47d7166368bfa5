// The observe slot between the server's thread and the game's: one waiting request at a time,
// loads held back while the game is inside its present hook, and the end of the run releasing
// whoever waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "runner/services/observe_slot.h"

namespace gbavantro {
namespace {

using Request = ObserveSlot::Request;
using Kind = ObserveSlot::Kind;

// Serves until the slot has run one request of the given kind.
void serve_one(ObserveSlot& slot, bool loads_allowed, Kind expected, std::atomic<int>& served) {
  const int before = served.load();
  while (served.load() == before) {
    slot.serve(loads_allowed, [&](Request& r) {
      EXPECT_EQ(r.kind, expected);
      r.ok = r.path != "bad";
      if (!r.ok) r.error = "cannot open";
      ++served;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until a request occupies the slot; a second one is then refused at once.
std::string refused_while_busy(ObserveSlot& slot) {
  while (!slot.occupied()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Request other;
  other.kind = Kind::kSave;
  std::string error;
  EXPECT_FALSE(slot.submit(other, error));
  return error;
}

TEST(ObserveSlot, OneRequestAtATimeWithItsResult) {
  ObserveSlot slot;
  std::atomic<int> served{0};
  std::string error;
  bool ok = true;
  std::thread client([&] {
    Request r;
    r.kind = Kind::kSave;
    r.path = "bad";
    ok = slot.submit(r, error);
  });
  EXPECT_EQ(refused_while_busy(slot), "another request pending");
  serve_one(slot, true, Kind::kSave, served);
  client.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "cannot open");
}

TEST(ObserveSlot, LoadsWaitForTheLoopSide) {
  ObserveSlot slot;
  std::atomic<int> served{0};
  bool ok = false;
  std::thread client([&] {
    Request r;
    r.kind = Kind::kLoad;
    r.path = "state";
    std::string error;
    ok = slot.submit(r, error);
  });
  refused_while_busy(slot);
  for (int i = 0; i < 20; ++i) {
    slot.serve(false, [&](Request&) { ++served; });
  }
  EXPECT_EQ(served.load(), 0);
  serve_one(slot, true, Kind::kLoad, served);
  client.join();
  EXPECT_TRUE(ok);
}

TEST(ObserveSlot, ShutdownReleasesTheWaitingRequestAndRefusesLaterOnes) {
  ObserveSlot slot;
  std::string error;
  bool ok = true;
  std::thread client([&] {
    Request r;
    r.kind = Kind::kMachine;
    ok = slot.submit(r, error);
  });
  refused_while_busy(slot);
  slot.shut_down();
  client.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "shutting down");
  Request later;
  std::string later_error;
  EXPECT_FALSE(slot.submit(later, later_error));
  EXPECT_EQ(later_error, "shutting down");
  bool ran = false;
  slot.serve(true, [&](Request&) { ran = true; });
  EXPECT_FALSE(ran);
}

TEST(ObserveSlot, ServingThreadIsKnown) {
  ObserveSlot slot;
  EXPECT_FALSE(ObserveSlot::serving_here());
  std::thread client([&] {
    Request r;
    std::string error;
    slot.submit(r, error);
  });
  std::atomic<int> served{0};
  bool inside = false;
  while (served.load() == 0) {
    slot.serve(true, [&](Request&) {
      inside = ObserveSlot::serving_here();
      ++served;
    });
  }
  client.join();
  EXPECT_TRUE(inside);
  EXPECT_FALSE(ObserveSlot::serving_here());
}

}  // namespace
}  // namespace gbavantro
