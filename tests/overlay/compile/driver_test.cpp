// The compiler driver on small images: its error texts in the order the checks run, a tcc
// compile with its cache files and digest sidecar, reuse of a verified library, refusal of
// libraries of another interface version, the child process (exit codes, start failure, the
// time limit) and the backend choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gba/digest/crc32.h"
#include "runtime/emitter/guest_code.h"
#include "overlay/compile/overlay_compile.h"
#include "overlay/compile/overlay_digest.h"
#include "overlay/compile/overlay_emit.h"
#include "overlay/compile/overlay_process.h"
#include "runtime/core/overlay_runtime_arm.h"
#include "support/fresh_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/outside_tool.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// mov r0, #1; bx lr: a whole ARM function.
const std::vector<std::uint8_t> kLeaf = arm_bytes({0xE3A00001, 0xE12FFF1E});
// Permanently undefined ARM words, as long as kLeaf, so a request at kCodeBase passes the range
// check and fails in the function finder.
const std::vector<std::uint8_t> kUndefined = arm_bytes({0xE7F000F0, 0xE7F000F0});

// The version is the one field filled in; the callbacks stay null, which is enough because these
// tests load libraries without calling out.fn.
GbaOverlayCallbacks unused_table() {
  GbaOverlayCallbacks t{};
  t.version = OVERLAY_ABI_VERSION;
  return t;
}

// The item borrows the image's bytes, so the vector must outlive it.
OverlayWorkItem item_over(const std::vector<std::uint8_t>& image, std::uint32_t pc) {
  OverlayWorkItem item;
  item.pc = pc;
  item.image = image.data();
  item.image_size = image.size();
  item.base = kCodeBase;
  return item;
}

// Returns the error text of a request that must fail. The odd pc set beforehand shows whether a
// failure wrote to the result.
std::string compile_error(const OverlayWorkItem& item, const std::string& dir, bool allow_compile) {
  const GbaOverlayCallbacks table = unused_table();
  OverlayCompiled out;
  out.pc = 0x1234;
  std::string error;
  EXPECT_FALSE(overlay_compile_one(item, dir, &table, allow_compile, HealBackend::tcc, &out, &error));
  EXPECT_EQ(out.pc, 0x1234u) << "a failure leaves the result alone";
  return error;
}

// Rebuilds the file name the driver gives a cached function. The emitter supplies the function's
// end, so the CRC covers the function and not the whole image: kLeaf ends at kCodeBase + 8, which
// gives a CRC over 8 bytes and a name of the form 08000100_<crc>_a.
std::string stem_for(const std::vector<std::uint8_t>& image) {
  std::uint32_t end = 0;
  EXPECT_FALSE(emit_overlay_c(kCodeBase, false, image.data(), image.size(), kCodeBase, &end).empty());
  char stem[32];
  std::snprintf(stem, sizeof stem, "%08X_%08X_a", kCodeBase, gba::crc32(image.data(), end - kCodeBase));
  return stem;
}

// None of these cases gets as far as starting a compiler, so the test needs no tcc on the host.
TEST(OverlayDriver, RefusesRequestsItCannotServe) {
  TempDir dir;
  OverlayWorkItem empty;
  empty.pc = kCodeBase;
  OverlayWorkItem ram_first = item_over(kUndefined, kCodeBase);
  // The borrowed image holds undefined code, so reading it would give the function finder's error;
  // the load-only error shows that the copy was used.
  ram_first.image_copy = kLeaf;  // the copy wins over the borrowed image
  fs::create_directories(dir.path());
  // Same address but another CRC: a load-only request must not accept a library on its address
  // alone.
  std::ofstream(dir.file("08000100_00000000_a.so")) << "an older build";
  struct Case {
    const char* what;
    OverlayWorkItem item;
    bool allow_compile;
    const char* error;
  } cases[] = {
      {"no image", empty, true, "no code image for the overlay function"},
      {"pc below the image", item_over(kLeaf, kCodeBase - 4), true, "overlay PC is outside the supplied code image"},
      {"pc at the image's end", item_over(kLeaf, kCodeBase + 8), true, "overlay PC is outside the supplied code image"},
      {"no code at pc", item_over(kUndefined, kCodeBase), true, "function finder found no entry at the miss PC"},
      {"load only, other CRC cached", item_over(kLeaf, kCodeBase), false, "no cached DLL (load-only)"},
      {"RAM copy used", ram_first, false, "no cached DLL (load-only)"},
  };
  for (const Case& c : cases) EXPECT_EQ(compile_error(c.item, dir.path().string(), c.allow_compile), c.error) << c.what;
}

// The first request compiles into a new cache. The second forbids compiling, so it can succeed
// only by loading the library the first one left.
TEST(OverlayDriver, TccCompileFillsTheCacheAndIsReused) {
  GBAVANTRO_NEED_TOOL("tcc", "tcc");
  TempDir dir;
  ScopedEnv backend("GBAVANTRO_HEAL_TCC", nullptr);
  const std::string cache = dir.file("base/rom/tcc/linux-x64/abi5-ram3");
  const GbaOverlayCallbacks table = unused_table();
  OverlayCompiled out;
  std::string error;
  ASSERT_TRUE(overlay_compile_one(item_over(kLeaf, kCodeBase), cache, &table, true, HealBackend::tcc, &out, &error))
      << error;
  EXPECT_EQ(out.pc, kCodeBase);
  EXPECT_EQ(out.end, kCodeBase + 8);
  EXPECT_EQ(out.crc, gba::crc32(kLeaf.data(), kLeaf.size()));
  EXPECT_NE(out.fn, nullptr);
  const std::string stem = stem_for(kLeaf);
  for (const char* ext : {".c", ".log", ".so", ".so.digest"}) EXPECT_TRUE(fs::exists(cache + "/" + stem + ext)) << ext;

  OverlayCompiled again;
  ASSERT_TRUE(overlay_compile_one(item_over(kLeaf, kCodeBase), cache, &table, false, HealBackend::tcc, &again, &error))
      << error;
  EXPECT_EQ(again.crc, out.crc);

  overlay_remove_build_folders();
  // rfind at position 0 tests for a prefix, so a result of 0 would mean that a build folder was
  // left behind.
  for (const auto& e : fs::directory_iterator(cache)) EXPECT_NE(e.path().filename().string().rfind(".build-", 0), 0u);
}

// Libraries of another interface version are deleted even with a valid sidecar.
TEST(OverlayDriver, OtherInterfaceVersionsAreDeleted) {
  GBAVANTRO_NEED_TOOL("tcc", "tcc");
  TempDir dir;
  ScopedEnv backend("GBAVANTRO_HEAL_TCC", nullptr);
  const std::string cache = dir.file("base/rom/tcc/linux-x64/abi5-ram3");
  overlay_make_private_dirs(cache);
  const std::string stem = stem_for(kLeaf);
  std::uint32_t end = 0;
  // The sidecar digest is made from the emitted source, the compiler's identity and its arguments.
  // All three are worked out here so that the sidecar is valid and the interface version is what
  // gets the library refused.
  const std::string source = emit_overlay_c(kCodeBase, false, kLeaf.data(), kLeaf.size(), kCodeBase, &end);
  const CompilerCommand cmd = overlay_compiler_command(HealBackend::tcc, stem + ".so", stem + ".c");
  CompilerIdentity tcc;
  ASSERT_TRUE(resolve_compiler_identity(cmd.argv.front(), &tcc));

  struct Case {
    const char* fixture;
    // The first fixture reports version 5 against the runtime's 6; the second exports no
    // overlay_abi, which is reported as version 0.
    const char* expected;
  } cases[] = {
      {"unsigned overlay_abi(void) { return 5; }\n", "(dll=5 runtime=6) \xE2\x80\x94 rejecting + deleting stale cache entry"},
      {"int unrelated(void) { return 4; }\n", "(dll=0 runtime=6)"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir.file("fixture.c")) << c.fixture;
    std::string spawn_error;
    ASSERT_EQ(run_process({"tcc", "-shared", "-o", cache + "/" + stem + ".so", dir.file("fixture.c")}, "tcc",
                          dir.path().string(), dir.file("fixture.log"), &spawn_error),
              0);
    const std::string library = cache + "/" + stem + ".so";
    // The sidecar records the library's own hash, so it is written after each fixture has been
    // built.
    ASSERT_TRUE(overlay_write_digest(library, *overlay_file_sha1(library), overlay_build_digest(source, tcc, cmd.argv),
                                     nullptr));
    // Compiling stays forbidden, otherwise a rebuild could put a new library at the same path and
    // hide the deletion.
    const std::string error = compile_error(item_over(kLeaf, kCodeBase), cache, false);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(library)) << c.fixture;
  }
}

// The source is written before the compiler starts, so the .c file remains after a failed start
// while no library appears. The 2 in the message is ENOENT, and the exit code of -1 stands for a
// compiler that did not run.
TEST(OverlayDriver, MissingGccReportsTheFailedStart) {
  TempDir dir;
  ScopedEnv cxx("GBAVANTRO_HEAL_CXX", "/nonexistent/g++");
  const GbaOverlayCallbacks table = unused_table();
  OverlayCompiled out;
  std::string error;
  const std::string cache = dir.file("gcc-cache");
  EXPECT_FALSE(overlay_compile_one(item_over(kLeaf, kCodeBase), cache, &table, true, HealBackend::gcc, &out, &error));
  const std::string stem = stem_for(kLeaf);
  EXPECT_EQ(error, "gcc exit -1 compiling " + cache + "/" + stem + ".c \xE2\x80\x94 see " + cache + "/" + stem +
                       ".log (posix_spawn(compiler) failed: 2)");
  EXPECT_TRUE(fs::exists(cache + "/" + stem + ".c"));
  EXPECT_FALSE(fs::exists(cache + "/" + stem + ".so"));
}

TEST(OverlayProcess, ExitCodesStreamsStartFailuresAndTheTimeLimit) {
  TempDir dir;
  const std::string log = dir.file("run.log");
  const std::string here = dir.path().string();
  std::string error;
  // The shell expands $$ to its own process id, so readlink reports the shell's standard input.
  // Both echo lines must reach the log in the order they were written.
  EXPECT_EQ(run_process({"/bin/sh", "-c", "echo out; echo err >&2; readlink /proc/$$/fd/0; pwd; exit 3"}, "/bin/sh", here, log, &error), 3);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  EXPECT_EQ(text.str(), "out\nerr\n/dev/null\n" + fs::canonical(here).string() + "\n") << "stdin is the null device";

  EXPECT_EQ(run_process({"no-such-compiler-here"}, "no-such-compiler-here", here, log, &error), -1);
  EXPECT_EQ(error, "posix_spawn(compiler) failed: 2");

  ScopedEnv limit("GBAVANTRO_HEAL_COMPILE_TIMEOUT_MS", "200");
  EXPECT_EQ(overlay_compile_time_limit_ms(), 200u);
  const auto started = std::chrono::steady_clock::now();
  // Two commands keep the shell alive as the parent of the first sleep; a shell given a single
  // command may replace itself with it.
  EXPECT_EQ(run_process({"/bin/sh", "-c", "sleep 30; sleep 30"}, "/bin/sh", here, log, &error), -1);
  // Ten seconds leaves a slow host ample room over the 200 ms limit, yet is well short of the 30
  // seconds that waiting for the first sleep would take.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(error, "time limit of 200 ms passed; compiler killed");
}

TEST(OverlayToolchain, BackendChoiceAndCommandLines) {
  // The path contains a space and must stay a single argument, which the check of argv.front()
  // below confirms.
  ScopedEnv tcc("GBAVANTRO_HEAL_TCC", "/opt/my tcc");
  {
    ScopedEnv forced("GBAVANTRO_HEAL_BACKEND", "clang");  // not a backend: the automatic choice
    EXPECT_EQ(choose_heal_backend(), gcc_toolchain_available() ? HealBackend::gcc : HealBackend::tcc);
  }
  {
    // This setting must give tcc even on a host where gcc is available, so the expected value does
    // not depend on the host.
    ScopedEnv forced("GBAVANTRO_HEAL_BACKEND", "auto-no-gcc");
    EXPECT_EQ(choose_heal_backend(), HealBackend::tcc);
  }
  const CompilerCommand t = overlay_compiler_command(HealBackend::tcc, "s.so", "s.c");
  // Five is the least that holds the compiler, -shared and the last three arguments without
  // overlap, and it keeps end() - 3 in range.
  ASSERT_GE(t.argv.size(), 5u);
  EXPECT_EQ(t.argv.front(), "/opt/my tcc");
  EXPECT_EQ(t.argv[1], "-shared");
  EXPECT_EQ(std::vector<std::string>(t.argv.end() - 3, t.argv.end()), (std::vector<std::string>{"-o", "s.so", "s.c"}));
  const CompilerCommand g = overlay_compiler_command(HealBackend::gcc, "s.so", "s.c");
  EXPECT_EQ(g.argv.front(), "g++");
  EXPECT_NE(std::find(g.argv.begin(), g.argv.end(), "-fPIC"), g.argv.end());
  // The option belongs to linkers for Windows targets, so it must be absent from this command
  // line.
  EXPECT_EQ(std::find(g.argv.begin(), g.argv.end(), "-Wl,--export-all-symbols"), g.argv.end());
  // The -x option applies to the inputs that follow it, so it has to stand before s.c for the file
  // to be compiled as C++.
  EXPECT_EQ(std::vector<std::string>(g.argv.end() - 5, g.argv.end()),
            (std::vector<std::string>{"-o", "s.so", "-x", "c++", "s.c"}));
  // Emitted sources include overlay_runtime_arm.h by its bare name, which is found through this
  // folder.
  EXPECT_EQ(overlay_include_args().front(), "-I" GBAVANTRO_SOURCE_DIR "/src/runtime/core");
}

// The search runs once per process, at the first question: in a process of its own, so an
// earlier case's answer is not the one read back.
TEST(OverlayToolchain, PathOfOverlongEntriesFindsNoCompiler) {
  in_fresh_process([] {
    // PATH is replaced and not extended, so the host's own compiler is out of reach. The two
    // entries of 480 and 500 characters make 981 with the colon, and the variable must be set
    // before the first question because the answer is kept.
    ScopedEnv path("PATH", (std::string(480, 'a') + ":" + std::string(500, 'b')).c_str());
    EXPECT_FALSE(gcc_toolchain_available());
  });
}

}  // namespace
}  // namespace gbavantro
