// Inspection commands: raw dumps of the memory images, live I/O reads, the large-ROM mapper,
// the sound driver, decoded video registers and a screenshot. Nothing here changes the machine.
#include <algorithm>
#include <vector>

#include "debug/server/debug_commands.h"
#include "gba/bus/gba_bus.h"
#include "gba/io/gba_io_regs.h"
#include "gba/audio_addons/gba_m4a.h"
#include "gba/bus/gba_memory.h"
#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/gba_ppu_regs.h"

namespace gbavantro::debug::cmd {
namespace {

// Size of the range read_io serves: offsets 0 to 0x3FF.
constexpr std::uint32_t kIoWindowBytes = 0x400;
constexpr std::uint32_t kUpperHalfShift = 16;
constexpr std::uint32_t kHalfWordBytes = 2;
constexpr std::uint32_t kBackgrounds = 4;
// Not read by the renderer, so not in its register header.
constexpr std::uint32_t MOSAIC = 0x4C;
// The parameters of background 3 repeat the layout of background 2 one stride further on, so these
// two offsets are derived from the BG2 ones.
constexpr std::uint32_t BG3PA = gba::video::BG2PA + gba::video::kAffineBgStride;
constexpr std::uint32_t BG3PC = gba::video::BG2PC + gba::video::kAffineBgStride;

// One row of the ppu_state reply: the JSON key, and where and how wide to read its value.
struct VideoRegister {
  const char* key;
  std::uint32_t offset;
  bool wide;  // 32 bits: read as two halves, low half first
};

// In reply order after the background registers.
constexpr VideoRegister kAffineAndEffectRegisters[] = {
    {"bg2pa", gba::video::BG2PA, false}, {"bg2pb", gba::video::BG2PB, false},   {"bg2pc", gba::video::BG2PC, false},
    {"bg2pd", gba::video::BG2PD, false}, {"bg2x", gba::video::BG2X, true},      {"bg2y", gba::video::BG2Y, true},
    {"bg3pa", BG3PA, false}, {"bg3pb", gba::video::BG3PB, false},   {"bg3pc", BG3PC, false},
    {"bg3pd", gba::video::BG3PD, false}, {"bg3x", gba::video::BG3X, true},      {"bg3y", gba::video::BG3Y, true},
    {"win0h", gba::video::WIN0H, false}, {"win1h", gba::video::WIN1H, false},   {"win0v", gba::video::WIN0V, false},
    {"win1v", gba::video::WIN1V, false}, {"winin", gba::video::WININ, false},   {"winout", gba::video::WINOUT, false},
    {"mosaic", MOSAIC, false}, {"bldcnt", gba::video::BLDCNT, false}, {"bldalpha", gba::video::BLDALPHA, false},
    {"bldy", gba::video::BLDY, false},
};

// Two 16-bit reads make a wide value: a low half of 0x5678 and a high half of 0x1234 give
// 0x12345678. The result is raw, so signed fixed-point registers are not sign-extended.
std::uint64_t read_video_register(gba::GbaBus& bus, std::uint32_t offset, bool wide) {
  const std::uint32_t low = bus.io.read16(offset);
  if (!wide) return low;
  return low | (static_cast<std::uint32_t>(bus.io.read16(offset + kHalfWordBytes)) << kUpperHalfShift);
}

// Reads addr and len; the offset is addr less the base when addr is at or above it, else addr.
bool window_arguments(std::string_view line, std::string& reply, std::uint32_t base, std::uint64_t size,
                      std::uint64_t& offset, std::uint64_t& len) {
  std::uint64_t addr = 0;
  if (!extract_uint(line, "\"addr\"", addr) || !extract_uint(line, "\"len\"", len)) {
    emit_error(reply, "missing addr/len");
    return false;
  }
  // Clients may send a guest address or a plain offset. With base 0x03000000, both 0x03000010 and
  // 0x10 give offset 0x10.
  offset = addr >= base ? addr - base : addr;
  // The two single checks must come before the sum, which could otherwise wrap: offset 8 with len
  // 2^64 - 8 adds up to 0 and would pass. A len of 0 is allowed, even at offset == size.
  if (offset > size || len > size || offset + len > size) {
    emit_error(reply, "out of range");
    return false;
  }
  return true;
}

void append_dump(std::string& reply, std::uint32_t base, std::uint64_t offset, const std::uint8_t* bytes,
                 std::uint64_t len) {
  // Two hex digits per byte plus room for the surrounding members, so a large dump does not regrow
  // the string repeatedly; 16 bytes reserve 96 characters.
  reply.reserve(2 * len + 64);
  JsonWriter w(reply);
  // "base" in the reply is the guest address of the first dumped byte, also when the request gave
  // only an offset.
  w.begin_object().member("ok", true).member("base", static_cast<std::uint32_t>(base + offset)).member("len", len);
  w.key("data").hex_bytes(bytes, static_cast<std::size_t>(len)).end_object();
}

}  // namespace

// Dumps straight from the memory image without a copy, so data must stay valid and unchanged
// during the call; the router runs it inside on_machine. The pointer is advanced only after the
// window check has passed.
void read_region(const std::uint8_t* data, std::size_t size, std::string_view line, std::string& reply,
                 std::uint32_t base) {
  std::uint64_t offset = 0;
  std::uint64_t len = 0;
  if (!window_arguments(line, reply, base, size, offset, len)) return;
  append_dump(reply, base, offset, data + offset, len);
}

void read_io(const gba::GbaBus& bus, std::string_view line, std::string& reply) {
  std::uint64_t offset = 0;
  std::uint64_t len = 0;
  if (!window_arguments(line, reply, gba::kIoBase, kIoWindowBytes, offset, len)) return;
  // Registers are peeked one byte at a time, so they are gathered here first. The window check has
  // already limited len to 0x400.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(len));
  // Peeks: reading a register here must not settle, ask or count anything the game would see.
  for (std::uint64_t i = 0; i < len; ++i) bytes[i] = bus.io.peek8(static_cast<std::uint32_t>(offset + i));
  append_dump(reply, gba::kIoBase, offset, bytes.data(), len);
}

void matrix_state(const gba::GbaBus& bus, std::string& reply) {
  const gba::GbaMatrixMemory& m = bus.matrix;
  JsonWriter w(reply);
  w.begin_object().member("ok", true).member("active", m.enabled).member("command", m.command);
  // The reply keys differ from the field names: "physical" is source, "virtual" is dest and
  // "commands" is remap_count.
  w.member("physical", m.source).member("virtual", m.dest).member("size", m.size).member("commands", m.remap_count);
  w.key("mappings").begin_array();
  for (const auto page : m.pages) w.value(page);
  w.end_array().end_object();
}

// mp2k_dump_live writes the whole reply, so no JsonWriter is opened here.
void m4a_dump(const gba::GbaBus& bus, std::string& reply) { gba::mp2k_dump_live(bus, reply); }

void m4a_detect(const gba::GbaBus& bus, std::string& reply) {
  // The ROM is searched anew on each request, and nothing is cached. When no signature is found
  // the reply is still ok, with an empty "sigs" array.
  const std::vector<gba::Mp2kSig> sigs = gba::mp2k_detect(bus.rom, static_cast<std::size_t>(bus.rom_size));
  JsonWriter w(reply);
  w.begin_object().member("ok", true).key("sigs").begin_array();
  for (const gba::Mp2kSig& sig : sigs) {
    w.begin_object().member("sound_main_off", sig.sound_main_off).member("sound_main_ram", sig.sound_main_ram);
    w.end_object();
  }
  w.end_array().end_object();
}

void ppu_state(gba::GbaBus& bus, const gba::GbaPpu& ppu, std::string& reply) {
  JsonWriter w(reply);
  // This is the picture processor's own count. frame_number, used by the control replies, prefers
  // the runner's count, so the two can differ.
  w.begin_object().member("ok", true).member("frame", ppu.frame_count);
  w.member("dispcnt", read_video_register(bus, gba::io::DISPCNT, false));
  w.member("dispstat", read_video_register(bus, gba::io::DISPSTAT, false));
  w.member("vcount", read_video_register(bus, gba::io::VCOUNT, false));
  for (std::uint32_t n = 0; n < kBackgrounds; ++n) {
    // Builds the keys "bg0cnt", "bg0hofs", "bg0vofs" and so on up to background 3.
    const std::string bg = "bg" + std::to_string(n);
    w.member(bg + "cnt", read_video_register(bus, gba::video::bg_cnt(n), false));
    w.member(bg + "hofs", read_video_register(bus, gba::video::bg_hofs(n), false));
    w.member(bg + "vofs", read_video_register(bus, gba::video::bg_vofs(n), false));
  }
  for (const VideoRegister& r : kAffineAndEffectRegisters) w.member(r.key, read_video_register(bus, r.offset, r.wide));
  w.end_object();
}

void screenshot(gba::GbaBus& bus, const gba::GbaPpu& ppu, std::string& reply) {
  const std::uint32_t w = ppu.view_width();
  const std::uint32_t h = ppu.view_height();
  // Widening w first makes the whole product std::size_t arithmetic instead of 32-bit.
  const std::size_t bytes = std::size_t{w} * h * gba::kBytesPerPixel;
  // Declared outside the branch because pixels may point into it until the reply is written.
  std::vector<std::uint8_t> image;
  const std::uint8_t* pixels = nullptr;
  // The size check keeps hex_bytes from reading past the end of a latched frame smaller than the
  // current view; such a frame is passed over and the picture is rendered afresh.
  if (ppu.frame_latched && ppu.latched_frame.size() >= bytes) {
    pixels = ppu.latched_frame.data();
  } else {
    // Before the first VBlank there is no latched frame: render what the registers show now.
    image.assign(bytes, 0);
    // Draws into the local image, not into latched_frame, so a later screenshot still finds the
    // latch as it was.
    ppu.render(image.data(), bus.io.read16(gba::io::DISPCNT), bus.io.regs.data(), bus.vram.data(), bus.oam.data(),
               bus.palette.data());
    pixels = image.data();
  }
  // Each byte becomes two hex digits; reserving up front matters here because the picture makes up
  // nearly the whole reply.
  reply.reserve(2 * bytes + 64);
  JsonWriter(reply).begin_object().member("ok", true).member("w", w).member("h", h).key("data").hex_bytes(pixels, bytes)
      .end_object();
}

}  // namespace gbavantro::debug::cmd
