// The machine assembly connects every collaborator: the register file reaches the bus (DMA) and
// the picture processor (VCOUNT), the BIOS and ROM are mapped, and the runtime clock drives the
// devices of the machine it was handed, drawing what the guest put in VRAM.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gba/cart/gba_bios.h"
#include "gba/io/gba_io_regs.h"
#include "gba/ppu/gba_ppu_regs.h"
#include "gba/ppu/gba_ppu_timing.h"
#include "runtime/machine/machine_assembly.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro {
namespace {

constexpr std::uint32_t kBiosBase = 0x00000000;
constexpr std::uint32_t kEwram = 0x02000000;
constexpr std::uint32_t kIoBase = 0x04000000;
constexpr std::uint32_t kVram = 0x06000000;
constexpr std::uint32_t kRomBase = 0x08000000;
constexpr std::uint32_t kWords = 4;
constexpr std::uint32_t kLines = 5;
constexpr std::uint16_t kBitmapMode = 3;
constexpr std::uint16_t kBg2Enable = 1u << (gba::video::kDispcntBgEnableShift + 2);
constexpr std::uint16_t kWhite = 0x7FFF;
constexpr std::size_t kBytesPerPixel = 3;

TEST(MachineAssembly, TheRegisterFileReachesTheBusAndThePictureProcessor) {
  Machine m = make_machine();
  // Only a register file that knows its bus can run a DMA.
  for (std::uint32_t i = 0; i < kWords; ++i) m.bus->write32(kEwram + 4 * i, 0x11111111u * (i + 1));
  m.bus->write32(kIoBase + gba::io::dma_sad(3), kEwram);
  m.bus->write32(kIoBase + gba::io::dma_dad(3), kVram);
  m.bus->write16(kIoBase + gba::io::dma_cnt_l(3), static_cast<std::uint16_t>(kWords));
  m.bus->write16(kIoBase + gba::io::dma_cnt_h(3), gba::io::kDmaEnable | gba::io::kDmaWide);
  for (std::uint32_t i = 0; i < kWords; ++i) EXPECT_EQ(m.bus->read32(kVram + 4 * i), 0x11111111u * (i + 1)) << i;
  // Only a register file that knows the picture processor reports its line.
  m.ppu->tick(kLines * gba::kCyclesPerLine, 0);
  EXPECT_EQ(m.bus->read16(kIoBase + gba::io::VCOUNT), kLines);
}

TEST(MachineAssembly, TheBiosAndTheRomAreMapped) {
  gba::GbaBios bios;
  bios.loaded = true;
  bios.image[0] = 0xA5;
  std::vector<std::uint8_t> rom(1024, 0);
  rom[3] = 0x5A;
  Machine m = make_machine(&bios);
  attach_rom(*m.bus, rom.data(), rom.size());
  EXPECT_EQ(m.bus->bios, &bios);
  EXPECT_EQ(m.bus->read8(kBiosBase), 0xA5);
  EXPECT_EQ(m.bus->read8(kRomBase + 3), 0x5A);
  EXPECT_EQ(m.bus->rom_size, rom.size());
}

TEST(MachineAssembly, TheClockDrivesTheDevicesAndDrawsWhatVramHolds) {
  Machine m = make_machine();
  connect_clock(m);
  EXPECT_EQ(active_bus(), m.bus.get());
  EXPECT_EQ(active_ppu(), m.ppu.get());
  g_runtime_cycles = 0;
  runtime_discard_device_lag();
  m.bus->write16(kIoBase + gba::io::DISPCNT, kBitmapMode | kBg2Enable);
  m.bus->write16(kVram, kWhite);  // the first pixel white, the rest black
  runtime_tick(gba::kCyclesPerFrame);
  EXPECT_EQ(m.ppu->frame_count, 1u);
  const std::vector<std::uint8_t>& frame = m.ppu->latched_frame;
  ASSERT_GE(frame.size(), 2 * kBytesPerPixel);
  const std::vector<std::uint8_t> first(frame.begin(), frame.begin() + kBytesPerPixel);
  const std::vector<std::uint8_t> second(frame.begin() + kBytesPerPixel, frame.begin() + 2 * kBytesPerPixel);
  EXPECT_NE(first, second);
  EXPECT_EQ(second, std::vector<std::uint8_t>(kBytesPerPixel, 0));
  disconnect_clock();
  EXPECT_EQ(active_bus(), nullptr);
  EXPECT_EQ(active_ppu(), nullptr);
}

}  // namespace
}  // namespace gbavantro
