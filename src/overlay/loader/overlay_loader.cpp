// Requests, the compile worker, the drain of finished compiles, dispatch into installed overlays
// and shutdown. Start-up and warm loading are in overlay_loader_init.cpp.
#include <cstdio>
#include <filesystem>

#include "gba/bus/gba_bus.h"
#include "overlay/loader/overlay_loader.h"
#include "overlay/loader/overlay_loader_state.h"
#include "platform/env_switch.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {
namespace overlay_state {

std::mutex s_state_mtx;
// Each entry holds an atomic and so cannot be copied or moved; entries are built in place inside
// the map.
std::unordered_map<std::uint64_t, HealedOverlay> g_healed;
// A key stays here from the request until its result is drained, which is longer than its item
// stays in s_work.
std::unordered_set<std::uint64_t> s_inflight;
// Keys are added but not taken out here, so one failure rules out further compiles of that key for
// the session.
std::unordered_set<std::uint64_t> s_failed;
std::deque<OverlayWorkItem> s_work;
std::mutex s_work_mtx;
std::condition_variable s_work_cv;
std::atomic<bool> s_stop{false};
std::thread s_worker;
std::deque<ReadyEntry> s_ready;
std::mutex s_ready_mtx;
// Raised and cleared under s_ready_mtx but read without it, which lets the per-slice check skip
// the lock.
std::atomic<int> s_ready_pending{0};
std::atomic<std::uint64_t> s_native_calls_total{0};
GbaOverlayCallbacks g_callbacks{};
std::vector<std::uint8_t> s_bios_bytes;
HealBackend s_backend = HealBackend::tcc;
std::atomic<bool> s_active{false};
// Stays true after shutdown has cleared s_active, so that a late report can still tell that
// overlays were on.
std::atomic<bool> s_ever_active{false};
std::string s_cache_base;
std::string s_active_cache_dir;

namespace {

// The ranges are inclusive and cover 16 KiB of BIOS, 256 KiB of EWRAM and 32 KiB of IWRAM.
// Mirrored addresses above them, such as 0x02040000, fall outside and are declined.
constexpr std::uint32_t kBiosLast = 0x3FFF;
constexpr std::uint32_t kRomBase = 0x08000000;
constexpr std::uint32_t kEwramBase = 0x02000000;
constexpr std::uint32_t kEwramLast = 0x0203FFFF;
constexpr std::uint32_t kIwramBase = 0x03000000;
constexpr std::uint32_t kIwramLast = 0x03007FFF;

const char* mode_name(bool thumb) { return thumb ? "thumb" : "arm"; }

bool verbose() { return env::is_on("GBAVANTRO_SELFHEAL_VERBOSE", env::Rule::kOnWhenSet); }

// A snapshot of the RAM region holding pc, when RAM overlays are switched on.
bool ram_image_for(std::uint32_t pc, OverlayWorkItem* item) {
  if (!env::is_on("GBAVANTRO_RAM_OVERLAY_HEAL", env::Rule::kOnWhenSet)) return false;
  const gba::GbaBus* bus = active_bus();
  if (bus == nullptr) return false;
  if (pc >= kEwramBase && pc <= kEwramLast) {
    item->image_copy.assign(bus->ewram.begin(), bus->ewram.end());
    item->base = kEwramBase;
    return true;
  }
  if (pc >= kIwramBase && pc <= kIwramLast) {
    item->image_copy.assign(bus->iwram.begin(), bus->iwram.end());
    item->base = kIwramBase;
    return true;
  }
  return false;
}

// Takes s_state_mtx itself, so it must not be called with that mutex held: std::mutex is not
// recursive.
void mark_failed(std::uint64_t key) {
  std::lock_guard<std::mutex> lock(s_state_mtx);
  s_failed.insert(key);
}

// Compiles on the calling guest thread, which waits for the result. The key never enters
// s_inflight, and the lock is taken only to record the outcome, so queries from other threads are
// not blocked during the compile.
bool compile_now(std::uint64_t key, const OverlayWorkItem& item) {
  OverlayCompiled compiled;
  std::string error;
  if (!overlay_compile_one(item, s_active_cache_dir, &g_callbacks, true, s_backend, &compiled, &error)) {
    mark_failed(key);
    std::fprintf(stderr,
                 "self_heal: sync compile FAILED for 0x%08X (%s): %s - staying on the interpreter bridge this "
                 "session.\n",
                 item.pc, mode_name(item.thumb), error.c_str());
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(s_state_mtx);
    install_healed(key, compiled);
  }
  if (verbose()) {
    std::fprintf(stderr,
                 "self_heal: HEALED %s0x%08X (%s) -> native via %s (crc=%08X, [0x%08X,0x%08X)); dispatching "
                 "immediately.\n",
                 item.image_copy.empty() ? "" : "RAM ", item.pc, mode_name(item.thumb), heal_backend_name(s_backend),
                 compiled.crc, item.pc, compiled.end);
  }
  return true;
}

}  // namespace

void install_healed(std::uint64_t key, const OverlayCompiled& compiled) {
  HealedOverlay& entry = g_healed[key];
  entry.pc = compiled.pc;
  entry.thumb = compiled.thumb;
  entry.fn = compiled.fn;
  entry.module = compiled.module;
  entry.crc = compiled.crc;
  entry.end = compiled.end;
  // A replaced overlay starts counting from zero again, while s_native_calls_total keeps its
  // earlier calls.
  entry.native_calls.store(0, std::memory_order_relaxed);
}

bool borrowed_image_for(std::uint32_t pc, OverlayWorkItem* item) {
  if (pc > kBiosLast) {
    const gba::GbaBus* bus = active_bus();
    if (bus == nullptr || bus->rom == nullptr || bus->rom_size == 0) return false;
    // The bound is the size of the loaded ROM: with 0x100000 bytes, 0x080FFFFF is accepted and
    // 0x08100000 is not.
    if (pc < kRomBase || pc - kRomBase >= bus->rom_size) return false;
    item->image = bus->rom;
    item->image_size = bus->rom_size;
    item->base = kRomBase;
    return true;
  }
  if (s_bios_bytes.empty()) return false;
  // The item points into s_bios_bytes, so that vector must not be resized while items are queued
  // or compiling.
  item->image = s_bios_bytes.data();
  item->image_size = s_bios_bytes.size();
  item->base = 0;
  return true;
}

// Takes one item at a time and compiles it with no lock held. The result goes to s_ready rather
// than into g_healed, because the guest thread reads that map without a lock and has to be the one
// that changes it.
void worker_main() {
  for (;;) {
    OverlayWorkItem item;
    {
      std::unique_lock<std::mutex> lock(s_work_mtx);
      s_work_cv.wait(lock, [] { return s_stop.load() || !s_work.empty(); });
      // Stopping still finishes every queued item first.
      if (s_work.empty()) return;
      item = std::move(s_work.front());
      s_work.pop_front();
    }
    ReadyEntry ready;
    ready.key = overlay_key(item.pc, item.thumb);
    std::string error;
    ready.ok = overlay_compile_one(item, s_active_cache_dir, &g_callbacks, true, s_backend, &ready.compiled, &error);
    if (ready.ok) {
      if (verbose()) {
        std::fprintf(stderr,
                     "self_heal: HEALED 0x%08X (%s) -> native via %s (crc=%08X, [0x%08X,0x%08X)); the interpreter "
                     "bridge stops for this PC.\n",
                     item.pc, mode_name(item.thumb), heal_backend_name(s_backend), ready.compiled.crc, item.pc,
                     ready.compiled.end);
      }
    } else {
      std::fprintf(stderr,
                   "self_heal: compile FAILED for 0x%08X (%s): %s - staying on the interpreter bridge this "
                   "session.\n",
                   item.pc, mode_name(item.thumb), error.c_str());
    }
    // The entry and its count change under one lock. Otherwise the drain could reset the count
    // between the two steps, leaving a count with no entry behind it.
    std::lock_guard<std::mutex> lock(s_ready_mtx);
    s_ready.push_back(std::move(ready));
    s_ready_pending.fetch_add(1);
  }
}

}  // namespace overlay_state

using namespace overlay_state;

bool overlay_request_compile(std::uint32_t pc, bool thumb) {
  if (!s_active.load(std::memory_order_relaxed)) return false;
  // Bit 0 is dropped so that both forms of a Thumb address share a key: 0x08000101 becomes
  // 0x08000100, and its key is 0x10000201.
  pc &= ~1u;
  const std::uint64_t key = overlay_key(pc, thumb);
  if (g_healed.count(key) != 0) return true;
  if (s_inflight.count(key) != 0 || s_failed.count(key) != 0) return false;

  OverlayWorkItem item;
  item.pc = pc;
  item.thumb = thumb;
  // An address with no image is recorded as failed, so later misses there stop at the check above.
  // This includes RAM addresses while RAM overlays are switched off.
  if (!borrowed_image_for(pc, &item) && !ram_image_for(pc, &item)) {
    mark_failed(key);
    return false;
  }
  // A RAM snapshot is compiled at once: the code may be gone by the time a queue got to it.
  if (env::is_on("GBAVANTRO_SYNC_OVERLAY_HEAL", env::Rule::kOnWhenSet) || !item.image_copy.empty()) {
    return compile_now(key, item);
  }
  {
    // The two locks are taken in separate blocks so that they are never held together.
    std::lock_guard<std::mutex> lock(s_state_mtx);
    s_inflight.insert(key);
  }
  {
    std::lock_guard<std::mutex> lock(s_work_mtx);
    s_work.push_back(std::move(item));
  }
  s_work_cv.notify_one();
  // Nothing is installed yet; the overlay becomes available in a later drain, and until then the
  // caller has to carry on without it.
  return false;
}

void overlay_install_ready() {
  std::deque<ReadyEntry> ready;
  {
    std::lock_guard<std::mutex> lock(s_ready_mtx);
    // Swapping empties the shared queue in one short step, so the worker can add new results while
    // these are being installed.
    ready.swap(s_ready);
    s_ready_pending.store(0);
  }
  std::lock_guard<std::mutex> lock(s_state_mtx);
  for (const ReadyEntry& entry : ready) {
    s_inflight.erase(entry.key);
    if (entry.ok) {
      install_healed(entry.key, entry.compiled);
    } else {
      s_failed.insert(entry.key);
    }
  }
}

void overlay_loader_shutdown() {
  if (s_worker.joinable()) {
    {
      std::lock_guard<std::mutex> lock(s_work_mtx);
      // The flag is set under the worker's mutex. Without it, the worker could test the flag, miss
      // the notification and then sleep for good, and the join would never return.
      s_stop.store(true);
    }
    s_work_cv.notify_all();
    s_worker.join();
  }
  // Runs after the join, when the worker has finished the whole queue and no further results can
  // arrive. The build folders go last for the same reason: no compile is using them any more.
  overlay_drain_ready();
  s_active.store(false);
  overlay_remove_build_folders();
}

bool overlay_query(std::uint32_t pc, bool thumb, std::uint64_t* native_calls) {
  std::lock_guard<std::mutex> lock(s_state_mtx);
  const auto it = g_healed.find(overlay_key(pc, thumb));
  if (it == g_healed.end()) return false;
  // The counter is atomic because dispatch raises it without taking this lock. *native_calls is
  // left untouched when no overlay is found.
  if (native_calls != nullptr) *native_calls = it->second.native_calls.load(std::memory_order_relaxed);
  return true;
}

void overlay_counters(std::uint64_t* healed, std::uint64_t* native_calls, std::uint64_t* inflight,
                      std::uint64_t* failed) {
  // One lock covers the three sizes, so they belong to the same moment. The call total is a
  // separate atomic and may move on meanwhile.
  std::lock_guard<std::mutex> lock(s_state_mtx);
  if (healed != nullptr) *healed = g_healed.size();
  if (native_calls != nullptr) *native_calls = s_native_calls_total.load(std::memory_order_relaxed);
  if (inflight != nullptr) *inflight = s_inflight.size();
  if (failed != nullptr) *failed = s_failed.size();
}

bool overlay_was_enabled() { return s_ever_active.load(std::memory_order_relaxed); }

bool overlay_enabled() { return s_active.load(std::memory_order_relaxed); }

// Compiles on the guest thread are not timed in this build.
std::uint64_t overlay_game_thread_compile_ns() { return 0; }

}  // namespace gbavantro

// Runs on the guest thread and reads g_healed without a lock. A result of 1 means the overlay has
// already run and returned; 0 means nothing was run.
extern "C" int overlay_try_dispatch(uint32_t pc, int thumb) {
  using namespace gbavantro::overlay_state;
  if (!s_active.load(std::memory_order_relaxed)) return 0;
  const auto it = g_healed.find(gbavantro::overlay_key(pc, thumb != 0));
  if (it == g_healed.end() || it->second.fn == nullptr) return 0;
  // Both counts go up before the call, so an overlay that is still running is already included.
  // The iterator is not used after fn returns, so changes to the map during the call cannot leave
  // it dangling here.
  it->second.native_calls.fetch_add(1, std::memory_order_relaxed);
  s_native_calls_total.fetch_add(1, std::memory_order_relaxed);
  it->second.fn();
  return 1;
}
