// The EEPROM-save game end to end through the game executable: its save reaches the disk at the
// size of the chip the game speaks to, with no size configured (ROM tag, game.toml type,
// environment) and with one configured, and the next run reads it back whole (the game itself
// judges it). SIGKILLs while the game keeps writing leave the old or a new whole save; a state
// of the game loaded into a fresh run keeps its chip's size; a save folder that refuses the save
// stops the start.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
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
#include "host/support/read_only_folder.h"
#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Env = std::vector<std::pair<std::string, std::string>>;

const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
constexpr int kFrames = 30;
constexpr const char* kRunForever = "1000000";
constexpr auto kPatience = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(2);
constexpr int kKills = 12;
constexpr std::uint32_t kEwramBase = 0x02000000;
constexpr int kLongestRunMs = 60;

struct Cart {
  const char* name;
  std::size_t chip_bytes;
  std::string path() const { return std::string(GBAVANTRO_CART_DIR) + "/" + name + ".gba"; }
  std::string sha1() const {
    const std::vector<std::uint8_t> rom = read_bytes(path());
    return gba::sha1(rom.data(), rom.size()).hex();
  }
};
// Names the case in the test list.
void PrintTo(const Cart& cart, std::ostream* os) { *os << cart.name; }

const Cart k4Kbit{"eeprom_4k", 512};
const Cart k64Kbit{"eeprom_64k", 8192};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The game's save as it wrote it: the chip's size, a header, and the pattern in the chip's last
// block that matches the header. Anything else is no whole save.
struct EepromImage {
  std::uint32_t boots = 0;
  std::uint32_t verdict = 0;
  std::uint32_t generation = 0;
};

std::optional<EepromImage> read_image(const std::vector<std::uint8_t>& bytes, std::size_t chip_bytes) {
  if (bytes.size() != chip_bytes) return std::nullopt;
  std::uint32_t magic = 0;
  for (std::size_t i = 0; i < 4; ++i) magic |= std::uint32_t{bytes[EEPROM_SAVE_MAGIC_AT + i]} << (8 * i);
  if (magic != EEPROM_SAVE_MAGIC) return std::nullopt;
  EepromImage image{bytes[EEPROM_SAVE_BOOTS_AT], bytes[EEPROM_SAVE_VERDICT_AT],
                    std::uint32_t{bytes[EEPROM_SAVE_GENERATION_AT]} |
                        std::uint32_t{bytes[EEPROM_SAVE_GENERATION_AT + 1]} << 8};
  const std::size_t last = chip_bytes - EEPROM_SAVE_BLOCK_BYTES;
  for (std::size_t i = 0; i < EEPROM_SAVE_BLOCK_BYTES; ++i) {
    if (bytes[last + i] != static_cast<std::uint8_t>(image.boots * EEPROM_SAVE_PATTERN_STEP + image.generation + i)) {
      return std::nullopt;
    }
  }
  return image;
}

class EepromSaveRun : public ::testing::Test {
 protected:
  std::vector<std::string> game(const Cart& cart, const std::string& save, const char* frames) const {
    return {"--rom", cart.path(), "--rom-sha1", cart.sha1(), "--bios", kBios, "--save", dir.file(save),
            "--no-window", "--frames", frames};
  }
  ProgramResult run(const std::vector<std::string>& args, const Env& env = {},
                    std::function<void(pid_t, const fs::path&)> while_running = {}) {
    return run_program(ProgramRun{exe, args, dir.path(), env, std::move(while_running)});
  }

  TempDir dir;
  fs::path exe = copy_game_executable(dir.path());
};

// How the run learns that the save is an EEPROM, and whether a size comes with it.
struct SizeSource {
  const char* name;
  const Cart* cart;
  const char* toml_save_table;  // game.toml [save] lines; null: no game.toml
  Env env;
};

TEST_F(EepromSaveRun, TheSaveOfEitherChipComesBackWholeInTheNextRun) {
  const SizeSource sources[] = {
      {"4 Kbit, ROM tag", &k4Kbit, nullptr, {}},
      {"64 Kbit, ROM tag", &k64Kbit, nullptr, {}},
      {"4 Kbit, game.toml type", &k4Kbit, "type = \"eeprom\"\n", {}},
      {"4 Kbit, environment", &k4Kbit, nullptr, {{"GBAVANTRO_SAVE_TYPE", "eeprom"}}},
      {"4 Kbit, game.toml size", &k4Kbit, "type = \"eeprom\"\nsize = 512\n", {}},
      {"64 Kbit, game.toml size", &k64Kbit, "type = \"eeprom\"\nsize = 8192\n", {}},
  };
  int n = 0;
  for (const SizeSource& source : sources) {
    SCOPED_TRACE(source.name);
    const Cart& cart = *source.cart;
    const std::string save = "game" + std::to_string(n++) + ".sav";
    std::vector<std::string> args = game(cart, save, std::to_string(kFrames).c_str());
    if (source.toml_save_table != nullptr) {
      dir.write("game.toml", "[save]\n" + std::string(source.toml_save_table));
      args.push_back(dir.file("game.toml"));
    }

    const ProgramResult first = run(args, source.env);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_FALSE(has(first.err, "does not match")) << first.err;
    EXPECT_TRUE(has(first.out, "save_flushed path=\"" + dir.file(save) + "\" size=" +
                                   std::to_string(cart.chip_bytes) + "\n"))
        << first.out;
    const std::optional<EepromImage> written = read_image(read_bytes(dir.file(save)), cart.chip_bytes);
    ASSERT_TRUE(written.has_value()) << "no whole save of " << cart.chip_bytes << " bytes";
    EXPECT_EQ(written->boots, 1u);
    EXPECT_EQ(written->verdict, std::uint32_t{EEPROM_VERDICT_ERASED});

    // The game sizes its chip again and finds what it wrote.
    const ProgramResult second = run(args, source.env);
    ASSERT_EQ(second.exit_code, 0) << second.err;
    const std::string size = std::to_string(cart.chip_bytes);
    EXPECT_TRUE(has(second.out, "save_loaded path=\"" + dir.file(save) + "\" size=" + size + "/" + size + "\n"))
        << second.out;
    const std::optional<EepromImage> again = read_image(read_bytes(dir.file(save)), cart.chip_bytes);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->boots, 2u);
    EXPECT_EQ(again->verdict, std::uint32_t{EEPROM_VERDICT_WHOLE}) << "the game's own check of the first run's save";
    fs::remove(dir.file("game.toml"));
  }
}

TEST_F(EepromSaveRun, KillsWhileTheGameWritesLeaveTheOldOrANewWholeSave) {
  const std::string save = dir.file("kill.sav");
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> run_ms(0, kLongestRunMs);

  std::uint32_t boots_on_disk = 0;
  int changed = 0;
  for (int kill_no = 0; kill_no < kKills; ++kill_no) {
    const std::vector<std::uint8_t> before = read_bytes(save);
    const ProgramResult r = run(game(k4Kbit, "kill.sav", kRunForever), {}, [&](pid_t pid, const fs::path& out) {
      // Every other run from its first flush on, so that runs reach the disk however slow the
      // machine is; the others anywhere from the boot on.
      const char* from = kill_no % 2 == 0 ? "bios_boot=" : "save_flushed";
      const auto deadline = Clock::now() + kPatience;
      while (Clock::now() < deadline && !has(slurp(out), from)) std::this_thread::sleep_for(kPoll);
      std::this_thread::sleep_for(std::chrono::milliseconds(run_ms(rng)));
      kill(pid, SIGKILL);
    });
    ASSERT_EQ(r.exit_code, -1) << "run " << kill_no << " ended by itself: " << r.err << r.out;
    const std::vector<std::uint8_t> after = read_bytes(save);
    if (after == before) continue;
    const std::optional<EepromImage> image = read_image(after, k4Kbit.chip_bytes);
    ASSERT_TRUE(image.has_value()) << "kill " << kill_no << " left a save that is no whole image";
    EXPECT_EQ(image->boots, boots_on_disk + 1) << "kill " << kill_no;
    const std::uint32_t found = boots_on_disk == 0 ? EEPROM_VERDICT_ERASED : EEPROM_VERDICT_WHOLE;
    EXPECT_EQ(image->verdict, found) << "kill " << kill_no;
    boots_on_disk = image->boots;
    ++changed;
  }
  EXPECT_GT(changed, 0) << "no run lived long enough to flush: the kills tested nothing";

  const ProgramResult last = run(game(k4Kbit, "kill.sav", "3"));
  ASSERT_EQ(last.exit_code, 0) << last.err;
  const std::optional<EepromImage> image = read_image(read_bytes(save), k4Kbit.chip_bytes);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->boots, boots_on_disk + 1);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_NE(entry.path().filename().string().rfind("kill.sav.", 0), 0u) << entry.path() << " left behind";
  }
}

// A state written after the game settled its chip, loaded into a run whose chip has no size yet,
// with no save file or with one: the flushes write the state's chip.
class EepromStateRun : public EepromSaveRun, public ::testing::WithParamInterface<Cart> {};

TEST_P(EepromStateRun, AStateKeepsTheChipsSizeInTheSave) {
  const Cart& cart = GetParam();
  const std::string state = dir.file("game.state");
  std::uint32_t state_generation = 0;
  on_guest_stack([&] {
    GameRunInProcess writer;
    ASSERT_TRUE(writer.start({"--rom", cart.path(), "--rom-sha1", cart.sha1(), "--bios", kBios, "--save",
                              dir.file("writer.sav"), "--no-window", "--quiet"}));
    ASSERT_TRUE(writer.run_frames(kFrames));
    std::string error;
    ASSERT_TRUE(writer.save_state(state, &error)) << error;
    EepromResults results{};
    std::memcpy(&results, writer.session().bus->ewram.data() + (EEPROM_RESULTS_ADDRESS - kEwramBase), sizeof results);
    ASSERT_EQ(results.magic, EEPROM_RESULTS_MAGIC) << "the game had not reached its frame loop";
    state_generation = results.generation;
  });
  ASSERT_FALSE(HasFatalFailure());

  for (const bool save_exists : {false, true}) {
    SCOPED_TRACE(save_exists ? "a save file" : "no save file");
    const std::string save = save_exists ? "found.sav" : "fresh.sav";
    if (save_exists) {
      ASSERT_EQ(run(game(cart, save, std::to_string(kFrames).c_str())).exit_code, 0);
    }
    std::vector<std::string> args = game(cart, save, std::to_string(kFrames).c_str());
    args.insert(args.end(), {"--load-state", state});
    const ProgramResult r = run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "savestate_loaded path=\"" + state + "\"")) << r.out;
    const std::optional<EepromImage> image = read_image(read_bytes(dir.file(save)), cart.chip_bytes);
    ASSERT_TRUE(image.has_value()) << "no whole save of " << cart.chip_bytes << " bytes";
    EXPECT_EQ(image->boots, 1u) << "the state's game, booted once";
    EXPECT_GT(image->generation, state_generation) << "written after the state's frame";
  }
}

INSTANTIATE_TEST_SUITE_P(Chips, EepromStateRun, ::testing::Values(k4Kbit, k64Kbit),
                         [](const ::testing::TestParamInfo<Cart>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A save folder that takes no new file: the start is refused with the reason, before the game
// runs a frame, and the player's save stays as it was.
TEST_F(EepromSaveRun, AReadOnlySaveFolderRefusesTheStart) {
  fs::create_directory(dir.path() / "ro");
  const std::vector<std::uint8_t> kept(k4Kbit.chip_bytes, 0x42);
  dir.write("ro/game.sav", kept);
  for (const bool stale_lock : {false, true}) {
    SCOPED_TRACE(stale_lock ? "a killed run's lock file" : "no lock file");
    if (stale_lock) dir.write("ro/game.sav.lock", std::string());
    ReadOnlyFolder read_only(dir.file("ro"));
    ASSERT_TRUE(read_only.ok());
    const ProgramResult r = run(game(k4Kbit, "ro/game.sav", "5"));
    EXPECT_EQ(r.exit_code, 1);
    const std::string refused = "[gbavantro:runtime] save file " + dir.file("ro/game.sav") + " cannot be written (";
    EXPECT_TRUE(has(r.err, refused)) << r.err;
    const std::string reason = ::geteuid() == 0 ? ": Operation not permitted); refusing to start\n"
                                                : ": Permission denied); refusing to start\n";
    EXPECT_TRUE(has(r.err, reason)) << r.err;
    EXPECT_FALSE(has(r.out, "bios_boot=")) << r.out;
    EXPECT_EQ(read_bytes(dir.file("ro/game.sav")), kept);
  }
}

}  // namespace
}  // namespace gbavantro::testing
