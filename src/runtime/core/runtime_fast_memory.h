/* Inline guest loads and stores of translated families, included by runtime_fast.h only: reads
 * of work RAM and cartridge ROM, and writes of work RAM, through the 32 KiB pages the machine
 * runtime opens (runtime_read_pages.cpp). Anything a page cannot settle goes out of line. */
#ifndef GBAVANTRO_RUNTIME_RUNTIME_FAST_MEMORY_H
#define GBAVANTRO_RUNTIME_RUNTIME_FAST_MEMORY_H

/* The page of an aligned read that the slow path would serve from plain memory with nothing
 * else to do: R15 outside the BIOS with the BIOS already unreadable, no read override. */
RUNTIME_FAST_INLINE const uint8_t* runtime_fast_read_page(uint32_t address, uint32_t align_mask) {
  if (address >= RUNTIME_PAGED_END || (address & align_mask) != 0 || (address & RUNTIME_PAGE_HOLE_MASK) == 0 ||
      g_cpu.R[15] <= RUNTIME_BIOS_LAST ||
      *g_runtime_bios_readable || g_runtime_bus_read_override != 0) {
    return 0;
  }
  const uint8_t* page = g_runtime_read_pages[address >> RUNTIME_PAGE_SHIFT];
  return page == 0 ? 0 : page + (address & RUNTIME_PAGE_MASK);
}

RUNTIME_FAST_INLINE uint32_t runtime_fast_read_u8(uint32_t address) {
  const uint8_t* p = runtime_fast_read_page(address, 0u);
  return p != 0 ? *p : bus_read_u8(address);
}
RUNTIME_FAST_INLINE uint32_t runtime_fast_read_u16(uint32_t address) {
  const uint8_t* p = runtime_fast_read_page(address, 1u);
  return p != 0 ? runtime_fast_load16(p) : bus_read_u16(address);
}
RUNTIME_FAST_INLINE uint32_t runtime_fast_read_u32(uint32_t address) {
  const uint8_t* p = runtime_fast_read_page(address, 3u);
  return p != 0 ? runtime_fast_load32(p) : bus_read_u32(address);
}

/* Work RAM writes (0x02000000-0x03FFFFFF) through an open page, while no write observer watches:
 * the out-of-line write would store the bytes and count a disturbance, and nothing else. */
#define RUNTIME_WORK_RAM_SHIFT 25u
#define RUNTIME_WORK_RAM_INDEX 1u

RUNTIME_FAST_INLINE uint8_t* runtime_fast_write_page(uint32_t address, uint32_t align_mask) {
  const void* observer;
  if ((address >> RUNTIME_WORK_RAM_SHIFT) != RUNTIME_WORK_RAM_INDEX || (address & align_mask) != 0) return 0;
  __builtin_memcpy(&observer, g_runtime_write_observer_slot, sizeof observer);
  if (observer != 0) return 0;
  const uint8_t* page = g_runtime_read_pages[address >> RUNTIME_PAGE_SHIFT];
  return page == 0 ? 0 : (uint8_t*)page + (address & RUNTIME_PAGE_MASK);
}

RUNTIME_FAST_INLINE void runtime_fast_write_u8(uint32_t address, uint32_t value) {
  uint8_t* p = runtime_fast_write_page(address, 0u);
  if (p == 0) {
    bus_write_u8(address, value);
    return;
  }
  *p = (uint8_t)value;
  ++g_idle_disturb_epoch;
}
RUNTIME_FAST_INLINE void runtime_fast_write_u16(uint32_t address, uint32_t value) {
  uint8_t* p = runtime_fast_write_page(address, 1u);
  if (p == 0) {
    bus_write_u16(address, value);
    return;
  }
  const uint16_t half = (uint16_t)value;
  __builtin_memcpy(p, &half, sizeof half);
  ++g_idle_disturb_epoch;
}
RUNTIME_FAST_INLINE void runtime_fast_write_u32(uint32_t address, uint32_t value) {
  uint8_t* p = runtime_fast_write_page(address, 3u);
  if (p == 0) {
    bus_write_u32(address, value);
    return;
  }
  __builtin_memcpy(p, &value, sizeof value);
  ++g_idle_disturb_epoch;
}

#endif /* GBAVANTRO_RUNTIME_RUNTIME_FAST_MEMORY_H */
