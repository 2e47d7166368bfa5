// The hub's reports byte for byte: member order and number formats are what tools read, and
// the paging arithmetic of the three rings decides which entries a page holds.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "host/touch/touch_hub.h"

namespace gbavantro {
namespace {

// Hand-built events, gestures and key samples go into a TouchHub, and its JSON reports are
// compared as text. Small hubs are checked against exact strings, while long loops overfill the
// rings and seqs() and frames() pick out which entries a page holds. Event and gesture pages start
// after the sequence number given, whereas key pages start at the frame given. The second argument
// limits the page, with 0 standing for a default size. This helper builds a move event with a
// given view x.
TouchEvent event_at(float vx) {
  TouchEvent e;
  e.phase = TouchPhase::kMove;
  e.pointer = 9;  // never down: the recogniser ignores it, the history keeps it
  e.vx = vx;
  return e;
}

// The "seq" values of a page, in order.
std::string seqs(const std::string& page) {
  std::string out;
  for (std::size_t at = page.find("\"seq\":"); at != std::string::npos; at = page.find("\"seq\":", at + 1)) {
    const std::size_t end = page.find(',', at);
    if (!out.empty()) out += ' ';
    // The value starts after the 6 characters of "seq": and runs to the next comma, so another
    // member has to follow it.
    out += page.substr(at + 6, end - at - 6);
  }
  return out;
}

// Returns the first and last frame numbers of a page as "first-last" and puts the number of
// entries in *count. The count exposes gaps: 19990-20000 must hold 11. A page with no entries
// gives "-" and 0.
std::string frames(const std::string& page, std::size_t* count) {
  *count = 0;
  std::string first, last;
  for (std::size_t at = page.find("\"frame\":"); at != std::string::npos; at = page.find("\"frame\":", at + 1)) {
    const std::string value = page.substr(at + 8, page.find(',', at) - at - 8);
    if (first.empty()) first = value;
    last = value;
    ++*count;
  }
  return first + "-" + last;
}

TEST(TouchHubReports, FreshHub) {
  TouchHub hub;
  EXPECT_EQ(hub.status_json(),
            "{\"ok\":true,\"claims\":0,\"active_pointers\":0,\"script_pending\":0,\"script_clock\":false,"
            "\"events\":0,\"gestures\":0,\"synth_frames\":0,\"drawable\":[960,640],\"layout\":[0,0,960,640],"
            "\"view\":[240,160],\"margins\":[0,0,0,0],\"px_per_mm\":6.000,\"insets\":[0,0,0,0]}");
  EXPECT_EQ(hub.events_json(0, 0), "{\"ok\":true,\"total\":0,\"oldest\":0,\"newest\":0,\"events\":[]}");
  EXPECT_EQ(hub.gestures_json(0, 0), "{\"ok\":true,\"total\":0,\"oldest\":0,\"newest\":0,\"gestures\":[]}");
  EXPECT_EQ(hub.key_synth_json(0, 0), "{\"ok\":true,\"total\":0,\"samples\":[]}");
  EXPECT_EQ(hub.diagnostics_json(), "{\"status\":" + hub.status_json() + ",\"events\":" + hub.events_json(0, 0) +
                                        ",\"gestures\":" + hub.gestures_json(0, 0) +
                                        ",\"key_synth\":" + hub.key_synth_json(0, 0) + "}");
}

TEST(TouchHubReports, StatusFollowsThePresentation) {
  TouchHub hub;
  // Members not set below keep their defaults, which is why the layout still reports a size of 960
  // x 640.
  TouchPresentation p;
  p.drawable_w = 1280;
  p.drawable_h = 720;
  p.rect_x = 160;
  p.rect_y = -3;
  p.margin_left = 4;
  p.margin_bottom = 7;
  p.px_per_mm = 3.7795f;
  p.inset_top = -2;
  hub.set_presentation(p);
  hub.set_claims(0x22);
  const std::string status = hub.status_json();
  // Claims are printed in decimal: 0x22 is 34.
  EXPECT_NE(status.find("\"claims\":34,"), std::string::npos) << status;
  EXPECT_NE(status.find("\"drawable\":[1280,720],\"layout\":[160,-3,960,640],\"view\":[240,160],"
                        "\"margins\":[4,0,0,7],\"px_per_mm\":3.780,\"insets\":[0,-2,0,0]}"),
            std::string::npos)
      << status;
}

TEST(TouchHubReports, EventMembersAndFormatsWhateverTheLocale) {
  // Where the locale is missing, setlocale changes nothing and the test runs with the current one.
  // With a decimal comma, locale-dependent formatting would break the JSON numbers.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale, where installed
  TouchHub hub;
  TouchEvent e = event_at(-0.004f);
  // This is above the signed 32-bit maximum of 2147483647, so it must be printed as unsigned.
  e.t_ms = 4000000000u;
  e.pointer = -5;
  e.source = TouchSource::kTcp;
  // 12.25 is exact in binary, and the tie at one decimal goes to the even digit, giving 12.2.
  // Small negatives keep their sign as -0.0.
  e.dx = 12.25f;
  e.dy = -0.04f;
  e.vy = 159.999f;
  e.in_view = true;
  hub.submit(e);
  TouchEvent odd = event_at(1);
  odd.phase = static_cast<TouchPhase>(7);
  odd.source = static_cast<TouchSource>(9);
  hub.submit(odd);
  EXPECT_EQ(hub.events_json(0, 1),
            "{\"ok\":true,\"total\":2,\"oldest\":1,\"newest\":2,\"events\":[{\"seq\":1,\"t_ms\":4000000000,"
            "\"frame\":0,\"pointer\":-5,\"phase\":\"move\",\"source\":\"tcp\",\"dx\":12.2,\"dy\":-0.0,"
            "\"vx\":-0.00,\"vy\":160.00,\"in_view\":true}]}");
  const std::string second = hub.events_json(1, 0);
  EXPECT_NE(second.find("\"phase\":\"unknown\",\"source\":\"unknown\""), std::string::npos) << second;
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(TouchHubReports, GestureMembersAndFallbackNames) {
  TouchHub hub;
  Gesture g;
  g.kind = static_cast<GestureKind>(12);
  // An unknown swipe direction reads "none", while an unknown kind reads "unknown".
  g.swipe = static_cast<SwipeDirection>(7);
  g.pointer = 3;
  g.t_ms = 77;
  // The nearest float lies just under 1.005, so two decimals give 1.00; likewise -123.45f prints
  // as -123.4, and 0.05f, just above 0.05, as 0.1.
  g.x = 1.005f;
  g.y = 2;
  g.start_x = -3.5f;
  g.start_y = 4;
  g.velocity_x = -123.45f;
  g.velocity_y = 0.05f;
  g.duration_ms = 250;
  g.fingers = 3;
  g.start_in_view = true;
  g.source = TouchSource::kMouse;
  hub.submit_gesture(g);
  EXPECT_EQ(hub.gestures_json(0, 0),
            "{\"ok\":true,\"total\":1,\"oldest\":1,\"newest\":1,\"gestures\":[{\"seq\":1,\"kind\":\"unknown\","
            "\"t_ms\":77,\"frame\":0,\"pointer\":3,\"x\":1.00,\"y\":2.00,\"start_x\":-3.50,\"start_y\":4.00,"
            "\"velocity_x\":-123.4,\"velocity_y\":0.1,\"duration_ms\":250,\"swipe\":\"none\",\"fingers\":3,"
            "\"start_in_view\":true,\"source\":\"mouse\"}]}");
}

TEST(TouchHubReports, EventPagesAfterTheRingWrapped) {
  TouchHub hub;
  // The ring keeps the newest 8192 events, so 10000 - 8192 = 1808 are gone and the oldest left is
  // 1809. A default page then ends at 1809 + 511 = 2320.
  for (int i = 0; i < 10000; ++i) hub.submit(event_at(0));
  const std::string first = hub.events_json(0, 0);
  EXPECT_EQ(first.rfind("{\"ok\":true,\"total\":10000,\"oldest\":1809,\"newest\":10000,\"events\":[", 0), 0u);
  std::string list = seqs(first);
  EXPECT_EQ(list.substr(0, 10), "1809 1810 ");
  EXPECT_EQ(list.substr(list.rfind(' ') + 1), "2320");  // 512 entries by default
  EXPECT_EQ(seqs(hub.events_json(100, 2)), "1809 1810");  // before the oldest kept
  EXPECT_EQ(seqs(hub.events_json(9997, 0)), "9998 9999 10000");
  EXPECT_EQ(seqs(hub.events_json(10000, 0)), "");
  EXPECT_EQ(seqs(hub.events_json(~0ull, 1)), "1809");  // since + 1 wraps to 0

  TouchHub small;
  for (int i = 0; i < 10; ++i) small.submit(event_at(0));
  EXPECT_EQ(seqs(small.events_json(5, 3)), "6 7 8");
}

TEST(TouchHubReports, GesturePagesAfterTheRingWrapped) {
  TouchHub hub;
  // Here 4096 gestures are kept: 5000 - 4096 = 904 are gone, which leaves 905 as the oldest.
  for (int i = 0; i < 5000; ++i) hub.submit_gesture(Gesture{});
  const std::string first = hub.gestures_json(0, 3);
  EXPECT_EQ(first.rfind("{\"ok\":true,\"total\":5000,\"oldest\":905,\"newest\":5000,\"gestures\":[", 0), 0u);
  EXPECT_EQ(seqs(first), "905 906 907");
  EXPECT_EQ(seqs(hub.gestures_json(4998, 0)), "4999 5000");
}

TEST(TouchHubReports, KeySynthPages) {
  TouchHub hub;
  for (std::uint64_t frame = 1; frame <= 20000; ++frame) {
    // The last field holds the low ten bits of the frame number, so frame 20000 reports 20000 - 19
    // * 1024 = 544.
    hub.record_key_synth({frame, 0x3FF, 0x3FE, static_cast<std::uint16_t>(frame & 0x3FF)});
  }
  std::size_t count = 0;
  // The start frame is itself included, so 19990 to 20000 makes 11 samples.
  const std::string tail = hub.key_synth_json(19990, 0);
  EXPECT_EQ(frames(tail, &count), "19990-20000");
  EXPECT_EQ(count, 11u);
  EXPECT_NE(tail.find("{\"frame\":20000,\"host\":1023,\"synth\":1022,\"composed\":544}"), std::string::npos);
  // With 16384 samples kept, the oldest is 20000 - 16384 + 1 = 3617, and the default page of 1024
  // ends at 4640.
  EXPECT_EQ(frames(hub.key_synth_json(0, 0), &count), "3617-4640");
  EXPECT_EQ(count, 1024u);
  EXPECT_EQ(frames(hub.key_synth_json(19000, 5), &count), "19000-19004");
  EXPECT_EQ(hub.key_synth_json(0, 1).rfind("{\"ok\":true,\"total\":20000,\"samples\":[", 0), 0u);
}

}  // namespace
}  // namespace gbavantro
