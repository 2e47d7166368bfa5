// The "BUS0" payload: the RAM blocks, the bus's counters, then the real-time clock's and the
// large-ROM mapper's payloads. Recognised by position alone; older payloads stop after the
// counters.
#include "gba/bus/gba_bus.h"

namespace gba {

void GbaBus::serialize(gbavantro::debug::SnapshotWriter& writer) const {
  writer.bytes(ewram.data(), ewram.size());
  writer.bytes(iwram.data(), iwram.size());
  writer.bytes(palette.data(), palette.size());
  writer.bytes(vram.data(), vram.size());
  writer.bytes(oam.data(), oam.size());
  writer.u32(bios_last_read);
  writer.u8(bios_readable ? 1 : 0);
  writer.u64(unmapped_accesses);
  rtc.serialize(writer);
  matrix.serialize(writer);
}

void GbaBus::deserialize(gbavantro::debug::SnapshotReader& reader) {
  reader.bytes(ewram.data(), ewram.size());
  reader.bytes(iwram.data(), iwram.size());
  reader.bytes(palette.data(), palette.size());
  reader.bytes(vram.data(), vram.size());
  reader.bytes(oam.data(), oam.size());
  bios_last_read = reader.u32();
  bios_readable = reader.u8() != 0;
  unmapped_accesses = reader.u64();
  // Payloads written before the clock and the mapper existed end here.
  if (reader.at_end()) return;
  rtc.deserialize(reader);
  if (reader.remaining() > 0) matrix.deserialize(reader);
}

}  // namespace gba
