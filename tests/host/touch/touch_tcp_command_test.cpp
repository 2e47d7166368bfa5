// Touch commands against the process-wide hub: which lines are taken, the scripts they queue
// (seen through the hub's drain, frame by frame) and the immediate events they submit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/touch/touch_hub.h"
#include "host/touch/touch_tcp_command.h"

namespace gbavantro {
namespace {

// Sends command lines as the debug server would and watches their effect on the one hub of the
// process. Scripted commands queue steps that drain releases frame by frame, so a test queues,
// plays enough frames to finish the script and compares what came out. Immediate commands are
// looked up in the hub's recorded events instead. As the hub outlives each test, its script,
// counters and presentation carry over: scripts must be played out, and recorded events are
// addressed from a base count.
struct Played {
  unsigned long long frame;
  TouchPhase phase;
  std::int32_t pointer;
  float x, y;
};

// Drains the hub from frame 0 and collects the scripted events with the frame they came on.
std::vector<Played> play(int frames) {
  std::vector<Played> out;
  for (int f = 0; f < frames; ++f) {
    // The loop's reference to the events member keeps the whole returned drain alive until the
    // loop ends.
    for (const TouchEvent& e : TouchHub::instance().drain(static_cast<unsigned long long>(f), 0).events) {
      // Positions are kept in view coordinates, the space the scripts below are written in.
      out.push_back({e.frame, e.phase, e.pointer, e.vx, e.vy});
    }
  }
  return out;
}

std::string command(const std::string& line) {
  // If a command is taken without an answer, this text shows up in the caller's comparison.
  std::string reply = "untouched";
  EXPECT_TRUE(touch_tcp_command(line, reply)) << line;
  return reply;
}

TEST(TouchTcpCommand, LinesThatAreNotTouchCommands) {
  // The prefix counts only as the start of the cmd string in a well-formed object. The lines put
  // it in another key, in an array, in an unclosed object or before trailing text, and key_synthx
  // shows that key_synth must match whole.
  const char* lines[] = {
      "",
      "\"touch_",  // too short to parse as an object at all
      R"({"cmd":"ping"})",
      R"({"cmd":"read_iwram","note":"touch_tap"})",
      R"({"cmd":"touch_tap")",
      R"(["touch_tap"])",
      R"({"cmd":5,"x":"touch_"})",
      R"({"cmd":"key_synthx","a":"key_synth"})",
      R"({"cmd":"touch_tap"} trailing)",
  };
  for (const char* line : lines) {
    std::string reply = "untouched";
    EXPECT_FALSE(touch_tcp_command(line, reply)) << line;
    // A refused line must leave the reply alone as well as return false.
    EXPECT_EQ(reply, "untouched");
  }
  // An unknown name with the touch_ prefix is still taken, and answered with an error instead of
  // being passed on.
  EXPECT_EQ(command(R"({"cmd":"touch_nope"})"), R"({"ok":false,"error":"unknown touch command"})");
  // White space around the object is accepted. The zero total relies on no key sample having been
  // recorded earlier in this process.
  EXPECT_EQ(command(" {\"cmd\":\"key_synth\"}\r\n"), R"({"ok":true,"total":0,"samples":[]})");
  // Also shows that asking for the status does not change it.
  EXPECT_EQ(command(R"({"cmd":"touch_status"})"), TouchHub::instance().status_json());
}

TEST(TouchTcpCommand, TapHoldFrames) {
  const struct {
    const char* line;
    // Frames from down to up: 0 is raised to 1 so the press lasts a frame, 4.9 is cut to 4, and
    // the defaults are 4 for a tap and 40 for a long press.
    unsigned long long up_frame;
  } cases[] = {
      {R"({"cmd":"touch_tap","x":120,"y":80,"hold_frames":0})", 1},
      {R"({"cmd":"touch_tap","x":120,"y":80,"hold_frames":4.9})", 4},
      {R"({"cmd":"touch_tap","x":120,"y":80})", 4},
      {R"({"cmd":"touch_long_press","x":120,"y":80})", 40},
  };
  // Frame numbers keep rising from case to case, 50 at a time, which is enough for the longest
  // hold of 40.
  unsigned long long base = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(command(c.line), R"({"ok":true,"queued_steps":2})");
    std::vector<Played> played;
    for (unsigned long long f = base; f < base + 50; ++f) {
      for (const TouchEvent& e : TouchHub::instance().drain(f, 0).events) {
        played.push_back({e.frame, e.phase, e.pointer, e.vx, e.vy});
      }
    }
    base += 50;
    ASSERT_EQ(played.size(), 2u) << c.line;
    EXPECT_EQ(played[1].phase, TouchPhase::kUp);
    // Only the distance is compared, because a script counts from the frame where it starts
    // playing.
    EXPECT_EQ(played[1].frame - played[0].frame, c.up_frame) << c.line;
    EXPECT_FLOAT_EQ(played[1].x, 120);
  }
}

TEST(TouchTcpCommand, ThreeFingerTap) {
  EXPECT_EQ(command(R"({"cmd":"touch_three_finger_tap","x":100,"y":50,"pointer":7})"),
            R"({"ok":true,"queued_steps":6})");
  const std::vector<Played> played = play(6);
  ASSERT_EQ(played.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(played[i].frame, 0u);
    EXPECT_EQ(played[i].phase, TouchPhase::kDown);
    // The pointer 7 of the command is ignored: the fingers are always 100, 101 and 102, placed 12
    // view pixels apart at x 100, 112 and 124.
    EXPECT_EQ(played[i].pointer, 100 + i);
    EXPECT_FLOAT_EQ(played[i].x, 100.0f + 12 * i);
    EXPECT_EQ(played[3 + i].frame, 4u);
    EXPECT_EQ(played[3 + i].phase, TouchPhase::kUp);
    EXPECT_EQ(played[3 + i].pointer, 100 + i);
  }
}

TEST(TouchTcpCommand, DragScriptAndABadPointKeepsTheEarlierScript) {
  EXPECT_EQ(command(R"({"cmd":"touch_drag","points":[[0,0],[10,0],[20,0]],"frames_per_point":2,)"
                    R"("hold_end_frames":5,"pointer":3})"),
            R"({"ok":true,"queued_steps":4})");
  // The three refused drags fail on a point with one coordinate, on too few points and on a string
  // as a coordinate. None may touch the drag already queued, which is why it is played only
  // afterwards.
  EXPECT_EQ(command(R"({"cmd":"touch_drag","points":[[0,0],[5]]})"),
            R"({"ok":false,"error":"touch_drag point must be [x,y]"})");
  // The expected text contains a closing bracket followed by a quote, which would end a plain raw
  // string, hence the j delimiter.
  EXPECT_EQ(command(R"({"cmd":"touch_drag","points":[[0,0]]})"),
            R"j({"ok":false,"error":"touch_drag needs points:[[x,y],...] (>=2)"})j");
  EXPECT_EQ(command(R"({"cmd":"touch_drag","points":[[0,0],["1",2]]})"),
            R"({"ok":false,"error":"touch_drag point must be [x,y]"})");
  const std::vector<Played> played = play(12);
  ASSERT_EQ(played.size(), 4u);
  const TouchPhase phases[] = {TouchPhase::kDown, TouchPhase::kMove, TouchPhase::kMove, TouchPhase::kUp};
  // Two frames per point put the moves at 2 and 4, and the hold of 5 puts the up at 4 + 5 = 9. The
  // up repeats the last point, x 20.
  const unsigned long long at[] = {0, 2, 4, 9};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(played[i].phase, phases[i]);
    EXPECT_EQ(played[i].frame, at[i]);
    EXPECT_EQ(played[i].pointer, 3);
  }
  EXPECT_FLOAT_EQ(played[3].x, 20);
}

TEST(TouchTcpCommand, FreeScriptIsStableSortedByFrame) {
  // The steps arrive as frames 3, 0, 3 and 1, the last written as a hex string, and must play as
  // 0, 1, 3, 3. The two refused scripts that follow leave this one queued.
  EXPECT_EQ(command(R"({"cmd":"touch_script","steps":[{"f":3,"phase":"up","pointer":1},)"
                    R"({"f":0,"phase":"down","pointer":1,"x":5},{"f":3,"phase":"down","pointer":2},)"
                    R"({"f":"0x1","phase":"move","pointer":1,"x":6}]})"),
            R"({"ok":true,"queued_steps":4})");
  EXPECT_EQ(command(R"({"cmd":"touch_script","steps":[{"f":1,"phase":"hover"}]})"),
            R"({"ok":false,"error":"touch_script step needs phase down|move|up|cancel"})");
  EXPECT_EQ(command(R"({"cmd":"touch_script","steps":{}})"),
            R"({"ok":false,"error":"touch_script needs steps:[{f,phase,pointer,x,y}]"})");
  const std::vector<Played> played = play(5);
  ASSERT_EQ(played.size(), 4u);
  EXPECT_EQ(played[0].phase, TouchPhase::kDown);
  EXPECT_FLOAT_EQ(played[0].x, 5);
  EXPECT_EQ(played[1].frame, 1u);
  EXPECT_FLOAT_EQ(played[1].x, 6);
  EXPECT_EQ(played[2].frame, 3u);
  EXPECT_EQ(played[2].phase, TouchPhase::kUp);  // equal frames keep their order
  EXPECT_EQ(played[3].pointer, 2);

  command(R"({"cmd":"touch_tap"})");
  // An empty list is valid and replaces what was queued. Ten frames would have shown both events
  // of the default tap.
  EXPECT_EQ(command(R"({"cmd":"touch_script","steps":[]})"), R"({"ok":true,"queued_steps":0})");
  EXPECT_TRUE(play(10).empty());  // the empty script cleared the tap
}

// Events recorded so far, from the status report.
std::uint64_t events_so_far() {
  const std::string status = TouchHub::instance().status_json();
  // The 9 skips the key with its quotes and colon; stoull then stops at the first character that
  // is no digit.
  return std::stoull(status.substr(status.find("\"events\":") + 9));
}

TEST(TouchTcpCommand, ImmediateEventsAndTheInViewRule) {
  TouchPresentation p;  // 960x640 picture at the origin, factor 4
  TouchHub::instance().set_presentation(p);
  // Earlier tests have already added events to the shared hub, so the new ones are base + 1 to
  // base + 3.
  const std::uint64_t base = events_so_far();
  // One view pixel left of the picture: x -1 maps to -4 in the drawable and is out of view. The
  // pointer may be a hex string, here 16.
  EXPECT_EQ(command(R"({"cmd":"touch_down","x":-1,"y":10,"pointer":"0x10"})"), R"({"ok":true})");
  EXPECT_EQ(command(R"({"cmd":"touch_up","x":"5","y":true,"pointer":16})"), R"({"ok":true})");
  EXPECT_EQ(command(R"({"cmd":"touch_move","space":"drawable","x":400,"y":200})"), R"({"ok":true})");
  EXPECT_EQ(command(R"({"cmd":"touch_back"})"), R"({"ok":true})");
  const auto down = TouchHub::instance().recorded_event(base + 1);
  ASSERT_TRUE(down.has_value());
  EXPECT_FALSE(down->in_view);
  EXPECT_EQ(down->source, TouchSource::kTcp);
  EXPECT_EQ(down->pointer, 16);
  EXPECT_FLOAT_EQ(down->dx, -4);
  EXPECT_FLOAT_EQ(down->dy, 40);
  const auto up = TouchHub::instance().recorded_event(base + 2);
  // The string "5" and the value true are both read as 0, which lies inside the view.
  EXPECT_FLOAT_EQ(up->vx, 0);  // "x"/"y" take JSON numbers only
  EXPECT_FLOAT_EQ(up->vy, 0);
  EXPECT_TRUE(up->in_view);
  const auto move = TouchHub::instance().recorded_event(base + 3);
  EXPECT_TRUE(move->in_view);
  // Given in drawable pixels and converted back: 400 / 4 = 100 and 200 / 4 = 50.
  EXPECT_FLOAT_EQ(move->vx, 100);
  EXPECT_FLOAT_EQ(move->vy, 50);
  const std::string gestures = command(R"({"cmd":"touch_gestures"})");
  EXPECT_NE(gestures.find("\"kind\":\"back\""), std::string::npos) << gestures;
  EXPECT_NE(gestures.find("\"fingers\":1,\"start_in_view\":false,\"source\":\"tcp\"}"), std::string::npos);
}

TEST(TouchTcpCommand, EventsLimitTakesAnIntegerString) {
  // Forty moves guarantee enough events even when this test runs alone: since 4 with a limit of 16
  // needs numbers 5 to 20.
  for (int i = 0; i < 40; ++i) command(R"({"cmd":"touch_move","x":1,"y":1})");
  const std::string page = command(R"({"cmd":"touch_events","limit":"0x10","since":"4"})");
  std::size_t count = 0;
  for (std::size_t at = page.find("\"seq\":"); at != std::string::npos; at = page.find("\"seq\":", at + 1)) ++count;
  EXPECT_EQ(count, 16u);
  // since is exclusive, so the page begins at 5.
  EXPECT_NE(page.find("\"events\":[{\"seq\":5,"), std::string::npos) << page.substr(0, 120);
}

}  // namespace
}  // namespace gbavantro
