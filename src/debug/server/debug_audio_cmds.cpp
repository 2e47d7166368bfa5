// The sound unit as tools see it: its timing, both direct-sound FIFOs and their DMA channels,
// mixed output samples (taken out of the output ring), the FIFO trace and the per-source capture
// ring. Blocks of samples travel as hex strings of 16-bit little-endian values.
#include <vector>

#include "debug/server/debug_commands.h"
#include "gba/bus/gba_bus.h"

namespace gbavantro::debug::cmd {
namespace {

constexpr std::uint32_t kCpuHz = 16'777'216;
constexpr std::uint64_t kSamplesDefault = 4096;
constexpr std::uint64_t kSamplesCap = 16'384;
constexpr std::uint64_t kTraceDefault = 128;
// The trace and capture caps equal the sizes of their rings, as a request cannot get more than the
// ring holds.
constexpr std::uint64_t kTraceCap = gba::kFifoTraceSize;
constexpr std::uint64_t kCaptureDefault = 8192;
constexpr std::uint64_t kCaptureCap = gba::kCaptureRingSize;
constexpr int kFifoA = 0;
constexpr int kFifoB = 1;
// On the GBA, DMA channels 1 and 2 are the ones that can feed the sound FIFOs.
constexpr int kSoundDma1 = 1;
constexpr int kSoundDma2 = 2;

// A damaged state could leave the period 0; then the rate reads 0 rather than dividing by it.
std::uint32_t sample_rate(const gba::GbaAudio& audio) {
  // The division truncates; a period of 512 cycles gives 32768 Hz.
  return audio.cycles_per_sample != 0 ? kCpuHz / audio.cycles_per_sample : 0;
}

// The count may be smaller than the vector, as after a partial drain, but must not exceed it.
void write_samples_hex(JsonWriter& w, const std::vector<std::int16_t>& values, std::size_t count) {
  std::vector<std::uint8_t> bytes(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // Going through the unsigned type keeps the bit pattern: -2 becomes 0xFFFE and is written as
    // the bytes FE FF, low byte first.
    const auto v = static_cast<std::uint16_t>(values[i]);
    bytes[2 * i] = static_cast<std::uint8_t>(v);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  w.hex_bytes(bytes.data(), bytes.size());
}

// The channel indexes the per-channel arrays directly, so it must be a real DMA channel number.
void write_dma(JsonWriter& w, const char* name, const gba::GbaIo& io, int channel) {
  w.key(name).begin_object().member("next_source", io.dma_next_source[channel]);
  w.member("next_dest", io.dma_next_dest[channel]).member("runs", io.dma_runs[channel]);
  w.member("words", io.dma_words[channel]).end_object();
}

void write_fifo_state(JsonWriter& w, const char* name, const gba::GbaAudio::FifoDebugState& state) {
  // The braces widen the small counters to a plain integer for the writer, and would reject a
  // field type that does not fit.
  w.key(name).begin_object().member("write", unsigned{state.write}).member("read", unsigned{state.read});
  w.member("count", unsigned{state.count}).member("shift_word", state.shift_word);
  w.member("bytes_remaining", unsigned{state.bytes_remaining}).key("samples").begin_array();
  for (const auto sample : state.samples) w.value(int{sample});
  w.end_array().end_object();
}

}  // namespace

void audio_state(gba::GbaBus& bus, std::string& reply) {
  const gba::GbaAudio& audio = bus.audio;
  const std::uint32_t rate = sample_rate(audio);
  JsonWriter w(reply);
  w.begin_object().member("ok", true).member("rate", rate).member("samples_generated", audio.samples_generated);
  // The period is worked back from the rate, so 512 cycles gives 32768 and then 512 again. A rate
  // of 0 reports 0 here and for samples_per_event, which is then not called.
  w.member("soundbias", unsigned{audio.soundbias}).member("cycles_per_sample", rate != 0 ? kCpuHz / rate : 0u);
  w.member("samples_per_event", rate != 0 ? audio.samples_per_event() : 0u);
  w.member("cycle_accumulator", audio.cycle_accumulator);
  w.member("cycles_until_event", audio.cycles_until_next_sample_event());
  write_fifo_state(w, "fifo_a", audio.debug_fifo_state(kFifoA));
  write_fifo_state(w, "fifo_b", audio.debug_fifo_state(kFifoB));
  write_dma(w, "dma1", bus.io, kSoundDma1);
  write_dma(w, "dma2", bus.io, kSoundDma2);
  w.end_object();
}

void audio_samples(gba::GbaBus& bus, std::string_view line, std::string& reply) {
  const std::uint64_t wanted =
      count_argument(line, {"\"max\"", "\"count\"", "\"samples\""}, kSamplesDefault, kSamplesCap);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(wanted));
  // Draining consumes, so two requests in a row do not return the same samples. A request for 0
  // skips the call, as an empty vector may have no buffer to pass.
  const std::uint64_t taken = wanted == 0 ? 0 : bus.audio.drain_samples(samples.data(), wanted);
  JsonWriter w(reply);
  w.begin_object().member("ok", true).member("rate", sample_rate(bus.audio)).member("count", taken);
  w.member("samples_generated", bus.audio.samples_generated).key("data");
  // Only the part that was filled is sent; the ring may have held fewer samples than were asked
  // for.
  write_samples_hex(w, samples, static_cast<std::size_t>(taken));
  w.end_object();
}

void audio_trace(gba::GbaBus& bus, std::string_view line, std::string& reply) {
  gba::GbaAudio& audio = bus.audio;
  const std::uint64_t limit = count_argument(line, {"\"max\"", "\"count\""}, kTraceDefault, kTraceCap);
  const std::uint32_t held = audio.fifo_trace_count;
  // Bounding by the number held keeps held - listed below from wrapping under zero.
  const auto listed = static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, held));
  JsonWriter w(reply);
  w.begin_object().member("ok", true).member("enabled", audio.debug_fifo_trace_enabled()).key("entries").begin_array();
  for (std::uint32_t i = 0; i < listed; ++i) {
    // Picks the last entries of those held: with 10 held and a limit of 4, it reads indices 6 to
    // 9.
    const gba::GbaAudio::FifoTraceEntry e = audio.debug_trace_entry(held - listed + i);
    w.begin_object().member("base", e.base).member("fifo", unsigned{e.fifo}).member("until", e.until);
    w.member("start", e.start).member("slots", e.slots).member("count", unsigned{e.count});
    w.member("remaining", unsigned{e.remaining}).member("sample", int{e.sample}).end_object();
  }
  w.end_array().end_object();
}

void audio_cap(gba::GbaBus& bus, std::string_view line, std::string& reply) {
  const gba::GbaAudio& audio = bus.audio;
  const std::uint64_t number = count_argument(line, {"\"count\"", "\"max\""}, kCaptureDefault, kCaptureCap);
  const std::uint64_t head = audio.samples_generated;
  std::uint64_t start = 0;
  // Without an explicit start, the window ends at the newest sample: head 10000 and number 8192
  // start at 1808. When fewer samples exist than were asked for, it starts at 0 instead of
  // wrapping.
  if (!extract_uint(line, "\"start\"", start)) start = number < head ? head - number : 0;
  std::vector<gba::GbaAudio::CapSample> records(static_cast<std::size_t>(number));
  // Starts out as the requested position and is handed to query_capture; the reply reports
  // whatever it holds after that call.
  std::uint64_t first = start;
  const std::uint64_t count = audio.query_capture(start, number, records.data(), first);
  // Once the ring has filled, only the last kCaptureCap samples remain, so the oldest position
  // moves along with head; until then it is 0.
  const std::uint64_t oldest = head >= kCaptureCap ? head - kCaptureCap : 0;
  JsonWriter w(reply);
  w.begin_object().member("ok", true).member("rate", sample_rate(audio)).member("count", count);
  w.member("first", first).member("head", head).member("oldest", oldest);
  using Field = std::int16_t gba::GbaAudio::CapSample::*;
  // Pairs each reply key with the record member it shows, so one loop writes all the sources. A
  // new source needs only another row.
  static constexpr struct {
    const char* key;
    Field field;
  } kFields[] = {{"mixed", &gba::GbaAudio::CapSample::mixed},       {"ch1", &gba::GbaAudio::CapSample::ch1},
                 {"ch2", &gba::GbaAudio::CapSample::ch2},           {"ch3", &gba::GbaAudio::CapSample::ch3},
                 {"ch4", &gba::GbaAudio::CapSample::ch4},           {"direct_a", &gba::GbaAudio::CapSample::direct_a},
                 {"direct_b", &gba::GbaAudio::CapSample::direct_b}};
  // Sized by the count returned, not the number asked for, so unfilled records never reach the
  // reply. The same buffer is overwritten for each source, which turns the records into one block
  // of samples per key.
  std::vector<std::int16_t> column(static_cast<std::size_t>(count));
  for (const auto& f : kFields) {
    for (std::size_t i = 0; i < column.size(); ++i) column[i] = records[i].*(f.field);
    w.key(f.key);
    write_samples_hex(w, column, column.size());
  }
  w.end_object();
}

}  // namespace gbavantro::debug::cmd
