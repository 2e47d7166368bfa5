// "--load-state" of the game executable: a state of the demo written at frame N continues there,
// so a run of K frames from it ends on the picture an uninterrupted run shows at frame N + K; a
// state written with another cartridge is refused before the first slice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gba/digest/sha1.h"
#include "runner/e2e/support/image_decode.h"
#include "runner/e2e/support/run_program.h"
#include "debug/snapshot/e2e/support/demo_session.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kStateFrame = 150;
constexpr std::uint64_t kFramesAfter = 45;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class LoadStateRun : public ::testing::Test {
 protected:
  // Writes a state of `rom` at `frame` in this process, as the game would save one there.
  void write_state(const std::vector<std::string>& start_args, std::uint64_t frame, const std::string& path) {
    on_guest_stack([&] {
      GameRunInProcess run;
      ASSERT_TRUE(run.start(start_args));
      ASSERT_TRUE(run.run_frames(frame));
      std::string error;
      ASSERT_TRUE(run.save_state(path, &error)) << error;
    });
  }
  ProgramResult run_game(const std::vector<std::string>& args) {
    return run_program(ProgramRun{exe, args, dir.path(), {}, {}});
  }
  std::vector<std::string> demo(std::uint64_t frames, const std::string& save) const {
    return {"--rom", kDemoRom, "--bios", kVantroBios, "--save", dir.file(save), "--no-window", "--frames",
            std::to_string(frames)};
  }

  TempDir dir;
  fs::path exe = copy_game_executable(dir.path());
};

TEST_F(LoadStateRun, ContinuesFromTheSavedFrameToTheUninterruptedPicture) {
  const std::string state = dir.file("demo.state");
  write_state({"--rom", kDemoRom, "--bios", kVantroBios, "--save", dir.file("writer.sav"), "--no-window", "--quiet"},
              kStateFrame, state);
  ASSERT_FALSE(HasFatalFailure());

  std::vector<std::string> loaded = demo(kFramesAfter, "loaded.sav");
  loaded.insert(loaded.end(), {"--load-state", state, "--dump-png", "loaded.png"});
  std::vector<std::string> straight = demo(kStateFrame + kFramesAfter, "straight.sav");
  straight.insert(straight.end(), {"--dump-png", "straight.png"});
  const ProgramResult a = run_game(loaded);
  const ProgramResult b = run_game(straight);
  ASSERT_EQ(a.exit_code, 0) << a.err;
  ASSERT_EQ(b.exit_code, 0) << b.err;

  EXPECT_TRUE(has(a.out, "savestate_loaded path=\"" + state + "\" pc=0x")) << a.out;
  EXPECT_TRUE(has(a.out, " frame=" + std::to_string(kStateFrame) + "\n")) << a.out;
  EXPECT_FALSE(has(a.out, "bios_boot=")) << a.out;  // the state supplied the CPU
  const std::string final_frames = " ppu_frames=" + std::to_string(kStateFrame + kFramesAfter) + " ";
  EXPECT_TRUE(has(a.out, final_frames)) << a.out;
  EXPECT_TRUE(has(b.out, final_frames)) << b.out;

  const DecodedImage from_state = decode_stored_png(read_bytes(dir.file("loaded.png")));
  const DecodedImage uninterrupted = decode_stored_png(read_bytes(dir.file("straight.png")));
  ASSERT_TRUE(from_state.ok) << from_state.error;
  ASSERT_TRUE(uninterrupted.ok) << uninterrupted.error;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < uninterrupted.rgb.size() && i < from_state.rgb.size(); ++i) {
    differing += from_state.rgb[i] != uninterrupted.rgb[i] ? 1 : 0;
  }
  EXPECT_EQ(from_state.rgb.size(), uninterrupted.rgb.size());
  EXPECT_EQ(differing, 0u) << "bytes of the final picture that differ from the uninterrupted run's";
}

TEST_F(LoadStateRun, StateOfAnotherCartridgeIsRefusedBeforeTheFirstSlice) {
  // The other cartridge runs interpreted under its own digest; its state carries that digest.
  const std::vector<std::uint8_t> hello = read_bytes(kHelloRom);
  ASSERT_FALSE(hello.empty()) << kHelloRom;
  const std::string hello_sha1 = gba::sha1(hello.data(), hello.size()).hex();
  const std::string state = dir.file("hello.state");
  write_state({"--rom", kHelloRom, "--rom-sha1", hello_sha1, "--bios", kVantroBios, "--save", dir.file("hello.sav"),
               "--no-window", "--quiet"},
              2, state);
  ASSERT_FALSE(HasFatalFailure());

  std::vector<std::string> args = demo(5, "demo.sav");
  args.insert(args.end(), {"--load-state", state, "--dump-png", "never.png"});
  const ProgramResult r = run_game(args);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(has(r.err, "[gbavantro:runtime] --load-state \"" + state +
                             "\" failed: snapshot: ROM SHA-1 mismatch (state was saved against a different ROM)\n"))
      << r.err;
  EXPECT_FALSE(has(r.out, "savestate_loaded")) << r.out;
  EXPECT_FALSE(has(r.out, "final_pc=")) << r.out;
  EXPECT_FALSE(fs::exists(dir.file("never.png")));
}

}  // namespace
}  // namespace gbavantro::testing
