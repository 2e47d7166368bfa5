// Forced interpretation runs several slices in a row while the loop's work between slices would
// do nothing. Held here to one slice at a time over a whole cartridge run: at every new frame
// both runs must show the same registers, memory, picture-processor clock and step count.
// Each run is a child process of its own (the machine and the CPU record are process-wide).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "runner/startup/game_session.h"
#include "runner/loop/guest_stack.h"
#include "runner/startup/run_end.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace {

constexpr std::uint64_t kFrames = 40;

std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size, std::uint64_t h = 0xCBF29CE484222325ull) {
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
  return h;
}

template <typename T>
std::uint64_t digest(const T& bytes) {
  return fnv1a(reinterpret_cast<const std::uint8_t*>(std::data(bytes)), sizeof(bytes[0]) * std::size(bytes));
}

// One line per new frame: everything the two runs must agree on at that point.
std::string frame_record(const gbavantro::GameSession& s) {
  const gba::GbaBus& bus = *s.bus;
  const gba::GbaPpu& ppu = *s.ppu;
  std::uint64_t regs = digest(g_cpu.R);
  regs = fnv1a(reinterpret_cast<const std::uint8_t*>(&g_cpu.cpsr), sizeof g_cpu.cpsr, regs);
  regs ^= digest(g_cpu.r13_bank) * 3 ^ digest(g_cpu.r14_bank) * 5 ^ digest(g_cpu.spsr_bank) * 7 ^
          digest(g_cpu.usr_r8_r12) * 11 ^ digest(g_cpu.fiq_r8_r12) * 13;
  char line[512];
  std::snprintf(line, sizeof line,
                "frame=%" PRIu64 " steps=%" PRIu64 " pc=%08" PRIx32 " regs=%016" PRIx64 " ewram=%016" PRIx64
                " iwram=%016" PRIx64 " vram=%016" PRIx64 " oam=%016" PRIx64 " palette=%016" PRIx64 " io=%016" PRIx64
                " line=%" PRIu32 " dot=%" PRIu32 " rem=%" PRIu32 " halted=%d\n",
                ppu.frame_count, s.counters.steps, g_cpu.R[15], regs, digest(bus.ewram), digest(bus.iwram),
                digest(bus.vram), digest(bus.oam), digest(bus.palette), digest(bus.io.regs), ppu.line, ppu.dot,
                ppu.cycle_remainder, bus.io.halted ? 1 : 0);
  return line;
}

int run_and_record(bool batched, FILE* out) {
  const gbavantro::RunOptions options = gbavantro::game_run_options();
  auto session = std::make_unique<gbavantro::GameSession>(options);
  std::vector<std::string> args = {"game",   "--rom",    GBAVANTRO_CART_DIR "/irq_counts.gba",
                                   "--bios", GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin",
                                   "--frames", std::to_string(kFrames), "--no-window", "--save", "save.sav"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (!gbavantro::start_game(static_cast<int>(args.size()), argv.data(), *session)) return 2;
  gbavantro::GameSession& s = *session;
  if (g_force_interp != 1) return 3;
  std::uint64_t frame = s.ppu->frame_count;
  std::uint64_t batches = 0;
  std::uint64_t slices = 0;
  while (s.ppu->frame_count < s.start_frame + kFrames && !gbavantro::run_must_end(s)) {
    slices += batched ? gbavantro::run_guest_slices(s, gbavantro::kNoStepLimit) : (gbavantro::run_guest_slice(s), 1);
    ++batches;
    if (s.ppu->frame_count != frame) {
      frame = s.ppu->frame_count;
      std::fputs(frame_record(s).c_str(), out);
    }
  }
  std::fprintf(out, "end %s\n", frame_record(s).c_str());
  // The batched run must actually have run slices in batches.
  if (batched && batches * 4 > slices) std::fprintf(out, "too few slices per batch: %" PRIu64 " in %" PRIu64 "\n",
                                                    slices, batches);
  std::fflush(out);
  return 0;
}

std::string run_child(bool batched) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("interp_batch_" + std::to_string(::getpid()) + (batched ? "_batched" : "_single"));
  std::filesystem::create_directories(dir);
  const std::filesystem::path record = dir / "record.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(4);
    FILE* out = std::fopen(record.c_str(), "w");
    if (out == nullptr) ::_exit(5);
    const int rc = gbavantro::run_on_guest_stack([&] { return run_and_record(batched, out); });
    std::fclose(out);
    ::_exit(rc);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  std::string text;
  if (FILE* in = std::fopen(record.c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
    std::fclose(in);
  }
  std::filesystem::remove_all(dir);
  return text;
}

TEST(InterpBatch, BatchedSlicesMatchSingleSlicesAtEveryFrame) {
  const std::string single = run_child(false);
  const std::string batched = run_child(true);
  ASSERT_NE(single.find("end "), std::string::npos) << single;
  // A record per frame of the run, and the end.
  EXPECT_GE(std::count(single.begin(), single.end(), '\n'), static_cast<long>(kFrames));
  EXPECT_EQ(single, batched);
}

}  // namespace
