// Input trace parsing, recording and replay. Trace lines are outside input: every number is
// parsed with its range checked, and a refused trace changes nothing on disk.
#include "runner/debug_modes/input_trace.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/env_switch.h"
#include "platform/kept_output.h"
#include "platform/null_device.h"
#include "platform/printable_text.h"
#include "runner/config/file_read.h"
#include "runner/startup/game_session.h"

namespace gbavantro {
namespace {

constexpr const char* kRecordLabel = "[gbavantro:runtime] input recording";
constexpr const char* kTraceHeader = "# gbavantro-keyinput-v1\n# frame,keyinput_active_low\n";
// The GBA has ten keys, one bit each, and a 0 bit means pressed. With nothing held the state is
// 0x3FF.
constexpr unsigned long kKeyMask = 0x3FF;
constexpr int kDecimal = 10;
constexpr int kHex = 16;

// An unset variable and an empty one both read as "", so either way the feature is off.
std::string non_empty_value(const char* name) { return env::value(name).value_or(""); }  // plain value

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::optional<ReplayEvent> parse_trace_line(std::string_view line) {
  // strtoull and strtoul need a terminated string; a line is short.
  const std::string text(line);
  const char* p = text.c_str();
  if (!is_digit(*p)) return std::nullopt;  // no sign, no space: a frame is plain decimal
  errno = 0;
  char* end = nullptr;
  const unsigned long long frame = std::strtoull(p, &end, kDecimal);
  if (errno == ERANGE || end == p || *end != ',') return std::nullopt;
  p = end + 1;
  // The tests run left to right and stop at the terminator, so a short line is never read past its
  // end. Asking for a hex digit after the prefix also keeps out the space or sign that strtoul
  // would accept.
  if (p[0] != '0' || (p[1] != 'x' && p[1] != 'X') || !is_hex_digit(p[2])) return std::nullopt;
  errno = 0;
  // The end position is not checked, which is what lets text follow the keys. "12,0x03FE" gives
  // frame 12 and keys 0x3FE.
  const unsigned long keys = std::strtoul(p + 2, &end, kHex);
  if (errno == ERANGE || keys > kKeyMask) return std::nullopt;
  return ReplayEvent{frame, static_cast<std::uint16_t>(keys)};
}

TraceParse parse_input_trace(std::string_view text) {
  TraceParse out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t eol = text.find('\n', at);
    // The last line may lack a newline; at then becomes size + 1 and ends the loop.
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(at, eol - at);
    at = eol + 1;
    // Accepts traces saved with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::optional<ReplayEvent> event = parse_trace_line(line);
    // Equal frames pass and only a falling one is refused. Replay relies on this order, since it
    // searches forward only.
    if (!event || (!out.events.empty() && event->frame < out.events.back().frame)) {
      // Copied, because line is just a view into the caller's text. The events read so far are
      // dropped, so a refused trace never comes with a partial list.
      out.bad_line = std::string(line);
      out.events.clear();
      return out;
    }
    out.events.push_back(*event);
  }
  return out;
}

bool start_input_replay(GameSession& s) {
  const std::string record = non_empty_value("GBAVANTRO_INPUT_RECORD");
  const std::string replay = non_empty_value("GBAVANTRO_INPUT_REPLAY");
  // Tested before the replay file is read, and start_input_recording opens its output only in a
  // later call, so this refusal leaves an existing recording untouched.
  if (!record.empty() && !replay.empty()) {
    std::fprintf(stderr,
                 "[gbavantro:runtime] GBAVANTRO_INPUT_RECORD and GBAVANTRO_INPUT_REPLAY are mutually exclusive\n");
    return false;
  }
  if (replay.empty()) {
    if (!s.args.quiet) std::printf("input_replay=DISABLED\n");
    return true;
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!read_file(platform::host_path(replay), &bytes, &error)) {
    std::fprintf(stderr, "[gbavantro:runtime] could not open input trace %s\n", replay.c_str());
    return false;
  }
  // The file's bytes are viewed, not copied, so bytes must live until parsing is done. The view
  // carries its own length and needs no terminator.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  TraceParse parsed = parse_input_trace(text);
  if (parsed.bad_line) {
    std::fprintf(stderr, "[gbavantro:runtime] invalid input trace line: %s\n", parsed.bad_line->c_str());
    return false;
  }
  // apply_input_replay indexes the list without checking for an empty one, so active may only be
  // set with at least one event.
  if (parsed.events.empty()) {
    std::fprintf(stderr, "[gbavantro:runtime] input trace has no events: %s\n", replay.c_str());
    return false;
  }
  InputReplay& r = s.services.replay;
  r.events = std::move(parsed.events);
  r.active = true;
  if (!s.args.quiet) std::printf("input_replay=ENABLED path=\"%s\" events=%zu\n", replay.c_str(), r.events.size());
  std::fflush(stdout);
  return true;
}

bool start_input_recording(GameSession& s) {
  const std::string path = non_empty_value("GBAVANTRO_INPUT_RECORD");
  if (path.empty()) return true;
  // The null-device name asks for no file: nothing would be kept, so nothing is recorded.
  if (platform::is_null_device_name(path)) return true;
  std::string error;
  std::unique_ptr<platform::KeptOutput> out = platform::KeptOutput::open(kRecordLabel, path, &error);
  if (!out) {
    std::fprintf(stderr, "[gbavantro:runtime] could not create input trace %s: %s\n",
                 platform::printable(path).c_str(), platform::printable(error).c_str());
    return false;
  }
  // Both header lines begin with '#', so parse_input_trace skips them when the recording is
  // replayed.
  std::fputs(kTraceHeader, out->stream());
  out->flush();
  s.services.record.out = std::move(out);
  if (!s.args.quiet) {
    std::printf("input_record=ENABLED path=\"%s\"\n", path.c_str());
    std::fflush(stdout);
  }
  return true;
}

bool stop_input_recording(GameSession& s) {
  InputRecording& r = s.services.record;
  // finish() has to run before the reset, as its result decides the return value. With no
  // recording open the answer is true.
  const bool kept = !r.out || r.out->finish();
  r.out.reset();
  return kept;
}

void record_input(GameSession& s) {
  InputRecording& r = s.services.record;
  if (!r.out || r.out->failed()) return;
  const gba::GbaIo& io = s.bus->io;
  // Keys are active low, so AND makes a key count as pressed when either source presses it: 0x3FE
  // & 0x3FD is 0x3FC, with both keys down.
  const std::uint16_t effective = io.keys_physical & io.keys_synthesized & kKeyMask;
  // Before the first line r.last holds no recorded state, so the written flag forces that line
  // out. After that only changes are stored.
  if (r.written && effective == r.last) return;
  // Matches what parse_trace_line accepts: decimal frame, comma, 0x and hex keys.
  std::fprintf(r.out->stream(), "%" PRIu64 ",0x%04X\n", s.ppu->frame_count, unsigned{effective});
  r.out->flush();
  r.written = true;
  r.last = effective;
}

void apply_input_replay(GameSession& s) {
  InputReplay& r = s.services.replay;
  if (!r.active) return;
  const std::uint64_t frame = s.ppu->frame_count;
  while (r.next + 1 < r.events.size() && r.events[r.next + 1].frame <= frame) ++r.next;
  // Once the loop has moved to the newest event that is due, its keys are set again on each call
  // and stay in force after the last event. With events at 10, 20 and 30, frame 25 uses the one at
  // 20. The test matters only before the first event, when the keys are left alone.
  if (r.events[r.next].frame <= frame) s.bus->io.set_keyinput(r.events[r.next].keys);
}

}  // namespace gbavantro
