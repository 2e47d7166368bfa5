// An ARM compare whose Rd field is 15 inside an interrupt handler (tests/carts/handler_status_reload):
// the console sets the flags, reloads CPSR from SPSR and goes on with the handler. Translated code,
// the interpreter bridge (the handler left out of the family) and full interpretation must agree:
// the handler runs to its end every time, and the three runs end in the same state.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "carts/handler_status_reload/handler_status_reload.h"
#include "tools/gen/equivalence/support/probe_run.h"

namespace gbavantro::testing {
namespace {

const char* const kFrames = "40";  // the cartridge's frames, with frames to spare
constexpr std::uint32_t kHandlerRunsAtLeast = STATUS_RELOAD_FRAMES;

std::string probe_path(const char* family) {
  return std::string(GBAVANTRO_BUILD_DIR "/tests/gen_eq/gen_eq_probe_") + family;
}

ProbeRun run(const char* family, bool interpreted) {
  const std::vector<std::string> args = {"--rom",    GBAVANTRO_CART_DIR "/handler_status_reload.gba",
                                         "--bios",   GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin",
                                         "--frames", kFrames,
                                         "--no-window"};
  std::vector<std::string> env;
  if (interpreted) env.emplace_back("GBAVANTRO_FORCE_INTERP=1");
  return run_probe(probe_path(family), args, env);
}

std::string item(const std::map<std::string, std::string>& items, const char* name) {
  const auto it = items.find(name);
  return it == items.end() ? std::string("(missing)") : it->second;
}

// A word of the result block, by its byte offset.
std::uint32_t result_word(const ProbeRun& r, std::uint32_t at) {
  std::istringstream words(item(r.state, "result_head"));
  std::string word;
  for (std::uint32_t i = 0; std::getline(words, word, ','); ++i) {
    if (i == at / 4) return static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
  }
  return 0;
}

struct Backend {
  const char* how;
  const char* family;
  bool interpreted;
  const char* backend;  // as the probe reports it
};

const Backend kBackends[] = {
    {"translated", "legit_status_reload", false, "translated"},
    {"bridged", "legit_status_reload_bridged", false, "translated"},
    {"interpreted", "legit_status_reload", true, "interpreter"},
};

TEST(HandlerStatusReload, EveryBackendReloadsTheStatusAndGoesOnWithTheHandler) {
  std::vector<ProbeRun> runs;
  for (const Backend& b : kBackends) {
    SCOPED_TRACE(b.how);
    runs.push_back(run(b.family, b.interpreted));
    const ProbeRun& r = runs.back();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(item(r.info, "backend"), b.backend);
    EXPECT_EQ(result_word(r, STATUS_RELOAD_DONE_AT), std::uint32_t{STATUS_RELOAD_MAGIC}) << r.output;
    EXPECT_EQ(result_word(r, STATUS_RELOAD_FRAMES_AT), std::uint32_t{STATUS_RELOAD_FRAMES});
    EXPECT_GE(result_word(r, STATUS_RELOAD_HANDLED_AT), kHandlerRunsAtLeast);
    // The flags are SPSR's, not the compare's: the reload came after them, in the handler.
    EXPECT_EQ(result_word(r, STATUS_RELOAD_AFTER_CMP_AT), std::uint32_t{STATUS_RELOAD_SPSR});
    EXPECT_EQ(result_word(r, STATUS_RELOAD_AFTER_TST_AT), std::uint32_t{STATUS_RELOAD_SPSR});
  }
  EXPECT_EQ(item(runs[0].info, "cart_misses"), "0") << "the full family covers the handler";
  EXPECT_NE(item(runs[1].info, "cart_misses"), "0") << "the bridged family must really miss it";

  for (std::size_t i = 1; i < runs.size(); ++i) {
    SCOPED_TRACE(kBackends[i].how);
    ASSERT_EQ(runs[i].state.size(), runs[0].state.size());
    for (const auto& [name, value] : runs[0].state) EXPECT_EQ(item(runs[i].state, name.c_str()), value) << name;
  }
}

}  // namespace
}  // namespace gbavantro::testing
