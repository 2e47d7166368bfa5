// The cartridge real-time clock behind the GPIO port: a serial chip spoken to over three pins
// (0 SCK, 1 SIO both ways, 2 CS active high) with a command byte and BCD data bytes. It shows the
// host's local time (or a fixed start from VANTRO_RTC_EPOCH) plus an offset the game sets by
// writing a date or time. Clock values are seconds since 1970-01-01 00:00:00 of the proleptic
// Gregorian calendar without a time zone.
#pragma once

#include <array>
#include <cstdint>

#include "debug/snapshot/snapshot_io.h"
#include "gba/devices/gba_gpio.h"

namespace gba {

inline constexpr std::uint32_t kRtcPayloadSize = 42;
inline constexpr std::uint64_t kRtcCyclesPerSecond = 16777216;
inline constexpr std::uint32_t kRtcDataBytes = 7;
inline constexpr std::uint8_t kRtcStatus24Hour = 0x40;
inline constexpr std::uint8_t kRtcStatusPowerFlag = 0x80;

class GbaRtc : public GpioDevice {
 public:
  struct Civil {
    std::int32_t year = 1970;
    std::uint8_t month = 1;    // 1..12
    std::uint8_t day = 1;      // 1..31
    std::uint8_t weekday = 4;  // 0 Sunday .. 6 Saturday
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
  };

  enum State : std::int32_t { kIdle = 0, kCommand = 1, kRead = 2, kWrite = 3 };
  // Registers a command addresses; 4 to 7 transfer nothing.
  enum Register : std::uint8_t { kRegReset = 0, kRegStatus = 1, kRegDateTime = 2, kRegTime = 3 };

  bool emulated = false;
  std::uint64_t emulated_cycles = 0;
  bool active = false;
  bool last_sck = false;
  bool last_cs = false;
  std::uint8_t sio_out = 0;
  std::int32_t state = kIdle;
  std::uint8_t command = 0;
  std::uint8_t bit_index = 0;
  std::uint64_t byte_index = 0;
  std::uint64_t byte_count = 0;
  std::array<std::uint8_t, kRtcDataBytes> data{};
  std::uint8_t reg = 0;
  bool msb_command = false;  // command arrived with 0110 in its high nibble: data LSB first
  std::uint8_t status = 0;
  std::int64_t offset_seconds = 0;
  bool seeded = false;
  std::int64_t base_seconds = 0;
  std::int64_t steady_origin = 0;
  bool fixed_epoch = false;
  std::int64_t epoch_seconds = 0;
  bool trace = false;

  // Reads VANTRO_RTC_EPOCH and VANTRO_TRACE_RTC once.
  GbaRtc();
  ~GbaRtc() override = default;

  // Active only for ROMs carrying the clock library's tag, unless VANTRO_RTC_OFF is set.
  void configure(const std::uint8_t* rom, std::uint64_t size);

  bool gpio_active() const override { return active; }
  void gpio_write(std::uint8_t pins) override;
  std::int32_t gpio_drive(std::uint8_t pin) const override;

  void clock_bit(bool sio);
  void decode_command();
  void commit_write();
  void load_datetime();
  void load_time();
  std::uint8_t bit_pos() const;
  void advance_byte(bool commit);

  std::int64_t current_seconds() const;
  Civil now() const;
  Civil host_now() const;
  std::int64_t linear_seconds(const Civil& civil) const;
  Civil civil_from_seconds(std::int64_t seconds) const;
  void set_offset_from(const Civil& civil);
  void seed_boot_time();
  void reset_clock();
  void set_emulated_clock(std::int64_t base, std::uint64_t cycles);
  void advance_emulated_clock(std::uint32_t cycles);

  // Exactly kRtcPayloadSize bytes; deserialize consumes exactly what serialize wrote.
  void serialize(gbavantro::debug::SnapshotWriter& writer) const;
  void deserialize(gbavantro::debug::SnapshotReader& reader);

 private:
  // The clock value before the game's offset: the last term of current_seconds left out.
  std::int64_t source_seconds() const;
  static std::int64_t host_monotonic_seconds();
  static std::int64_t host_local_seconds();
};

}  // namespace gba
