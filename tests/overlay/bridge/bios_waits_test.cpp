// Our BIOS's call bodies run through the dispatch-miss path and the interpreter bridge must
// leave the guest exactly where the translated bodies leave it: same clock, same results, same
// picture. The waits are where this matters most, since a halt hands control to the run loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "overlay/bridge/support/bios_waits_layout.h"
#include "overlay/bridge/support/spawn_capture.h"
#include "support/temp_dir.h"

namespace {

using bridge_test::output_value;
using bridge_test::spawn_capture;
using gbavantro::testing::TempDir;
namespace waits = bridge_test::bios_waits;

// Starts built programs as child processes and compares what they print, so that translated,
// interpreted and bridged runs can be held against each other. run_waits turns one child's output
// into an Outcome, expect_same_run compares two of them, and bios_misses picks out the addresses
// that took the miss path. The family name selects the executable: "full" has the BIOS translated,
// "bodies" leaves its call bodies and interrupt return to the bridge. Where the demo game runs are
// enabled, run_demo compares a whole game by its last state line, picture and save.
struct Outcome {
  std::string output;
  // Kept as the child printed them, since they are mostly compared for equality and rarely need to
  // be numbers.
  std::string cycles, halted_cycles, results, picture_crc, vram_crc;
  // A set, so neither the order of the misses nor a repeated address matters.
  std::set<std::uint32_t> misses;
};

Outcome run_waits(const std::string& family, const std::vector<std::string>& env = {}) {
  TempDir dir;
  const bridge_test::SpawnResult r =
      spawn_capture({GBAVANTRO_BUILD_DIR "/tests/bridge_waits_outcome_" + family,
                     GBAVANTRO_CART_DIR "/bridge_bios_waits.gba", GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin"},
                    env, dir.path());
  Outcome o;
  o.output = r.output;
  // Non-fatal checks, because a fatal Google Test assertion cannot be used in a function that
  // returns a value.
  EXPECT_EQ(r.status, 0) << family << ":\n" << r.output;
  EXPECT_EQ(output_value(r.output, "done"), "1") << family << ":\n" << r.output;
  o.cycles = output_value(r.output, "cycles");
  o.halted_cycles = output_value(r.output, "halted_cycles");
  o.results = output_value(r.output, "results");
  o.picture_crc = output_value(r.output, "picture_crc");
  o.vram_crc = output_value(r.output, "vram_crc");
  std::istringstream misses(output_value(r.output, "misses"));
  // Addresses are hexadecimal and separated by spaces: "1c0 1c0 2f4" gives the two entries 0x1c0
  // and 0x2f4.
  for (std::string pc; misses >> pc;) o.misses.insert(static_cast<std::uint32_t>(std::stoul(pc, nullptr, 16)));
  return o;
}

// Misses are left out on purpose: they show how the guest was run, and the runs compared here may
// differ in them.
void expect_same_run(const Outcome& a, const Outcome& b, const char* what) {
  EXPECT_EQ(a.cycles, b.cycles) << what;
  EXPECT_EQ(a.halted_cycles, b.halted_cycles) << what << ": the guest slept for other stretches";
  EXPECT_EQ(a.results, b.results) << what;
  EXPECT_EQ(a.picture_crc, b.picture_crc) << what << ": pictures differ";
  EXPECT_EQ(a.vram_crc, b.vram_crc) << what;
}

std::set<std::uint32_t> bios_misses(const Outcome& o) {
  std::set<std::uint32_t> bios;
  for (std::uint32_t pc : o.misses) {
    EXPECT_LT(pc, waits::kBiosEnd) << std::hex << "cartridge code missed at 0x" << pc;
    // The check above does not stop the loop, so a cartridge address fails the test and is still
    // kept out of the returned set.
    if (pc < waits::kBiosEnd) bios.insert(pc);
  }
  return bios;
}

TEST(BiosWaits, BridgedCallBodiesEndLikeTheTranslatedAndTheInterpretedRuns) {
  const Outcome translated = run_waits("full");
  // Same executable as the translated run; only the environment variable sends it through the
  // interpreter.
  const Outcome interpreted = run_waits("full", {"GBAVANTRO_FORCE_INTERP=1"});
  const Outcome bridged = run_waits("bodies");
  // Two empty outcomes would compare equal, so the reference run must have produced a clock value
  // first.
  ASSERT_FALSE(translated.cycles.empty()) << translated.output;

  std::istringstream words(translated.results);
  std::string frames;
  // The first word of the results is the frame count in hexadecimal; it shows that the cartridge
  // ran its full length.
  words >> frames;
  EXPECT_EQ(std::stoul(frames, nullptr, 16), waits::kFrames);
  // Without any halted time the comparisons below would say nothing about waiting.
  EXPECT_NE(translated.halted_cycles, "0") << "the cartridge spends its frames asleep";

  expect_same_run(translated, interpreted, "interpreted");
  expect_same_run(translated, bridged, "bridged call bodies");
}

TEST(BiosWaits, TheTranslatedBiosLeavesNothingToTheMissPath) {
  // Call bodies, the dispatcher's return point after them and the interrupt return all run
  // translated.
  const Outcome translated = run_waits("full");
  EXPECT_EQ(bios_misses(translated), std::set<std::uint32_t>{}) << translated.output;

  // With the bodies and the interrupt return left out they miss, but the return point after the
  // bodies still does not.
  const Outcome bridged = run_waits("bodies");
  const std::set<std::uint32_t> missed = bios_misses(bridged);
  // This address must stay translated in both families, as every bridged call body returns through
  // it.
  EXPECT_EQ(missed.count(waits::kBiosSwiReturn), 0u) << bridged.output;
  EXPECT_EQ(missed.count(waits::kBiosIrqReturn), 1u) << bridged.output;
  EXPECT_TRUE(std::any_of(missed.begin(), missed.end(), [](std::uint32_t pc) { return pc > waits::kBiosSwiReturn; }))
      << "the call bodies were bridged: " << bridged.output;
}

#ifdef GBAVANTRO_BRIDGE_GAME_RUNS
struct GameRun {
  std::string output, final_line;
  std::vector<std::uint8_t> frame, save;
};

GameRun run_demo(const std::string& exe) {
  // The child gets this directory to run in, so the relative save and picture names end up here.
  // Both files are read before the function returns and the object goes out of scope.
  TempDir dir;
  const bridge_test::SpawnResult r = spawn_capture(
      {exe, "--rom", GBAVANTRO_CART_DIR "/demo.gba", "--bios", GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin", "--save",
       "demo.sav", "--frames", "300", "--dump-png", "frame.png", "--no-window"},
      {}, dir.path());
  GameRun g;
  g.output = r.output;
  EXPECT_EQ(r.status, 0) << r.output;
  g.frame = gbavantro::testing::read_bytes(dir.path() / "frame.png");
  g.save = gbavantro::testing::read_bytes(dir.path() / "demo.sav");
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    // The slice count says how the guest was run, not what it did.
    if (line.rfind("final_pc=", 0) != 0) continue;
    // Cuts out one field: "final_pc=8000100 steps=42 cycles=9" becomes "final_pc=8000100
    // cycles=9". When steps is the last field, nothing is appended.
    const std::size_t steps = line.find(" steps=");
    const std::size_t after = line.find(' ', steps + 1);
    g.final_line = line.substr(0, steps) + (after == std::string::npos ? "" : line.substr(after));
  }
  return g;
}

TEST(BiosWaits, TheDemoGameWithBridgedCallBodiesEndsLikeTheTranslatedGame) {
  const GameRun translated = run_demo(GBAVANTRO_DEMO_GAME_DIR "/VelocariaVantro");
  const GameRun bridged = run_demo(GBAVANTRO_BUILD_DIR "/tests/bridge_demo_bodies_game");
  ASSERT_FALSE(translated.final_line.empty()) << translated.output;
  // Guards the comparison below, since two missing pictures would otherwise count as equal.
  ASSERT_FALSE(translated.frame.empty()) << translated.output;
  EXPECT_EQ(translated.final_line, bridged.final_line) << bridged.output;
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not the bytes of
  // both pictures.
  EXPECT_TRUE(translated.frame == bridged.frame) << "pictures differ";
  EXPECT_TRUE(translated.save == bridged.save) << "battery saves differ";
}
#endif

}  // namespace
