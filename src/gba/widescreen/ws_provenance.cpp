// The provenance probe at run time: arming and the metatile routine's entry hook.
#include "gba/widescreen/ws_provenance.h"

#include <cstdio>

#include "gba/widescreen/ws_guest.h"
#include "gba/widescreen/ws_provenance_state.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro {

namespace ws_provenance_internal {

// Arms the probe from the environment and records who drew each tile-map cell. Once armed, the
// entry hook compares each entered address with the metatile routine's and, on a match, writes the
// metatile position from the guest registers into four owner cells. Hook and report share the
// single ProbeState held here.
ProbeState& state() {
  static ProbeState s;
  return s;
}

}  // namespace ws_provenance_internal

namespace {

using namespace ws_provenance_internal;

constexpr std::uint32_t kThumbBit = 1;
constexpr std::uint32_t kOffsetMask = 0x3FF;
constexpr std::uint32_t kHalfMask = 0xFFFF;
// Buffer cells of one metatile: top-left, top-right, bottom-left, bottom-right.
constexpr std::uint32_t kQuadOffsets[4] = {0, 1, kBufferSide, kBufferSide + 1};

void on_routine_entry(std::uint32_t pc) {
  ProbeState& s = state();
  if (pc != s.dm_pc) {
    return;
  }
  ++s.draws;
  // R1 is the buffer offset. It is masked here and again after each quad step, so offset 1023
  // wraps to cells 0, 31 and 32 instead of leaving the array.
  const std::uint32_t offset = g_cpu.R[1] & kOffsetMask;
  const std::uint32_t metatile = ((g_cpu.R[3] & kHalfMask) << 16) | (g_cpu.R[2] & kHalfMask);
  for (const std::uint32_t q : kQuadOffsets) {
    OwnerCell& cell = s.owner[(offset + q) & kOffsetMask];
    cell.metatile = metatile;
    cell.valid = 1;
  }
}

}  // namespace

void ws_provenance_init_from_env() {
  using gba::ws_guest::address_switch;
  ProbeState& s = state();
  // A second call must not wipe the owners already recorded.
  if (s.armed) {
    return;
  }
  s.dm_pc = address_switch("GBAVANTRO_WS_PROBE_DRAW_METATILE") & ~kThumbBit;
  if (s.dm_pc == 0) {
    return;
  }
  s.camera_addr = address_switch("GBAVANTRO_WS_PROBE_CAMERA");
  s.main_state_addr = address_switch("GBAVANTRO_WS_PROBE_MAIN_STATE");
  s.field_callback = address_switch("GBAVANTRO_WS_PROBE_FIELD_CALLBACK") & ~kThumbBit;
  // The grid is emptied before the hook goes in, so the first draw lands in a fresh record.
  s.owner.fill(OwnerCell{});
  s.armed = true;
  g_runtime_fn_entry_hook = &ws_prov_fn_entry_hook;
  std::fprintf(stderr,
               "[ws-probe] armed: metatile routine=0x%08X camera=0x%08X main_state=0x%08X "
               "field_callback=0x%08X\n",
               s.dm_pc, s.camera_addr, s.main_state_addr, s.field_callback);
}

bool ws_provenance_armed() { return state().armed; }

}  // namespace gbavantro

extern "C" void ws_prov_fn_entry_hook(std::uint32_t pc) { gbavantro::on_routine_entry(pc); }
