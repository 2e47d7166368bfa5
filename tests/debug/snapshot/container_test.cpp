// The "GBAS" container in memory: what it holds, what a load restores, and every refusal, each
// of which must leave the machine byte for byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "debug/snapshot/mod_state.h"
#include "debug/snapshot/snapshot.h"
#include "debug/snapshot/snapshot_io.h"
#include "runtime/core/runtime_arm.h"
#include "debug/snapshot/support/container_builder.h"
#include "debug/snapshot/support/test_machine.h"

namespace gbavantro::testing {
namespace {

using debug::load_state_bytes;
using debug::save_state_bytes;
using Bytes = std::vector<std::uint8_t>;

// The two seeds must differ. With equal seeds the target would already hold the saved state, and a
// load that did nothing would pass the restore tests.
constexpr std::uint32_t kSaveSeed = 11;
constexpr std::uint32_t kOtherSeed = 29;
// The field is stored least significant byte first, so the refusal case sets its top byte at 1121
// + 3.
constexpr std::size_t kIoTimerAccumOffset = 1121;  // timer 0's prescaler remainder in IO_0
constexpr std::size_t kSavEepromSizeTop = 9;       // top byte of SAV0's EEPROM size
// CPU0 layout: R0-R15, CPSR, r13, r14 and SPSR banks, FIQ-time user r8-r12, FIQ r8-r12, depth,
// entries.
constexpr std::size_t kWord = 4;
// Sixteen registers of four bytes come first, so CPSR starts at 16 * 4 = 64 and the register banks
// at 68.
constexpr std::size_t kCpsrAt = 64;
constexpr std::size_t kR13BanksAt = 68;
// Two tables of six words, r13 and r14, lie between 68 and 116. The six SPSR words then end at
// 140, where the user r8-r12 begin.
constexpr std::size_t kSpsrBanksAt = 116;
constexpr std::size_t kUserR8At = 140;
constexpr std::size_t kFiqR8At = 160;
// The last of the ten r8-r12 words ends at 160 + 5 * 4 = 180. The depth takes one word, so the
// entries start at 184 and a whole section is 184 + 4 * depth bytes.
constexpr std::size_t kDepthAt = 180;
constexpr std::size_t kEntriesAt = 184;
// One hundred bytes still include CPSR at 64 to 67 but stop inside the r14 bank, short of the 184
// that precede the call-return entries.
constexpr std::size_t kShortCpuPayload = 100;  // inside the register record
// PPU0 layout: line, dot, cycle remainder (u32 each), VCOUNT (u16), frame counter, latched flag.
constexpr std::size_t kPpuLineAt = 0;
constexpr std::size_t kPpuDotAt = 4;
constexpr std::size_t kPpuRemainderAt = 8;
constexpr std::size_t kPpuVcountAt = 12;
// The fields are packed without padding. The two-byte VCOUNT at 12 puts the eight-byte frame count
// at 14 and the latched flag at 22, so these offsets can't be taken from an aligned struct.
constexpr std::size_t kPpuFrameAt = 14;
constexpr std::size_t kPpuLatchedAt = 22;

// Writes value into bytes[at..at+width) least significant byte first.
void put_le(Bytes& bytes, std::size_t at, std::uint64_t value, std::size_t width) {
  // For example, 308 in four bytes becomes 34 01 00 00. The vector must already hold at + width
  // bytes because nothing here grows it, and width may not exceed 8, since shifting a 64-bit value
  // by 64 or more is undefined.
  for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A saved state of one machine, and a second, different machine to load it into.
class ContainerTest : public ::testing::Test {
 protected:
  // The processor and the call-return stack are globals, not part of a TestMachine, so the order
  // matters: scramble them for the source, copy them, save, and only then scramble them again for
  // the target. After this, g_cpu holds the target's values, and the source's survive only in the
  // copies and in state.
  void SetUp() override {
    scramble(source, kSaveSeed);
    scramble_cpu(kSaveSeed);
    saved_cpu = g_cpu;
    // The stack is copied by value because the second scramble_cpu below reuses the same global
    // storage.
    saved_stack.assign(runtime_call_stack_data(), runtime_call_stack_data() + runtime_call_stack_depth());
    state = saved_state(source);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to parse an
    // empty state.
    ASSERT_FALSE(state.empty());
    scramble(target, kOtherSeed);
    scramble_cpu(kOtherSeed);
  }

  // Loads into the target and, on refusal, checks that nothing changed.
  std::string load_refused(const Bytes& bytes, const char* rom_sha1 = kTestRomSha1,
                           debug::ModStateRegistry* registry = nullptr) {
    // The fingerprint must be taken before the load, since it is the only record of what the
    // target looked like.
    const Bytes before = fingerprint(target);
    std::string error;
    // EXPECT is needed here rather than ASSERT, because ASSERT returns without a value and this
    // function returns the error text. The caller compares that text with the message it expects.
    EXPECT_FALSE(load_state_bytes(bytes.data(), bytes.size(), target.context(rom_sha1, registry), &error));
    EXPECT_EQ(fingerprint(target), before) << "a refused state changed the machine: " << error;
    return error;
  }

  TestMachine source;
  TestMachine target;
  // Taken from the globals before the target's scramble. The layout test compares the CPU0 bytes
  // with these two copies rather than with g_cpu, which has changed by then.
  ArmCpuState saved_cpu{};
  std::vector<std::uint32_t> saved_stack;
  Bytes state;
};

// Section by section, so a failure names the component that did not survive the trip.
void expect_same_state(const Bytes& actual, const Bytes& expected) {
  const ContainerParts a = ContainerParts::parse(actual);
  const ContainerParts e = ContainerParts::parse(expected);
  // The loop indexes both lists by the same i, so unequal counts must stop the helper here. ASSERT
  // leaves only this helper; the calling test carries on with the failure recorded.
  ASSERT_EQ(a.sections.size(), e.sections.size());
  for (std::size_t i = 0; i < e.sections.size(); ++i) {
    EXPECT_EQ(a.sections[i].first, e.sections[i].first);
    const Bytes& x = a.sections[i].second;
    const Bytes& y = e.sections[i].second;
    // The four-iterator form stops at the end of the shorter range, so payloads of different
    // length are compared without reading past either one. If one is a prefix of the other, the
    // reported offset is the shorter length.
    const auto diff = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
    EXPECT_TRUE(x == y) << e.sections[i].first << " differs first at byte " << (diff.first - x.begin()) << " of "
                        << y.size();
  }
  // The sections alone don't cover the container header, so the whole byte strings are compared
  // too.
  EXPECT_TRUE(actual == expected);
}

TEST_F(ContainerTest, HeaderAndSectionsAreLaidOutInTheirFixedOrder) {
  const ContainerParts parts = ContainerParts::parse(state);
  EXPECT_EQ(parts.version, 2u);
  EXPECT_EQ(std::string(parts.sha1.begin(), parts.sha1.end()), kTestRomSha1);
  ASSERT_EQ(parts.sections.size(), 7u);
  // META is last, at index 6, and CPU0 first, at index 0. The payload lookups below use those
  // positions, so the order check has to go along with any change to them.
  const std::vector<std::string> order = {"CPU0", "BUS0", "IO_0", "AUD0", "SAV0", "PPU0", "META"};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(parts.sections[i].first, order[i]);

  const Bytes& cpu = parts.sections[0].second;
  const auto depth = static_cast<std::uint32_t>(saved_stack.size());
  ASSERT_EQ(cpu.size(), kEntriesAt + kWord * depth);
  EXPECT_EQ(ContainerParts::le32(cpu.data() + 15 * kWord), saved_cpu.R[15]);
  EXPECT_EQ(ContainerParts::le32(cpu.data() + kCpsrAt), saved_cpu.cpsr);
  EXPECT_EQ(ContainerParts::le32(cpu.data() + kR13BanksAt), saved_cpu.r13_bank[0]);
  // The sixth and last SPSR word, at 116 + 5 * 4 = 136, directly before the user r8-r12. Reading
  // the end of the table would reveal a bank too many or too few.
  EXPECT_EQ(ContainerParts::le32(cpu.data() + kSpsrBanksAt + 5 * kWord), saved_cpu.spsr_bank[5]);
  EXPECT_EQ(ContainerParts::le32(cpu.data() + kUserR8At), saved_cpu.usr_r8_r12[0]);
  EXPECT_EQ(ContainerParts::le32(cpu.data() + kFiqR8At), saved_cpu.fiq_r8_r12[0]);
  EXPECT_EQ(ContainerParts::le32(cpu.data() + kDepthAt), depth);
  // This needs at least one saved entry: with a depth of 0, depth - 1 would wrap around and back()
  // would have no element to return.
  EXPECT_EQ(ContainerParts::le32(cpu.data() + kEntriesAt + kWord * (depth - 1)), saved_stack.back());

  const Bytes& meta = parts.sections[6].second;
  // Three eight-byte counters: steps at 0, cycles at 8 and frame at 16. The comparisons below read
  // only the low 32 bits of each.
  ASSERT_EQ(meta.size(), 24u);
  EXPECT_EQ(ContainerParts::le32(meta.data()), static_cast<std::uint32_t>(source.steps));
  EXPECT_EQ(ContainerParts::le32(meta.data() + 8), static_cast<std::uint32_t>(source.cycles));
  EXPECT_EQ(ContainerParts::le32(meta.data() + 16), static_cast<std::uint32_t>(source.frame));
}

TEST_F(ContainerTest, LoadRestoresTheWholeMachine) {
  // The text is filled beforehand so that a successful load that cleared or overwrote it would be
  // noticed.
  std::string error = "kept";
  ASSERT_TRUE(load_state_bytes(state.data(), state.size(), target.context(), &error));
  EXPECT_EQ(error, "kept") << "success leaves the error text alone";
  // Saving the target again and comparing the bytes covers everything a save records, including
  // the global processor state and call-return stack that SetUp had scrambled for the target.
  expect_same_state(saved_state(target), state);
  EXPECT_EQ(target.steps, source.steps);
  EXPECT_EQ(target.cycles, source.cycles);
  EXPECT_EQ(target.frame, source.frame);
}

TEST_F(ContainerTest, SectionsAreFoundByTagInAnyOrderAndUnknownOnesAreSkipped) {
  ContainerParts parts = ContainerParts::parse(state);
  std::reverse(parts.sections.begin(), parts.sections.end());
  // After the reversal the unknown section lands between SAV0 and AUD0. Its odd length of 13 puts
  // the sections after it at odd distances, so the loader has to skip by the stored size and can't
  // assume alignment.
  parts.sections.insert(parts.sections.begin() + 3, {"XTRA", Bytes(13, 0xEE)});
  const Bytes shuffled = parts.bytes();
  ASSERT_TRUE(load_state_bytes(shuffled.data(), shuffled.size(), target.context(), nullptr));
  // Saving writes the fixed order and leaves XTRA out, so the result equals the original state and
  // not the shuffled bytes that were loaded.
  expect_same_state(saved_state(target), state);
}

TEST_F(ContainerTest, LegacyVersionWithItsSevenSectionsLoads) {
  ContainerParts parts = ContainerParts::parse(state);
  // Only the version number changes. The seven sections are exactly the catalog version 1 accepts;
  // the malformed cases show that one missing or one extra section is refused.
  parts.version = 1;
  const Bytes legacy = parts.bytes();
  ASSERT_TRUE(load_state_bytes(legacy.data(), legacy.size(), target.context(), nullptr));
  // The comparison is with a version 2 state, because saving writes the current version whatever
  // version was loaded.
  expect_same_state(saved_state(target), state);
}

TEST_F(ContainerTest, MetaIsOptionalAndShortMetaReadsZeros) {
  ContainerParts parts = ContainerParts::parse(state);
  parts.remove("META");
  // Copied before the load, since the counter is expected to keep this value while the rest of the
  // target is replaced.
  const std::uint64_t steps = target.steps;
  Bytes bytes = parts.bytes();
  ASSERT_TRUE(load_state_bytes(bytes.data(), bytes.size(), target.context(), nullptr));
  EXPECT_EQ(target.steps, steps) << "without META the counters keep their values";

  parts = ContainerParts::parse(state);
  // Ten bytes hold all eight of steps, the low two of cycles and none of frame. A cycle count of
  // 0x123456 would therefore load as 0x3456 and the frame as 0.
  parts.payload("META").resize(10);
  bytes = parts.bytes();
  ASSERT_TRUE(load_state_bytes(bytes.data(), bytes.size(), target.context(), nullptr));
  EXPECT_EQ(target.steps, source.steps);
  EXPECT_EQ(target.cycles, source.cycles & 0xFFFF) << "two bytes of the second counter were present";
  EXPECT_EQ(target.frame, 0u);
}

TEST_F(ContainerTest, NullCounterPointersWriteZeroAndAreSkippedOnLoad) {
  debug::SnapshotContext context = source.context();
  context.meta_cycles = nullptr;
  Bytes bytes;
  ASSERT_TRUE(save_state_bytes(&bytes, context, nullptr));
  // Byte 8 is the lowest byte of the cycles counter, which follows the eight bytes of steps.
  EXPECT_EQ(ContainerParts::parse(bytes).payload("META")[8], 0);

  const std::uint64_t cycles = target.cycles;
  context = target.context();
  // The file holds a zero for cycles, but without a pointer the loader has nowhere to put it, so
  // the target's own count must stay while steps still loads.
  context.meta_cycles = nullptr;
  ASSERT_TRUE(load_state_bytes(bytes.data(), bytes.size(), context, nullptr));
  EXPECT_EQ(target.cycles, cycles);
  EXPECT_EQ(target.steps, source.steps);
}

TEST_F(ContainerTest, CallStackDepthBeyondItsEntriesFillsZerosUpToCapacity) {
  ContainerParts parts = ContainerParts::parse(state);
  // The reference stays valid through the resize below, which changes the vector's contents and
  // not the vector object. The loop can therefore alter the depth in place and serialise parts
  // again.
  Bytes& cpu = parts.payload("CPU0");
  cpu.resize(kEntriesAt + kWord * 2);  // two entries present
  const auto set_depth = [&](std::uint32_t claimed) {
    for (std::size_t i = 0; i < kWord; ++i) cpu[kDepthAt + i] = static_cast<std::uint8_t>(claimed >> (8 * i));
  };
  // The second value is the largest depth accepted, 1024. One more is refused in
  // UnsoundCpuSectionsAreRefusedAndChangeNothing, so the two tests together fix the limit from
  // both sides.
  for (std::uint32_t claimed : {5u, RUNTIME_CALL_RETURN_CAPACITY}) {
    set_depth(claimed);
    const Bytes bytes = parts.bytes();
    ASSERT_TRUE(load_state_bytes(bytes.data(), bytes.size(), target.context(), nullptr));
    // This must be fatal, because the checks below index the stack up to claimed - 1.
    ASSERT_EQ(runtime_call_stack_depth(), claimed);
    EXPECT_EQ(runtime_call_stack_data()[0], ContainerParts::le32(cpu.data() + kEntriesAt));
    EXPECT_EQ(runtime_call_stack_data()[1], ContainerParts::le32(cpu.data() + kEntriesAt + kWord));
    // With two entries in the file, the last claimed one, index 4 or 1023, was not stored and must
    // read as zero, not as what the target's stack held before.
    EXPECT_EQ(runtime_call_stack_data()[claimed - 1], 0u);
  }
}

// The last position of a frame and the largest frame count are states the display can be in.
TEST_F(ContainerTest, PictureTimingAtItsLimitsLoads) {
  ContainerParts parts = ContainerParts::parse(state);
  Bytes& ppu = parts.payload("PPU0");
  // A frame has 228 lines of 308 dots, and a dot lasts 4 cycles, so 227, 307 and 3 are the largest
  // valid values. The malformed cases use 228, 308 and 4, one step past each.
  put_le(ppu, kPpuLineAt, 227, 4);
  put_le(ppu, kPpuDotAt, 307, 4);
  put_le(ppu, kPpuRemainderAt, 3, 4);
  // VCOUNT has to be moved along with the line, since a state in which the two disagree is
  // refused.
  put_le(ppu, kPpuVcountAt, 227, 2);
  put_le(ppu, kPpuFrameAt, ~std::uint64_t{0}, 8);
  const Bytes bytes = parts.bytes();
  std::string error;
  ASSERT_TRUE(load_state_bytes(bytes.data(), bytes.size(), target.context(), &error)) << error;
  EXPECT_EQ(target.ppu->vcount, 227u);
  EXPECT_EQ(target.ppu->dot, 307u);
  EXPECT_EQ(target.ppu->frame_count, ~std::uint64_t{0});
}

// Damage that would only show later (a call-return overflow, a fetch from the save chip) is
// refused at the load, and a refused state changes nothing.
TEST_F(ContainerTest, UnsoundCpuSectionsAreRefusedAndChangeNothing) {
  // Each case overwrites one 32-bit word of a good CPU0 section. The program counters cover save
  // memory, the I/O registers and an odd address in cartridge ROM; the last two depths and modes
  // are out of range in themselves.
  struct Case {
    std::size_t offset;
    std::uint32_t value;
    const char* error;
  } cases[] = {
      {kDepthAt, RUNTIME_CALL_RETURN_CAPACITY + 1, "snapshot: invalid CPU0 section (call-return depth 1025 above 1024)"},
      {kDepthAt, 0xFFFFFFFFu, "snapshot: invalid CPU0 section (call-return depth 4294967295 above 1024)"},
      {15 * kWord, 0x0E000000u,
       "snapshot: invalid CPU0 section (pc 0x0E000000 is not an instruction address in memory that holds code)"},
      {15 * kWord, 0x04000000u,
       "snapshot: invalid CPU0 section (pc 0x04000000 is not an instruction address in memory that holds code)"},
      {15 * kWord, 0x08000001u,
       "snapshot: invalid CPU0 section (pc 0x08000001 is not an instruction address in memory that holds code)"},
      {kCpsrAt, 0x00000015u, "snapshot: invalid CPU0 section (no such processor mode)"},
  };
  // Taken once for all cases: since no refused load may change the target, the same bytes must
  // still match after the last one. Anything an earlier case altered would also show in the later
  // ones.
  const Bytes before = saved_state(target);
  for (const Case& c : cases) {
    ContainerParts parts = ContainerParts::parse(state);
    Bytes& cpu = parts.payload("CPU0");
    // The word is replaced whole, so the CPSR case clears the flags as well and leaves only 0x15,
    // whose five mode bits 10101 belong to no ARM mode.
    for (std::size_t i = 0; i < kWord; ++i) cpu[c.offset + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
    const Bytes bytes = parts.bytes();
    std::string error;
    EXPECT_FALSE(load_state_bytes(bytes.data(), bytes.size(), target.context(), &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(saved_state(target), before);
  }
}

TEST_F(ContainerTest, RomTextIsComparedOnItsFirstFortyCharactersAndOnlyWhenGiven) {
  // Forty characters plus four make 44, so the tail lies entirely outside the part that is stored
  // and compared.
  const std::string long_text = std::string(kTestRomSha1) + "ffff";
  Bytes bytes = saved_state(source, long_text.c_str());
  EXPECT_EQ(ContainerParts::parse(bytes).sha1, ContainerParts::parse(state).sha1)
      << "a longer text is cut to 40 characters";
  // The cast gives the list one element type. A bare nullptr has its own type, and the loop could
  // not deduce a common one.
  for (const char* text : {static_cast<const char*>(nullptr), "", long_text.c_str()}) {
    EXPECT_TRUE(load_state_bytes(bytes.data(), bytes.size(), target.context(text), nullptr));
  }
  bytes = saved_state(source, nullptr);
  EXPECT_EQ(ContainerParts::parse(bytes).sha1, Bytes(40, 0));
  EXPECT_TRUE(load_state_bytes(bytes.data(), bytes.size(), target.context(""), nullptr));
}

TEST_F(ContainerTest, SaveRefusesMissingOutputOrMachine) {
  std::string error;
  EXPECT_FALSE(save_state_bytes(nullptr, source.context(), &error));
  EXPECT_EQ(error, "snapshot: output buffer not provided");
  // Recognisable contents, so the check after the refusal can tell that the output was neither
  // cleared nor partly written.
  Bytes out = {1, 2, 3};
  debug::SnapshotContext context = source.context();
  context.ppu = nullptr;
  EXPECT_FALSE(save_state_bytes(&out, context, &error));
  EXPECT_EQ(error, "snapshot: bus/ppu not wired");
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
  // The state is valid here, so the missing display in the context is the only reason to refuse
  // it.
  EXPECT_FALSE(load_state_bytes(state.data(), state.size(), context, &error));
  EXPECT_EQ(error, "snapshot: bus/ppu not wired");
}

// ---- Refusals -------------------------------------------------------------------------------

struct Malformed {
  const char* name;
  // Builds the damaged bytes from the fixture's good state when the case runs, so each case starts
  // from an undamaged copy.
  std::function<Bytes(const Bytes& good)> make;
  const char* message;
  // The ROM text passed to the load, not the one in the file. Cases that leave it out get the
  // matching text; a null skips the comparison, which lets a header cut inside the SHA-1 reach the
  // truncation check instead of failing as a mismatch.
  const char* rom_sha1 = kTestRomSha1;
};

// Parses, edits and serialises again, so sizes and offsets stay consistent unless the change
// breaks them on purpose. Cases that add or remove sections leave count alone; those that set it
// write a number that disagrees with the sections that follow.
Bytes with(const Bytes& good, const std::function<void(ContainerParts&)>& change) {
  ContainerParts parts = ContainerParts::parse(good);
  change(parts);
  return parts.bytes();
}

// The size must not exceed that of good, since the end iterator is formed without a check.
Bytes prefix(const Bytes& good, std::size_t size) { return Bytes(good.begin(), good.begin() + size); }

// The state with its picture processor on this line, VCOUNT saying vcount.
Bytes with_ppu_line(const Bytes& good, std::uint32_t line, std::uint16_t vcount) {
  // Both fields are set together so a case can choose which rule it breaks: 228 with 228 agrees
  // but lies past the frame, while 100 with 101 is in range but disagrees.
  return with(good, [=](ContainerParts& p) {
    put_le(p.payload("PPU0"), kPpuLineAt, line, 4);
    put_le(p.payload("PPU0"), kPpuVcountAt, vcount, 2);
  });
}

const std::vector<Malformed>& malformed_cases() {
  // Built once, on the first call. The expected messages also fix the order of the loader's
  // checks, such as magic before version and the ROM text before the rest of the header, so
  // reordering those checks changes which message a case gets.
  static const std::vector<Malformed> cases = {
      {"empty", [](const Bytes&) { return Bytes{}; }, "snapshot: empty/unreadable memory state"},
      {"three bytes", [](const Bytes& g) { return prefix(g, 3); }, "snapshot: bad magic (not a GBAS file)"},
      {"wrong magic", [](const Bytes& g) { Bytes b = g; b[3] = 'X'; return b; },
       "snapshot: bad magic (not a GBAS file)"},
      {"magic alone", [](const Bytes& g) { return prefix(g, 4); }, "snapshot: version mismatch (file v0, runtime v2)"},
      {"version 3", [](const Bytes& g) { return with(g, [](ContainerParts& p) { p.version = 3; }); },
       "snapshot: version mismatch (file v3, runtime v2)"},
      {"other ROM", [](const Bytes& g) { return with(g, [](ContainerParts& p) { p.sha1[39] ^= 1; }); },
       "snapshot: ROM SHA-1 mismatch (state was saved against a different ROM)"},
      {"upper-case ROM text", [](const Bytes& g) { return g; },
       "snapshot: ROM SHA-1 mismatch (state was saved against a different ROM)",
       "0123456789ABCDEF0123456789abcdef01234567"},
      {"header cut in SHA-1, ROM text given", [](const Bytes& g) { return prefix(g, 30); },
       "snapshot: ROM SHA-1 mismatch (state was saved against a different ROM)"},
      {"header cut in SHA-1, no ROM text", [](const Bytes& g) { return prefix(g, 30); },
       "snapshot: truncated header", nullptr},
      {"header cut in count", [](const Bytes& g) { return prefix(g, 50); }, "snapshot: truncated header"},
      {"impossible count", [](const Bytes& g) { return with(g, [](ContainerParts& p) { p.count = 0x10000000; }); },
       "snapshot: impossible section count"},
      {"no sections", [](const Bytes& g) { return with(g, [](ContainerParts& p) { p.sections.clear(); }); },
       "snapshot: missing required section"},
      {"no sections, bytes after", [](const Bytes& g) { return with(g, [](ContainerParts& p) { p.count = 0; }); },
       "snapshot: trailing container data"},
      {"trailing bytes", [](const Bytes& g) { Bytes b = g; b.push_back(0); return b; },
       "snapshot: trailing container data"},
      {"count beyond sections", [](const Bytes& g) {
         Bytes b = with(g, [](ContainerParts& p) { p.count = 8; });
         // The count promises an eighth section, but these four bytes have room only for a tag and
         // not for a whole section header.
         b.insert(b.end(), 4, 0);
         return b;
       }, "snapshot: truncated section header"},
      {"section overruns file", [](const Bytes& g) { Bytes b = g; b.pop_back(); return b; },
       "snapshot: section overruns file"},
      {"duplicate known section", [](const Bytes& g) {
         return with(g, [](ContainerParts& p) { p.sections.push_back(p.sections.back()); });
       }, "snapshot: duplicate section"},
      {"duplicate unknown section", [](const Bytes& g) {
         // The payloads differ, one empty and one a single byte, so the repeated tag alone must
         // cause the refusal, even for a section the loader would otherwise skip.
         return with(g, [](ContainerParts& p) { p.sections.push_back({"XTRA", {}}); p.sections.push_back({"XTRA", {1}}); });
       }, "snapshot: duplicate section"},
      {"duplicate before an overrun", [](const Bytes& g) {
         Bytes b = with(g, [](ContainerParts& p) {
           p.sections.push_back(p.sections.back());
           p.sections.push_back({"XTRA", Bytes(4, 0)});
         });
         // Both faults are now present, the second META and an XTRA one byte short. The expected
         // message requires the earlier one in the file to be reported.
         b.pop_back();  // the last section now overruns, after the duplicate
         return b;
       }, "snapshot: duplicate section"},
      {"missing PPU0", [](const Bytes& g) { return with(g, [](ContainerParts& p) { p.remove("PPU0"); }); },
       "snapshot: missing required section"},
      {"legacy without META", [](const Bytes& g) {
         // Version 2 loads without META, as MetaIsOptionalAndShortMetaReadsZeros shows, so this
         // refusal belongs to version 1 alone.
         return with(g, [](ContainerParts& p) { p.version = 1; p.remove("META"); });
       }, "snapshot: unsupported legacy v1 section catalog"},
      {"legacy with an unknown section", [](const Bytes& g) {
         return with(g, [](ContainerParts& p) { p.version = 1; p.sections.push_back({"XTRA", {}}); });
       }, "snapshot: unsupported legacy v1 section catalog"},
      {"legacy with MODS", [](const Bytes& g) {
         return with(g, [](ContainerParts& p) { p.version = 1; p.sections.push_back({"MODS", Bytes(8, 0)}); });
       }, "snapshot: unsupported legacy v1 section catalog"},
      {"MODS naming a provider nobody registered", [](const Bytes& g) {
         // The version stays at 2, so the section gets past the catalog check and is refused by
         // the mod state code, whose message has its own prefix.
         return with(g, [](ContainerParts& p) { p.sections.push_back({"MODS", {1, 0, 0, 0, 1, 0, 0, 0}}); });
       }, "mod state: catalog format or provider count mismatch"},
      {"CPU0 mode names no processor mode", [](const Bytes& g) {
         return with(g, [](ContainerParts& p) { p.payload("CPU0")[kCpsrAt] = 0x15; });
       }, "snapshot: invalid CPU0 section (no such processor mode)"},
      {"CPU0 shorter than the register record", [](const Bytes& g) {
         // CPSR itself is still present in these 100 bytes, yet the expected message is the one
         // about the mode; no separate message exists here for a short register record.
         return with(g, [](ContainerParts& p) { p.payload("CPU0").resize(kShortCpuPayload); });
       }, "snapshot: invalid CPU0 section (no such processor mode)"},
      {"BUS0 cut short", [](const Bytes& g) {
         return with(g, [](ContainerParts& p) { p.payload("BUS0").resize(1000); });
       }, "snapshot: invalid BUS0 section (payload refused)"},
      {"IO_0 impossible timer remainder", [](const Bytes& g) {
         // Setting the top byte makes the remainder at least 0xFF000000, while the largest timer
         // prescaler is 1,024 cycles.
         return with(g, [](ContainerParts& p) { p.payload("IO_0")[kIoTimerAccumOffset + 3] = 0xFF; });
       }, "snapshot: invalid IO_0 section (payload refused)"},
      {"AUD0 cut short", [](const Bytes& g) {
         return with(g, [](ContainerParts& p) { p.payload("AUD0").resize(100); });
       }, "snapshot: invalid AUD0 section (payload refused)"},
      {"SAV0 impossible EEPROM size", [](const Bytes& g) {
         return with(g, [](ContainerParts& p) { p.payload("SAV0")[kSavEepromSizeTop] = 0xFF; });
       }, "snapshot: invalid SAV0 section (payload refused)"},
      {"PPU0 cut short", [](const Bytes& g) {
         return with(g, [](ContainerParts& p) { p.payload("PPU0").resize(100); });
       }, "snapshot: invalid PPU0 section (payload refused)"},
      {"PPU0 line past the frame", [](const Bytes& g) { return with_ppu_line(g, 228, 228); },
       "snapshot: invalid PPU0 section (line 228 above 227)"},
      {"PPU0 dot past the line", [](const Bytes& g) {
         return with(g, [](ContainerParts& p) { put_le(p.payload("PPU0"), kPpuDotAt, 308, 4); });
       }, "snapshot: invalid PPU0 section (dot 308 past the 308 of a line)"},
      {"PPU0 a whole dot left over", [](const Bytes& g) {
         // Four cycles make a full dot, which would already have advanced the dot counter, so a
         // remainder can only be 0 to 3.
         return with(g, [](ContainerParts& p) { put_le(p.payload("PPU0"), kPpuRemainderAt, 4, 4); });
       }, "snapshot: invalid PPU0 section (cycle remainder 4 not below a dot's 4)"},
      {"PPU0 VCOUNT no line has", [](const Bytes& g) { return with_ppu_line(g, 5, 0xFFFF); },
       "snapshot: invalid PPU0 section (vcount 65535 on line 5)"},
      {"PPU0 VCOUNT apart from the line", [](const Bytes& g) { return with_ppu_line(g, 100, 101); },
       "snapshot: invalid PPU0 section (vcount 101 on line 100)"},
      {"PPU0 latched flag neither 0 nor 1", [](const Bytes& g) {
         return with(g, [](ContainerParts& p) { p.payload("PPU0")[kPpuLatchedAt] = 2; });
       }, "snapshot: invalid PPU0 section (latched flag 2)"},
  };
  return cases;
}

TEST_F(ContainerTest, MalformedContainersAreRefusedWithTheirMessageAndChangeNothing) {
  for (const Malformed& c : malformed_cases()) {
    SCOPED_TRACE(c.name);
    // load_refused also compares fingerprints, so this one line checks the message and the
    // untouched machine. The target stays the same from case to case, which keeps the cases
    // independent of their order.
    EXPECT_EQ(load_refused(c.make(state), c.rom_sha1), c.message);
  }
}

TEST_F(ContainerTest, NullDataIsRefused) {
  std::string error;
  // The size is not zero, so the null pointer itself has to be caught before any byte is read.
  EXPECT_FALSE(load_state_bytes(nullptr, 10, target.context(), &error));
  EXPECT_EQ(error, "snapshot: empty/unreadable memory state");
  EXPECT_FALSE(load_state_bytes(nullptr, 10, target.context(), nullptr)) << "no error text is fine too";
}

}  // namespace
}  // namespace gbavantro::testing
