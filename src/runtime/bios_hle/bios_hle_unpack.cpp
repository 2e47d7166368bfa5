// Unpacking calls: BitUnPack, Huffman, run-length and the difference filters, plus the
// halfword writer the VRAM variants share (video memory takes no byte writes).
#include <cstdint>

#include "runtime/bios_hle/bios_hle_calls.h"
#include "runtime/core/runtime_arm.h"

namespace gba::hle {
namespace {

// Expands packed guest data in place of the BIOS calls. Each entry point takes its source from
// g_cpu.R[0] and destination from g_cpu.R[1], works through the bus functions, and stores the
// advanced addresses back when a run completes. All but bit_unpack start from read_header, whose
// word gives the output size that ends the loop; bit_unpack takes its settings from a block at
// g_cpu.R[2]. Bit and Huffman output gathers in a 32-bit accumulator, while run-length output goes
// through ByteSink, which hands bytes to HalfwordWriter unless the unit is 1.
constexpr std::uint32_t kHeaderAlignMask = ~3u;
constexpr std::uint32_t kHeaderBytes = 4;
constexpr std::uint32_t kHeaderSizeShift = 8;
constexpr std::uint32_t kWordBits = 32;
constexpr std::uint32_t kZeroDataFlag = 0x80000000u;
constexpr std::uint32_t kDataOffsetMask = 0x7FFFFFFFu;

constexpr std::uint32_t kHuffDataSizeMask = 0xF;
constexpr std::uint32_t kHuffDefaultDataSize = 8;
constexpr std::uint32_t kHuffChildOffsetMask = 0x3F;
constexpr std::uint8_t kHuffChild0IsData = 0x80;
constexpr std::uint8_t kHuffChild1IsData = 0x40;
// A damaged tree can loop without ever reaching data; stop after this many stream bits per
// output value instead of spinning the host forever.
constexpr std::uint64_t kHuffMaxBitsPerValue = 1024;

constexpr std::uint8_t kRlRunFlag = 0x80;
constexpr std::uint8_t kRlLengthMask = 0x7F;
constexpr std::uint32_t kRlMinCopy = 1;
constexpr std::uint32_t kRlMinRepeat = 3;

// The low byte of the word holds format bits and the upper 24 the output size in bytes, so
// 0x00002010 means 0x20 bytes and a size never exceeds 0xFFFFFF.
struct Header {
  std::uint32_t address;  // aligned header address
  std::uint32_t word;
  std::uint32_t size() const { return word >> kHeaderSizeShift; }
  std::uint32_t data() const { return address + kHeaderBytes; }
};

Header read_header() {
  const std::uint32_t address = g_cpu.R[0] & kHeaderAlignMask;
  return {address, bus_read_u32(address)};
}

bool valid_source_width(std::uint32_t w) { return w == 1 || w == 2 || w == 4 || w == 8; }
bool valid_dest_width(std::uint32_t w) { return valid_source_width(w) || w == 16 || w == 32; }

// Bytes to a byte-writable destination (unit 1) or through the halfword writer (unit 2).
class ByteSink {
 public:
  ByteSink(std::uint32_t unit, std::uint32_t dst) : unit_(unit), dst_(dst) {}
  // The address moves on by one even when the halfword writer only holds the byte, so address()
  // can be one ahead of what is in memory.
  void put(std::uint8_t byte) {
    if (unit_ == 1) bus_write_u8(dst_, byte); else halves_.put(dst_, byte);
    ++dst_;
  }
  std::uint32_t address() const { return dst_; }

 private:
  std::uint32_t unit_;
  std::uint32_t dst_;
  // Keeps a held low byte between put calls, so one sink has to serve a whole output.
  HalfwordWriter halves_;
};

}  // namespace

// An even byte is only remembered; the odd byte after it triggers the write. 0x34 at an even
// address, then 0x12 at the next, writes 0x1234. An odd byte without its partner gets zero as the
// low half, and a final even byte stays unwritten.
void HalfwordWriter::put(std::uint32_t address, std::uint8_t byte) {
  if ((address & 1u) == 0) {
    held_ = byte;
    held_address_ = address;
    holding_ = true;
    return;
  }
  const std::uint32_t even = address & ~1u;
  const std::uint8_t low = holding_ && held_address_ == even ? held_ : 0;
  bus_write_u16(even, static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(byte) << 8));
  holding_ = false;
}

std::uint32_t bit_unpack() {
  const std::uint32_t params = g_cpu.R[2];
  const std::uint32_t length = bus_read_u16(params);
  const std::uint32_t src_width = bus_read_u8(params + 2);
  const std::uint32_t dst_width = bus_read_u8(params + 3);
  const std::uint32_t offset_word = bus_read_u32(params + 4);
  // Rejected widths and a zero length leave R[0] and R[1] untouched. The width checks also
  // guarantee that source units divide a byte and output units divide a word.
  if (!valid_source_width(src_width) || !valid_dest_width(dst_width) || length == 0) return kPlainCallCycles;
  const std::uint32_t offset = offset_word & kDataOffsetMask;
  const bool zero_data = (offset_word & kZeroDataFlag) != 0;
  const std::uint32_t src_mask = (1u << src_width) - 1;
  // Shifting a 32-bit one by 32 is undefined in C++, so the full-word mask is spelled out.
  const std::uint32_t dst_mask = dst_width == kWordBits ? 0xFFFFFFFFu : (1u << dst_width) - 1;
  std::uint32_t src = g_cpu.R[0];
  std::uint32_t dst = g_cpu.R[1];
  std::uint32_t acc = 0;
  std::uint32_t filled = 0;
  for (std::uint32_t i = 0; i < length; ++i, ++src) {
    const std::uint32_t byte = bus_read_u8(src);
    for (std::uint32_t bit = 0; bit < 8; bit += src_width) {
      const std::uint32_t v = (byte >> bit) & src_mask;
      // Zero units skip the offset unless the top bit of the offset word is set. With 1-bit units
      // widened to 4 bits and offset 1, low source bits 1, 0, 1 become 2, 0, 2 and pack to 0x202;
      // with the flag they pack to 0x212.
      const std::uint32_t out = (v != 0 || zero_data) ? v + offset : 0;
      acc |= (out & dst_mask) << filled;
      filled += dst_width;
      // The width divides 32, so the fill level lands exactly on 32. Units left in a partial word
      // at the end are not written.
      if (filled == kWordBits) {
        bus_write_u32(dst, acc);
        dst += 4;
        acc = 0;
        filled = 0;
      }
    }
  }
  g_cpu.R[0] = src;
  g_cpu.R[1] = dst;
  return kPlainCallCycles;
}

std::uint32_t huff_uncomp() {
  const Header h = read_header();
  std::uint32_t data_size = h.word & kHuffDataSizeMask;
  if (data_size == 0) data_size = kHuffDefaultDataSize;
  // Values must fill a word exactly, which leaves 2, 4 and 8 bits as the accepted sizes.
  if (data_size == 1 || kWordBits % data_size != 0) return kPlainCallCycles;
  const std::uint32_t tree_size = bus_read_u8(h.data());
  const std::uint32_t root = h.data() + 1;
  // The tree occupies (tree_size + 1) * 2 bytes including its size byte, so a size byte of 3 puts
  // the bit stream 8 bytes after the header.
  std::uint32_t stream = h.data() + (tree_size + 1) * 2;
  std::uint32_t dst = g_cpu.R[1];
  // Signed because whole words are written: a size of 6 counts 6, 2, -2 and stops, where an
  // unsigned count would wrap.
  auto remaining = static_cast<std::int64_t>(h.size());
  const std::uint32_t value_mask = (1u << data_size) - 1;
  const std::uint64_t max_bits = (static_cast<std::uint64_t>(h.size()) * 8 / data_size + 1) * kHuffMaxBitsPerValue;
  std::uint64_t bits_used = 0;
  std::uint32_t acc = 0;
  std::uint32_t filled = 0;
  std::uint32_t node_address = root;
  std::uint8_t node = static_cast<std::uint8_t>(bus_read_u8(root));
  while (remaining > 0 && bits_used < max_bits) {
    const std::uint32_t word = bus_read_u32(stream);
    stream += 4;
    // Stream bits are taken from the top of each word down. The bit limit is tested between words,
    // so a run may pass it by up to 31 bits.
    for (int bit = 31; bit >= 0 && remaining > 0; --bit, ++bits_used) {
      const std::uint32_t direction = (word >> bit) & 1u;
      // Children sit in pairs at even addresses, relative to the node's own address rounded down.
      // A root at 0x05 with offset 0 has children at 0x06 and 0x07; offset 1 moves them to 0x08
      // and 0x09.
      const std::uint32_t child =
          (node_address & ~1u) + (node & kHuffChildOffsetMask) * 2 + 2 + direction;
      const bool is_data = (node & (direction != 0 ? kHuffChild1IsData : kHuffChild0IsData)) != 0;
      if (!is_data) {
        node_address = child;
        node = static_cast<std::uint8_t>(bus_read_u8(child));
        continue;
      }
      acc |= (bus_read_u8(child) & value_mask) << filled;
      filled += data_size;
      // Every decoded value restarts the walk at the root, while the position in the stream word
      // carries on.
      node_address = root;
      node = static_cast<std::uint8_t>(bus_read_u8(root));
      if (filled == kWordBits) {
        bus_write_u32(dst, acc);
        dst += 4;
        remaining -= 4;
        acc = 0;
        filled = 0;
      }
    }
  }
  g_cpu.R[0] = stream;
  g_cpu.R[1] = dst;
  return kPlainCallCycles;
}

std::uint32_t rl_uncomp(std::uint32_t unit) {
  const Header h = read_header();
  std::uint32_t src = g_cpu.R[0] + kHeaderBytes;
  ByteSink out(unit, g_cpu.R[1]);
  std::uint32_t remaining = h.size();
  while (remaining > 0) {
    const auto flag = static_cast<std::uint8_t>(bus_read_u8(src++));
    if (flag & kRlRunFlag) {
      const auto byte = static_cast<std::uint8_t>(bus_read_u8(src++));
      // A flag of 0x83 repeats the next byte 3 + 3 = 6 times. Testing remaining as well cuts off a
      // run that would pass the declared size.
      for (std::uint32_t n = (flag & kRlLengthMask) + kRlMinRepeat; n > 0 && remaining > 0; --n, --remaining) {
        out.put(byte);
      }
    } else {
      // A flag of 0x02 copies 2 + 1 = 3 literal bytes, with the same cut at the declared size.
      for (std::uint32_t n = (flag & kRlLengthMask) + kRlMinCopy; n > 0 && remaining > 0; --n, --remaining) {
        out.put(static_cast<std::uint8_t>(bus_read_u8(src++)));
      }
    }
  }
  // The output is padded to a whole word with zero bytes.
  std::uint32_t pad = (0u - h.size()) & 3u;
  std::uint32_t dst = out.address();
  if (unit == 1) {
    for (; pad > 0; --pad) bus_write_u8(dst++, 0);
  } else {
    // TODO: a byte held back at an odd end is dropped, not completed by the padding; unverified
    // against hardware.
    if (dst & 1u) {
      ++dst;
      if (pad > 0) --pad;
    }
    for (std::uint32_t halves = (pad + 1) / 2; halves > 0; --halves, dst += 2) bus_write_u16(dst, 0);
  }
  g_cpu.R[0] = src;
  g_cpu.R[1] = dst;
  return kPlainCallCycles;
}

std::uint32_t diff8_unfilter(std::uint32_t unit) {
  const Header h = read_header();
  const std::uint32_t size = h.size();
  std::uint32_t src = h.data();
  std::uint32_t dst = g_cpu.R[1];
  std::uint8_t sum = 0;
  if (unit == 1) {
    for (std::uint32_t i = 0; i < size; ++i) {
      sum = static_cast<std::uint8_t>(sum + bus_read_u8(src++));
      bus_write_u8(dst++, sum);
    }
  } else {
    // Each round consumes two deltas and writes one halfword, so an odd size is rounded up: size 5
    // reads and writes 6 bytes. The signed count then ends at -1.
    for (auto remaining = static_cast<std::int64_t>(size); remaining > 0; remaining -= 2) {
      // The running sum wraps at 8 bits: deltas 0x10, 0x05, 0xFF give 0x10, 0x15, 0x14.
      sum = static_cast<std::uint8_t>(sum + bus_read_u8(src++));
      const std::uint8_t low = sum;
      sum = static_cast<std::uint8_t>(sum + bus_read_u8(src++));
      bus_write_u16(dst, static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(sum) << 8));
      dst += 2;
    }
  }
  g_cpu.R[0] = src;
  g_cpu.R[1] = dst;
  return kPlainCallCycles;
}

std::uint32_t diff16_unfilter() {
  const Header h = read_header();
  const std::uint32_t size = h.size();
  // Must come before size - 1 below, which would wrap for zero and make the loop run through
  // nearly the whole address space.
  if (size == 0) {
    g_cpu.R[0] = h.data();
    return kPlainCallCycles;
  }
  // Offset of the final halfword: sizes 5 and 6 both give 4, so three halfwords are processed and
  // both addresses advance by 6.
  const std::uint32_t last = (size - 1) & ~1u;
  std::uint32_t dst = g_cpu.R[1];
  std::uint16_t sum = 0;
  for (std::uint32_t i = 0; i <= last; i += 2) {
    sum = static_cast<std::uint16_t>(sum + bus_read_u16(h.data() + i));
    bus_write_u16(dst + i, sum);
  }
  g_cpu.R[0] = h.data() + last + 2;
  g_cpu.R[1] = dst + last + 2;
  return kPlainCallCycles;
}

}  // namespace gba::hle
