// A glyph's Type 2 charstring run as the reader runs it when it measures the glyph: the same
// operators, the same argument stack and subroutine stack, the same points. Nothing here draws;
// it counts steps (which also bounds the points: at most two a step) and checks every point the
// reader would store as a 16-bit value.
#include <cmath>

#include "launcher/window/launcher_font_cff.h"

namespace vui_backend::font_check {
namespace {

constexpr std::size_t kArgumentStack = 48;
constexpr std::size_t kSubroutineStack = 10;
// The largest coordinate the reader's 16-bit outline points hold.
constexpr float kMaxCoordinate = 32767.0f;
// A cubic curve's two control points, counted beside its end point as the atlas's work.
constexpr std::uint32_t kCurveControls = 2;

// Type 2 operators the reader implements.
enum Op : std::uint32_t {
  kHstem = 0x01,
  kVstem = 0x03,
  kVmoveto = 0x04,
  kRlineto = 0x05,
  kHlineto = 0x06,
  kVlineto = 0x07,
  kRrcurveto = 0x08,
  kCallsubr = 0x0A,
  kReturn = 0x0B,
  kEscape = 0x0C,
  kEndchar = 0x0E,
  kHstemhm = 0x12,
  kHintmask = 0x13,
  kCntrmask = 0x14,
  kRmoveto = 0x15,
  kHmoveto = 0x16,
  kVstemhm = 0x17,
  kRcurveline = 0x18,
  kRlinecurve = 0x19,
  kVvcurveto = 0x1A,
  kHhcurveto = 0x1B,
  kShortInt = 0x1C,
  kCallgsubr = 0x1D,
  kVhcurveto = 0x1E,
  kHvcurveto = 0x1F,
  kFixed = 0xFF,
};
// Escaped (0x0C then) flex operators and the argument counts the reader takes for them.
constexpr std::uint32_t kHflex = 0x22;
constexpr std::uint32_t kFlex = 0x23;
constexpr std::uint32_t kHflex1 = 0x24;
constexpr std::uint32_t kFlex1 = 0x25;
constexpr std::uint32_t kFirstOperand = 32;
constexpr float kFixedScale = 65536.0f;

// The reader's subroutine bias by subroutine count.
std::int64_t subr_bias(std::int64_t count) {
  if (count >= 33900) return 32768;
  if (count >= 1240) return 1131;
  return 107;
}

// The pen: the reader's current point and the start of the current contour, in floats.
class Pen {
 public:
  explicit Pen(CffReads& reads) : reads_(reads) {}
  void move(float dx, float dy) {
    close();
    ++work_.contours;
    first_x_ = x_ = x_ + dx;
    first_y_ = y_ = y_ + dy;
    point(x_, y_);
  }
  void line(float dx, float dy) {
    x_ += dx;
    y_ += dy;
    point(x_, y_);
  }
  void curve(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) {
    const float cx1 = x_ + dx1;
    const float cy1 = y_ + dy1;
    const float cx2 = cx1 + dx2;
    const float cy2 = cy1 + dy2;
    x_ = cx2 + dx3;
    y_ = cy2 + dy3;
    point(x_, y_);
    within(cx1, cy1);
    within(cx2, cy2);
    work_.points += kCurveControls;
  }
  void close() {
    if (first_x_ != x_ || first_y_ != y_) point(first_x_, first_y_);
  }
  const GlyphWork& work() const { return work_; }

 private:
  void point(float x, float y) {
    within(x, y);
    ++work_.points;
  }
  // The reader converts each coordinate to an int and stores it in 16 bits.
  void within(float x, float y) {
    if (!(std::fabs(x) <= kMaxCoordinate && std::fabs(y) <= kMaxCoordinate)) {
      reads_.fail("a charstring draws outside the coordinates the text reader holds");
    }
  }
  CffReads& reads_;
  float x_ = 0, y_ = 0, first_x_ = 0, first_y_ = 0;
  GlyphWork work_;
};

struct Run {
  Run(CffReads& r, const CffOutlines& o, std::uint32_t g) : reads(r), outlines(o), glyph(g), pen(r), subrs(o.subrs) {}
  CffReads& reads;
  const CffOutlines& outlines;
  std::uint32_t glyph;
  Pen pen;
  float s[kArgumentStack] = {};
  std::size_t sp = 0;
  std::int64_t maskbits = 0;
  bool in_header = true;
  bool has_subrs = false;
  CffBuffer subrs;
  CffBuffer stack[kSubroutineStack];
  std::size_t depth = 0;
};

// The escaped flex family; false where the reader gives up on the glyph.
bool flex(Run& r, std::uint32_t op) {
  const float* s = r.s;
  switch (op) {
    case kHflex:
      if (r.sp < 7) return false;
      r.pen.curve(s[0], 0, s[1], s[2], s[3], 0);
      r.pen.curve(s[4], 0, s[5], -s[2], s[6], 0);
      return true;
    case kFlex:
      if (r.sp < 13) return false;
      r.pen.curve(s[0], s[1], s[2], s[3], s[4], s[5]);
      r.pen.curve(s[6], s[7], s[8], s[9], s[10], s[11]);
      return true;
    case kHflex1:
      if (r.sp < 9) return false;
      r.pen.curve(s[0], s[1], s[2], s[3], s[4], 0);
      r.pen.curve(s[5], 0, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
      return true;
    case kFlex1: {
      if (r.sp < 11) return false;
      const float dx = s[0] + s[2] + s[4] + s[6] + s[8];
      const float dy = s[1] + s[3] + s[5] + s[7] + s[9];
      float dx6 = s[10];
      float dy6 = s[10];
      if (std::fabs(dx) > std::fabs(dy)) {
        dy6 = -dy;
      } else {
        dx6 = -dx;
      }
      r.pen.curve(s[0], s[1], s[2], s[3], s[4], s[5]);
      r.pen.curve(s[6], s[7], s[8], s[9], dx6, dy6);
      return true;
    }
    default:
      return false;
  }
}

// Lines and curves; false where the reader gives up on the glyph.
bool draw(Run& r, std::uint32_t op) {
  const float* s = r.s;
  const std::size_t sp = r.sp;
  std::size_t i = 0;
  switch (op) {
    case kRlineto:
      if (sp < 2) return false;
      for (; i + 1 < sp; i += 2) r.pen.line(s[i], s[i + 1]);
      return true;
    case kHlineto:
    case kVlineto:
      if (sp < 1) return false;
      for (bool horizontal = op == kHlineto; i < sp; ++i, horizontal = !horizontal) {
        horizontal ? r.pen.line(s[i], 0) : r.pen.line(0, s[i]);
      }
      return true;
    case kVhcurveto:
    case kHvcurveto:
      if (sp < 4) return false;
      for (bool vertical_first = op == kVhcurveto; i + 3 < sp; i += 4, vertical_first = !vertical_first) {
        const float last = sp - i == 5 ? s[i + 4] : 0.0f;
        vertical_first ? r.pen.curve(0, s[i], s[i + 1], s[i + 2], s[i + 3], last)
                       : r.pen.curve(s[i], 0, s[i + 1], s[i + 2], last, s[i + 3]);
      }
      return true;
    case kRrcurveto:
      if (sp < 6) return false;
      for (; i + 5 < sp; i += 6) r.pen.curve(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
      return true;
    case kRcurveline:
      if (sp < 8) return false;
      for (; i + 5 < sp - 2; i += 6) r.pen.curve(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
      if (i + 1 >= sp) return false;
      r.pen.line(s[i], s[i + 1]);
      return true;
    case kRlinecurve:
      if (sp < 8) return false;
      for (; i + 1 < sp - 6; i += 2) r.pen.line(s[i], s[i + 1]);
      if (i + 5 >= sp) return false;
      r.pen.curve(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
      return true;
    case kVvcurveto:
    case kHhcurveto: {
      if (sp < 4) return false;
      float f = 0.0f;
      if ((sp & 1) != 0) f = s[i++];
      for (; i + 3 < sp; i += 4, f = 0.0f) {
        op == kHhcurveto ? r.pen.curve(s[i], f, s[i + 1], s[i + 2], s[i + 3], 0.0f)
                         : r.pen.curve(f, s[i], s[i + 1], s[i + 2], 0.0f, s[i + 3]);
      }
      return true;
    }
    default:
      return false;
  }
}

// A subroutine call; false where the reader gives up on the glyph.
bool call(Run& r, std::uint32_t op, CffBuffer* b) {
  if (op == kCallsubr && !r.has_subrs) {
    if (r.outlines.cid_keyed) r.subrs = r.outlines.font_dict_subrs[static_cast<std::size_t>(r.outlines.font_dict_of_glyph[r.glyph])];
    r.has_subrs = true;
  }
  if (r.sp < 1) return false;
  const std::int64_t number = static_cast<std::int64_t>(r.s[--r.sp]);
  if (r.depth >= kSubroutineStack) return false;
  r.stack[r.depth++] = *b;
  CffBuffer index = op == kCallsubr ? r.subrs : r.outlines.global_subrs;
  const std::int64_t count = r.reads.index_count(index);
  const std::int64_t n = number + subr_bias(count);
  *b = n < 0 || n >= count ? CffBuffer{} : r.reads.index_entry(index, n);
  return b->size != 0;
}

// One operator or operand; false when the reader stops running the glyph.
bool step(Run& r, CffBuffer* b) {
  const std::uint32_t b0 = r.reads.get8(*b);
  bool clear_stack = true;
  switch (b0) {
    case kHintmask:
    case kCntrmask:
      if (r.in_header) r.maskbits += static_cast<std::int64_t>(r.sp / 2);
      r.in_header = false;
      r.reads.skip(*b, (r.maskbits + 7) / 8);  // the reader asserts on a mask past the end
      break;
    case kHstem:
    case kVstem:
    case kHstemhm:
    case kVstemhm:
      r.maskbits += static_cast<std::int64_t>(r.sp / 2);
      break;
    case kRmoveto:
    case kVmoveto:
    case kHmoveto:
      r.in_header = false;
      if (r.sp < (b0 == kRmoveto ? 2u : 1u)) return false;
      if (b0 == kRmoveto) r.pen.move(r.s[r.sp - 2], r.s[r.sp - 1]);
      if (b0 == kVmoveto) r.pen.move(0, r.s[r.sp - 1]);
      if (b0 == kHmoveto) r.pen.move(r.s[r.sp - 1], 0);
      break;
    case kCallsubr:
    case kCallgsubr:
      if (!call(r, b0, b)) return false;
      b->cursor = 0;
      clear_stack = false;
      break;
    case kReturn:
      if (r.depth == 0) return false;
      *b = r.stack[--r.depth];
      clear_stack = false;
      break;
    case kEndchar:
      r.pen.close();
      return false;
    case kEscape:
      if (!flex(r, r.reads.get8(*b))) return false;
      break;
    default:
      if (b0 < kFirstOperand && b0 != kShortInt && b0 != kFixed) {
        if (!draw(r, b0)) return false;
        break;
      }
      float f = 0.0f;
      if (b0 == kFixed) {
        f = static_cast<float>(static_cast<std::int32_t>(r.reads.get(*b, 4))) / kFixedScale;
      } else {
        r.reads.skip(*b, -1);
        f = static_cast<float>(static_cast<std::int16_t>(r.reads.dict_int(*b)));
      }
      if (r.sp >= kArgumentStack) return false;
      r.s[r.sp++] = f;
      clear_stack = false;
      break;
  }
  if (clear_stack) r.sp = 0;
  return true;
}

}  // namespace

GlyphWork run_charstring(CffReads& reads, const CffOutlines& outlines, std::uint32_t glyph, std::uint64_t* font_steps) {
  Run r(reads, outlines, glyph);
  CffBuffer b = reads.index_entry(outlines.charstrings, glyph);
  std::uint32_t steps = 0;
  while (b.cursor < b.size && !reads.failed()) {
    if (++steps > kMaxCharstringSteps || ++*font_steps > kMaxFontCharstringSteps) {
      reads.fail("a charstring takes too long to draw");
      break;
    }
    if (!step(r, &b)) break;
  }
  GlyphWork work = r.pen.work();
  work.steps = steps;
  return work;
}

}  // namespace vui_backend::font_check
