#include "launcher/core/launcher_rom_check.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace launcher_rom_check {
namespace {

// Hashing is background work: on a busy machine the window's own threads (and the renderer's)
// come first. A thread's nice value is its own on Linux.
constexpr int kWorkerNice = 10;

struct Job {
  std::uint64_t number = 0;
  std::string path;
  bool with_sha1 = false;
};

class Checker {
 public:
  Checker() = default;
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;
  ~Checker() { stop(); }

  bool start(const std::string& path, bool with_sha1) {
    std::unique_lock<std::mutex> lock(lock_);
    if (!worker_.joinable()) {
      try {
        worker_ = std::thread(&Checker::run, this);
      } catch (const std::system_error&) {
        return false;
      }
    }
    supersede();
    job_ = Job{newest_.load(), path, with_sha1};
    lock.unlock();
    wake_.notify_one();
    return true;
  }

  void abandon() {
    const std::lock_guard<std::mutex> lock(lock_);
    supersede();
  }

  std::optional<Verdict> take() {
    const std::lock_guard<std::mutex> lock(lock_);
    return std::exchange(ready_, std::nullopt);
  }

  void stop() {
    {
      const std::lock_guard<std::mutex> lock(lock_);
      supersede();
      stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
    const std::lock_guard<std::mutex> lock(lock_);
    stopping_ = false;
  }

 private:
  // Under lock_: every job numbered before now is stale; its verdict is dropped.
  void supersede() {
    newest_.fetch_add(1);
    job_.reset();
    ready_.reset();
  }

  void run() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNice);  // best effort
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || job_.has_value(); });
      if (stopping_) return;
      const Job job = std::exchange(job_, std::nullopt).value();
      lock.unlock();
      const auto superseded = [this, &job] { return newest_.load(std::memory_order_relaxed) != job.number; };
      std::optional<RomDigests> digests = launcher_rom_digest::digest_file(job.path, job.with_sha1, superseded);
      lock.lock();
      // newest_ only changes under lock_, so a verdict stored here is never a stale one.
      if (newest_.load() == job.number) ready_ = Verdict{std::move(digests)};
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::atomic<std::uint64_t> newest_{0};
  std::optional<Job> job_;        // under lock_: waiting for the worker
  std::optional<Verdict> ready_;  // under lock_: the newest job's verdict, not yet taken
  bool stopping_ = false;         // under lock_
  std::thread worker_;            // started and joined on the launcher thread only
};

Checker& checker() {
  static Checker instance;
  return instance;
}

}  // namespace

bool start(const std::string& path, bool with_sha1) { return checker().start(path, with_sha1); }
void abandon() { checker().abandon(); }
std::optional<Verdict> take() { return checker().take(); }
void stop() { checker().stop(); }

}  // namespace launcher_rom_check
