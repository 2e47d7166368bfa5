// EEPROM saves of every length a player may bring, seen through the game's own eyes. Each save
// file starts with a save the game wrote itself, cut short or padded (with erased or random
// bytes) to the row's length; the game's chip size comes from its own requests, never from the
// file. Per row: the game's verdict in its result block, the file's bytes past the chip kept,
// the chip's bytes the game's new ones, a second run reading them back, and SIGKILLs inside a
// flush (half the temporary file written; the whole one not yet renamed) leaving the old file.
// Then a size configured in game.toml, states saved before and after the chip settled, and a
// file too long for any EEPROM.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "carts/eeprom_save/eeprom_save.h"
#include "debug/snapshot/e2e/support/demo_session.h"
#include "gba/digest/sha1.h"
#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
constexpr std::uint64_t kFrames = 30;
constexpr const char* kRunForever = "1000000";
constexpr auto kPatience = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(2);
constexpr std::uint32_t kEwramBase = 0x02000000;
constexpr std::uint8_t kErased = 0xFF;
constexpr std::size_t kLargestEepromSave = 8192;
constexpr std::size_t kMagicBytes = 4;

struct Cart {
  const char* name;
  std::size_t chip_bytes;
  std::string path() const { return std::string(GBAVANTRO_CART_DIR) + "/" + name + ".gba"; }
  std::string sha1() const {
    const Bytes rom = read_bytes(path());
    return gba::sha1(rom.data(), rom.size()).hex();
  }
};

const Cart k4Kbit{"eeprom_4k", 512};
const Cart k64Kbit{"eeprom_64k", 8192};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The game's header block as a file holds it.
struct Header {
  std::uint32_t magic = 0;
  std::uint32_t boots = 0;
  std::uint32_t verdict = 0;
  std::uint32_t generation = 0;
};

Header header_of(const Bytes& bytes) {
  Header h;
  if (bytes.size() < EEPROM_SAVE_BLOCK_BYTES) return h;
  for (std::size_t i = 0; i < kMagicBytes; ++i) h.magic |= std::uint32_t{bytes[EEPROM_SAVE_MAGIC_AT + i]} << (8 * i);
  h.boots = bytes[EEPROM_SAVE_BOOTS_AT];
  h.verdict = bytes[EEPROM_SAVE_VERDICT_AT];
  h.generation = bytes[EEPROM_SAVE_GENERATION_AT] | std::uint32_t{bytes[EEPROM_SAVE_GENERATION_AT + 1]} << 8;
  return h;
}

// What a file must hold after the game stored `header` in a chip of chip_bytes that began as
// `before`: the file filled with erased bytes to the chip's size, the game's two blocks (the
// header and, in the chip's last block, its pattern) replaced, every other byte as it was.
Bytes expected_after(Bytes before, std::size_t chip_bytes, const Header& header) {
  if (before.size() < chip_bytes) before.resize(chip_bytes, kErased);
  for (std::size_t i = 0; i < kMagicBytes; ++i) {
    before[EEPROM_SAVE_MAGIC_AT + i] = static_cast<std::uint8_t>(EEPROM_SAVE_MAGIC >> (8 * i));
  }
  before[EEPROM_SAVE_BOOTS_AT] = static_cast<std::uint8_t>(header.boots);
  before[EEPROM_SAVE_VERDICT_AT] = static_cast<std::uint8_t>(header.verdict);
  before[EEPROM_SAVE_GENERATION_AT] = static_cast<std::uint8_t>(header.generation);
  before[EEPROM_SAVE_GENERATION_AT + 1] = static_cast<std::uint8_t>(header.generation >> 8);
  const std::size_t last = chip_bytes - EEPROM_SAVE_BLOCK_BYTES;
  for (std::size_t i = 0; i < EEPROM_SAVE_BLOCK_BYTES; ++i) {
    before[last + i] = static_cast<std::uint8_t>(header.boots * EEPROM_SAVE_PATTERN_STEP + header.generation + i);
  }
  return before;
}

// What the game must find in a file that holds the first `held` bytes of its own whole save:
// both blocks, the header without its pattern (a save cut inside its last block), or no
// header at all.
std::uint32_t verdict_for(std::size_t held, std::size_t chip_bytes) {
  if (held >= chip_bytes) return EEPROM_VERDICT_WHOLE;
  if (held < EEPROM_SAVE_MAGIC_AT + kMagicBytes) return EEPROM_VERDICT_ERASED;
  return EEPROM_VERDICT_DAMAGED;
}

enum class Padding { erased, random };

struct Row {
  const Cart* cart;
  std::size_t length;
  Padding padding;  // of the bytes past the game's save, where the file is longer
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.cart->name << " " << row.length; }

// The game's own save cut or padded to length.
Bytes file_of(const Bytes& own_save, const Row& row) {
  Bytes file(own_save.begin(), own_save.begin() + static_cast<std::ptrdiff_t>(std::min(row.length, own_save.size())));
  std::mt19937 rng(static_cast<unsigned>(row.length));
  while (file.size() < row.length) {
    file.push_back(row.padding == Padding::erased ? kErased : static_cast<std::uint8_t>(rng()));
  }
  return file;
}

std::vector<std::string> with_extra(std::vector<std::string> args, const std::vector<std::string>& extra) {
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// The stopped state of a process as /proc shows it.
bool stopped(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

// One in-process run's outcome: the game's result block and what went to standard error.
struct InProcessRun {
  bool ran = false;
  EepromResults results{};
  std::string err;
};

class EepromSaveSizes : public ::testing::Test {
 protected:
  std::vector<std::string> game(const Cart& cart, const std::string& save, const char* frames) const {
    return {"--rom", cart.path(), "--rom-sha1", cart.sha1(), "--bios", kBios, "--save", dir.file(save),
            "--no-window", "--frames", frames};
  }

  // A run in this process for kFrames frames, `between` called after start-up and again after
  // the frames, then the flush the run's end would make.
  InProcessRun play(const Cart& cart, const std::string& save, const std::vector<std::string>& extra = {},
                    const std::function<void(GameRunInProcess&, bool ran)>& between = {}) {
    InProcessRun out;
    ::testing::internal::CaptureStderr();
    on_guest_stack([&] {
      GameRunInProcess run;
      if (!run.start(with_extra(game(cart, save, kRunForever), with_extra({"--quiet"}, extra)))) return;
      if (between) between(run, false);
      if (!run.run_frames(kFrames)) return;
      if (between) between(run, true);
      std::memcpy(&out.results, run.session().bus->ewram.data() + (EEPROM_RESULTS_ADDRESS - kEwramBase),
                  sizeof out.results);
      out.ran = run.session().battery->flush() && out.results.magic == EEPROM_RESULTS_MAGIC;
    });
    out.err = ::testing::internal::GetCapturedStderr();
    return out;
  }

  // The game's save as it writes it on a fresh chip.
  Bytes own_save(const Cart& cart) {
    const InProcessRun first = play(cart, "own.sav");
    EXPECT_TRUE(first.ran) << first.err;
    return read_bytes(dir.file("own.sav"));
  }

  // A run of the game executable stopped inside its first flush and killed there: the save
  // stays as it was, and the temporary file shows where the flush stood.
  void kill_inside_flush(const Cart& cart, const std::string& save, const char* point, std::size_t image_bytes) {
    SCOPED_TRACE(std::string("SIGKILL at the flush's ") + point);
    const Bytes before = read_bytes(dir.file(save));
    const std::string resolved = (fs::canonical(dir.path()) / save).string();
    // A sanitizer build's game would refuse a preloaded library ahead of its runtime.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = std::string(sanitizer != nullptr ? sanitizer : "") + ":verify_asan_link_order=0";
    const ProgramResult r = run_program(ProgramRun{
        exe, game(cart, save, kRunForever), dir.path(),
        {{"LD_PRELOAD", GBAVANTRO_FLUSH_PAUSE_PRELOAD}, {"FLUSH_PAUSE_SAVE", resolved}, {"FLUSH_PAUSE_AT", point},
         {"ASAN_OPTIONS", asan_options}},
        [](pid_t pid, const fs::path&) {
          const auto deadline = Clock::now() + kPatience;
          while (Clock::now() < deadline && !stopped(pid)) std::this_thread::sleep_for(kPoll);
          kill(pid, SIGKILL);
        }});
    EXPECT_EQ(r.exit_code, -1) << "the run was not killed: " << r.err;
    EXPECT_EQ(read_bytes(dir.file(save)), before) << "a killed flush changed the save";
    const std::size_t written = std::string(point) == "write" ? image_bytes / 2 : image_bytes;
    std::size_t temporaries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename().string().rfind(save + ".tmp.", 0) != 0) continue;
      ++temporaries;
      EXPECT_EQ(fs::file_size(entry.path()), written) << "the kill did not land inside the flush";
    }
    // The run's start removed what an earlier killed run left; the next run removes this one.
    EXPECT_EQ(temporaries, 1u) << "the kill did not land inside the flush";
  }

  // One row of the table, or the configured-size row: first run, second run, kills, last run.
  void check_row(const Cart& cart, const Bytes& own, const Bytes& file, const std::vector<std::string>& extra = {}) {
    const std::string save = "game.sav";
    dir.write(save, file);
    const std::size_t chip = cart.chip_bytes;
    const std::size_t held = std::min(file.size(), own.size());
    const std::uint32_t expected_boots = held >= EEPROM_SAVE_MAGIC_AT + kMagicBytes ? header_of(own).boots + 1 : 1;

    const InProcessRun first = play(cart, save, extra);
    ASSERT_TRUE(first.ran) << first.err;
    EXPECT_EQ(first.results.address_bits, chip == k4Kbit.chip_bytes ? 6u : 14u);
    EXPECT_EQ(first.results.verdict, verdict_for(held, chip)) << "the game's verdict on the file it found";
    EXPECT_EQ(first.results.boots, expected_boots);
    const Bytes after_first = read_bytes(dir.file(save));
    const Header written = header_of(after_first);
    EXPECT_EQ(written.boots, first.results.boots);
    EXPECT_EQ(written.verdict, first.results.verdict);
    EXPECT_EQ(after_first, expected_after(file, chip, written))
        << "the file must be the old one with the game's two new blocks, at max(" << file.size() << ", " << chip
        << ") bytes";
    const bool other_length = !file.empty() && file.size() != chip;
    const std::string note = "save file " + dir.file(save) + " is " + std::to_string(file.size()) +
                             " bytes; the game's EEPROM holds " + std::to_string(chip) + ": ";
    EXPECT_EQ(count_of(first.err, note), other_length ? 1u : 0u) << first.err;
    if (other_length) {
      const std::string fate = file.size() > chip ? "the bytes past " + std::to_string(chip) + " are kept as they are"
                                                  : "the bytes past " + std::to_string(file.size()) +
                                                        " are written erased (0xFF)";
      EXPECT_TRUE(has(first.err, note + fate + "\n")) << first.err;
    }

    const InProcessRun second = play(cart, save, extra);
    ASSERT_TRUE(second.ran) << second.err;
    EXPECT_EQ(second.results.verdict, std::uint32_t{EEPROM_VERDICT_WHOLE}) << "the first run's save read back";
    EXPECT_EQ(second.results.boots, first.results.boots + 1);
    const Bytes after_second = read_bytes(dir.file(save));
    EXPECT_EQ(after_second, expected_after(after_first, chip, header_of(after_second)));

    for (const char* point : {"write", "rename"}) kill_inside_flush(cart, save, point, after_second.size());

    const ProgramResult last = run_program(ProgramRun{exe, with_extra(game(cart, save, "30"), extra), dir.path(), {}, {}});
    ASSERT_EQ(last.exit_code, 0) << last.err;
    const Bytes after_last = read_bytes(dir.file(save));
    const Header final_header = header_of(after_last);
    EXPECT_EQ(final_header.boots, second.results.boots + 1) << "the save the kills left is the second run's";
    EXPECT_EQ(final_header.verdict, std::uint32_t{EEPROM_VERDICT_WHOLE});
    EXPECT_EQ(after_last, expected_after(after_second, chip, final_header));
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find(save + ".tmp."), std::string::npos)
          << entry.path() << " left behind";
    }
  }

  TempDir dir;
  fs::path exe = copy_game_executable(dir.path());
};

class EepromSaveSizeTable : public EepromSaveSizes, public ::testing::WithParamInterface<Row> {};

TEST_P(EepromSaveSizeTable, TheGameKeepsItsSaveAndTheFileKeepsItsTail) {
  const Row& row = GetParam();
  const Bytes own = own_save(*row.cart);
  ASSERT_EQ(own.size(), row.cart->chip_bytes);
  ASSERT_EQ(header_of(own).magic, EEPROM_SAVE_MAGIC);
  check_row(*row.cart, own, file_of(own, row));
}

std::vector<Row> table() {
  std::vector<Row> rows;
  for (const Cart* cart : {&k4Kbit, &k64Kbit}) {
    bool random = true;
    for (const std::size_t length : {0, 1, 511, 512, 513, 1000, 8191, 8192}) {
      Padding padding = Padding::erased;
      if (length > cart->chip_bytes) {
        padding = random ? Padding::random : Padding::erased;
        random = !random;
      }
      rows.push_back({cart, length, padding});
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(ChipByFileLength, EepromSaveSizeTable, ::testing::ValuesIn(table()),
                         [](const ::testing::TestParamInfo<Row>& param_info) {
                           const Row& row = param_info.param;
                           std::string name = std::string(row.cart->name) + "_" + std::to_string(row.length);
                           if (row.length > row.cart->chip_bytes) {
                             name += row.padding == Padding::random ? "_random_tail" : "_erased_tail";
                           }
                           return name;
                         });

// A size in game.toml holds, and a longer file keeps its tail there too.
TEST_F(EepromSaveSizes, AConfiguredSizeKeepsALongerFilesTail) {
  const Bytes own = own_save(k4Kbit);
  dir.write("game.toml", std::string("[save]\ntype = \"eeprom\"\nsize = 512\n"));
  check_row(k4Kbit, own, file_of(own, Row{&k4Kbit, kLargestEepromSave, Padding::random}), {dir.file("game.toml")});
}

// States taken before the game first spoke to its chip and after, loaded into runs whose chip
// has settled and has not: the chip keeps the game's size, and the file its length and tail.
TEST_F(EepromSaveSizes, StatesKeepTheChipsSizeAndTheFilesTail) {
  const Bytes own = own_save(k4Kbit);
  const Bytes file = file_of(own, Row{&k4Kbit, kLargestEepromSave, Padding::random});
  const Bytes tail(file.begin() + k4Kbit.chip_bytes, file.end());
  dir.write("game.sav", file);
  const std::string early = dir.file("early.state");
  const std::string late = dir.file("late.state");
  const auto tail_kept = [&] {
    const Bytes now = read_bytes(dir.file("game.sav"));
    ASSERT_EQ(now.size(), file.size());
    EXPECT_EQ(Bytes(now.begin() + k4Kbit.chip_bytes, now.end()), tail);
  };

  const InProcessRun writer = play(k4Kbit, "game.sav", {}, [&](GameRunInProcess& run, bool ran) {
    std::string error;
    EXPECT_EQ(run.session().bus->save.eeprom_address_bits, ran ? 6u : 0u);
    ASSERT_TRUE(run.save_state(ran ? late : early, &error)) << error;
  });
  ASSERT_TRUE(writer.ran) << writer.err;
  tail_kept();

  struct Load {
    const char* what;
    const std::string* state;
    bool settle_first;  // the run's game speaks before the state comes in
  };
  for (const Load& load : {Load{"early state into a settled chip", &early, true},
                           Load{"late state into a settled chip", &late, true},
                           Load{"late state into a chip still waiting", &late, false}}) {
    SCOPED_TRACE(load.what);
    const InProcessRun r = play(k4Kbit, "game.sav", {}, [&](GameRunInProcess& run, bool ran) {
      const gba::GbaSave& chip = run.session().bus->save;
      if (ran) {
        EXPECT_EQ(chip.eeprom_size, k4Kbit.chip_bytes);
        return;
      }
      for (std::uint64_t frame = 0; load.settle_first && chip.eeprom_address_bits == 0 && frame < kFrames; ++frame) {
        ASSERT_TRUE(run.run_frames(1));
      }
      ASSERT_EQ(chip.eeprom_address_bits, load.settle_first ? 6u : 0u);
      std::string error;
      ASSERT_TRUE(run.load_state(*load.state, &error)) << error;
      EXPECT_EQ(chip.eeprom_address_bits, 6u);
      EXPECT_EQ(chip.eeprom_size, k4Kbit.chip_bytes);
    });
    ASSERT_TRUE(r.ran) << r.err;
    EXPECT_EQ(r.results.verdict, std::uint32_t{EEPROM_VERDICT_WHOLE});
    tail_kept();
    const Bytes now = read_bytes(dir.file("game.sav"));
    EXPECT_EQ(header_of(now).boots, r.results.boots);
    EXPECT_EQ(now, expected_after(now, k4Kbit.chip_bytes, header_of(now))) << "a whole save of the 512-byte chip";
  }
}

// A file longer than any EEPROM is no save of one: the start is refused and the file kept.
TEST_F(EepromSaveSizes, AFileOverEightKibibytesIsRefusedUntouched) {
  for (const Cart* cart : {&k4Kbit, &k64Kbit}) {
    SCOPED_TRACE(cart->name);
    Bytes file(kLargestEepromSave + 1, kErased);
    std::mt19937 rng(cart->chip_bytes);
    for (std::uint8_t& byte : file) byte = static_cast<std::uint8_t>(rng());
    dir.write("big.sav", file);
    const ProgramResult r = run_program(ProgramRun{exe, game(*cart, "big.sav", "30"), dir.path(), {}, {}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has(r.err, "[gbavantro:runtime] save file too large: " + dir.file("big.sav") +
                               " (8193 bytes, an EEPROM save is at most 8192 bytes)\n"))
        << r.err;
    EXPECT_FALSE(has(r.out, "bios_boot=")) << r.out;
    EXPECT_EQ(read_bytes(dir.file("big.sav")), file);
  }
}

}  // namespace
}  // namespace gbavantro::testing
