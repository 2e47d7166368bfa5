/*
 * Carries touch input to the guest's keys through a hook run at VBlank. install_touch_input
 * prepares the hub and registers the hook; each run drains the hub, packs the result with the
 * current presentation and margins, asks the game's provider for keys and hands them to the io
 * block. The hook keeps a reference to the session, which must therefore outlive it.
 */
#include "runner/window/touch_input.h"

#include <cstdio>
#include <string>
#include <utility>

#include "gba/io/gba_io_regs.h"
#include "host/touch/touch_hub.h"
#include "platform/env_switch.h"
#include "runner/window/touch_frame_input.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro {
namespace {

// Until the window presents, positions are measured on a virtual drawable four times the view
// at 16 pixels a millimetre.
constexpr std::int32_t kStandInFactor = 4;
constexpr float kStandInPxPerMm = 16.0f;
constexpr float kViewPerDrawableFallback = 0.25f;

// Read on the guest thread only (the hook and the window run share it).
std::function<bool()> g_pad_visible_source;

bool replay_requested() {
  // Plain value: a non-empty path asks for replay.
  return !env::value("GBAVANTRO_INPUT_REPLAY").value_or("").empty();
}

// The result borrows the drain's vectors, so it is valid only while d lives and stays unchanged.
TouchFrameInput frame_input(const GameSession& s, const TouchDrain& d, std::uint16_t host_keys) {
  const TouchPresentation p = TouchHub::instance().presentation();
  TouchFrameInput in;
  in.frame = s.ppu->frame_count;
  in.clock_ms = d.clock_ms;
  in.host_keys = host_keys;
  in.view_width = static_cast<std::uint32_t>(p.view_w);
  in.view_height = static_cast<std::uint32_t>(p.view_h);
  in.margin_left = s.ppu->margin_left;
  in.margin_right = s.ppu->margin_right;
  in.margin_top = s.ppu->margin_top;
  in.margin_bottom = s.ppu->margin_bottom;
  in.drawable_width = p.drawable_w;
  in.drawable_height = p.drawable_h;
  in.rect_x = p.rect_x;
  in.rect_y = p.rect_y;
  in.rect_width = p.rect_w;
  in.rect_height = p.rect_h;
  in.integer_factor = p.factor;
  in.drawable_px_per_mm = p.px_per_mm;
  // Scales the density by view pixels per drawable pixel: 240 * 16 / 960 = 4 per millimetre. The
  // test avoids dividing by zero when the picture rectangle is empty.
  in.view_px_per_mm = p.rect_w > 0 ? static_cast<float>(p.view_w) * p.px_per_mm / static_cast<float>(p.rect_w)
                                   : p.px_per_mm * kViewPerDrawableFallback;
  in.inset_left = p.inset_left;
  in.inset_top = p.inset_top;
  in.inset_right = p.inset_right;
  in.inset_bottom = p.inset_bottom;
  in.pad_visible = g_pad_visible_source && g_pad_visible_source() ? 1 : 0;
  in.events = d.events.data();
  in.event_count = d.events.size();
  in.gestures = d.gestures.data();
  in.gesture_count = d.gestures.size();
  in.points = d.points.data();
  in.point_count = d.points.size();
  return in;
}

}  // namespace

// close_window_run passes an empty function, because the source set by open_window_run refers to
// the window run and must not be called after it is gone.
void set_touch_pad_visibility_source(std::function<bool()> source) { g_pad_visible_source = std::move(source); }

void touch_input_hook(GameSession& s) {
  TouchHub& hub = TouchHub::instance();
  const std::uint64_t frame = s.ppu->frame_count;
  const TouchDrain drain = hub.drain(frame, touch_clock_ms());
  gba::GbaIo& io = s.bus->io;
  const std::uint16_t host_keys = io.keys_physical;
  // Keys are active low, so all bits set means nothing is pressed; this value stands for the whole
  // of a replay.
  std::uint16_t synthesized = gba::io::kKeyMask;
  // A replay owns the keys: the provider is not asked, though the hub still drains.
  static const bool kReplay = replay_requested();
  if (!kReplay) {
    // Input and drain are locals of this call, so the pointers the provider receives end with it.
    const TouchFrameInput input = frame_input(s, drain, host_keys);
    synthesized = static_cast<std::uint16_t>(s.options.touch_provider(&input) & gba::io::kKeyMask);
  }
  io.set_synthesized_keyinput(synthesized);
  // With active-low keys, AND presses a key that either side holds: 0x3FE and 0x3FD give 0x3FC,
  // both keys down.
  const auto composed = static_cast<std::uint16_t>(io.keys_physical & io.keys_synthesized & gba::io::kKeyMask);
  hub.record_key_synth({frame, host_keys, synthesized, composed});
}

// The null check here is what lets the hook call the provider without testing it again.
void install_touch_input(GameSession& s) {
  if (s.options.touch_provider == nullptr) return;
  TouchHub& hub = TouchHub::instance();
  hub.set_claims(s.options.touch_claims);
  TouchPresentation p;
  const auto view_w = static_cast<std::int32_t>(s.ppu->view_width());
  const auto view_h = static_cast<std::int32_t>(s.ppu->view_height());
  // A 240x160 view gets a 960x640 drawable, filled completely by the picture, so positions need no
  // offset.
  p.drawable_w = p.rect_w = kStandInFactor * view_w;
  p.drawable_h = p.rect_h = kStandInFactor * view_h;
  p.rect_x = p.rect_y = 0;
  p.factor = kStandInFactor;
  p.view_w = view_w;
  p.view_h = view_h;
  p.margin_left = s.ppu->margin_left;
  p.margin_right = s.ppu->margin_right;
  p.margin_top = s.ppu->margin_top;
  p.margin_bottom = s.ppu->margin_bottom;
  p.px_per_mm = kStandInPxPerMm;
  hub.set_presentation(p);
  // Registered after the claims and presentation are set, so the first run already finds both in
  // the hub.
  runtime_set_vblank_input_hook([&s] { touch_input_hook(s); });
  if (!s.args.quiet) {
    std::printf("touch_policy=ENABLED claims=0x%x%s\n", static_cast<unsigned>(s.options.touch_claims),
                replay_requested() ? " (suspended: input replay)" : "");
    std::fflush(stdout);
  }
}

}  // namespace gbavantro
