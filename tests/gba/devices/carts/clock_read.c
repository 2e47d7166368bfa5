/* Reads the cartridge clock over the GPIO port with the chip's three-wire serial protocol, as a
   game's clock library does: first in the chip's power-on 12-hour mode, then after switching it
   to 24-hour mode. Leaves the BCD bytes in the result block of clock_read_layout.h and stops. */
#include <stdint.h>

#include "clock_read_layout.h"

#define GPIO_DATA (*(volatile uint16_t*)0x080000C4)
#define GPIO_DIRECTION (*(volatile uint16_t*)0x080000C6)
#define GPIO_CONTROL (*(volatile uint16_t*)0x080000C8)
#define GPIO_CONTROL_READABLE 1u

/* The chip's pins on the port. */
#define PIN_SCK 1u /* serial clock: the chip acts on rising edges */
#define PIN_SIO 2u /* serial data, both ways */
#define PIN_CS 4u  /* chip select, active high: a rising edge starts a command */
#define PINS_ALL_OUT (PIN_SCK | PIN_SIO | PIN_CS)
#define PINS_SIO_IN (PIN_SCK | PIN_CS)
#define PIN_SIO_SHIFT 1

/* Command byte: the fixed code 0110, the register in bits 3-1, the read flag in bit 0. Sent
   most significant bit first; the data bytes then travel least significant bit first. */
#define CMD_WRITE_STATUS 0x62
#define CMD_READ_STATUS 0x63
#define CMD_READ_DATETIME 0x65
#define CMD_READ_TIME 0x67
#define STATUS_24_HOUR 0x40

#define RESULT ((volatile uint8_t*)CLOCK_READ_RESULT_ADDRESS)
#define RESULT_WORD(offset) (*(volatile uint32_t*)(CLOCK_READ_RESULT_ADDRESS + (offset)))

/* The clock library's tag: the machine switches the clock on only for ROMs that carry it. */
const char clock_library_tag[] = "SIIRTC_V";

static void begin_transfer(void) {
  GPIO_DIRECTION = PINS_ALL_OUT;
  GPIO_DATA = PIN_SCK;          /* deselected, clock idling high */
  GPIO_DATA = PIN_SCK | PIN_CS; /* select: the chip waits for a command */
}

static void end_transfer(void) { GPIO_DATA = PIN_SCK; }

static void send_bit(unsigned bit) {
  const unsigned sio = bit ? PIN_SIO : 0;
  GPIO_DATA = PIN_CS | sio;           /* clock low, data set up */
  GPIO_DATA = PIN_CS | sio | PIN_SCK; /* rising edge: the chip takes the bit */
}

static void send_command(unsigned command) {
  for (int i = 7; i >= 0; --i) send_bit((command >> i) & 1u);
}

static void send_byte(unsigned byte) {
  for (int i = 0; i < 8; ++i) send_bit((byte >> i) & 1u);
}

static unsigned receive_byte(void) {
  unsigned byte = 0;
  GPIO_DIRECTION = PINS_SIO_IN;
  for (int i = 0; i < 8; ++i) {
    GPIO_DATA = PIN_CS;
    GPIO_DATA = PIN_CS | PIN_SCK; /* rising edge: the chip puts out its next bit */
    byte |= ((GPIO_DATA >> PIN_SIO_SHIFT) & 1u) << i;
  }
  return byte;
}

static void read_register(unsigned command, unsigned offset, int count) {
  begin_transfer();
  send_command(command);
  for (int i = 0; i < count; ++i) RESULT[offset + i] = (uint8_t)receive_byte();
  end_transfer();
}

static void write_status(unsigned status) {
  begin_transfer();
  send_command(CMD_WRITE_STATUS);
  send_byte(status);
  end_transfer();
}

static void read_all(unsigned status_at, unsigned datetime_at, unsigned time_at) {
  read_register(CMD_READ_STATUS, status_at, 1);
  read_register(CMD_READ_DATETIME, datetime_at, CLOCK_READ_DATETIME_BYTES);
  read_register(CMD_READ_TIME, time_at, CLOCK_READ_TIME_BYTES);
}

int main(void) {
  RESULT_WORD(CLOCK_READ_TAG_ADDRESS) = (uint32_t)(uintptr_t)clock_library_tag;
  GPIO_CONTROL = GPIO_CONTROL_READABLE;
  RESULT[CLOCK_READ_CONTROL] = (uint8_t)GPIO_CONTROL;

  read_all(CLOCK_READ_STATUS_12H, CLOCK_READ_DATETIME_12H, CLOCK_READ_TIME_12H);
  write_status(STATUS_24_HOUR);
  read_all(CLOCK_READ_STATUS_24H, CLOCK_READ_DATETIME_24H, CLOCK_READ_TIME_24H);

  RESULT_WORD(CLOCK_READ_DONE) = CLOCK_READ_DONE_MARKER;
  for (;;) {
  }
}
