// Instruction footprints: the full register file before every translated instruction, kept in
// a large ring while GBAVANTRO_INSN_TRACE is on, saved as a "GFP1" file or as CSV and queried
// by pc. The ring is allocated on the first footprint and never freed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/user_output.h"
#include "runtime/core/footprint_files.h"
#include "runtime/core/runtime_arm.h"

namespace {

// Records the registers, status word and cycle count of one instruction at a time in a ring, and
// writes them out or searches them. Recording fills the slot at the write index and advances it;
// savers and the pc query start from a slot computed back from that index and walk forward, oldest
// to newest. The ring, index and count are plain shared globals, so recording must not run during
// a save or query. Until the first record is made there is no ring, and readers return 0.
struct Footprint {
  uint64_t cycles;
  uint32_t pc;
  uint32_t cpsr;
  uint32_t r[16];
};
constexpr uint32_t kRecordBytes = 80;
static_assert(sizeof(Footprint) == kRecordBytes, "footprints are 80-byte records");

// Masking replaces a modulo, which holds only while the ring size is a power of two.
constexpr uint32_t kRingMask = RUNTIME_FP_RING_SIZE - 1;
constexpr char kMagic[4] = {'G', 'F', 'P', '1'};
constexpr uint32_t kWriteChunkRecords = 4096;

Footprint* g_fp = nullptr;
uint32_t g_fp_write = 0;
uint32_t g_fp_count = 0;

// Unsigned wraparound makes this work across the ring's start: with the write index at 2 and n =
// 5, the difference masks to ring size - 3. For a full ring it gives the write index itself, the
// slot overwritten next.
uint32_t oldest_of_newest(uint32_t n) { return (g_fp_write - n) & kRingMask; }

// Shifts fix the file's byte order as little-endian whatever the host: 80 is stored as 50 00 00 00
// in hex.
void put_u32(unsigned char* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put_u64(unsigned char* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

void encode(const Footprint& f, unsigned char* out) {
  put_u64(out, f.cycles);
  put_u32(out + 8, f.pc);
  put_u32(out + 12, f.cpsr);
  for (int i = 0; i < 16; ++i) put_u32(out + 16 + 4 * i, f.r[i]);
}

bool write_records(std::FILE* f, uint32_t first, uint32_t n) {
  // At 4096 * 80 = 327,680 bytes the buffer is kept off the stack; being static, it is shared by
  // all calls, so saves must not overlap.
  static unsigned char chunk[kWriteChunkRecords * kRecordBytes];
  for (uint32_t done = 0; done < n;) {
    // The last batch may be short: 10,000 records go out as 4096, 4096 and 1808.
    const uint32_t batch = std::min(kWriteChunkRecords, n - done);
    for (uint32_t i = 0; i < batch; ++i) encode(g_fp[(first + done + i) & kRingMask], chunk + i * kRecordBytes);
    if (std::fwrite(chunk, kRecordBytes, batch, f) != batch) return false;
    done += batch;
  }
  return true;
}

}  // namespace

namespace gbavantro {

// Both files are written by what their path names (platform/user_output.h): a FIFO without a
// reader is refused at once and never holds the caller, a stream is written in place.
std::uint32_t save_footprint_file(const char* path, std::string* error) {
  if (path == nullptr || g_fp == nullptr || g_fp_count == 0) return 0;
  const uint32_t count = g_fp_count;
  const bool saved = platform::write_user_output(
      path,
      [count](std::FILE* f) {
        // 16 bytes: the magic at 0, the record size at 4 and the 64-bit record count at 8.
        unsigned char header[16];
        std::memcpy(header, kMagic, sizeof kMagic);
        put_u32(header + 4, kRecordBytes);
        put_u64(header + 8, count);
        return std::fwrite(header, 1, sizeof header, f) == sizeof header &&
               write_records(f, oldest_of_newest(count), count);
      },
      error);
  return saved ? count : 0;
}

std::uint32_t save_footprint_tail_csv(const char* path, std::uint32_t max, std::string* error) {
  if (path == nullptr || g_fp == nullptr || g_fp_count == 0) return 0;
  // A max of 0 or one beyond the stored count means everything held.
  const uint32_t n = (max != 0 && max < g_fp_count) ? max : g_fp_count;
  const bool saved = platform::write_user_output(
      path,
      [n](std::FILE* f) {
        std::fputs("idx,cycles,pc,cpsr,r0,r1,r2,r3,r4,r5,r6,r7,r8,r9,r10,r11,r12,sp,lr,r15\n", f);
        const uint32_t first = oldest_of_newest(n);
        for (uint32_t i = 0; i < n; ++i) {
          const Footprint& fp = g_fp[(first + i) & kRingMask];
          std::fprintf(f, "%u,%llu,0x%08X,0x%08X", i, static_cast<unsigned long long>(fp.cycles), fp.pc, fp.cpsr);
          for (uint32_t r : fp.r) std::fprintf(f, ",0x%08X", r);
          std::fputc('\n', f);
        }
        return true;
      },
      error);
  return saved ? n : 0;
}

}  // namespace gbavantro

extern "C" {

void runtime_insn_fp(void) {
  if (g_fp == nullptr) {
    g_fp = static_cast<Footprint*>(std::calloc(RUNTIME_FP_RING_SIZE, sizeof(Footprint)));
    if (g_fp == nullptr) {
      // Turning tracing off keeps a failed allocation from being retried at each instruction.
      g_runtime_insn_trace = 0;
      return;
    }
  }
  Footprint& f = g_fp[g_fp_write];
  f.cycles = g_runtime_cycles;
  f.pc = g_cpu.R[15];
  f.cpsr = g_cpu.cpsr;
  std::memcpy(f.r, g_cpu.R, sizeof f.r);
  g_fp_write = (g_fp_write + 1) & kRingMask;
  // The count stops at the ring size, while the index keeps wrapping over the oldest records.
  if (g_fp_count < RUNTIME_FP_RING_SIZE) ++g_fp_count;
}

// Only the position and count are cleared; the allocation stays for reuse, and old records become
// unreachable.
void runtime_fp_reset(void) {
  g_fp_write = 0;
  g_fp_count = 0;
}

uint32_t runtime_fp_count(void) { return g_fp_count; }

uint32_t runtime_fp_save_file(const char* path) { return gbavantro::save_footprint_file(path, nullptr); }

uint32_t runtime_fp_save_tail_csv(const char* path, uint32_t max) {
  return gbavantro::save_footprint_tail_csv(path, max, nullptr);
}

// Matches come out oldest first, so when there are more than max, the newest ones are left out.
// The destination needs room for max values.
uint32_t runtime_fp_query_pc(uint32_t pc, uint32_t max, uint64_t* destination) {
  if (g_fp == nullptr || g_fp_count == 0 || destination == nullptr || max == 0) return 0;
  const uint32_t first = oldest_of_newest(g_fp_count);
  uint32_t found = 0;
  for (uint32_t i = 0; i < g_fp_count && found < max; ++i) {
    const Footprint& fp = g_fp[(first + i) & kRingMask];
    if (fp.pc == pc) destination[found++] = fp.cycles;
  }
  return found;
}

}  // extern "C"
