/*
 * Turns the presentation geometry into a PadLayout, from which both the hit test and the drawing
 * take their positions, so a finger presses what is on the screen as long as both get the same
 * layout. Sizes in millimetres are multiplied by the density r and, for the buttons, by a size
 * factor b that falls below 1 only in portrait. No state is kept between calls: a changed geometry
 * or toggle place needs a new layout. The bits from pad_buttons_at() are the ones draw_touch_pad()
 * lights; the toggle has its own drawing call.
 */
#include "host/touch/touch_pad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gbavantro {
namespace {

// Sizes in millimetres at full size (b = 1).
constexpr float kMarginMm = 4.0f;
constexpr float kRoundButtonMm = 6.5f;  // A and B radius
constexpr float kPillWidthMm = 11.0f, kPillHeightMm = 4.5f;
constexpr float kShoulderWidthMm = 18.0f, kShoulderHeightMm = 7.5f;
constexpr float kDpadHalfMm = 11.5f, kDpadArmMm = 9.0f;
// The outer edge of A or B seen from the cluster centre: the sideways offset plus one radius,
// (1.15 + 1) * 6.5 = 13.975. It must change together with kRoundButtonMm and kClusterOffsetX.
constexpr float kClusterHalfWidthMm = 13.975f;  // half the A/B cluster's width
constexpr float kRowLiftMm = 6.0f;              // landscape row above the d-pad's bottom
constexpr float kPillGapMm = 3.0f;              // SELECT and START either side of the centre
// Portrait: the pad scales down to fit the width and the room below the picture.
constexpr float kPortraitWidthMm = 63.95f;
constexpr float kMinPortraitSize = 0.65f;
// Equals kMinPortraitSize * kPortraitBandMm, 0.65 * 50, so fitting the pad to the room cannot take
// its size below the minimum.
constexpr float kPortraitRoomMm = 32.5f;
constexpr float kPortraitBandMm = 50.0f;
// A sits up and right of the cluster centre, B down and left.
constexpr float kClusterOffsetX = 1.15f, kClusterOffsetY = 0.9f;
// B's centre in radii from the right margin. A's is at 1, so the two lie 2.3 radii apart sideways,
// as in landscape (2 * 1.15).
constexpr float kPortraitBOffset = 3.3f;
constexpr float kToggleWidthMm = 8.0f, kToggleAspect = 0.72f, kToggleCornerMm = 3.0f;
// Hit test.
constexpr float kDpadReach = 1.35f;  // of the half length
constexpr float kDpadDead = 0.18f;   // of the half length
// A and B have their centres about 2.92 radii apart (2.3 across, 1.8 down), more than the 2.6 of
// two reaches, so one point cannot press both.
constexpr float kRoundReach = 1.3f;  // of the radius
constexpr float kSlopFactor = 2.0f;

// Colours, 0xAABBGGRR.
constexpr OverlayColor kPanel = 0x961C100C;
constexpr OverlayColor kPressed = 0xE64AD6FF;
constexpr OverlayColor kOutline = 0xD2FCF4F0;
constexpr OverlayColor kLabel = 0xEBFFFFFF;
constexpr OverlayColor kAColor = 0xBE4034C4;
constexpr OverlayColor kBColor = 0xBEC87828;
constexpr float kMinOutline = 2.0f, kOutlineMm = 0.45f;
constexpr float kLabelMm = 3.4f, kLabelOfHeight = 0.62f;
constexpr float kShoulderCornerMm = 2.0f;

// Red is the low byte: rgba(80, 210, 255, 170) is 0xAAFFD250. Each channel must stay within
// 0..255, or it spills into the next one.
constexpr OverlayColor rgba(unsigned r, unsigned g, unsigned b, unsigned a) { return r | g << 8 | b << 16 | a << 24; }
constexpr OverlayColor kToggleDragging = rgba(80, 210, 255, 170);
constexpr OverlayColor kToggleVisible = rgba(255, 214, 74, 120);
constexpr OverlayColor kToggleHidden = rgba(20, 26, 38, 110);
constexpr OverlayColor kToggleOutline = 0x96F8EEE6;
constexpr float kToggleOutlineWidth = 1.5f;
constexpr OverlayColor kToggleCross = rgba(230, 238, 248, 190);
constexpr OverlayColor kToggleDots = 0xBEF8EEE6;

bool inside_grown(const PadRect& r, float x, float y, float grow) {
  return x >= r.x - grow && x <= r.x + r.w + grow && y >= r.y - grow && y <= r.y + r.h + grow;
}

bool inside_circle(float cx, float cy, float radius, float x, float y) {
  const float dx = x - cx;
  const float dy = y - cy;
  const float reach = kRoundReach * radius;
  return dx * dx + dy * dy <= reach * reach;
}

// Uses the density without the factor b, so the toggle keeps its size when the portrait pad
// shrinks. Until it has been placed it sits 3 mm from the safe area's lower right corner.
void place_toggle(PadLayout& out, const TouchPadState& state, float r, float sl, float st, float sr, float sb) {
  const float w = kToggleWidthMm * r;
  const float h = kToggleAspect * w;
  float cx = sr - kToggleCornerMm * r - w / 2;
  float cy = sb - kToggleCornerMm * r - h / 2;
  if (state.toggle_placed) {
    cx = sl + (sr - sl) * state.toggle_x;
    cy = st + (sb - st) * state.toggle_y;
  }
  // Keeps the whole toggle inside: in a safe width of 0..1000 with w = 80, a centre at 1000 moves
  // to 960. The max() keeps the upper bound from falling below the lower, which std::clamp
  // requires; a safe area that is too narrow puts the toggle at its left edge.
  cx = std::clamp(cx, sl + w / 2, std::max(sr - w / 2, sl + w / 2));
  cy = std::clamp(cy, st + h / 2, std::max(sb - h / 2, st + h / 2));
  out.toggle = {cx - w / 2, cy - h / 2, w, h};
}

}  // namespace

PadLayout compute_pad_layout(const OverlayGeometry& p, const TouchPadState& state) {
  const float w = static_cast<float>(p.drawable_w);
  const float h = static_cast<float>(p.drawable_h);
  const float rx = static_cast<float>(p.rect.x), ry = static_cast<float>(p.rect.y);
  const float rw = static_cast<float>(p.rect.width), rh = static_cast<float>(p.rect.height);
  // A density below 1, zero included, counts as 1: r is a divisor below, and the pad would
  // otherwise shrink to nothing.
  const float r = std::max(1.0f, p.px_per_mm);
  const float sl = static_cast<float>(p.insets.left), st = static_cast<float>(p.insets.top);
  const float sr = w - static_cast<float>(p.insets.right), sb = h - static_cast<float>(p.insets.bottom);
  const bool portrait = h > w;

  float b = 1.0f;
  if (portrait) {
    // The d-pad, A and B with their margins take 58.95 mm at full size, and 63.95 leaves 5 mm
    // between the two sides. A safe width of 50 mm gives about 0.78.
    b = std::clamp((sr - sl) / r / kPortraitWidthMm, kMinPortraitSize, 1.0f);
    const float room_mm = (sb - (ry + rh)) / r;
    // With 40 mm below the picture the size is at most 0.8, and the band then fits. Less than 32.5
    // mm is ignored here: the width alone sets the size, and the band moves up over the picture
    // below.
    if (room_mm >= kPortraitRoomMm) b = std::min(b, room_mm / kPortraitBandMm);
  }

  PadLayout out;
  const float m = kMarginMm * b * r;
  const float radius = kRoundButtonMm * b * r;
  const float pill_w = kPillWidthMm * b * r, pill_h = kPillHeightMm * b * r;
  const float shoulder_w = kShoulderWidthMm * b * r, shoulder_h = kShoulderHeightMm * b * r;
  const float half = kDpadHalfMm * b * r;
  out.dpad_half = half;
  out.dpad_arm = kDpadArmMm * b * r;
  out.a_radius = out.b_radius = radius;
  float pill_y = 0;

  if (!portrait) {
    const float room_right = std::max(0.0f, sr - (rx + rw));
    // Centred in the border beside the picture when the cluster and a margin on both sides fit
    // there, otherwise held at the right edge, over the picture if need be. At 10 pixels per
    // millimetre the border must be at least 359.5 pixels wide.
    const float cluster_x = room_right >= 2 * (kClusterHalfWidthMm * r + m) ? sr - room_right / 2
                                                                            : sr - m - kClusterHalfWidthMm * r;
    const float room_left = std::max(0.0f, rx - sl);
    out.dpad_x = room_left >= 2 * (m + half) ? sl + room_left / 2 : sl + m + half;
    // The lift clears the pills: their tops are 8.5 mm above the safe bottom, while the d-pad ends
    // at 10 mm and B at 9.15 mm.
    const float row_y = sb - m - half - kRowLiftMm * r;
    out.dpad_y = row_y;
    out.a_x = cluster_x + kClusterOffsetX * radius;
    out.a_y = row_y - kClusterOffsetY * radius;
    out.b_x = cluster_x - kClusterOffsetX * radius;
    out.b_y = row_y + kClusterOffsetY * radius;
    out.l = {sl + m, st + m, shoulder_w, shoulder_h};
    out.r = {sr - m - shoulder_w, st + m, shoulder_w, shoulder_h};
    pill_y = sb - m - pill_h;
  } else {
    // Under the picture; when the band is too short the controls overlap the picture.
    float top = ry + rh;
    if (sb - top < kPortraitBandMm * b * r) top = sb - kPortraitBandMm * b * r;
    out.l = {sl + m, top, shoulder_w, shoulder_h};
    out.r = {sr - m - shoulder_w, top, shoulder_w, shoulder_h};
    pill_y = sb - 0.75f * m - pill_h;
    // Halfway between the shoulders' lower edge and the pills' top. In a 50 mm band at full size
    // these are at 7.5 and 42.5 mm, so the row is at 25 mm and the d-pad has 6 mm free above and
    // below.
    const float row_y = (top + shoulder_h + pill_y) / 2;
    out.dpad_x = sl + m + half;
    out.dpad_y = row_y;
    out.a_x = sr - m - radius;
    out.a_y = row_y - kClusterOffsetY * radius;
    out.b_x = sr - m - kPortraitBOffset * radius;
    out.b_y = row_y + kClusterOffsetY * radius;
  }
  const float centre = (sl + sr) / 2;
  out.select = {centre - pill_w - kPillGapMm * r, pill_y, pill_w, pill_h};
  out.start = {centre + kPillGapMm * r, pill_y, pill_w, pill_h};
  place_toggle(out, state, r, sl, st, sr, sb);
  return out;
}

// Tests each control by itself and joins the bits, so a point where two enlarged areas overlap can
// press both. The toggle is not tested here.
std::uint16_t pad_buttons_at(const PadLayout& layout, float x, float y, float slop) {
  std::uint16_t bits = 0;
  const float dx = x - layout.dpad_x;
  const float dy = y - layout.dpad_y;
  const float reach = kDpadReach * layout.dpad_half;
  if (std::fabs(dx) <= reach && std::fabs(dy) <= reach) {
    // One direction at most; a diagonal counts as vertical.
    const float dead = kDpadDead * layout.dpad_half;
    // With a half length of 100 the dead zone is 18: an offset of (30, 20) presses right, (20, 30)
    // presses down and (15, 10) presses nothing.
    if (std::fabs(dx) > std::fabs(dy)) {
      if (dx > dead) bits |= kPadRight;
      if (dx < -dead) bits |= kPadLeft;
    } else {
      if (dy > dead) bits |= kPadDown;
      if (dy < -dead) bits |= kPadUp;
    }
  }
  if (inside_circle(layout.a_x, layout.a_y, layout.a_radius, x, y)) bits |= kPadA;
  if (inside_circle(layout.b_x, layout.b_y, layout.b_radius, x, y)) bits |= kPadB;
  const float grow = kSlopFactor * slop;
  if (inside_grown(layout.select, x, y, grow)) bits |= kPadSelect;
  if (inside_grown(layout.start, x, y, grow)) bits |= kPadStart;
  if (inside_grown(layout.r, x, y, grow)) bits |= kPadR;
  if (inside_grown(layout.l, x, y, grow)) bits |= kPadL;
  return bits;
}

namespace {

void draw_button(HostOverlay& o, const PadRect& rect, bool pressed, float corner, float outline, const char* label) {
  constexpr OverlaySpace d = OverlaySpace::kDrawable;
  o.fill_rect(rect.x, rect.y, rect.w, rect.h, corner, pressed ? kPressed : kPanel, d);
  o.stroke_rect(rect.x, rect.y, rect.w, rect.h, corner, outline, kOutline, d);
  if (!o.text_supported()) return;
  // Full-size shoulders get the 3.4 mm limit, since 62% of 7.5 mm is 4.65 mm; the pills get 62% of
  // 4.5 mm, 2.79 mm.
  const float size = std::min(kLabelMm * o.drawable_px_per_mm(), kLabelOfHeight * rect.h);
  o.text(rect.x + rect.w / 2, rect.y + (rect.h - size) / 2, size, kLabel, label, OverlayAlign::kCenter, d);
}

// Lit arms go over the panel and the outlines over both. A lit arm stops at the centre square,
// which stays in the panel colour.
void draw_dpad(HostOverlay& o, const PadLayout& l, std::uint16_t pressed, float outline) {
  constexpr OverlaySpace d = OverlaySpace::kDrawable;
  const float cx = l.dpad_x, cy = l.dpad_y, half = l.dpad_half, arm = l.dpad_arm;
  const float reach = half - arm / 2;  // one arm, from the centre square outwards
  o.fill_rect(cx - arm / 2, cy - half, arm, 2 * half, 0, kPanel, d);
  o.fill_rect(cx - half, cy - arm / 2, 2 * half, arm, 0, kPanel, d);
  if (pressed & kPadUp) o.fill_rect(cx - arm / 2, cy - half, arm, reach, 0, kPressed, d);
  if (pressed & kPadDown) o.fill_rect(cx - arm / 2, cy + arm / 2, arm, reach, 0, kPressed, d);
  if (pressed & kPadLeft) o.fill_rect(cx - half, cy - arm / 2, reach, arm, 0, kPressed, d);
  if (pressed & kPadRight) o.fill_rect(cx + arm / 2, cy - arm / 2, reach, arm, 0, kPressed, d);
  o.stroke_rect(cx - arm / 2, cy - half, arm, 2 * half, 0, outline, kOutline, d);
  o.stroke_rect(cx - half, cy - arm / 2, 2 * half, arm, 0, outline, kOutline, d);
}

}  // namespace

void draw_touch_pad(HostOverlay& o, const PadLayout& l, std::uint16_t pressed) {
  constexpr OverlaySpace d = OverlaySpace::kDrawable;
  const float mm = o.drawable_px_per_mm();
  const float outline = std::max(kMinOutline, kOutlineMm * mm);
  draw_dpad(o, l, pressed, outline);
  o.fill_circle(l.a_x, l.a_y, l.a_radius, (pressed & kPadA) ? kPressed : kAColor, d);
  o.stroke_circle(l.a_x, l.a_y, l.a_radius, outline, kOutline, d);
  o.fill_circle(l.b_x, l.b_y, l.b_radius, (pressed & kPadB) ? kPressed : kBColor, d);
  o.stroke_circle(l.b_x, l.b_y, l.b_radius, outline, kOutline, d);
  draw_button(o, l.l, (pressed & kPadL) != 0, kShoulderCornerMm * mm, outline, "L");
  draw_button(o, l.r, (pressed & kPadR) != 0, kShoulderCornerMm * mm, outline, "R");
  draw_button(o, l.select, (pressed & kPadSelect) != 0, l.select.h / 2, outline, "SELECT");
  draw_button(o, l.start, (pressed & kPadStart) != 0, l.start.h / 2, outline, "START");
}

void draw_pad_toggle(HostOverlay& o, const PadRect& t, ToggleLook look) {
  constexpr OverlaySpace d = OverlaySpace::kDrawable;
  const OverlayColor background = look == ToggleLook::kDragging     ? kToggleDragging
                                  : look == ToggleLook::kPadVisible ? kToggleVisible
                                                                    : kToggleHidden;
  o.fill_rect(t.x, t.y, t.w, t.h, 0, background, d);
  o.stroke_rect(t.x, t.y, t.w, t.h, 0, kToggleOutlineWidth, kToggleOutline, d);
  // A small pad drawn inside: a cross on the left, two buttons on the right.
  const float u = 0.18f * t.h;
  const float y = t.y + t.h / 2;
  const float x = t.x + 0.32f * t.w;
  o.fill_rect(x - 0.4f * u, y - 1.2f * u, 0.8f * u, 2.4f * u, 0, kToggleCross, d);
  o.fill_rect(x - 1.2f * u, y - 0.4f * u, 2.4f * u, 0.8f * u, 0, kToggleCross, d);
  o.fill_circle(t.x + 0.68f * t.w, y - 0.5f * u, 0.55f * u, kToggleDots, d);
  o.fill_circle(t.x + 0.8f * t.w, y + 0.5f * u, 0.55f * u, kToggleDots, d);
}

// SELECT and START are stored by their top-left corners but printed as centres, like the other
// controls. The second r is A's radius, which the layout also gives to B.
std::string pad_layout_text(const PadLayout& l, const OverlayInsets& in) {
  char text[256];
  std::snprintf(text, sizeof text,
                "host_window: pad insets=%d,%d,%d,%d dpad=%.0f,%.0f r=%.0f a=%.0f,%.0f b=%.0f,%.0f r=%.0f "
                "select=%.0f,%.0f start=%.0f,%.0f",
                in.left, in.top, in.right, in.bottom, static_cast<double>(l.dpad_x), static_cast<double>(l.dpad_y),
                static_cast<double>(l.dpad_half), static_cast<double>(l.a_x), static_cast<double>(l.a_y),
                static_cast<double>(l.b_x), static_cast<double>(l.b_y), static_cast<double>(l.a_radius),
                static_cast<double>(l.select.x + l.select.w / 2), static_cast<double>(l.select.y + l.select.h / 2),
                static_cast<double>(l.start.x + l.start.w / 2), static_cast<double>(l.start.y + l.start.h / 2));
  return text;
}

}  // namespace gbavantro
