// Exit reports and session diagnostics. The fixed-size and JSON files go through the atomic
// writer, so an interrupted run never leaves a half-written one where a tool reads it.
#include "runner/startup/exit_reports.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "debug/server/json_writer.h"
#include "host/touch/touch_hub.h"
#include "overlay/self_heal/self_heal.h"
#include "platform/atomic_file.h"
#include "platform/env_switch.h"
#include "platform/null_device.h"
#include "platform/printable_text.h"
#include "platform/user_output.h"
#include "runner/startup/game_session.h"
#include "runtime/core/footprint_files.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/exception_logs.h"

namespace gbavantro {
namespace {

// A relative path, so it follows the process's working directory. Writing and pruning share it,
// because pruning must scan the folder the new file went into.
constexpr const char* kDiagnosticsFolder = "diagnostics";
constexpr std::size_t kDiagnosticsKept = 8;
// A starting capacity of 1 MiB, not a limit: longer content still grows the string.
constexpr std::size_t kDiagnosticsReserve = std::size_t{1} << 20;

// An empty value counts as unset here, whereas record_path passes an empty value on as a path.
std::optional<std::string> non_empty(const char* name) {
  std::optional<std::string> v = env::value(name);  // plain value
  if (v && v->empty()) return std::nullopt;
  return v;
}

// The path of a record switch, which acts on presence; the null-device name asks for no file.
std::optional<std::string> record_path(const char* name) {
  std::optional<std::string> v = env::value(name);
  if (v && platform::is_null_device_name(*v)) return std::nullopt;
  return v;
}

// The saved line of a ring record; a refused or failed write names its reason on stderr.
void report_record(const char* what, const std::string& path, std::uint32_t records, const std::string& error) {
  // The error text alone decides: zero records without an error is still reported as saved.
  if (!error.empty()) {
    std::fprintf(stderr, "[gbavantro:runtime] %s not written: %s\n", what, platform::printable(error).c_str());
  }
  std::printf("%s path=\"%s\" records=%u\n", what, platform::printable(path).c_str(), records);
}

void write_iwram_dump(const GameSession& s, const std::string& path) {
  const auto& iwram = s.bus->iwram;
  std::string error;
  if (!platform::write_user_output(path, std::span<const std::uint8_t>(iwram.data(), iwram.size()), &error)) {
    std::fprintf(stderr, "[gbavantro:runtime] could not write IWRAM dump \"%s\": %s\n", platform::printable(path).c_str(),
                 platform::printable(error).c_str());
    return;
  }
  std::printf("iwram_dump_saved path=\"%s\" bytes=%zu\n", path.c_str(), iwram.size());
}

// The callback handed to the game, with the collecting string as sink. Pieces append in call order
// and need no terminator, since length bounds them; a null or empty piece adds nothing.
void append_game_text(void* sink, const char* bytes, std::size_t length) {
  if (bytes != nullptr && length > 0) static_cast<std::string*>(sink)->append(bytes, length);
}

// The eight newest "session-*.json" files stay; names sort by their time stamp.
void prune_diagnostics() {
  // Paths are collected first and removed after the scan, so the folder does not change while it
  // is being iterated.
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(kDiagnosticsFolder, ec)) {
    const std::filesystem::path& p = entry.path();
    // A search limited to position 0 is a prefix test; files with other names in the folder are
    // left alone.
    if (p.filename().string().rfind("session-", 0) == 0 && p.extension() == ".json") files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  // The sum sits on the left because size minus eight would wrap around with fewer than eight
  // files. With ten files, indices 0 and 1 go; with eight or fewer, none. A failed removal does
  // not stop the loop.
  for (std::size_t i = 0; i + kDiagnosticsKept < files.size(); ++i) std::filesystem::remove(files[i], ec);
}

}  // namespace

// Each report depends only on its own variable, and a failed ring record or dump does not hold
// back those after it.
void write_exit_reports(const GameSession& s) {
  if (const auto path = non_empty("GBAVANTRO_MISS_FRAG")) self_heal_write_report(path->c_str());
  if (const auto path = non_empty("GBAVANTRO_COVERAGE_JSON")) self_heal_write_coverage_json(path->c_str());
  if (const auto path = record_path("GBAVANTRO_FP_SAVE")) {
    std::string error;
    const std::uint32_t records = save_footprint_file(path->c_str(), &error);
    report_record("fp_ring_saved", *path, records, error);
  }
  if (const auto path = record_path("GBAVANTRO_IRQ_LOG")) {
    std::string error;
    const std::uint32_t records = save_irq_log_file(path->c_str(), &error);
    report_record("irq_log_saved", *path, records, error);
  }
  if (const auto path = record_path("GBAVANTRO_SWI_LOG")) {
    std::string error;
    const std::uint32_t records = save_swi_log_file(path->c_str(), &error);
    report_record("swi_log_saved", *path, records, error);
  }
  if (const auto path = record_path("GBAVANTRO_IWRAM_DUMP")) write_iwram_dump(s, *path);
  // Redirected output may be buffered, so the saved lines are pushed out here.
  std::fflush(stdout);
}

void write_session_diagnostics(const GameSession& s, const char* reason, std::uint64_t frame) {
  const RunOptions& o = s.options;
  if (o.touch_provider == nullptr && o.game_diagnostics == nullptr) return;
  if (!env::is_on("GBAVANTRO_SESSION_DIAGNOSTICS", env::Rule::kOnWhenSet)) return;
  std::error_code ignored;
  // A failure here is left to the write below, which then reports it.
  std::filesystem::create_directories(kDiagnosticsFolder, ignored);
  const long long now = static_cast<long long>(std::time(nullptr));
  char name[128];
  // Time 1000, frame 600 and reason "exit" give "diagnostics/session-1000-600-exit.json". Pruning
  // relies on this prefix and extension. Even with 20-character numbers, "terminating" makes 78
  // characters, within the buffer.
  std::snprintf(name, sizeof name, "%s/session-%lld-%" PRIu64 "-%s.json", kDiagnosticsFolder, now, frame, reason);

  std::string content;
  content.reserve(kDiagnosticsReserve);
  debug::JsonWriter w(content);
  w.begin_object().member("reason", reason).member("unix_time", now).member("frame", frame);
  // Raw text enters the document unquoted, so it must already be one complete JSON value.
  w.key("touch").raw(TouchHub::instance().diagnostics_json()).key("game");
  std::string game;
  if (o.game_diagnostics != nullptr) o.game_diagnostics(&append_game_text, &game);
  // The key is already written and needs a value, so null stands in when there is no callback or
  // it produced nothing.
  if (game.empty()) {
    w.null();
  } else {
    w.raw(game);
  }
  w.end_object();
  content += '\n';

  platform::AtomicWriteFailure failure;
  // The span only views content, which must stay unchanged until the write returns.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  // Returning on failure skips the pruning, so a failed write costs no older snapshot.
  if (!platform::write_file_atomic(name, bytes, failure)) {
    std::fprintf(stderr, "[gbavantro:runtime] session diagnostics write FAILED: %s\n",
                 failure.path.empty() ? name : failure.path.c_str());
    return;
  }
  // Runs after the write, so the new file counts among those kept.
  prune_diagnostics();
  std::fprintf(stderr, "[gbavantro:runtime] session diagnostics (%s): %s (%zu bytes)\n", reason, name, content.size());
}

}  // namespace gbavantro
