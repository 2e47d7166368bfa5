/*
 * Turns the touch state of a frame into the key word returned to the runner, and optionally writes
 * that state to a text log. install_touch_provider puts the callback into the run options and
 * opens the log, so it has to run before the game starts. On each call the provider first logs the
 * whole input, then looks through the pointer snapshots for one inside the view. The log handle is
 * the only state kept between calls.
 */
#include <cinttypes>
#include <cstdio>

#include "gba/io/gba_io_regs.h"
#include "host/touch/touch_types.h"
#include "runner/window/touch_frame_input.h"
#include "test_host.h"

namespace gbavantro::test_host {
namespace {

constexpr std::uint16_t kKeyA = 1u << 0;

// Stays null when no path is given or the file cannot be opened; the provider then works without
// logging.
std::FILE* g_log = nullptr;

// The header line carries the counts, so a reader knows how many indented event and gesture lines
// follow. Points are only counted, not listed.
void log_frame(const TouchFrameInput& in) {
  std::fprintf(g_log,
               "frame=%" PRIu64 " clock=%u host=0x%03X view=%ux%u margins=%u,%u,%u,%u drawable=%dx%d "
               "rect=%d,%d,%dx%d factor=%d px_per_mm=%.3f view_px_per_mm=%.3f insets=%d,%d,%d,%d pad=%u "
               "events=%" PRIu64 " gestures=%" PRIu64 " points=%" PRIu64 "\n",
               in.frame, in.clock_ms, in.host_keys, in.view_width, in.view_height, in.margin_left, in.margin_right,
               in.margin_top, in.margin_bottom, in.drawable_width, in.drawable_height, in.rect_x, in.rect_y,
               in.rect_width, in.rect_height, in.integer_factor, static_cast<double>(in.drawable_px_per_mm),
               static_cast<double>(in.view_px_per_mm), in.inset_left, in.inset_top, in.inset_right, in.inset_bottom,
               in.pad_visible, in.event_count, in.gesture_count, in.point_count);
  for (std::uint64_t i = 0; i < in.event_count; ++i) {
    const TouchEvent& e = in.events[i];
    std::fprintf(g_log, "  event seq=%" PRIu64 " phase=%s pointer=%d source=%s x=%.1f y=%.1f dx=%.1f dy=%.1f in_view=%d\n",
                 e.seq, touch_phase_name(e.phase), e.pointer, touch_source_name(e.source), static_cast<double>(e.vx),
                 static_cast<double>(e.vy), static_cast<double>(e.dx), static_cast<double>(e.dy), e.in_view ? 1 : 0);
  }
  for (std::uint64_t i = 0; i < in.gesture_count; ++i) {
    const Gesture& g = in.gestures[i];
    std::fprintf(g_log, "  gesture seq=%" PRIu64 " kind=%s pointer=%d x=%.1f y=%.1f fingers=%u\n", g.seq,
                 gesture_kind_name(g.kind), g.pointer, static_cast<double>(g.x), static_cast<double>(g.y),
                 static_cast<unsigned>(g.fingers));
  }
  std::fflush(g_log);
}

// Keys are active low: a cleared bit is a pressed key. With no points, or none in the view, the
// full mask comes back and nothing is pressed.
std::uint16_t touch_provider(const TouchFrameInput* in) {
  if (g_log != nullptr) log_frame(*in);
  for (std::uint64_t i = 0; i < in->point_count; ++i) {
    const TouchPointSnapshot& p = in->points[i];
    // The far edges are exclusive: in a view 240 wide, x 239.9 is inside and 240 is outside.
    const bool in_view = p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(in->view_width) &&
                         p.y < static_cast<float>(in->view_height);
    if (in_view) return static_cast<std::uint16_t>(gba::io::kKeyMask & ~kKeyA);
  }
  return gba::io::kKeyMask;
}

}  // namespace

void install_touch_provider(RunOptions& options, const HostOptions& host) {
  options.touch_provider = touch_provider;
  if (!host.touch_log.empty()) {
    g_log = std::fopen(host.touch_log.c_str(), "w");
    if (g_log == nullptr) std::fprintf(stderr, "gbavantro-test-host: cannot write %s\n", host.touch_log.c_str());
  }
}

}  // namespace gbavantro::test_host
