// The hang dump's stderr report and its three files, written into the working folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gba/bus/gba_bus.h"
#include "runtime/diagnostics/hang_dump.h"
#include "runtime/diagnostics/hang_watchdog.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

// Runs the hang dump on a small made-up machine state and compares its stderr report with the
// files it leaves behind. The fixture moves into a temporary folder, because the dump uses bare
// file names, and publishes a bus whose IWRAM holds an object that R0 points to. The tests fill
// the trace and footprint records, call the dump while stderr is captured, then read the files
// back. They cover a full dump, one without footprints, file names that are already taken, and no
// bus at all.
constexpr std::uint32_t kObject = 0x03000100;
constexpr std::uint32_t kSpinPc = 0x08000123;
// Multiplied by the word index this gives 24 different words, so a wrong offset shows at once.
// From index 16 on the product wraps at 32 bits: word 23 is 0x88888887.
constexpr std::uint32_t kWordStep = 0x11111111;

// A file that cannot be opened gives an empty list, so the size checks fail instead of the
// reading.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Closes its descriptor exactly once. Moving leaves -1 behind, so when a vector grows and moves
// its guards, the emptied ones do not close a descriptor still in use.
struct FdGuard {
  explicit FdGuard(int value) : fd(value) {}
  FdGuard(FdGuard&& other) noexcept : fd(other.fd) { other.fd = -1; }
  FdGuard& operator=(FdGuard&&) = delete;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

std::string hex8(std::uint32_t v) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

class HangDump : public ::testing::Test {
 protected:
  // The old working folder is saved in the initializer list, before the body changes it. Each
  // register holds its own number, so a swapped column in the report is visible; R0, R15 and the
  // CPSR are then given meaningful values.
  HangDump() : bus_(std::make_unique<gba::GbaBus>()), previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
    set_active_bus(bus_.get());
    g_cpu = ArmCpuState{};
    for (int r = 0; r < 16; ++r) g_cpu.R[r] = static_cast<std::uint32_t>(r);
    g_cpu.R[0] = kObject;
    g_cpu.R[15] = kSpinPc;
    g_cpu.cpsr = ARM_MODE_SYSTEM;
    // 24 words of 4 bytes fill offsets 0x00 to 0x5F, the range named in the report's object line.
    for (std::uint32_t i = 0; i < 24; ++i) write_word(kObject + i * 4, i * kWordStep);
  }
  // The bus is unpublished before bus_ is freed, and the process leaves the temporary folder
  // before dir_ is destroyed.
  ~HangDump() override {
    set_active_bus(nullptr);
    std::filesystem::current_path(previous_);
  }
  void write_word(std::uint32_t address, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bus_->iwram[(address + i) & 0x7FFF] = static_cast<std::uint8_t>(value >> (8 * i));
  }

  testing::TempDir dir_;
  std::unique_ptr<gba::GbaBus> bus_;
  std::filesystem::path previous_;
};

TEST_F(HangDump, WritesTheReportAndTheThreeFiles) {
  runtime_trace_reset();
  // The switches are set after the reset, so the reset cannot undo them.
  g_runtime_trace_enabled = 1;
  g_runtime_insn_trace = 1;
  g_runtime_cycles = 1000;
  runtime_trace_event(RUNTIME_TRACE_MEM_WRITE, kSpinPc, 0x02000008, 5, 4);
  g_runtime_cycles = 1010;
  runtime_trace_event(RUNTIME_TRACE_BRANCH, kSpinPc + 4, kSpinPc, 0, 0);
  // Three footprints are recorded to match the count in the "wrote hang_fp_tail.csv" line.
  for (int i = 0; i < 3; ++i) runtime_insn_fp();
  g_runtime_vblank_starts = 42;

  ::testing::internal::CaptureStderr();
  dump_hang_state(kHangReason);
  const std::string err = ::testing::internal::GetCapturedStderr();

  std::string regs;
  for (int r = 0; r < 16; ++r) regs += "r" + std::to_string(r) + "=0x" + hex8(g_cpu.R[r]) + " ";
  // The object words that fit a 255-character line: 21 of the 24.
  std::string obj = "obj@r0=0x03000100  *(r0+0x5c)=0x" + hex8(23 * kWordStep) + "  obj[0x00..0x60]:";
  // The text before the words takes 58 characters and each word 9 with its space. 21 words give 58
  // + 189 = 247; one more would make 256 and pass the limit of 255.
  for (std::uint32_t i = 0; i < 21; ++i) obj += " " + hex8(i * kWordStep);

  const auto log = lines_of(dir_.path() / "hang_dump.log");
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0], std::string("reason=") + kHangReason);
  EXPECT_EQ(log[1], "pc=0x08000123");
  EXPECT_EQ(log[2], "cpsr=0x0000001F");
  EXPECT_EQ(log[3], "cycles=1010");
  EXPECT_EQ(log[4], "vblank_starts=42");
  EXPECT_EQ(log[5], "regs=" + regs);
  EXPECT_EQ(log[6], obj);
  // Only the start of this line is checked, since its content is not set up by the test.
  EXPECT_EQ(log[7].rfind("m4a=", 0), 0u);

  const auto trace = lines_of(dir_.path() / "hang_trace.csv");
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[0], "seq,cycles,kind,pc,addr,value,aux,r0,r1,r2,r3,r4,r5,r12,sp,lr");
  // The register columns come from the fixture's numbering: r12 is 0xC, sp is 0xD and lr is 0xE.
  // Kind 4 is the memory write and kind 5, in the next row, the branch.
  EXPECT_EQ(trace[1],
            "1,1000,4,0x08000123,0x02000008,0x00000005,0x4,0x03000100,0x00000001,0x00000002,0x00000003,"
            "0x00000004,0x00000005,0x0000000C,0x0000000D,0x0000000E");
  // The first 33 characters reach just past the target address; the value and aux columns are left
  // open here.
  EXPECT_EQ(trace[2].substr(0, 33), "2,1010,5,0x08000127,0x08000123,0x");
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "hang_fp_tail.csv"));

  EXPECT_NE(err.find(std::string("\n[hang-watchdog] ") + kHangReason +
                     "\n  pc=0x08000123 cpsr=0x0000001F cycles=1010 vblank_starts=42\n  " + regs + "\n  " + obj +
                     "\n  m4a="),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[hang-watchdog] wrote hang_fp_tail.csv (3 records); arm GBAVANTRO_INSN_TRACE=1 if 0.\n"),
            std::string::npos);
  EXPECT_NE(err.find("[hang-watchdog] wrote hang_trace.csv (2 mem-write/branch records"), std::string::npos);
}

TEST_F(HangDump, WithoutFootprintsTheTailFileIsMissingAndTheLineSaysSo) {
  runtime_trace_reset();
  // With footprints off and the records reset there is no tail to write, yet the other two files
  // must still appear, the trace with no rows.
  g_runtime_insn_trace = 0;
  ::testing::internal::CaptureStderr();
  dump_hang_state(kHangReason);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[hang-watchdog] hang_fp_tail.csv not written: no footprints held; arm GBAVANTRO_INSN_TRACE=1.\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("wrote hang_fp_tail.csv"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "hang_fp_tail.csv"));
  EXPECT_EQ(lines_of(dir_.path() / "hang_trace.csv").size(), 1u);  // the header alone
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "hang_dump.log"));
}

// Each line that says a file was written stands for a file that was: names taken by a folder or
// by a FIFO without a reader are refused with their reason and no such line, a FIFO with a
// reader gets the file, and the dump goes on with the next file either way.
TEST_F(HangDump, TheWroteLinesMatchWhatWasWritten) {
  enum class Taken { nothing, folder, fifo_without_reader, fifo_with_reader };
  struct Case {
    const char* label;
    Taken taken;  // what holds both "hang_fp_tail.csv" and "hang_trace.csv" beforehand
    // Null means that both files must be written; otherwise this is the text expected after
    // "cannot write".
    const char* reason;
  } cases[] = {
      {"free", Taken::nothing, nullptr},
      {"folder", Taken::folder, "is a folder"},
      {"fifo_without_reader", Taken::fifo_without_reader, "no reader on the FIFO"},
      {"fifo_with_reader", Taken::fifo_with_reader, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // What the previous case left behind is removed first, or mkfifo and create_directory would
    // meet names already in use.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove_all(entry);
    runtime_trace_reset();
    g_runtime_trace_enabled = 1;
    g_runtime_insn_trace = 1;
    runtime_trace_event(RUNTIME_TRACE_BRANCH, kSpinPc + 4, kSpinPc, 0, 0);
    for (int i = 0; i < 3; ++i) runtime_insn_fp();
    // Declared inside the loop so that the descriptors close at the end of each case. They are
    // opened non-blocking, because opening a FIFO for reading would otherwise wait for a writer.
    std::vector<FdGuard> readers;
    for (const char* name : {"hang_fp_tail.csv", "hang_trace.csv"}) {
      const std::string path = (dir_.path() / name).string();
      if (c.taken == Taken::folder) std::filesystem::create_directory(path);
      if (c.taken == Taken::fifo_without_reader || c.taken == Taken::fifo_with_reader) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      }
      // A reader that reads only afterwards: the few lines fit the pipe's buffer.
      if (c.taken == Taken::fifo_with_reader) readers.emplace_back(::open(path.c_str(), O_RDONLY | O_NONBLOCK));
    }

    ::testing::internal::CaptureStderr();
    dump_hang_state(kHangReason);
    const std::string err = ::testing::internal::GetCapturedStderr();

    const bool written = c.reason == nullptr;
    // Comparing two booleans tests both directions: the line must appear when the file was written
    // and must be absent when it was refused.
    EXPECT_EQ(err.find("[hang-watchdog] wrote hang_fp_tail.csv (3 records)") != std::string::npos, written) << err;
    EXPECT_EQ(err.find("[hang-watchdog] wrote hang_trace.csv (1 mem-write/branch records") != std::string::npos,
              written)
        << err;
    if (!written) {
      for (const char* name : {"hang_fp_tail.csv", "hang_trace.csv"}) {
        EXPECT_NE(err.find(std::string("[hang-watchdog] cannot write ") + name + ": " + c.reason), std::string::npos)
            << err;
      }
    }
    // A reader sees the first four bytes of whichever file its FIFO stood for: "idx," opens the
    // footprint tail and "seq," the trace.
    for (const FdGuard& reader : readers) {
      char header[4] = {};
      EXPECT_EQ(::read(reader.fd, header, sizeof header), 4);
      EXPECT_TRUE(std::string(header, 4) == "idx," || std::string(header, 4) == "seq,");
    }
    // The header and the three footprints make four lines.
    if (c.taken == Taken::nothing) EXPECT_EQ(lines_of(dir_.path() / "hang_fp_tail.csv").size(), 4u);
    EXPECT_EQ(lines_of(dir_.path() / "hang_dump.log").size(), 8u);  // the neighbour written all the same
  }
}

TEST_F(HangDump, NothingWithoutAPublishedBus) {
  set_active_bus(nullptr);
  ::testing::internal::CaptureStderr();
  // Without a bus the dump must return before it prints or creates anything, so both stderr and
  // the folder stay empty.
  dump_hang_state(kHangReason);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
}  // namespace gbavantro
