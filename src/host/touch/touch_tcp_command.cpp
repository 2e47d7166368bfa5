// Touch commands: a cheap text check first, so the ordinary debug commands that pass through
// here on every request are not parsed twice; then the JSON reader and the command table.
#include "host/touch/touch_tcp_command.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "debug/server/json_writer.h"
#include "host/touch/json_reader.h"
#include "host/touch/touch_hub.h"

namespace gbavantro {
namespace {

using json::Value;

constexpr std::size_t kShortestCommand = 7;  // a quote and "touch_"
constexpr long long kDefaultTapHold = 4;
constexpr long long kDefaultLongPressHold = 40;
constexpr long long kDefaultFramesPerPoint = 2;
constexpr long long kDefaultHoldEndFrames = 1;
constexpr long long kDefaultEventLimit = 512;
constexpr long long kDefaultSynthLimit = 1024;
// The fingers of a multi-finger tap use pointers 100, 101 and 102; the request's own pointer is
// not used for them.
constexpr std::int32_t kFingerTapFirstPointer = 100;
constexpr float kFingerTapSpacing = 12.0f;
constexpr std::uint32_t kFingerTapUpFrame = 4;
constexpr const char* kOk = "{\"ok\":true}";
// Positions beyond any window by far. Within it, every mapping between view and drawable pixels
// and every velocity the recogniser derives stays a finite single-precision number.
constexpr double kCoordinateLimit = 1'000'000.0;
constexpr const char* kNotFinite = "numbers must be finite";
constexpr const char* kCoordinateOutOfRange = "coordinates must lie within -1000000..1000000";

// Looks for the opening quote and prefix anywhere in the line, so a match inside another member
// also passes; touch_tcp_command() settles it by the parsed cmd.
bool looks_like_touch_command(const std::string& line) {
  if (line.size() < kShortestCommand) return false;
  return line.find("\"touch_") != std::string::npos || line.find("\"key_synth\"") != std::string::npos;
}

// Holds the parsed root by reference, so it must not outlive the Value in touch_tcp_command().
struct Request {
  const Value& root;
  bool drawable_space;
  std::int32_t pointer;
};

// A number too large for a double (1e999) reads as infinite; such a request is refused whole.
bool all_numbers_finite(const Value& v) {
  if (v.type == Value::kNumber) return std::isfinite(v.number);
  for (const Value& element : v.array) {
    if (!all_numbers_finite(element)) return false;
  }
  for (const auto& [name, member] : v.object) {
    if (!all_numbers_finite(member)) return false;
  }
  return true;
}

// A coordinate inside the limit, as single precision; false when it lies outside.
bool coordinate_value(double number, float& out) {
  // Written as a negated <= so that a NaN, for which every such comparison is false, is refused
  // too.
  if (!(std::fabs(number) <= kCoordinateLimit)) return false;
  out = static_cast<float>(number);
  return true;
}

// "x"/"y" and point coordinates accept JSON numbers only; anything else reads as 0.
bool position(const Value& object, float& x, float& y) {
  return coordinate_value(object.num("x", 0), x) && coordinate_value(object.num("y", 0), y);
}

// Keeps the value modulo 2^32: -1 becomes 4294967295 and 4294967296 becomes 0, so callers that
// need at least one frame check for 0 after the conversion.
std::uint32_t low32(std::int64_t value) { return static_cast<std::uint32_t>(value); }

// Negative numbers turn into very large ones. A since of -1 becomes the largest value, which the
// hub's ring pages read as "from the oldest kept", and a limit of -1 in effect removes the limit.
unsigned long long u64_member(const Value& root, const char* name, long long fallback) {
  return static_cast<unsigned long long>(root.integer(name, fallback));
}

std::string queued(std::vector<TouchScriptStep> steps) {
  // Counted before the move below, after which the vector's size can no longer be relied on.
  const std::size_t count = steps.size();
  TouchHub::instance().queue_script(std::move(steps));
  std::string reply;
  debug::JsonWriter(reply).begin_object().member("ok", true).member("queued_steps", count).end_object();
  return reply;
}

// The coordinates stay in the request's space and the flag travels with them; unlike
// immediate_event(), nothing is mapped here.
TouchScriptStep step(const Request& r, std::uint32_t frame, TouchPhase phase, std::int32_t pointer, float x,
                     float y) {
  TouchScriptStep s;
  s.frame = frame;
  s.phase = phase;
  s.pointer = pointer;
  s.x = x;
  s.y = y;
  s.drawable_space = r.drawable_space;
  return s;
}

// Submits one event at once instead of queueing a script. The event carries both drawable and view
// positions, so whichever pair the request gives, the other is derived from it.
std::string immediate_event(const Request& r, TouchPhase phase) {
  float x = 0;
  float y = 0;
  if (!position(r.root, x, y)) return json::error_reply(kCoordinateOutOfRange);
  TouchHub& hub = TouchHub::instance();
  TouchEvent event;
  event.t_ms = touch_clock_ms();
  event.pointer = r.pointer;
  event.phase = phase;
  event.source = TouchSource::kTcp;
  if (r.drawable_space) {
    event.dx = x;
    event.dy = y;
    event.in_view = hub.drawable_to_view(x, y, &event.vx, &event.vy);
  } else {
    event.vx = x;
    event.vy = y;
    hub.view_to_drawable(x, y, &event.dx, &event.dy);
    const TouchPresentation p = hub.presentation();
    // The right and bottom edges are outside: in a view 240 wide, 239.5 is in and 240 is not. A
    // point outside is still submitted, only with in_view false.
    event.in_view = x >= 0 && y >= 0 && x < static_cast<float>(p.view_w) && y < static_cast<float>(p.view_h);
  }
  hub.submit(event);
  return kOk;
}

// Hands the hub a finished gesture, with no touch events behind it. The braces zero the members
// that are not set here, such as the positions.
std::string back_gesture() {
  Gesture g{};
  g.kind = GestureKind::kBack;
  g.t_ms = touch_clock_ms();
  g.fingers = 1;
  g.source = TouchSource::kTcp;
  g.swipe = SwipeDirection::kNone;
  TouchHub::instance().submit_gesture(g);
  return kOk;
}

std::string press(const Request& r, long long default_hold) {
  std::uint32_t hold = low32(r.root.integer("hold_frames", default_hold));
  // At least one frame, so that the up step comes in a later frame than the down.
  if (hold == 0) hold = 1;
  float x = 0;
  float y = 0;
  if (!position(r.root, x, y)) return json::error_reply(kCoordinateOutOfRange);
  return queued({step(r, 0, TouchPhase::kDown, r.pointer, x, y), step(r, hold, TouchPhase::kUp, r.pointer, x, y)});
}

// All downs come in frame 0 and all ups in frame 4, so the fingers are down together. Three
// fingers at x = 50 land at 50, 62 and 74, in the units of the request's space.
std::string finger_tap(const Request& r, int fingers) {
  float x = 0;
  float y = 0;
  if (!position(r.root, x, y)) return json::error_reply(kCoordinateOutOfRange);
  std::vector<TouchScriptStep> steps;
  for (int i = 0; i < fingers; ++i) {
    steps.push_back(step(r, 0, TouchPhase::kDown, kFingerTapFirstPointer + i, x + kFingerTapSpacing * i, y));
  }
  for (int i = 0; i < fingers; ++i) {
    steps.push_back(
        step(r, kFingerTapUpFrame, TouchPhase::kUp, kFingerTapFirstPointer + i, x + kFingerTapSpacing * i, y));
  }
  return queued(std::move(steps));
}

// Puts the points at even frame distances and lifts after the last. Three points with the defaults
// give down at 0, moves at 2 and 4, and up at 5. A bad point refuses the whole drag, as nothing is
// queued before all points have been read.
std::string drag(const Request& r) {
  const Value* points = r.root.get("points");
  if (points == nullptr || points->type != Value::kArray || points->array.size() < 2) {
    return json::error_reply("touch_drag needs points:[[x,y],...] (>=2)");
  }
  std::uint32_t per_point = low32(r.root.integer("frames_per_point", kDefaultFramesPerPoint));
  if (per_point == 0) per_point = 1;
  std::uint32_t hold_end = low32(r.root.integer("hold_end_frames", kDefaultHoldEndFrames));
  if (hold_end == 0) hold_end = 1;
  std::vector<TouchScriptStep> steps;
  std::uint32_t frame = 0;
  for (std::size_t i = 0; i < points->array.size(); ++i) {
    const Value& point = points->array[i];
    if (point.type != Value::kArray || point.array.size() < 2 || point.array[0].type != Value::kNumber ||
        point.array[1].type != Value::kNumber) {
      return json::error_reply("touch_drag point must be [x,y]");
    }
    float x = 0;
    float y = 0;
    if (!coordinate_value(point.array[0].number, x) || !coordinate_value(point.array[1].number, y)) {
      return json::error_reply(kCoordinateOutOfRange);
    }
    frame = static_cast<std::uint32_t>(i) * per_point;
    steps.push_back(step(r, frame, i == 0 ? TouchPhase::kDown : TouchPhase::kMove, r.pointer, x, y));
  }
  // The up step repeats the last position, so the finger rests there for hold_end frames and lifts
  // without moving.
  const TouchScriptStep last = steps.back();
  steps.push_back(step(r, frame + hold_end, TouchPhase::kUp, r.pointer, last.x, last.y));
  return queued(std::move(steps));
}

// Names must match exactly, lower case included; on failure phase is left as it was.
bool phase_from_name(const std::string& name, TouchPhase& phase) {
  static constexpr struct {
    const char* name;
    TouchPhase phase;
  } kPhases[] = {{"down", TouchPhase::kDown}, {"move", TouchPhase::kMove}, {"up", TouchPhase::kUp},
                 {"cancel", TouchPhase::kCancel}};
  for (const auto& entry : kPhases) {
    if (name == entry.name) {
      phase = entry.phase;
      return true;
    }
  }
  return false;
}

// Frames are passed on as given, neither sorted nor checked for a matching down and up. One bad
// step refuses the whole script; an empty list is accepted and reports 0 queued steps.
std::string script(const Request& r) {
  const Value* list = r.root.get("steps");
  if (list == nullptr || list->type != Value::kArray) {
    return json::error_reply("touch_script needs steps:[{f,phase,pointer,x,y}]");
  }
  std::vector<TouchScriptStep> steps;
  for (const Value& element : list->array) {
    const Value* phase_member = element.get("phase");
    TouchPhase phase{};
    if (phase_member == nullptr || phase_member->type != Value::kString ||
        !phase_from_name(phase_member->string, phase)) {
      return json::error_reply("touch_script step needs phase down|move|up|cancel");
    }
    float x = 0;
    float y = 0;
    if (!position(element, x, y)) return json::error_reply(kCoordinateOutOfRange);
    const auto pointer = static_cast<std::int32_t>(element.integer("pointer", 0));
    steps.push_back(step(r, low32(element.integer("f", 0)), phase, pointer, x, y));
  }
  return queued(std::move(steps));
}

std::string run(const std::string& cmd, const Request& r) {
  const TouchHub& hub = TouchHub::instance();
  if (cmd == "touch_status") return hub.status_json();
  if (cmd == "touch_events") {
    return hub.events_json(u64_member(r.root, "since", 0), u64_member(r.root, "limit", kDefaultEventLimit));
  }
  if (cmd == "touch_gestures") {
    return hub.gestures_json(u64_member(r.root, "since", 0), u64_member(r.root, "limit", kDefaultEventLimit));
  }
  if (cmd == "key_synth") {
    return hub.key_synth_json(u64_member(r.root, "since_frame", 0), u64_member(r.root, "limit", kDefaultSynthLimit));
  }
  if (cmd == "touch_back") return back_gesture();
  if (cmd == "touch_down") return immediate_event(r, TouchPhase::kDown);
  if (cmd == "touch_move") return immediate_event(r, TouchPhase::kMove);
  if (cmd == "touch_up") return immediate_event(r, TouchPhase::kUp);
  if (cmd == "touch_cancel") return immediate_event(r, TouchPhase::kCancel);
  if (cmd == "touch_tap") return press(r, kDefaultTapHold);
  if (cmd == "touch_long_press") return press(r, kDefaultLongPressHold);
  if (cmd == "touch_two_finger_tap") return finger_tap(r, 2);
  if (cmd == "touch_three_finger_tap") return finger_tap(r, 3);
  if (cmd == "touch_drag") return drag(r);
  if (cmd == "touch_script") return script(r);
  return json::error_reply("unknown touch command");
}

}  // namespace

// False means the line is not a touch command, and reply is then untouched. True means reply is
// filled, also when the command failed.
bool touch_tcp_command(const std::string& line, std::string& reply) {
  if (!looks_like_touch_command(line)) return false;
  Value root;
  if (!json::parse(line, root, nullptr) || root.type != Value::kObject) return false;
  const std::string cmd = root.str("cmd", "");
  // Comes before the check of the numbers, so that a command meant for another handler is passed
  // on rather than refused here.
  if (cmd.rfind("touch_", 0) != 0 && cmd != "key_synth") return false;
  if (!all_numbers_finite(root)) {
    reply = json::error_reply(kNotFinite);
    return true;
  }
  // Any space other than "drawable", a misspelt one included, is taken as view.
  const Request request{root, root.str("space", "view") == "drawable",
                        static_cast<std::int32_t>(low32(root.integer("pointer", 0)))};
  reply = run(cmd, request);
  return true;
}

}  // namespace gbavantro
