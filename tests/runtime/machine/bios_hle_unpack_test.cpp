// The unpacking calls on data packed by small encoders written here.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/bios_hle/bios_hle.h"
#include "runtime/core/runtime_arm.h"
#include "support/machine_fixture.h"

namespace gbavantro::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSrc = kEwram;
// 32 KiB above the source, far enough that neither the packed streams nor the parameter blocks
// overlap the output.
constexpr std::uint32_t kDst = kEwram + 0x8000;

// The type byte is followed by the unpacked size in 24 bits, low byte first: a size of 300 (0x12C)
// is stored as 2C 01 00.
Bytes header(std::uint8_t type, std::uint32_t size) {
  return {type, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
          static_cast<std::uint8_t>(size >> 16)};
}

// Greedy LZ77 in the BIOS's format, with the cost the decompressor charges for it.
struct Lz77 {
  Bytes packed;
  std::uint32_t cost;
};
// min_distance is the shortest back reference allowed, and halfword_costs selects the dearer rate
// for matches of the video RAM call. The cost starts at 20 and grows by 14 for each flag byte and
// 32 for each literal.
Lz77 lz77_pack(const Bytes& in, std::uint32_t min_distance, bool halfword_costs) {
  Lz77 out{header(0x10, static_cast<std::uint32_t>(in.size())), 20};
  std::size_t pos = 0;
  while (pos < in.size()) {
    // An index is kept instead of a pointer, because later push_back calls may move the buffer
    // before the flag bits are set.
    const std::size_t flag_at = out.packed.size();
    out.packed.push_back(0);
    out.cost += 14;
    // Flags are used from the top bit down. If the input ends within a group, the loop stops and
    // the unused flags stay 0.
    for (int bit = 7; bit >= 0 && pos < in.size(); --bit) {
      std::size_t best_len = 0, best_dist = 0;
      // The distance is stored less one in 12 bits, which caps it at 4096; it also may not reach
      // back before the start of the data.
      for (std::size_t dist = min_distance; dist <= 4096 && dist <= pos; ++dist) {
        // A match may be longer than its distance, so it can read bytes it has just produced. At
        // distance 1, a single byte can be repeated up to 18 times. 18 is the largest length,
        // since four bits store the length less 3.
        std::size_t len = 0;
        while (len < 18 && pos + len < in.size() && in[pos + len] == in[pos + len - dist]) ++len;
        // The strict comparison keeps the nearest of several equally long matches.
        if (len > best_len) best_len = len, best_dist = dist;
      }
      if (best_len >= 3) {
        out.packed[flag_at] |= static_cast<std::uint8_t>(1u << bit);
        const std::uint32_t d = static_cast<std::uint32_t>(best_dist - 1);
        // The length less 3 goes into the upper four bits and the top of the distance less 1 into
        // the lower four. Length 5 at distance 300 gives 299 = 0x12B, hence the bytes 0x21 and
        // 0x2B.
        out.packed.push_back(static_cast<std::uint8_t>(((best_len - 3) << 4) | (d >> 8)));
        out.packed.push_back(static_cast<std::uint8_t>(d));
        // The base price covers the three shortest bytes and each further byte is extra: a match
        // of 5 costs 62 + 20 = 82 in bytes, or 74 + 28 = 102 in halfwords.
        out.cost += halfword_costs ? 74 + 14 * static_cast<std::uint32_t>(best_len - 3)
                                   : 62 + 10 * static_cast<std::uint32_t>(best_len - 3);
        pos += best_len;
      } else {
        out.packed.push_back(in[pos++]);
        out.cost += 32;
      }
    }
  }
  return out;
}

// Run-length in the BIOS's format: runs of 3-130 repeats, literal stretches of 1-128.
Bytes rl_pack(const Bytes& in) {
  Bytes out = header(0x30, static_cast<std::uint32_t>(in.size()));
  std::size_t pos = 0;
  while (pos < in.size()) {
    // A run is capped at 130 because its length less 3 must fit seven bits.
    std::size_t run = 1;
    while (pos + run < in.size() && run < 130 && in[pos + run] == in[pos]) ++run;
    if (run >= 3) {
      // Bit 7 marks a run: 40 equal bytes are stored as 0x80 | 37 = 0xA5, followed by the byte.
      out.push_back(static_cast<std::uint8_t>(0x80 | (run - 3)));
      out.push_back(in[pos]);
      pos += run;
      continue;
    }
    std::size_t lit = 0;
    while (pos + lit < in.size() && lit < 128) {
      // Looks ahead for three equal bytes, the shortest run worth encoding, and ends the literal
      // stretch there. Pairs stay within the stretch.
      std::size_t r = 1;
      while (pos + lit + r < in.size() && r < 3 && in[pos + lit + r] == in[pos + lit]) ++r;
      if (r >= 3) break;
      ++lit;
    }
    // lit is at least 1 here, because the run check above has just found fewer than three equal
    // bytes at pos. So lit - 1 cannot wrap below zero.
    out.push_back(static_cast<std::uint8_t>(lit - 1));
    out.insert(out.end(), in.begin() + static_cast<long>(pos), in.begin() + static_cast<long>(pos + lit));
    pos += lit;
  }
  return out;
}

// Repeatable data that gives LZ77 both matches and literals: four bytes cycling through three
// letters, then three that vary with the position. It holds no three equal bytes in a row, so a
// run for the run-length packer has to be added by the caller.
Bytes sample_data(std::size_t n) {
  Bytes d(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>((i % 7 < 4) ? 0x41 + i % 3 : i * 13);
  return d;
}

class UnpackTest : public MachineTest {
 protected:
  std::uint64_t call(std::uint32_t swi, std::uint32_t r0, std::uint32_t r1, std::uint32_t r2 = 0) {
    g_cpu.R[0] = r0;
    g_cpu.R[1] = r1;
    g_cpu.R[2] = r2;
    // A marker, so that a test can tell a register the call cleared from one that was 0
    // beforehand.
    g_cpu.R[3] = 0x3333;
    const std::uint64_t before = g_runtime_cycles;
    EXPECT_EQ(gba::bios_hle_dispatch(swi), 1);
    return g_runtime_cycles - before;
  }
};

TEST_F(UnpackTest, Lz77ToWorkRamRestoresTheDataAtItsCost) {
  const Bytes data = sample_data(300);
  const Lz77 packed = lz77_pack(data, 1, false);
  put_bytes(kSrc, packed.packed);
  EXPECT_EQ(call(0x11, kSrc, kDst), packed.cost);
  EXPECT_EQ(get_bytes(kDst, data.size()), data);
  // On return r0 points just past the packed stream and r1 just past the output, so the exact
  // number of bytes read and written is checked.
  EXPECT_EQ(g_cpu.R[0], kSrc + packed.packed.size());
  EXPECT_EQ(g_cpu.R[1], kDst + data.size());
  EXPECT_EQ(g_cpu.R[3], 0u);
}

TEST_F(UnpackTest, Lz77ToVideoRamWritesHalfwordsAndDropsAnOddLastByte) {
  for (const std::size_t size : {300u, 301u}) {
    const Bytes data = sample_data(size);
    // The call collects two bytes before it writes a halfword. A reference one byte back could
    // name a byte still held back and read old memory instead, so the packer avoids distance 1.
    const Lz77 packed = lz77_pack(data, 2, true);  // video RAM data never refers one byte back
    put_bytes(kSrc, packed.packed);
    put_bytes(kVram, Bytes(size + 1, 0xEE));
    // The full cost is expected for 301 bytes too, although the last byte does not reach memory.
    EXPECT_EQ(call(0x12, kSrc, kVram), packed.cost);
    const Bytes got = get_bytes(kVram, size);
    // Both sizes are compared over their first 300 bytes, the part that is written as whole
    // halfwords.
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 300), Bytes(data.begin(), data.begin() + 300));
    if (size == 301) {
      EXPECT_EQ(got[300], 0xEE);  // held back, never written
    }
  }
}

TEST_F(UnpackTest, Lz77OfNothing) {
  put_bytes(kSrc, header(0x10, 0));
  EXPECT_EQ(call(0x11, kSrc, kDst), 20u);
  // The four header bytes are consumed even though there is nothing to unpack, while r1 stays at
  // the destination.
  EXPECT_EQ(g_cpu.R[0], kSrc + 4);
  EXPECT_EQ(g_cpu.R[1], kDst);
}

TEST_F(UnpackTest, RunLengthPadsToAWholeWord) {
  Bytes data = sample_data(50);
  // The sample data has no runs of its own, so these 40 bytes exercise the run branch and the lone
  // byte after them a short literal stretch.
  data.insert(data.end(), 40, 0x77);
  data.push_back(1);  // 91 bytes: one zero byte of padding follows
  put_bytes(kSrc, rl_pack(data));
  put_bytes(kDst, Bytes(100, 0xEE));
  EXPECT_EQ(call(0x14, kSrc, kDst), 45u);
  EXPECT_EQ(get_bytes(kDst, 91), data);
  // The second byte still holds the fill value, which shows that the padding ends at the word
  // boundary. r1 counts the padding, 92 bytes, whereas r0 stops at the unpadded end of the stream.
  EXPECT_EQ(get_bytes(kDst + 91, 2), (Bytes{0x00, 0xEE}));
  EXPECT_EQ(g_cpu.R[1], kDst + 92);
  EXPECT_EQ(g_cpu.R[0], kSrc + rl_pack(data).size());

  Bytes even(sample_data(90));
  put_bytes(kSrc, rl_pack(even));
  put_bytes(kVram, Bytes(96, 0xEE));
  call(0x15, kSrc, kVram);
  EXPECT_EQ(get_bytes(kVram, 90), even);
  // 90 bytes need two more to reach 92. To video RAM these go out as one halfword of zeros.
  EXPECT_EQ(get_bytes(kVram + 90, 2), (Bytes{0, 0}));
  EXPECT_EQ(g_cpu.R[1], kVram + 92);
}

TEST_F(UnpackTest, HuffmanWithATwoSymbolTree) {
  // Root with both children data: 'A' on bit 0, 'B' on bit 1. Tree-size byte 1 puts the bit
  // stream right after the four tree bytes.
  Bytes packed = header(0x28, 8);
  packed.insert(packed.end(), {1, 0xC0, 'A', 'B'});
  // The decoder takes each word from its top bit down, while the word is stored low byte first.
  // The eight codes therefore sit in the fourth byte of the stream, and the rest is unused.
  const std::uint32_t bits = 0b01100011u << 24;  // A B B A A A B B
  for (int i = 0; i < 4; ++i) packed.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  put_bytes(kSrc, packed);
  EXPECT_EQ(call(0x13, kSrc, kDst), 45u);
  EXPECT_EQ(get_bytes(kDst, 8), (Bytes{'A', 'B', 'B', 'A', 'A', 'A', 'B', 'B'}));
  // 4 header bytes, 4 tree bytes and one 4-byte word of the stream make 12.
  EXPECT_EQ(g_cpu.R[0], kSrc + 12);
  EXPECT_EQ(g_cpu.R[1], kDst + 8);

  Bytes refused = header(0x23, 8);  // 3-bit data does not divide a word
  put_bytes(kSrc, refused);
  put_bytes(kDst, Bytes(4, 0xEE));
  // A refused format still counts as handled and costs the same 45 cycles, but no output is
  // written and r0 does not move past the header.
  EXPECT_EQ(call(0x13, kSrc, kDst), 45u);
  EXPECT_EQ(get_bytes(kDst, 4), Bytes(4, 0xEE));
  EXPECT_EQ(g_cpu.R[0], kSrc);
}

TEST_F(UnpackTest, DifferenceFilters) {
  Bytes packed = header(0x81, 5);
  // Each byte is added to the running sum, modulo 256: 1, 1 + 2 = 3, 3 + 3 = 6, 6 + 0xFF = 5, 5 +
  // 10 = 15.
  packed.insert(packed.end(), {1, 2, 3, 0xFF, 10, 0, 0, 0});
  put_bytes(kSrc, packed);
  call(0x16, kSrc, kDst);
  EXPECT_EQ(get_bytes(kDst, 5), (Bytes{1, 3, 6, 5, 15}));
  EXPECT_EQ(g_cpu.R[0], kSrc + 4 + 5);
  EXPECT_EQ(g_cpu.R[1], kDst + 5);

  put_bytes(kVram, Bytes(8, 0xEE));
  call(0x17, kSrc, kVram);  // halfwords: an odd size reads one byte more
  // The sixth byte comes from the 0 after the data, so the sum of 15 appears twice, and both
  // pointers move by 6 instead of 5.
  EXPECT_EQ(get_bytes(kVram, 6), (Bytes{1, 3, 6, 5, 15, 15}));
  EXPECT_EQ(g_cpu.R[0], kSrc + 4 + 6);
  EXPECT_EQ(g_cpu.R[1], kVram + 6);

  Bytes wide = header(0x82, 6);
  wide.insert(wide.end(), {0x01, 0x00, 0xFF, 0xFF, 0x10, 0x00});
  put_bytes(kSrc, wide);
  call(0x18, kSrc, kDst);
  // The sums are 16 bits wide here: 1, then 1 + 0xFFFF = 0, then 0x10. Summing single bytes would
  // give a different second halfword.
  EXPECT_EQ(get_bytes(kDst, 6), (Bytes{0x01, 0x00, 0x00, 0x00, 0x10, 0x00}));
  EXPECT_EQ(g_cpu.R[0], kSrc + 4 + 6);
  EXPECT_EQ(g_cpu.R[1], kDst + 6);
}

TEST_F(UnpackTest, BitUnpackWidths) {
  struct Case {
    std::uint8_t src_width, dst_width;
    // Bit 31 is the flag that applies the offset to zero units as well; the bits below it are the
    // offset.
    std::uint32_t offset;
    Bytes source;
    Bytes expected;
  };
  // Units are taken from the low bit up and packed the same way. 0b10110001 reads 1, 0, 0, 0, 1,
  // 1, 0, 1; with +2 on the ones, the first pair 3, 0 becomes the byte 0x03 and the last pair 0, 3
  // becomes 0x30.
  const Case cases[] = {
      // 1 -> 4 bits, +2 on non-zero units only.
      {1, 4, 2, {0b10110001}, {0x03, 0x00, 0x33, 0x30}},
      // 1 -> 4 bits with the zero-data flag: zeros get the offset too.
      {1, 4, 0x80000002u, {0b10110001}, {0x23, 0x22, 0x33, 0x32}},
      // 2 -> 8 bits.
      {2, 8, 0, {0b11100100}, {0, 1, 2, 3}},
      // 8 -> 32 bits: one word per byte.
      {8, 32, 1, {5, 0}, {6, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    put_bytes(kSrc, c.source);
    // The parameter block holds a 16-bit source length, the two widths in bits and a 32-bit
    // offset, low byte first. The 0 is the upper half of the length.
    Bytes params{static_cast<std::uint8_t>(c.source.size()), 0, c.src_width, c.dst_width};
    for (int i = 0; i < 4; ++i) params.push_back(static_cast<std::uint8_t>(c.offset >> (8 * i)));
    put_bytes(kSrc + 0x100, params);
    put_bytes(kDst, Bytes(c.expected.size(), 0xEE));
    EXPECT_EQ(call(0x10, kSrc, kDst, kSrc + 0x100), 45u);
    EXPECT_EQ(get_bytes(kDst, c.expected.size()), c.expected) << int{c.src_width} << "->" << int{c.dst_width};
    EXPECT_EQ(g_cpu.R[0], kSrc + c.source.size());
    EXPECT_EQ(g_cpu.R[1], kDst + c.expected.size());
  }
  // Only the source width is invalid here. As with the refused Huffman format, the call is handled
  // and charged, but writes nothing and leaves r0 in place.
  put_bytes(kSrc + 0x100, {1, 0, 3, 8, 0, 0, 0, 0});  // a 3-bit source is refused
  put_bytes(kDst, Bytes(4, 0xEE));
  EXPECT_EQ(call(0x10, kSrc, kDst, kSrc + 0x100), 45u);
  EXPECT_EQ(get_bytes(kDst, 4), Bytes(4, 0xEE));
  EXPECT_EQ(g_cpu.R[0], kSrc);
}

}  // namespace
}  // namespace gbavantro::testing
