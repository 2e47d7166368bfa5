// Field-by-field images of the sound unit's records inside its save-state payload: the
// channel records, the FIFO records and the channel 3/4 trailer records. Internal to the
// sound unit's state code.
#pragma once

#include <cstddef>

#include "debug/snapshot/snapshot_io.h"
#include "gba/audio/gba_audio_channels.h"
#include "gba/audio/gba_audio_fifo.h"

namespace gba::audio_state {

inline constexpr std::size_t kSweepChannelImageSize = 36;
inline constexpr std::size_t kSquareChannelImageSize = 28;  // the first 28 bytes of the above
inline constexpr std::size_t kFifoImageSize = 60;
inline constexpr std::size_t kWaveImageSize = 56;
inline constexpr std::size_t kNoiseImageSize = 24;

using gbavantro::debug::SnapshotReader;
using gbavantro::debug::SnapshotWriter;

void put_square(SnapshotWriter& w, const SquareChannel& ch);
void get_square(SnapshotReader& r, SquareChannel& ch);
void put_sweep_square(SnapshotWriter& w, const SweepSquareChannel& ch);
void get_sweep_square(SnapshotReader& r, SweepSquareChannel& ch);
void put_fifo(SnapshotWriter& w, const DirectFifo& f);
void get_fifo(SnapshotReader& r, DirectFifo& f);
void put_wave(SnapshotWriter& w, const WaveChannel& ch);
void get_wave(SnapshotReader& r, WaveChannel& ch);
void put_noise(SnapshotWriter& w, const NoiseChannel& ch);
void get_noise(SnapshotReader& r, NoiseChannel& ch);

}  // namespace gba::audio_state
