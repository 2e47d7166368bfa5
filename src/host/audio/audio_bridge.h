/* The audio bridge: a resampling queue between a producer pushing signed 16-bit frames at a
 * fixed input rate and a consumer pulling them at the device's rate. A windowed-sinc polyphase
 * filter converts the rate, a servo holds the buffered audio near a target by stretching the
 * read rate by at most max_correction, an envelope fades in and out instead of clicking, and a
 * short starvation is covered by looping the most recent pitch period.
 *
 * Plain C: unmangled names, a state record the caller owns (pcmq_init sets every field),
 * integer error codes, no locking (the caller serialises every call on one bridge) and no
 * allocation after pcmq_init. */
#ifndef GBAVANTRO_HOST_AUDIO_BRIDGE_H
#define GBAVANTRO_HOST_AUDIO_BRIDGE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Codes of pcmq_init, tested in this order. */
enum {
  PCMQ_OK = 0,
  PCMQ_ERR_NULL = 1,          /* bridge or config is null */
  PCMQ_ERR_CHANNELS = 2,      /* channels is not 1 or 2 */
  PCMQ_ERR_TAPS = 3,          /* taps below 4 or odd */
  PCMQ_ERR_PHASES = 4,        /* phases below 16 */
  PCMQ_ERR_RATE = 5,          /* in_rate or out_rate is 0 or less */
  PCMQ_ERR_FILTER_ALLOC = 6,  /* the filter table could not be allocated */
  PCMQ_ERR_RING_ALLOC = 7     /* the ring could not be allocated (the filter is freed again) */
};

typedef struct pcmq_config {
  int32_t channels;             /* samples per frame, 1 or 2, interleaved */
  double in_rate;               /* input frames per second */
  double out_rate;              /* output frames per second */
  int32_t taps;                 /* filter length in input frames: even, at least 4 */
  int32_t phases;               /* sub-frame filter phases: at least 16 */
  double target_ms;             /* buffered input the servo holds */
  double max_latency_ms;        /* lower bound of the ring length */
  double servo_gain;            /* correction per unit of smoothed relative error */
  double max_correction;        /* bound of the correction (0.005 = 0.5 %) */
  double smooth_ms;             /* time constant of the error smoothing */
  double max_slew;              /* the correction moves by at most max_slew / 100 * 0.012 a pull */
  double deadband_ms;           /* half-width of the band around target_ms counted as no error */
  double prefill_ms;            /* buffered input before the first output (or target_ms) */
  int32_t stretch_enabled;      /* non-zero: starvation loops the last period */
  double stretch_min_period_ms; /* shortest loop period searched */
  double stretch_max_period_ms; /* longest loop period searched */
  double crossfade_ms;          /* crossfade at the loop seam, in ms of input */
  double stretch_max_ms;        /* longest looped run, in ms of output; 0 or less: no limit */
} pcmq_config;

typedef struct pcmq_stats {
  uint64_t pushed;          /* frames given to pcmq_push */
  uint64_t pulled;          /* frames requested from pcmq_pull */
  uint64_t underruns;       /* output frames held (repeated and faded) for lack of input */
  uint64_t overflow_drops;  /* input frames dropped because the ring was full */
  uint64_t stretch_frames;  /* output frames produced by looping */
  uint64_t stretch_events;  /* loops started (period searches) */
  double fill_ms;           /* buffered input at the last pull */
  double correction;        /* rate correction after the last pull */
} pcmq_stats;

typedef struct pcmq_bridge {
  pcmq_config config;
  int32_t half;          /* taps / 2 */
  float* filter;         /* phases x taps coefficients, phase-major */
  float* ring;           /* capacity x channels samples; frame w lives in slot w mod capacity */
  int64_t capacity;      /* ring length in frames */
  uint64_t write_pos;    /* frames pushed since init: the number of the next frame written */
  double read_pos;       /* input position of the next output frame */
  double step;           /* input frames per output frame, as last computed */
  double smoothed_error;
  double correction;     /* the servo's correction; stats.correction mirrors it */
  double gain;           /* output envelope, 0..1 */
  int32_t started;       /* the buffered input once reached start_ms; never cleared */
  double start_ms;       /* max(prefill_ms, target_ms) */
  float last_left;       /* the last frame produced, before the envelope */
  float last_right;
  int32_t stretching;    /* a loop is in progress (kept at its run limit) */
  double stretch_start;  /* first input position of the loop */
  double stretch_period; /* loop length in input frames */
  double stretch_pos;    /* current looped read position */
  uint64_t stretch_run;  /* output frames of the current loop */
  pcmq_stats stats;
} pcmq_bridge;

/* Writes the default configuration: stereo 48 kHz to 48 kHz, 32 taps, 512 phases, 50 ms target,
 * 150 ms ring, gain 0.02, 0.5 % correction, 75 ms smoothing, slew 0.75, 1 ms deadband, no
 * prefill, looping on over 5..25 ms periods with a 4 ms crossfade for at most 80 ms. */
void pcmq_config_defaults(pcmq_config* config);

/* Designs the filter, sizes the ring and resets the state; 0 or one of the codes above. */
int pcmq_init(pcmq_bridge* bridge, const pcmq_config* config);

/* Frees the filter and the ring and sets both to null; the other fields stay. Null is allowed. */
void pcmq_free(pcmq_bridge* bridge);

/* Buffered input in ms: max(0, write_pos - read_pos) * 1000 / in_rate. */
double pcmq_fill_ms(const pcmq_bridge* bridge);

/* Appends count interleaved frames; past capacity - 1 the oldest frames are given up. */
void pcmq_push(pcmq_bridge* bridge, const int16_t* samples, int32_t count);

/* Fills out with count frames (count x channels samples) and returns count. The servo runs once
 * per call, also for a count below 1, which produces nothing. */
int64_t pcmq_pull(pcmq_bridge* bridge, int16_t* out, int32_t count);

void pcmq_get_stats(const pcmq_bridge* bridge, pcmq_stats* stats);

/* Internal: the filtered frame at fractional input position x (right is 0 for mono). */
void pcmq__sample_at(const pcmq_bridge* bridge, double x, float* left, float* right);

/* Internal: picks the loop period and starts the loop (stretch_* fields, one stretch event). */
void pcmq__start_loop(pcmq_bridge* bridge);

#ifdef __cplusplus
}
#endif

#endif
