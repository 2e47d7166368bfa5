// The finder's configuration and its reads of the image through the code copies.
#include "runtime/finder/function_finder.h"

#include <utility>

namespace gbavantro {

namespace {

inline constexpr std::uint64_t kWordBytes = 4;
inline constexpr std::uint64_t kHalfBytes = 2;

}  // namespace

FunctionFinder::FunctionFinder(const std::uint8_t* image_in, std::uint64_t size, std::uint32_t base_in)
    : image(image_in), image_size(image_in != nullptr ? size : 0), base(base_in) {}

void FunctionFinder::add_seed(const FunctionSeed& seed) {
  if (seed.is_explicit) {
    explicit_keys.insert(function_key(seed.addr, seed.mode));
  }
  seeds.push_back(seed);
}

void FunctionFinder::add_data_range(std::uint32_t start, std::uint32_t end, std::string name) {
  data_ranges.push_back(DataRange{start, end, std::move(name)});
}

void FunctionFinder::add_code_copy(std::uint32_t dest, std::uint32_t src, std::uint32_t size,
                                   std::string name) {
  code_copies.push_back(CodeCopy{dest, src, size, std::move(name)});
}

void FunctionFinder::add_exclude(std::uint32_t addr, std::string reason) {
  excluded_starts.insert(addr);
  exclude_reasons[addr] = std::move(reason);
}

bool FunctionFinder::in_image(std::uint32_t addr) const {
  return addr >= base && static_cast<std::uint64_t>(addr - base) < image_size;
}

bool FunctionFinder::map_addr_to_source(std::uint32_t addr, std::uint32_t* out) const {
  std::uint32_t mapped = addr;
  for (const CodeCopy& copy : code_copies) {
    // 32-bit unsigned arithmetic: a copy whose end wraps still contains the addresses after dest.
    if (addr - copy.dest < copy.size) {
      mapped = addr - copy.dest + copy.src;
      break;
    }
  }
  if (!in_image(mapped)) {
    return false;
  }
  *out = mapped;
  return true;
}

bool FunctionFinder::can_read_at(std::uint32_t addr, std::uint32_t len) const {
  std::uint32_t mapped = 0;
  if (!map_addr_to_source(addr, &mapped)) {
    return false;
  }
  // Summed in 64 bits: a length near 2^32 must not wrap into a "fits".
  return static_cast<std::uint64_t>(mapped - base) + len <= image_size;
}

std::uint64_t FunctionFinder::read_offset(std::uint32_t addr) const {
  for (const CodeCopy& copy : code_copies) {
    if (addr - copy.dest < copy.size) {
      const std::uint32_t mapped = addr - copy.dest + copy.src;
      if (in_image(mapped)) {
        return mapped - base;
      }
      break;
    }
  }
  return static_cast<std::uint32_t>(addr - base);
}

std::uint32_t FunctionFinder::read_u32(std::uint32_t addr) const {
  const std::uint64_t offset = read_offset(addr);
  std::uint32_t value = 0;
  for (std::uint64_t i = 0; i < kWordBytes; ++i) {
    // Callers test readability first, but the image may hold guest-controlled copies: a byte
    // outside it reads as 0 instead of past the buffer.
    const std::uint64_t at = offset + i;
    const std::uint32_t byte = at < image_size ? image[at] : 0;
    value |= byte << (8 * i);
  }
  return value;
}

std::uint16_t FunctionFinder::read_u16(std::uint32_t addr) const {
  const std::uint64_t offset = read_offset(addr);
  std::uint32_t value = 0;
  for (std::uint64_t i = 0; i < kHalfBytes; ++i) {
    const std::uint64_t at = offset + i;
    const std::uint32_t byte = at < image_size ? image[at] : 0;
    value |= byte << (8 * i);
  }
  return static_cast<std::uint16_t>(value);
}

std::uint32_t FunctionFinder::read_u32_public(std::uint32_t addr) const {
  return can_read_at(addr, 4) ? read_u32(addr) : 0;
}

const DataRange* FunctionFinder::find_data_range(std::uint32_t addr) const {
  for (const DataRange& range : data_ranges) {
    if (range.start <= addr && addr < range.end) {
      return &range;
    }
  }
  return nullptr;
}

bool FunctionFinder::addr_in_data_range(std::uint32_t addr) const {
  return find_data_range(addr) != nullptr;
}

void FunctionFinder::record_collision(std::uint32_t addr, std::uint32_t fn_start,
                                      std::string fn_name, std::string reason) {
  if (speculative) {
    // A guess that runs into data is withdrawn as a whole; it leaves no report behind.
    speculative_collision = true;
    return;
  }
  Collision c{addr, fn_start, std::move(fn_name), std::move(reason), 0, 0, {}};
  if (const DataRange* range = find_data_range(addr)) {
    c.range_start = range->start;
    c.range_end = range->end;
    c.range_name = range->name;
  }
  collisions.push_back(std::move(c));
}

}  // namespace gbavantro
