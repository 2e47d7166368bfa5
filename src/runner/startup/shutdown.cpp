// The end of every window and headless run, in a fixed order: hooks removed, records written,
// the battery save flushed a last time, the last frame dumped, the final status lines printed,
// the overlay loader and then the runtime shut down. The exit code is 1 when the final flush, a
// last-frame dump, a trace, the input recording or the MMIO record failed, or the guest faulted.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "gba/bus/gba_mmio_capture.h"
#include "gba/ppu/wide/gba_ppu_wide.h"
#include "gba/widescreen/ws_provenance.h"
#include "gba/widescreen/ws_sidecar.h"
#include "overlay/loader/overlay_loader.h"
#include "platform/env_switch.h"
#include "platform/null_device.h"
#include "platform/printable_text.h"
#include "platform/user_output.h"
#include "runner/debug_modes/dev_records.h"
#include "runner/startup/exit_reports.h"
#include "runner/debug_modes/frame_dump.h"
#include "runner/startup/game_session.h"
#include "runner/startup/remembered_images.h"
#include "runner/debug_modes/input_trace.h"
#include "runner/services/slot_states.h"
#include "runner/window/window_run.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro {
namespace {

constexpr std::uint64_t kMmioQueryBatch = 1024;
constexpr std::size_t kDisplayControlOffset = 0;  // DISPCNT

// Written as the one-shot reports are: a regular file replaced whole, a stream in place. False
// when it could not be written (reported with the reason): the run then ends with code 1.
bool write_mmio_record(const std::string& path) {
  // The null-device name asks for no file.
  if (platform::is_null_device_name(path)) return true;
  const std::uint64_t oldest = gba::gba_mmio_cap_oldest();
  const std::uint64_t total = gba::gba_mmio_cap_total();
  std::vector<gba::MmioCapEntry> batch(kMmioQueryBatch);
  const auto fill = [&](std::FILE* f) {
    std::fputs("idx,cycle,pc,addr,value,size\n", f);
    std::uint64_t index = oldest;
    while (index < total) {
      std::uint64_t first = index;
      const std::uint64_t count = gba::gba_mmio_cap_query(index, kMmioQueryBatch, batch.data(), &first);
      if (count == 0) break;
      for (std::uint64_t i = 0; i < count; ++i) {
        const gba::MmioCapEntry& e = batch[i];
        std::fprintf(f, "%" PRIu64 ",%" PRIu64 ",0x%08x,0x%08x,0x%x,%u\n", first + i, e.cycle, e.pc, e.address,
                     e.value, e.width);
      }
      index = first + count;
    }
    return !std::ferror(f);
  };
  std::string error;
  if (!platform::write_user_output(path, fill, &error)) {
    std::fprintf(stderr, "[mmio-dump] not written: %s\n", error.c_str());
    return false;
  }
  std::fprintf(stderr, "[mmio-dump] wrote %" PRIu64 "..%" PRIu64 " -> %s\n", oldest, total,
               platform::printable(path).c_str());
  return true;
}

// The latched frame when there is one (what the guest last completed); otherwise a render of
// the current video memory and registers.
std::vector<std::uint8_t> final_image(GameSession& s) {
  gba::GbaPpu& ppu = *s.ppu;
  gba::GbaBus& bus = *s.bus;
  std::vector<std::uint8_t> image(std::size_t{ppu.view_width()} * ppu.view_height() * gba::kBytesPerPixel, 0);
  // A filled sidecar changes what the margins show, so the image is rendered afresh.
  const bool filled = ws_sidecar_enabled() && g_ws_view_width > gba::kScreenWidth && ws_sidecar_active_mode();
  if (filled) ws_sidecar_active_fill();
  if (!filled && ppu.frame_latched && ppu.latched_frame.size() >= image.size()) {
    std::copy_n(ppu.latched_frame.begin(), image.size(), image.begin());
  } else {
    ppu.render(image.data(), bus.io.read16(kDisplayControlOffset), bus.io.regs.data(), bus.vram.data(),
               bus.oam.data(), bus.palette.data());
  }
  return image;
}

// False when a dump the user asked for could not be written: the run then ends with code 1.
bool write_last_frame(GameSession& s) {
  const Args& args = s.args;
  if (args.dump_bmp.empty() && args.dump_png.empty()) return true;
  const std::vector<std::uint8_t> image = final_image(s);
  const std::uint32_t width = s.ppu->view_width();
  const std::uint32_t height = s.ppu->view_height();
  bool ok = true;
  const auto report = [&ok](const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "[gbavantro:runtime] failed to write %s: %s\n", platform::printable(path).c_str(),
                 platform::printable(reason).c_str());
    ok = false;
  };
  std::string reason;
  if (!args.dump_bmp.empty() && !write_bmp(args.dump_bmp, image.data(), width, height, &reason)) {
    report(args.dump_bmp, reason);
  }
  if (!args.dump_png.empty() && !write_png(args.dump_png, image.data(), width, height, &reason)) {
    report(args.dump_png, reason);
  }
  return ok;
}

template <std::size_t N>
std::size_t nonzero_bytes(const std::array<std::uint8_t, N>& memory) {
  return static_cast<std::size_t>(std::count_if(memory.begin(), memory.end(), [](std::uint8_t b) { return b != 0; }));
}

void print_final_status(const GameSession& s) {
  const gba::GbaBus& bus = *s.bus;
  const gba::GbaPpu& ppu = *s.ppu;
  const RunCounters& c = s.counters;
  std::printf("\nfinal_pc=0x%08x unmapped=%zu io_unhandled=%zu steps=%" PRIu64 " cycles=%" PRIu64
              " ppu_vcount=%u ppu_frames=%" PRIu64 " frames_presented=%d\n",
              g_cpu.R[15], static_cast<std::size_t>(bus.unmapped_accesses), static_cast<std::size_t>(bus.io.io_unhandled),
              c.steps, c.cycles, unsigned{ppu.vcount}, ppu.frame_count, s.frames_presented);
  std::printf("pal_nonzero=%zu/1024 vram_nonzero=%zu/98304 oam_nonzero=%zu/1024\n", nonzero_bytes(bus.palette),
              nonzero_bytes(bus.vram), nonzero_bytes(bus.oam));
  if (bus.matrix.enabled) {
    std::printf("matrix_maps=%u matrix_highest_physical_end=0x%08x\n", bus.matrix.remap_count, bus.matrix.mapped_end);
  }
  std::fflush(stdout);
}

void write_probe_reports() {
  const std::optional<std::string> provenance = env::value("GBAVANTRO_WS_PROBE_DUMP");  // plain value
  // The null-device name asks for no report.
  const auto wanted = [](const std::optional<std::string>& path) {
    return path && !path->empty() && !platform::is_null_device_name(*path);
  };
  if (ws_provenance_armed() && wanted(provenance)) {
    ws_provenance_dump(provenance->c_str(), static_cast<int>(g_ws_extra));
  }
  const std::optional<std::string> sidecar = env::value("GBAVANTRO_WS_SC_DUMP");  // plain value
  if (ws_sidecar_enabled() && wanted(sidecar)) ws_sidecar_dump(sidecar->c_str(), static_cast<int>(g_ws_extra));
}

}  // namespace

int shut_down(GameSession& s) {
  runtime_set_frame_present_hook({});
  runtime_set_host_service_hook({});
  write_frame_phase(s);
  // Outputs the user asked for that did not all land are reported and end the run with code 1.
  bool recorded = finish_wram_trace(s);
  recorded = stop_input_recording(s) && recorded;
  const std::optional<std::string> mmio_path = env::value("GBAVANTRO_MMIO_DUMP");  // plain value
  if (mmio_path && !mmio_path->empty()) recorded = write_mmio_record(*mmio_path) && recorded;
  close_window_run(s);

  const bool flushed = s.battery->flush();
  remember_images_if_due(s);
  // A terminate event whose suspend state was written leaves its marker for the next launch.
  if (!s.services.suspend_on_terminate) clear_suspend_pending(state_save_path(s));
  write_session_diagnostics(s, "exit", s.ppu->frame_count);
  const bool dumped = write_last_frame(s);
  print_final_status(s);
  write_probe_reports();
  overlay_loader_shutdown();
  write_exit_reports(s);
  const bool faulted = runtime_guest_fault_pending();  // its one line went out when it happened
  runtime_shutdown();
  return flushed && dumped && recorded && !faulted ? 0 : 1;
}

}  // namespace gbavantro
