// Serial protocol of the clock chip and its snapshot payload; the calendar and the time source
// live in gba_rtc_clock.cpp.
#include "gba/devices/gba_rtc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/env_switch.h"

namespace gba {

namespace {

constexpr std::uint8_t kPinSck = 1u << 0;
constexpr std::uint8_t kPinSioShift = 1;
constexpr std::uint8_t kPinCs = 1u << 2;
constexpr std::uint8_t kSioPin = 1;

constexpr char kRtcTag[] = "SIIRTC_V";
constexpr std::uint64_t kRtcTagLength = sizeof(kRtcTag) - 1;

// A command byte carries the fixed code 0110 in its high nibble, then the register in bits 3..1
// and the read flag in bit 0. A byte sent in the other bit order arrives reversed.
constexpr std::uint8_t kCommandCode = 0x6;
constexpr std::uint8_t kCommandRegShift = 1;
constexpr std::uint8_t kCommandRegMask = 0x7;
constexpr std::uint8_t kCommandReadFlag = 1;
constexpr std::uint8_t kBitsPerByte = 8;

constexpr std::uint64_t kDateTimeBytes = 7;
constexpr std::uint64_t kTimeBytes = 3;
constexpr std::uint64_t kStatusBytes = 1;

// Clock values beyond this (about 31,000 years either way) cannot come from a clock this
// program ran, and would overflow the second arithmetic: a restored state and a fixed start
// are both held to it.
constexpr std::int64_t kMaxClockSeconds = 1'000'000'000'000;

std::uint8_t reverse_bits(std::uint8_t byte) {
  std::uint8_t out = 0;
  for (int i = 0; i < kBitsPerByte; ++i) {
    out = static_cast<std::uint8_t>(out | ((byte >> i) & 1u) << (kBitsPerByte - 1 - i));
  }
  return out;
}

}  // namespace

GbaRtc::GbaRtc() {
  if (const auto text = gbavantro::env::value("VANTRO_RTC_EPOCH")) {
    char* end = nullptr;
    // strtoll saturates past its range; text without digits converts nothing and leaves the
    // clock on host time.
    const long long value = std::strtoll(text->c_str(), &end, 10);
    if (end != text->c_str()) {
      fixed_epoch = true;
      epoch_seconds = std::clamp<std::int64_t>(value, -kMaxClockSeconds, kMaxClockSeconds);
    }
  }
  trace = gbavantro::env::is_on("VANTRO_TRACE_RTC", gbavantro::env::Rule::kPresence);
}

void GbaRtc::configure(const std::uint8_t* rom, std::uint64_t size) {
  active = false;
  if (gbavantro::env::is_on("VANTRO_RTC_OFF", gbavantro::env::Rule::kPresence)) return;
  if (rom == nullptr || size < kRtcTagLength) return;
  bool found = false;
  for (std::uint64_t offset = 0; offset + kRtcTagLength <= size && !found; ++offset) {
    found = rom[offset] == static_cast<std::uint8_t>(kRtcTag[0]) &&
            std::memcmp(rom + offset, kRtcTag, kRtcTagLength) == 0;
  }
  if (!found) return;
  active = true;
  seed_boot_time();
}

void GbaRtc::gpio_write(std::uint8_t pins) {
  const bool sck = (pins & kPinSck) != 0;
  const bool sio = ((pins >> kPinSioShift) & 1u) != 0;
  const bool cs = (pins & kPinCs) != 0;
  if (last_cs && !cs) state = kIdle;
  if (!last_cs && cs) {
    state = kCommand;
    command = 0;
    bit_index = 0;
  }
  if (cs && !last_sck && sck) clock_bit(sio);
  last_sck = sck;
  last_cs = cs;
}

std::int32_t GbaRtc::gpio_drive(std::uint8_t pin) const { return pin == kSioPin ? sio_out : -1; }

std::uint8_t GbaRtc::bit_pos() const {
  return msb_command ? bit_index : static_cast<std::uint8_t>(kBitsPerByte - 1 - bit_index);
}

void GbaRtc::advance_byte(bool commit) {
  if (++bit_index < kBitsPerByte) return;
  bit_index = 0;
  ++byte_index;
  if (commit && byte_index == byte_count) commit_write();
}

void GbaRtc::clock_bit(bool sio) {
  switch (state) {
    case kCommand:
      command = static_cast<std::uint8_t>((command << 1) | (sio ? 1u : 0u));
      if (++bit_index == kBitsPerByte) decode_command();
      break;
    case kRead:
      if (byte_index >= byte_count || byte_index >= kRtcDataBytes) break;
      sio_out = (data[byte_index] >> bit_pos()) & 1u;
      advance_byte(false);
      break;
    case kWrite: {
      if (byte_index >= byte_count || byte_index >= kRtcDataBytes) break;
      const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit_pos());
      data[byte_index] =
          static_cast<std::uint8_t>(sio ? data[byte_index] | mask : data[byte_index] & ~mask);
      advance_byte(true);
      break;
    }
    default: break;
  }
}

void GbaRtc::decode_command() {
  msb_command = (command >> 4) == kCommandCode;
  const std::uint8_t byte = msb_command ? command : reverse_bits(command);
  reg = (byte >> kCommandRegShift) & kCommandRegMask;
  const bool read = (byte & kCommandReadFlag) != 0;
  data.fill(0);
  bit_index = 0;
  byte_index = 0;
  switch (reg) {
    case kRegDateTime: byte_count = kDateTimeBytes; break;
    case kRegTime: byte_count = kTimeBytes; break;
    case kRegStatus: byte_count = kStatusBytes; break;
    default: byte_count = 0; break;
  }
  if (reg == kRegReset) reset_clock();  // read or write alike: back to the source time
  if (read) {
    if (reg == kRegDateTime) load_datetime();
    if (reg == kRegTime) load_time();
    if (reg == kRegStatus) data[0] = status;
    state = kRead;
  } else {
    state = kWrite;
  }
  if (trace) {
    std::fprintf(stderr, "rtc: cmd reg=%u %s len=%zu %s\n", static_cast<unsigned>(reg),
                 read ? "read" : "write", static_cast<std::size_t>(byte_count),
                 msb_command ? "msb" : "lsb");
  }
}

void GbaRtc::reset_clock() {
  status = 0;
  offset_seconds = 0;
}

void GbaRtc::serialize(gbavantro::debug::SnapshotWriter& writer) const {
  writer.u8(active ? 1 : 0);
  writer.u8(last_sck ? 1 : 0);
  writer.u8(last_cs ? 1 : 0);
  writer.u8(sio_out);
  writer.u8(static_cast<std::uint8_t>(state));
  writer.u8(command);
  writer.u8(bit_index);
  writer.u64(byte_index);
  writer.u64(byte_count);
  writer.bytes(data.data(), data.size());
  writer.u8(reg);
  writer.u8(msb_command ? 1 : 0);
  writer.u8(status);
  // A clock that was never seeded runs from the host time again after a load, whatever this
  // value says; writing 0 there keeps state files of clockless cartridges reproducible.
  writer.u64(static_cast<std::uint64_t>(seeded || emulated || fixed_epoch ? current_seconds() : 0));
  writer.u8(seeded ? 1 : 0);
}

void GbaRtc::deserialize(gbavantro::debug::SnapshotReader& reader) {
  active = reader.u8() != 0;
  last_sck = reader.u8() != 0;
  last_cs = reader.u8() != 0;
  sio_out = reader.u8() & 1u;
  const std::uint8_t saved_state = reader.u8();
  command = reader.u8();
  bit_index = reader.u8();
  byte_index = std::min<std::uint64_t>(reader.u64(), kRtcDataBytes);
  byte_count = std::min<std::uint64_t>(reader.u64(), kRtcDataBytes);
  reader.bytes(data.data(), data.size());
  reg = reader.u8();
  msb_command = reader.u8() != 0;
  status = reader.u8();
  std::int64_t saved_seconds = static_cast<std::int64_t>(reader.u64());
  seeded = reader.u8() != 0;

  state = saved_state;
  if (saved_state > kWrite || bit_index >= kBitsPerByte || reg > kCommandRegMask ||
      saved_seconds > kMaxClockSeconds || saved_seconds < -kMaxClockSeconds) {
    reader.invalidate();
    state = saved_state > kWrite ? std::int32_t{kIdle} : std::int32_t{saved_state};
    bit_index = static_cast<std::uint8_t>(bit_index % kBitsPerByte);
    reg &= kCommandRegMask;
    saved_seconds = std::clamp(saved_seconds, -kMaxClockSeconds, kMaxClockSeconds);
  }
  // The clock continues from the saved value. An emulated clock keeps its cycle count across a
  // load and adds it again in current_seconds(), so its whole seconds come off the base here;
  // otherwise every load would replay the emulated time elapsed so far.
  base_seconds = saved_seconds;
  if (emulated) base_seconds -= static_cast<std::int64_t>(emulated_cycles / kRtcCyclesPerSecond);
  offset_seconds = 0;
  steady_origin = host_monotonic_seconds();
}

}  // namespace gba
