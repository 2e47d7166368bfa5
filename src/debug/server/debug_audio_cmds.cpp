// The sound unit as tools see it: its timing, both direct-sound FIFOs and their DMA channels,
// mixed output samples (taken out of the output ring), the FIFO trace and the per-source capture
// ring. Blocks of samples travel as hex strings of 16-bit little-endian values.
#include <cinttypes>
#include <vector>

#include "debug/server/debug_commands.h"
#include "gba/bus/gba_bus.h"

namespace gbavantro::debug::cmd {
namespace {

constexpr std::uint32_t kCpuHz = 16'777'216;
constexpr std::uint64_t kSamplesDefault = 4096;
constexpr std::uint64_t kSamplesCap = 16'384;
constexpr std::uint64_t kTraceDefault = 128;
constexpr std::uint64_t kTraceCap = gba::kFifoTraceSize;
constexpr std::uint64_t kCaptureDefault = 8192;
constexpr std::uint64_t kCaptureCap = gba::kCaptureRingSize;
constexpr int kFifoA = 0;
constexpr int kFifoB = 1;
constexpr int kSoundDma1 = 1;
constexpr int kSoundDma2 = 2;

// A damaged state could leave the period 0; then the rate reads 0 rather than dividing by it.
std::uint32_t sample_rate(const gba::GbaAudio& audio) {
  return audio.cycles_per_sample != 0 ? kCpuHz / audio.cycles_per_sample : 0;
}

void append_samples_hex(std::string& reply, const std::vector<std::int16_t>& values, std::size_t count) {
  std::vector<std::uint8_t> bytes(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint16_t>(values[i]);
    bytes[2 * i] = static_cast<std::uint8_t>(v);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  json_emit_hex(reply, bytes.data(), bytes.size());
}

void append_dma(std::string& reply, const char* name, const gba::GbaIo& io, int channel) {
  append_format(reply, ",\"%s\":{\"next_source\":%u,\"next_dest\":%u,\"runs\":%" PRIu64 ",\"words\":%" PRIu64 "}",
                name, io.dma_next_source[channel], io.dma_next_dest[channel], io.dma_runs[channel],
                io.dma_words[channel]);
}

void append_fifo_state(std::string& reply, const char* name, const gba::GbaAudio::FifoDebugState& state) {
  append_format(reply, ",\"%s\":{\"write\":%u,\"read\":%u,\"count\":%u,\"shift_word\":%u,\"bytes_remaining\":%u,"
                "\"samples\":[",
                name, unsigned{state.write}, unsigned{state.read}, unsigned{state.count}, state.shift_word,
                unsigned{state.bytes_remaining});
  for (std::size_t i = 0; i < state.samples.size(); ++i) {
    append_format(reply, i == 0 ? "%d" : ",%d", int{state.samples[i]});
  }
  reply += "]}";
}

}  // namespace

void audio_state(gba::GbaBus& bus, std::string& reply) {
  const gba::GbaAudio& audio = bus.audio;
  const std::uint32_t rate = sample_rate(audio);
  append_format(reply,
                "{\"ok\":true,\"rate\":%u,\"samples_generated\":%" PRIu64 ",\"soundbias\":%u,\"cycles_per_sample\":%u,"
                "\"samples_per_event\":%u,\"cycle_accumulator\":%u,\"cycles_until_event\":%u",
                rate, audio.samples_generated, unsigned{audio.soundbias}, rate != 0 ? kCpuHz / rate : 0u,
                rate != 0 ? audio.samples_per_event() : 0u, audio.cycle_accumulator, audio.cycles_until_next_sample_event());
  append_fifo_state(reply, "fifo_a", audio.debug_fifo_state(kFifoA));
  append_fifo_state(reply, "fifo_b", audio.debug_fifo_state(kFifoB));
  append_dma(reply, "dma1", bus.io, kSoundDma1);
  append_dma(reply, "dma2", bus.io, kSoundDma2);
  reply += '}';
}

void audio_samples(gba::GbaBus& bus, std::string_view line, std::string& reply) {
  const std::uint64_t wanted =
      count_argument(line, {"\"max\"", "\"count\"", "\"samples\""}, kSamplesDefault, kSamplesCap);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(wanted));
  const std::uint64_t taken = wanted == 0 ? 0 : bus.audio.drain_samples(samples.data(), wanted);
  append_format(reply, "{\"ok\":true,\"rate\":%u,\"count\":%" PRIu64 ",\"samples_generated\":%" PRIu64 ",\"data\":",
                sample_rate(bus.audio), taken, bus.audio.samples_generated);
  append_samples_hex(reply, samples, static_cast<std::size_t>(taken));
  reply += '}';
}

void audio_trace(gba::GbaBus& bus, std::string_view line, std::string& reply) {
  gba::GbaAudio& audio = bus.audio;
  const std::uint64_t limit = count_argument(line, {"\"max\"", "\"count\""}, kTraceDefault, kTraceCap);
  const std::uint32_t held = audio.fifo_trace_count;
  const auto listed = static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, held));
  append_format(reply, "{\"ok\":true,\"enabled\":%s,\"entries\":[", audio.debug_fifo_trace_enabled() ? "true" : "false");
  for (std::uint32_t i = 0; i < listed; ++i) {
    const gba::GbaAudio::FifoTraceEntry e = audio.debug_trace_entry(held - listed + i);
    append_format(reply,
                  "%s{\"base\":%" PRIu64 ",\"fifo\":%u,\"until\":%u,\"start\":%u,\"slots\":%u,\"count\":%u,"
                  "\"remaining\":%u,\"sample\":%d}",
                  i == 0 ? "" : ",", e.base, unsigned{e.fifo}, e.until, e.start, e.slots, unsigned{e.count},
                  unsigned{e.remaining}, int{e.sample});
  }
  reply += "]}";
}

void audio_cap(gba::GbaBus& bus, std::string_view line, std::string& reply) {
  const gba::GbaAudio& audio = bus.audio;
  const std::uint64_t number = count_argument(line, {"\"count\"", "\"max\""}, kCaptureDefault, kCaptureCap);
  const std::uint64_t head = audio.samples_generated;
  std::uint64_t start = 0;
  if (!extract_uint(line, "\"start\"", start)) start = number < head ? head - number : 0;
  std::vector<gba::GbaAudio::CapSample> records(static_cast<std::size_t>(number));
  std::uint64_t first = start;
  const std::uint64_t count = audio.query_capture(start, number, records.data(), first);
  const std::uint64_t oldest = head >= kCaptureCap ? head - kCaptureCap : 0;
  append_format(reply,
                "{\"ok\":true,\"rate\":%u,\"count\":%" PRIu64 ",\"first\":%" PRIu64 ",\"head\":%" PRIu64
                ",\"oldest\":%" PRIu64,
                sample_rate(audio), count, first, head, oldest);
  using Field = std::int16_t gba::GbaAudio::CapSample::*;
  static constexpr struct {
    const char* key;
    Field field;
  } kFields[] = {{"mixed", &gba::GbaAudio::CapSample::mixed},       {"ch1", &gba::GbaAudio::CapSample::ch1},
                 {"ch2", &gba::GbaAudio::CapSample::ch2},           {"ch3", &gba::GbaAudio::CapSample::ch3},
                 {"ch4", &gba::GbaAudio::CapSample::ch4},           {"direct_a", &gba::GbaAudio::CapSample::direct_a},
                 {"direct_b", &gba::GbaAudio::CapSample::direct_b}};
  std::vector<std::int16_t> column(static_cast<std::size_t>(count));
  for (const auto& f : kFields) {
    for (std::size_t i = 0; i < column.size(); ++i) column[i] = records[i].*(f.field);
    append_format(reply, ",\"%s\":", f.key);
    append_samples_hex(reply, column, column.size());
  }
  reply += '}';
}

}  // namespace gbavantro::debug::cmd
