// The touch pad's layout at 96 dpi, its hit test and its drawing order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/touch/touch_pad.h"

namespace gbavantro {
namespace {

// Checks the touch pad as plain geometry and as a list of drawing calls, with no window. The
// helpers describe a drawable and the picture in it, compute_pad_layout turns that into shapes in
// drawable pixels, and the hit test and drawing tests work on the resulting layout. Sizes are
// physical, so expected pixels are millimetres times this factor: 6.5 mm gives the 24.6 px button
// radius. Drawing goes to a recording overlay that keeps names and colours but not positions.
constexpr float kMm96 = 3.7795277f;  // pixels per millimetre at 96 dpi

OverlayGeometry landscape() {
  OverlayGeometry g;
  g.drawable_w = 1280;
  g.drawable_h = 720;
  // The 960 px picture is centred, which leaves a margin of 160 px on either side; the d-pad's
  // expected x of 80 is the middle of the left one.
  g.rect = {160, 0, 960, 720, 0};
  g.view_w = 240;
  g.view_h = 160;
  g.px_per_mm = kMm96;
  return g;
}

OverlayGeometry portrait(int width, int height, int picture_h) {
  OverlayGeometry g;
  g.drawable_w = width;
  g.drawable_h = height;
  // The picture fills the width at the top, so the room for the controls is height - picture_h.
  g.rect = {0, 0, width, picture_h, 0};
  g.view_w = 240;
  g.view_h = 160;
  g.px_per_mm = kMm96;
  return g;
}

TEST(TouchPadLayout, Landscape1280x720) {
  const PadLayout l = compute_pad_layout(landscape(), TouchPadState{});
  const struct {
    const char* name;
    float got, expected;
  } kFields[] = {
      {"dpad x", l.dpad_x, 80.0f},       {"dpad y", l.dpad_y, 638.7f},        {"dpad half", l.dpad_half, 43.5f},
      {"dpad arm", l.dpad_arm, 34.0f},   {"a x", l.a_x, 1228.3f},             {"a y", l.a_y, 616.6f},
      {"b x", l.b_x, 1171.7f},           {"b y", l.b_y, 660.9f},              {"radius", l.a_radius, 24.6f},
      {"l x", l.l.x, 15.1f},             {"l y", l.l.y, 15.1f},               {"l w", l.l.w, 68.0f},
      {"l h", l.l.h, 28.3f},             {"r x", l.r.x, 1196.9f},             {"r y", l.r.y, 15.1f},
      {"select x", l.select.x, 587.1f},  {"start x", l.start.x, 651.3f},      {"pill y", l.select.y, 687.9f},
      {"pill w", l.start.w, 41.6f},      {"pill h", l.select.h, 17.0f},       {"toggle x", l.toggle.x, 1238.4f},
      {"toggle y", l.toggle.y, 686.9f},  {"toggle w", l.toggle.w, 30.2f},     {"toggle h", l.toggle.h, 21.8f},
  };
  // The table is rounded to one decimal, hence a tolerance just above half a tenth.
  for (const auto& f : kFields) EXPECT_NEAR(f.got, f.expected, 0.06f) << f.name;
  // The text rounds to whole pixels and gives the pills by their centre, not their corner: SELECT
  // is 587.1 + 41.6 / 2 = 607.9, printed as 608.
  EXPECT_EQ(pad_layout_text(l, {}),
            "host_window: pad insets=0,0,0,0 dpad=80,639 r=43 a=1228,617 b=1172,661 r=25 select=608,696 start=672,696");
}

TEST(TouchPadLayout, PortraitSizeFactor) {
  const struct {
    int width, height, picture_h;
    float b;
  } kCases[] = {
      {200, 1000, 133, 0.8275f},  // the width decides
      {150, 1000, 100, 0.65f},    // never below 0.65
      {400, 1000, 266, 1.0f},     // wide enough for full size
      // 40 mm below the picture: the band decides, 40 / 50.
      {400, 1000, 1000 - static_cast<int>(40 * kMm96 + 0.5f), 0.799f},
  };
  // The full-size radius is 6.5 mm, so dividing by it leaves the size factor. In the last case 40
  // mm truncates to 151 px, which is 39.95 mm, and 39.95 / 50 = 0.799.
  for (const auto& c : kCases) {
    const PadLayout l = compute_pad_layout(portrait(c.width, c.height, c.picture_h), TouchPadState{});
    EXPECT_NEAR(l.a_radius / (6.5f * kMm96), c.b, 0.001f) << c.width << "x" << c.height;
  }
}

TEST(TouchPadLayout, PortraitBandOverlapsAShortRoom) {
  // The picture fills all but 20 mm: the controls move up over it to a 50 mm band.
  const OverlayGeometry g = portrait(400, 1000, 1000 - static_cast<int>(20 * kMm96));
  const PadLayout l = compute_pad_layout(g, TouchPadState{});
  // 20 mm truncates to 75 px, so the picture ends at 925. The band starts 50 mm above the bottom,
  // at about 811, which puts the L button over the picture.
  EXPECT_NEAR(l.l.y, 1000 - 50 * kMm96, 0.01f);
  EXPECT_LT(l.l.y, static_cast<float>(g.rect.height));
}

TEST(TouchPadLayout, PlacedToggleStaysInsideTheSafeArea) {
  TouchPadState state;
  state.toggle_placed = true;
  state.toggle_x = 1.0f;
  state.toggle_y = 0.0f;
  OverlayGeometry g = landscape();
  // Left, top, right and bottom, as the checks below show. The four values differ so that a
  // swapped side fails.
  g.insets = {10, 20, 30, 40};
  const PadLayout l = compute_pad_layout(g, state);
  // Position 1.0 would run past the right edge; the toggle is pushed back until its right side
  // meets 1280 - 30 = 1250.
  EXPECT_NEAR(l.toggle.x + l.toggle.w, 1280 - 30, 0.01f);
  EXPECT_NEAR(l.toggle.y, 20, 0.01f);
  state.toggle_x = 0.5f;
  state.toggle_y = 0.5f;
  const PadLayout centred = compute_pad_layout(g, state);
  // The fraction runs over the width between the insets: 1280 - 10 - 30 = 1240, half of it is 620,
  // and the left inset brings the centre to 630.
  EXPECT_NEAR(centred.toggle.x + centred.toggle.w / 2, 10 + (1280 - 40) * 0.5f, 0.01f);
}

TEST(TouchPadHitTest, Buttons) {
  const PadLayout l = compute_pad_layout(landscape(), TouchPadState{});
  const float half = l.dpad_half;
  // Points are given relative to the layout, so they follow a change of sizes. On an exact
  // diagonal the vertical direction wins; sideways needs the larger horizontal offset, as in 30
  // against 5. The d-pad reaches to 1.35 of its half size and ignores its centre, the round
  // buttons take presses a little outside their edge, and the pills take 1.5 mm of slack but not
  // 2.5.
  const struct {
    const char* name;
    float x, y;
    std::uint16_t bits;
  } kPoints[] = {
      {"diagonal down-right", l.dpad_x + 20, l.dpad_y + 20, kPadDown},
      {"diagonal up-right", l.dpad_x + 20, l.dpad_y - 20, kPadUp},
      {"diagonal up-left", l.dpad_x - 20, l.dpad_y - 20, kPadUp},
      {"right", l.dpad_x + 30, l.dpad_y + 5, kPadRight},
      {"left at the reach", l.dpad_x - 1.35f * half, l.dpad_y, kPadLeft},
      {"beyond the reach", l.dpad_x - 1.36f * half, l.dpad_y, 0},
      {"dead centre", l.dpad_x + 0.17f * half, l.dpad_y, 0},
      {"A", l.a_x, l.a_y, kPadA},
      {"A at 1.3 radius", l.a_x + 1.29f * l.a_radius, l.a_y, kPadA},
      {"B", l.b_x - l.b_radius, l.b_y, kPadB},
      {"L", l.l.x + 5, l.l.y + 5, kPadL},
      {"R", l.r.x + l.r.w, l.r.y, kPadR},
      {"START", l.start.x + 1, l.start.y + 1, kPadStart},
      {"SELECT 1.5 mm left", l.select.x - 1.5f * kMm96, l.select.y + 5, kPadSelect},
      {"SELECT 2.5 mm left", l.select.x - 2.5f * kMm96, l.select.y + 5, 0},
      {"SELECT 1.5 mm below", l.select.x + 5, l.select.y + l.select.h + 1.5f * kMm96, kPadSelect},
      {"the picture", 640, 300, 0},
  };
  for (const auto& p : kPoints) EXPECT_EQ(pad_buttons_at(l, p.x, p.y, kMm96), p.bits) << p.name;
}

// Records the calls the pad makes, in order.
class RecordingOverlay final : public HostOverlay {
 public:
  // Filled together with colours by add, so the same index in both lists is the same call.
  std::vector<std::string> calls;
  std::vector<OverlayColor> colours;
  // Off by default, which keeps labels out of the recorded shapes; a test turns it on to see them.
  bool with_text = false;

  std::int32_t drawable_width() const override { return 1280; }
  std::int32_t drawable_height() const override { return 720; }
  OverlayRect game_rect() const override { return {}; }
  std::int32_t view_width() const override { return 240; }
  std::int32_t view_height() const override { return 160; }
  float drawable_px_per_mm() const override { return kMm96; }
  OverlayInsets safe_insets() const override { return {}; }
  std::uint32_t host_ms() const override { return 0; }
  // Writes nothing to its outputs, so drawing code that begins to use mapped points needs a real
  // body here.
  void to_drawable(float, float, OverlaySpace, float*, float*) const override {}
  void line(float, float, float, float, float, OverlayColor c, OverlaySpace) override { add("line", c); }
  void polyline(const OverlayPoint*, std::size_t, float, OverlayColor c, OverlaySpace) override { add("polyline", c); }
  void fill_rect(float, float, float, float, float, OverlayColor c, OverlaySpace s) override { add("fill_rect", c, s); }
  void stroke_rect(float, float, float, float, float, float, OverlayColor c, OverlaySpace s) override {
    add("stroke_rect", c, s);
  }
  void fill_circle(float, float, float, OverlayColor c, OverlaySpace s) override { add("fill_circle", c, s); }
  void stroke_circle(float, float, float, float, OverlayColor c, OverlaySpace s) override { add("stroke_circle", c, s); }
  void arc(float, float, float, float, float, float, OverlayColor c, OverlaySpace) override { add("arc", c); }
  bool text_supported() const override { return with_text; }
  void text(float, float, float, OverlayColor c, const char* t, OverlayAlign, OverlaySpace) override {
    // The label becomes part of the call's name, so a test can tell which text was drawn.
    add(std::string("text ") + t, c);
  }
  float text_width(const char*, float, OverlaySpace) const override { return 0; }

 private:
  void add(const std::string& name, OverlayColor c, OverlaySpace s = OverlaySpace::kDrawable) {
    // A plain name also states that the call was in drawable space, since view space adds a
    // suffix. Only the fill, stroke and circle calls pass their space on; line, polyline, arc and
    // text are recorded by name alone.
    calls.push_back(s == OverlaySpace::kDrawable ? name : name + " (view)");
    colours.push_back(c);
  }
};

TEST(TouchPadDrawing, OrderAndColours) {
  const PadLayout l = compute_pad_layout(landscape(), TouchPadState{});
  RecordingOverlay o;
  // One pressed button from each kind of shape: a d-pad arm, a round button and a pill.
  draw_touch_pad(o, l, kPadUp | kPadA | kPadStart);
  const std::vector<std::string> expected = {
      "fill_rect",   "fill_rect",   "fill_rect",     "stroke_rect", "stroke_rect",  // d-pad, Up lit
      "fill_circle", "stroke_circle", "fill_circle", "stroke_circle",              // A, B
      "fill_rect",   "stroke_rect", "fill_rect",     "stroke_rect",                // L, R
      "fill_rect",   "stroke_rect", "fill_rect",     "stroke_rect",                // SELECT, START
  };
  EXPECT_EQ(o.calls, expected);
  // Colours hold alpha in the top byte, then blue, green and red. 0xE64AD6FF is the pressed fill,
  // (255, 214, 74) at alpha 230. It stands at indices 2, 5 and 15, the fills of Up, A and START. B
  // has a resting colour of its own, and the outlines stay the same whether pressed or not.
  const std::vector<OverlayColor> colours = {
      0x961C100C, 0x961C100C, 0xE64AD6FF, 0xD2FCF4F0, 0xD2FCF4F0, 0xE64AD6FF, 0xD2FCF4F0, 0xBEC87828, 0xD2FCF4F0,
      0x961C100C, 0xD2FCF4F0, 0x961C100C, 0xD2FCF4F0, 0x961C100C, 0xD2FCF4F0, 0xE64AD6FF, 0xD2FCF4F0,
  };
  EXPECT_EQ(o.colours, colours);

  RecordingOverlay labelled;
  labelled.with_text = true;
  draw_touch_pad(labelled, l, 0);
  // START is the last control in the order and its label comes after its shape, so it ends the
  // list.
  EXPECT_EQ(labelled.calls.back(), "text START");
  EXPECT_EQ(labelled.colours.back(), 0xEBFFFFFFu);
}

TEST(TouchPadDrawing, ToggleColoursFollowItsState) {
  const struct {
    ToggleLook look;
    OverlayColor background;
  } kLooks[] = {{ToggleLook::kHidden, 0x6E261A14}, {ToggleLook::kPadVisible, 0x784AD6FF},
                {ToggleLook::kDragging, 0xAAFFD250}};
  for (const auto& k : kLooks) {
    RecordingOverlay o;
    draw_pad_toggle(o, {100, 100, 30, 22}, k.look);
    // Stops the test before the indexing below could read past a shorter list.
    ASSERT_EQ(o.calls.size(), 6u);
    // Only the background tells the states apart. With the pad shown it has the red, green and
    // blue of a pressed button at a lower alpha, 0x78.
    EXPECT_EQ(o.colours[0], k.background);
    EXPECT_EQ(o.colours[1], 0x96F8EEE6u);
    EXPECT_EQ(o.colours[2], 0xBEF8EEE6u);  // the cross, (230, 238, 248, 190)
    EXPECT_EQ(o.calls[4], "fill_circle");
  }
}

}  // namespace
}  // namespace gbavantro
