// The overlay loader's process-wide state, shared by its two files (start-up and warm loading;
// requests, worker, drain and dispatch). Private to the loader.
//
// Locks: s_state_mtx guards every change of g_healed, s_inflight and s_failed, and the two
// queries that other threads (the debug server) make of them; the thread that runs guest code
// is their only writer, so it reads them without the lock. s_work_mtx guards the work queue and
// s_ready_mtx the ready queue. No two of the three are ever held together.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "overlay/compile/overlay_callbacks.h"
#include "overlay/compile/overlay_compile.h"

namespace gbavantro::overlay_state {

struct HealedOverlay {
  std::uint32_t pc = 0;
  bool thumb = false;
  OverlayEntry fn = nullptr;
  void* module = nullptr;
  std::uint32_t crc = 0;
  std::uint32_t end = 0;
  std::atomic<std::uint64_t> native_calls{0};  // read by the queries while the guest runs
};

struct ReadyEntry {
  std::uint64_t key = 0;
  bool ok = false;
  OverlayCompiled compiled;
};

extern std::mutex s_state_mtx;
extern std::unordered_map<std::uint64_t, HealedOverlay> g_healed;
extern std::unordered_set<std::uint64_t> s_inflight;
extern std::unordered_set<std::uint64_t> s_failed;

extern std::deque<OverlayWorkItem> s_work;
extern std::mutex s_work_mtx;
extern std::condition_variable s_work_cv;
extern std::atomic<bool> s_stop;
extern std::thread s_worker;

extern std::deque<ReadyEntry> s_ready;
extern std::mutex s_ready_mtx;
extern std::atomic<int> s_ready_pending;

extern std::atomic<std::uint64_t> s_native_calls_total;
extern GbaOverlayCallbacks g_callbacks;
extern std::vector<std::uint8_t> s_bios_bytes;
extern HealBackend s_backend;
extern std::atomic<bool> s_active;
extern std::atomic<bool> s_ever_active;
extern std::string s_cache_base;
extern std::string s_active_cache_dir;

// <cache base>/<rom sha1>/<backend>/linux-x64/abi5-ram3
std::string cache_dir_for(HealBackend backend);
// Inserts or replaces the installed overlay of a key (guest thread, under s_state_mtx).
void install_healed(std::uint64_t key, const OverlayCompiled& compiled);
// The code image of a ROM or BIOS address, borrowed; false when there is none.
bool borrowed_image_for(std::uint32_t pc, OverlayWorkItem* item);
void worker_main();

}  // namespace gbavantro::overlay_state
