#include "runner/startup/run_outputs.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/env_switch.h"
#include "platform/given_descriptors.h"
#include "platform/null_device.h"
#include "platform/run_files.h"
#include "runner/config/args.h"
#include "runner/config/assist_script.h"
#include "runner/services/slot_states.h"
#include "runner/startup/game_session.h"

namespace gbavantro {
namespace {

constexpr const char* kLockSuffix = ".lock";  // the battery save's lock file (BatterySave::claim)

// Every file an environment switch names for the run to write, each read the way its writer
// reads it. binary: bytes no text line may be mixed into on standard output.
struct SwitchOutput {
  const char* name;
  bool binary;
  const char* when_empty;  // the file an empty value names; null: an empty value writes nothing
};

// clang-format off
constexpr SwitchOutput kSwitchOutputs[] = {
    // name                               binary  when_empty
    {"GBAVANTRO_WRAM_TRACE",              false,  "gbavantro_trace.jsonl"},
    {"GBAVANTRO_FRAME_PHASE",             false,  nullptr},
    {"GBAVANTRO_INPUT_RECORD",            false,  nullptr},
    {"GBAVANTRO_FP_SAVE",                 true,   nullptr},
    {"GBAVANTRO_IRQ_LOG",                 false,  nullptr},
    {"GBAVANTRO_SWI_LOG",                 false,  nullptr},
    {"GBAVANTRO_IWRAM_DUMP",              true,   nullptr},
    {"GBAVANTRO_MMIO_DUMP",               false,  nullptr},
    {"GBAVANTRO_MISS_FRAG",               false,  nullptr},
    {"GBAVANTRO_COVERAGE_JSON",           false,  nullptr},
    {"GBAVANTRO_MISS_EWRAM_DUMP",         true,   nullptr},
    {"GBAVANTRO_MISS_IWRAM_DUMP",         true,   nullptr},
    {"GBAVANTRO_PRESENT_CADENCE_DUMP",    false,  nullptr},
    {"GBAVANTRO_WS_PROBE_DUMP",           false,  nullptr},
    {"GBAVANTRO_WS_SC_DUMP",              false,  nullptr},
};
// clang-format on

struct Output {
  std::string what;  // how the user named it: an option, a switch, a file beside the save
  std::string path;
  bool binary = false;
};

std::optional<std::string> switch_path(const SwitchOutput& output) {
  std::optional<std::string> value = env::value(output.name);  // plain value
  if (!value) return std::nullopt;
  if (value->empty()) return output.when_empty ? std::optional<std::string>(output.when_empty) : std::nullopt;
  return value;
}

std::vector<Output> named_outputs(const Args& args) {
  std::vector<Output> outputs;
  if (!args.dump_png.empty()) outputs.push_back({"--dump-png", args.dump_png, true});
  if (!args.dump_bmp.empty()) outputs.push_back({"--dump-bmp", args.dump_bmp, true});
  for (const SwitchOutput& output : kSwitchOutputs) {
    if (const std::optional<std::string> path = switch_path(output)) outputs.push_back({output.name, *path, output.binary});
  }
  return outputs;
}

// The files the run writes beside its battery save, named after it (also without a save chip).
std::vector<Output> files_beside_save(const std::string& save_path, bool has_chip) {
  const auto named = [](const std::string& what, const std::string& path) { return what + " (" + path + ")"; };
  std::vector<Output> outputs;
  if (has_chip) {
    const std::string lock = save_path + kLockSuffix;
    outputs.push_back({named("the save's lock file", lock), lock});
  }
  for (std::int32_t slot = kMinAssistSlot; slot <= kMaxAssistSlot; ++slot) {
    const std::string path = slot_state_path(save_path, slot);
    outputs.push_back({named("slot state " + std::to_string(slot), path), path});
  }
  const std::string suspend = suspend_state_path(save_path);
  const std::string marker = suspend_pending_path(save_path);
  outputs.push_back({named("the suspend state", suspend), suspend});
  outputs.push_back({named("the suspend marker", marker), marker});
  return outputs;
}

bool refuse(std::string text, std::string* error) {
  if (error) *error = std::move(text);
  return false;
}

// One output: on none of the run's files, and through a descriptor only when the run was given it.
bool output_allowed(const Output& output, std::string* error) {
  if (platform::is_null_device_name(output.path)) return true;  // how settings say "no file"
  std::string refusal = platform::run_file_refusal(output.what, output.path);
  if (refusal.empty()) refusal = platform::given_descriptor_refusal(output.what, output.path);
  return refusal.empty() || refuse(std::move(refusal), error);
}

}  // namespace

void keep_standard_output_for_binary(const Args& args) {
  for (const Output& output : named_outputs(args)) {
    if (output.binary) platform::reserve_standard_output_for(output.path);
  }
}

bool check_run_outputs(const GameSession& s, const std::string& save_path, bool has_chip, std::string* error) {
  platform::clear_run_files();  // a run's own, never an earlier run's in the same process
  platform::add_run_file("ROM", s.args.rom_path);
  platform::add_run_file("BIOS", s.args.bios_path);
  if (has_chip) {
    const std::string what = s.args.save_path.empty() ? "the battery save (" + save_path + ")" : std::string("--save");
    if (!output_allowed({what, save_path}, error)) return false;
    platform::add_run_file("battery save", save_path);
  }
  for (const Output& output : files_beside_save(save_path, has_chip)) {
    if (!output_allowed(output, error)) return false;
  }
  for (const Output& output : named_outputs(s.args)) {
    if (!output_allowed(output, error)) return false;
  }
  return true;
}

}  // namespace gbavantro
