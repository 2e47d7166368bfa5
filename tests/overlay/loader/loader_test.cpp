// The overlay loader on a small machine (tcc backend): the start-up switches and lines, keys in
// flight and failed, RAM requests, the gcc folder masking the tcc folder at warm load, and the
// state after shutdown. The loader starts once per process and keeps what it installed and what
// failed, so every case that starts it runs in a process of its own (also when the executable
// runs whole); the worker runs under ThreadSanitizer in the tsan build.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>

#include "overlay/bridge/support/bridge_family.h"
#include "overlay/bridge/support/bridge_machine.h"
#include "overlay/compile/overlay_compile.h"
#include "overlay/loader/overlay_loader.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/overlay_runtime_arm.h"
#include "support/fresh_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace bridge_test;
using gbavantro::testing::in_fresh_process;
using gbavantro::testing::ScopedEnv;
using gbavantro::testing::TempDir;

// Every init() passes these forty hex digits, and they are also the folder level right under the
// cache root, so folder() has to use the same constant to find what the loader wrote.
constexpr const char* kRomSha1 = "0123456789abcdef0123456789abcdef01234567";
constexpr std::uint32_t kLeaf = 0x08001000;  // mov r0, #1; bx lr
// The same two instructions as at kLeaf, but in RAM: a request for this address fails while RAM
// overlays are off and compiles at once when they are on.
constexpr std::uint32_t kEwramLeaf = 0x02000100;

// A snapshot of the loader's totals; counters() passes the fields by position, so their order must
// stay matched to the argument order of overlay_counters.
struct Counters {
  std::uint64_t healed = 0, calls = 0, inflight = 0, failed = 0;
};
Counters counters() {
  Counters c;
  gbavantro::overlay_counters(&c.healed, &c.calls, &c.inflight, &c.failed);
  return c;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The texts searched for here cannot overlap themselves, so for them this is the
// plain number of occurrences.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Member order matters: cache takes its path from dir, so dir must be declared first. The switches
// are set when the fixture is built, before a case calls init(), and a case can still override one
// with its own ScopedEnv as long as it does so before init().
class OverlayLoader : public ::testing::Test {
 protected:
  TempDir dir;
  BridgeMachine machine;
  ScopedEnv on{"GBAVANTRO_SELFHEAL_RECOMPILE", "1"};
  ScopedEnv backend{"GBAVANTRO_HEAL_BACKEND", "tcc"};
  ScopedEnv cache{"GBAVANTRO_HEAL_CACHE", dir.file("cache").c_str()};

  OverlayLoader() {
    machine.put_arm(kLeaf, {arm::kMovR0_1, arm::kBxLr});
    machine.put_arm(kEwramLeaf, {arm::kMovR0_1, arm::kBxLr});
  }
  // Captures standard output around the start-up call alone, so the result can be compared with
  // the whole start-up line. With the default null bios there is no BIOS image, which makes
  // requests for BIOS addresses fail.
  std::string init(const gba::GbaBios* bios = nullptr) {
    ::testing::internal::CaptureStdout();
    gbavantro::overlay_loader_init("", kRomSha1, bios);
    return ::testing::internal::GetCapturedStdout();
  }
  // Repeats the loader's own layout of cache root, ROM digest, backend, platform and ABI tag. If
  // that layout changes, this must follow, or the warm load case plants its files where nothing
  // looks for them.
  std::string folder(const char* backend_name) const {
    return dir.file(std::string("cache/") + kRomSha1 + "/" + backend_name + "/linux-x64/abi5-ram3");
  }
};

// Runs in the shared test process, unlike the fixture's cases, because each row leaves the loader
// disabled. Null and empty both count as the build default, "false" and "off" are both reported as
// =0, and the strict switch wins even when recompiling is set to 1.
TEST(OverlayLoaderSwitches, StartUpLines) {
  struct Case {
    const char* strict;
    const char* recompile;
    const char* line;
  } cases[] = {
      {nullptr, nullptr, "self_heal_recompile=DISABLED (build default - pure Stage-1 interpreter bridge this session)\n"},
      {nullptr, "", "self_heal_recompile=DISABLED (build default - pure Stage-1 interpreter bridge this session)\n"},
      {nullptr, "false",
       "self_heal_recompile=DISABLED (GBAVANTRO_SELFHEAL_RECOMPILE=0 - pure Stage-1 interpreter bridge this session)\n"},
      {nullptr, "off",
       "self_heal_recompile=DISABLED (GBAVANTRO_SELFHEAL_RECOMPILE=0 - pure Stage-1 interpreter bridge this session)\n"},
      {"1", "1", "strict_static=ENABLED self_heal_recompile=DISABLED cache_load=DISABLED interpreter_bridge=ABORT\n"},
  };
  for (const Case& c : cases) {
    ScopedEnv strict("GBAVANTRO_STRICT_STATIC", c.strict);
    ScopedEnv recompile("GBAVANTRO_SELFHEAL_RECOMPILE", c.recompile);
    ::testing::internal::CaptureStdout();
    gbavantro::overlay_loader_init("", kRomSha1, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
    EXPECT_FALSE(gbavantro::overlay_enabled());
    EXPECT_FALSE(gbavantro::overlay_request_compile(kLeaf, false));
  }
  // Checked after all rows: none of the five starts may have switched overlays on, even for a
  // moment.
  EXPECT_FALSE(gbavantro::overlay_was_enabled());
}

// "OFF" is not one of the three words that turn overlays off.
TEST_F(OverlayLoader, CapitalOffTurnsOverlaysOnWithAnEmptyCache) {
  in_fresh_process([&] {
    ScopedEnv capital("GBAVANTRO_SELFHEAL_RECOMPILE", "OFF");
    EXPECT_EQ(init(), "self_heal_recompile=ENABLED backend=tcc cache=\"" + folder("tcc") + "\" warm_loaded=0\n");
    EXPECT_TRUE(gbavantro::overlay_enabled());
    gbavantro::overlay_loader_shutdown();
    // Shutdown does not clear this, so it still tells that the process ran with overlays on.
    EXPECT_TRUE(gbavantro::overlay_was_enabled());
  });
}

TEST_F(OverlayLoader, QueuedKeyIsCompiledOnceAndInstalledByShutdown) {
  in_fresh_process([&] {
    init();
    // The low address bit is not part of the key: 0x08001001 and 0x08001000 with the same thumb
    // flag are one request, which is why the next line finds it in flight.
    EXPECT_FALSE(gbavantro::overlay_request_compile(kLeaf | 1u, false)) << "queued, not installed";
    EXPECT_FALSE(gbavantro::overlay_request_compile(kLeaf, false)) << "in flight: nothing queued again";
    // Holds however fast the worker is, since a finished compile stays in flight until it is
    // drained and nothing drains before shutdown.
    EXPECT_EQ(counters().inflight, 1u);
    EXPECT_FALSE(gbavantro::overlay_query(kLeaf, true, nullptr)) << "the Thumb key is another key";
    gbavantro::overlay_loader_shutdown();  // waits for the queued compile and drains it

    // Starts at a value the query cannot return here, so the 0 below proves that the count was
    // written.
    std::uint64_t calls = 99;
    EXPECT_TRUE(gbavantro::overlay_query(kLeaf, false, &calls));
    EXPECT_EQ(calls, 0u);
    const Counters c = counters();
    EXPECT_EQ(c.healed, 1u);
    EXPECT_EQ(c.inflight, 0u);
    EXPECT_EQ(c.failed, 0u);
    EXPECT_EQ(overlay_try_dispatch(kLeaf, 0), 0) << "stopped: no overlay is dispatched";
  });
}

// The debug server reads the counters from its own thread while the guest thread drains.
TEST_F(OverlayLoader, QueriesFromAnotherThreadDuringDrains) {
  in_fresh_process([&] {
    // Three separate keys, so that installs can be spread over several drains while the reader is
    // querying.
    constexpr std::uint32_t kLeaves[] = {kLeaf + 0x100, kLeaf + 0x200, kLeaf + 0x300};
    for (std::uint32_t pc : kLeaves) machine.put_arm(pc, {arm::kMovR0_1, arm::kBxLr});
    init();
    for (std::uint32_t pc : kLeaves) EXPECT_FALSE(gbavantro::overlay_request_compile(pc, false));
    std::atomic<bool> done{false};
    std::thread reader([&] {
      while (!done.load()) {
        std::uint64_t calls = 0;
        (void)counters();
        (void)gbavantro::overlay_query(kLeaves[0], false, &calls);
      }
    });
    // A bound on the wait: a compile that never arrives fails the count below instead of hanging
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (counters().healed < std::size(kLeaves) && std::chrono::steady_clock::now() < deadline) {
      // Installing happens in this call, on this thread; without it healed would stay at 0
      // although the worker had finished.
      gbavantro::overlay_drain_ready();
      std::this_thread::yield();
    }
    // The reader uses locals of this block by reference and must be joined before they go away,
    // and before shutdown changes the loader's state.
    done.store(true);
    reader.join();
    EXPECT_EQ(counters().healed, std::size(kLeaves));
    EXPECT_EQ(counters().inflight, 0u);
    gbavantro::overlay_loader_shutdown();
  });
}

TEST_F(OverlayLoader, SyncOverlayRunsAndCountsItsEntries) {
  in_fresh_process([&] {
    ScopedEnv sync("GBAVANTRO_SYNC_OVERLAY_HEAL", "1");
    init();
    ASSERT_TRUE(gbavantro::overlay_request_compile(kLeaf, false));
    EXPECT_TRUE(gbavantro::overlay_request_compile(kLeaf, false)) << "installed: true at once";
    g_cpu.R[14] = bridge_family::kArmStop;  // a translated row that counts its calls
    // The leaf puts 1 in r0 and leaves through bx lr to the address in R14. One family call
    // therefore shows that the return branch was followed, while the loader's own count shows one
    // entry into the overlay.
    ASSERT_EQ(overlay_try_dispatch(kLeaf, 0), 1);
    EXPECT_EQ(g_cpu.R[0], 1u);
    EXPECT_EQ(g_family_calls, 1u);
    std::uint64_t calls = 0;
    EXPECT_TRUE(gbavantro::overlay_query(kLeaf, false, &calls));
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(counters().calls, 1u);
    gbavantro::overlay_loader_shutdown();
  });
}

// With overlays on, the first miss says that the missed code is being healed (without them the
// notice says the interpreter runs it: dispatch_miss_test.cpp).
TEST_F(OverlayLoader, MissNoticeOfAHealingRun) {
  in_fresh_process([&] {
    ScopedEnv sync("GBAVANTRO_SYNC_OVERLAY_HEAL", "1");
    init();
    // The dispatcher must see ARM state, or it would ask for the Thumb key of the same address.
    g_cpu.cpsr &= ~CPSR_T_BIT;
    g_cpu.R[14] = bridge_family::kArmStop;
    ::testing::internal::CaptureStderr();
    // The miss, the synchronous compile and the overlay's run all happen inside this one call, so
    // r0 can be checked right after it.
    runtime_dispatch(kLeaf);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(err, "self_heal: missing static coverage detected; healing in the background and recording the "
                         "misses for the exit report."),
              1u)
        << err;
    EXPECT_EQ(g_cpu.R[0], 1u) << "the overlay ran";
    gbavantro::overlay_loader_shutdown();
  });
}

// Three different keys fail, each for its own reason, and the repeated kLeaf request adds nothing:
// four requests give failed = 3. Only the compiler failure prints a message, so "FAILED" appears
// once.
TEST_F(OverlayLoader, FailedKeysAndMissingImagesAreNotTriedAgain) {
  in_fresh_process([&] {
    ScopedEnv sync("GBAVANTRO_SYNC_OVERLAY_HEAL", "1");
    ScopedEnv broken("GBAVANTRO_HEAL_TCC", "/nonexistent");
    init();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(gbavantro::overlay_request_compile(kLeaf, false));
    EXPECT_FALSE(gbavantro::overlay_request_compile(kLeaf, false));
    EXPECT_FALSE(gbavantro::overlay_request_compile(0x00000100, false)) << "no BIOS copy";
    EXPECT_FALSE(gbavantro::overlay_request_compile(kEwramLeaf, false)) << "RAM overlays are off";
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(err, "self_heal: sync compile FAILED for 0x08001000 (arm): tcc exit -1 compiling "), 1u) << err;
    EXPECT_EQ(count(err, "FAILED"), 1u) << "no image fails without a message:\n" << err;
    EXPECT_EQ(counters().failed, 3u);
    gbavantro::overlay_loader_shutdown();
  });
}

TEST_F(OverlayLoader, RamRequestCompilesAtOnceAndIsNeverWarmLoaded) {
  in_fresh_process([&] {
    ScopedEnv ram("GBAVANTRO_RAM_OVERLAY_HEAL", "1");
    ScopedEnv verbose("GBAVANTRO_SELFHEAL_VERBOSE", "1");
    init();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(gbavantro::overlay_request_compile(kEwramLeaf, false)) << "synchronous without the sync switch";
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("self_heal: HEALED RAM 0x02000100 (arm) -> native via tcc (crc="), std::string::npos) << err;
    gbavantro::overlay_loader_shutdown();
    bool cached = false;
    // The file name starts with the address as eight hex digits, and rfind at position 0 is a
    // prefix test. The iterator throws if the folder was never made, which fails the case as well.
    for (const auto& e : fs::directory_iterator(folder("tcc"))) cached |= e.path().filename().string().rfind("02000100_", 0) == 0;
    EXPECT_TRUE(cached);
  });
}

// A library name for the key in the gcc folder hides the tcc folder's library, even when the
// gcc one is no good.
class WarmLoad : public OverlayLoader, public ::testing::WithParamInterface<bool> {};

TEST_P(WarmLoad, GccFolderMasksTheTccFolder) {
  in_fresh_process([&] {
    const bool gcc_name_present = GetParam();
    {
      // An earlier run's tcc library for the leaf.
      const GbaOverlayCallbacks table{};
      // Compiles straight into the tcc folder without the loader. This has to come before init(),
      // because warm loading happens at start-up.
      gbavantro::OverlayWorkItem item;
      item.pc = kLeaf;
      item.image = machine.bus().rom;
      item.image_size = machine.bus().rom_size;
      // The address of the image's first byte, so that pc minus base is the leaf's offset in the
      // ROM.
      item.base = kRomBase;
      gbavantro::OverlayCompiled out;
      std::string error;
      ASSERT_TRUE(gbavantro::overlay_compile_one(item, folder("tcc"), &table, true, gbavantro::HealBackend::tcc, &out,
                                                 &error))
          << error;
    }
    if (gcc_name_present) {
      fs::create_directories(folder("gcc"));
      // Only the name has the form of a library: the content is plain text and there is no digest
      // beside it, so it can never load. The stream is a temporary, closed at the end of this
      // statement, so the file is complete before init() looks.
      std::ofstream(folder("gcc") + "/08001000_00000000_a.so") << "stale";
    }
    EXPECT_NE(init().find(gcc_name_present ? "warm_loaded=0\n" : "warm_loaded=1\n"), std::string::npos);
    EXPECT_EQ(gbavantro::overlay_query(kLeaf, false, nullptr), !gcc_name_present);
    gbavantro::overlay_loader_shutdown();
  });
}

// The false case is the control: it shows that the planted tcc library does load, so the 0 in the
// true case comes from the gcc name alone.
INSTANTIATE_TEST_SUITE_P(GccName, WarmLoad, ::testing::Bool());

}  // namespace
