/* The audio bridge: filter design, ring, push, the pull with its servo, and the loop that
 * covers starvation. Samples and coefficients are float with float accumulation per channel;
 * positions and the servo are double. */
#include "host/audio/audio_bridge.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#define PCMQ_PI 3.14159265358979323846

/* Filter design. */
static const double kCutoffShare = 0.92;     /* of the lower Nyquist frequency */
static const double kSincCentre = 1e-9;      /* |x c| below this is the sinc's centre */
static const double kPhaseSumFloor = 1e-12;  /* phases summing below this stay unnormalised */
/* Ring sizing: room beyond the prefill and the target, in ms. */
static const double kRingHeadroomMs = 40.0;
static const int64_t kRingExtraFrames = 2;   /* beyond taps */
/* Servo: the smoothing step per pull is 12 / (smooth_ms + 12); the slew unit per pull. */
static const double kSmoothingMs = 12.0;
static const double kSlewUnit = 0.012;
/* Envelope: silent to full in 3 ms of output. */
static const double kFadeSeconds = 0.003;
static const float kSampleScale = 1.0f / 32768.0f;  /* exactly 2^-15 */
static const double kOutputScale = 32768.0;

void pcmq_config_defaults(pcmq_config* c) {
  if (!c) return;
  c->channels = 2;
  c->in_rate = 48000.0;
  c->out_rate = 48000.0;
  c->taps = 32;
  c->phases = 512;
  c->target_ms = 50.0;
  c->max_latency_ms = 150.0;
  c->servo_gain = 0.02;
  c->max_correction = 0.005;
  c->smooth_ms = 75.0;
  c->max_slew = 0.75;
  c->deadband_ms = 1.0;
  c->prefill_ms = 0.0;
  c->stretch_enabled = 1;
  c->stretch_min_period_ms = 5.0;
  c->stretch_max_period_ms = 25.0;
  c->crossfade_ms = 4.0;
  c->stretch_max_ms = 80.0;
}

static int check_config(const pcmq_config* c) {
  if (c->channels != 1 && c->channels != 2) return PCMQ_ERR_CHANNELS;
  if (c->taps < 4 || (c->taps % 2) != 0) return PCMQ_ERR_TAPS;
  if (c->phases < 16) return PCMQ_ERR_PHASES;
  if (!(c->in_rate > 0.0) || !(c->out_rate > 0.0)) return PCMQ_ERR_RATE;
  return PCMQ_OK;
}

/* Blackman-windowed sinc, one phase per sub-frame offset, each phase normalised to unity gain. */
static void design_filter(float* filter, const pcmq_config* c) {
  const int32_t taps = c->taps;
  const int32_t half = taps / 2;
  const double cutoff = c->in_rate > c->out_rate ? kCutoffShare * c->out_rate / c->in_rate : kCutoffShare;
  for (int32_t p = 0; p < c->phases; ++p) {
    float* row = filter + (int64_t)p * taps;
    double sum = 0.0;
    for (int32_t k = 0; k < taps; ++k) {
      const double x = (double)(k + 1 - half) - (double)p / (double)c->phases;
      const double r = x / (double)half;
      double w = 0.0;
      if (r > -1.0 && r < 1.0) {
        const double a = PCMQ_PI * (r + 1.0);
        w = 0.42 - 0.5 * cos(a) + 0.08 * cos(2.0 * a);
      }
      const double xc = x * cutoff;
      const double s = (xc > -kSincCentre && xc < kSincCentre)
                           ? cutoff
                           : cutoff * sin(PCMQ_PI * xc) / (PCMQ_PI * xc);
      const double v = w * s;
      row[k] = (float)v;
      sum += v;
    }
    if (sum > kPhaseSumFloor) {
      const float inv = (float)(1.0 / sum);
      for (int32_t k = 0; k < taps; ++k) row[k] *= inv;
    }
  }
}

int pcmq_init(pcmq_bridge* b, const pcmq_config* c) {
  if (!b || !c) return PCMQ_ERR_NULL;
  const int code = check_config(c);
  if (code != PCMQ_OK) return code;

  float* filter = (float*)malloc(sizeof(float) * (size_t)c->phases * (size_t)c->taps);
  if (!filter) return PCMQ_ERR_FILTER_ALLOC;
  double span_ms = c->prefill_ms + kRingHeadroomMs;
  if (c->target_ms + kRingHeadroomMs > span_ms) span_ms = c->target_ms + kRingHeadroomMs;
  if (c->max_latency_ms > span_ms) span_ms = c->max_latency_ms;
  const int64_t capacity = (int64_t)(span_ms * c->in_rate / 1000.0) + c->taps + kRingExtraFrames;
  float* ring = (float*)calloc((size_t)capacity * (size_t)c->channels, sizeof(float));
  if (!ring) {
    free(filter);
    return PCMQ_ERR_RING_ALLOC;
  }
  design_filter(filter, c);

  memset(b, 0, sizeof *b);
  b->config = *c;
  b->half = c->taps / 2;
  b->filter = filter;
  b->ring = ring;
  b->capacity = capacity;
  b->step = c->in_rate / c->out_rate;
  b->read_pos = (double)(b->half - 1);
  b->start_ms = c->prefill_ms > c->target_ms ? c->prefill_ms : c->target_ms;
  return PCMQ_OK;
}

void pcmq_free(pcmq_bridge* b) {
  if (!b) return;
  free(b->filter);
  free(b->ring);
  b->filter = NULL;
  b->ring = NULL;
}

double pcmq_fill_ms(const pcmq_bridge* b) {
  const double buffered = (double)b->write_pos - b->read_pos;
  return (buffered > 0.0 ? buffered : 0.0) * 1000.0 / b->config.in_rate;
}

void pcmq_push(pcmq_bridge* b, const int16_t* samples, int32_t count) {
  if (!b || !b->ring || !samples || count <= 0) return;
  const int32_t channels = b->config.channels;
  const double limit = (double)(b->capacity - 1);
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t w = b->write_pos + (uint64_t)i;
    if ((double)w - b->read_pos >= limit) {
      b->read_pos += 1.0;  /* give up the oldest buffered frame */
      ++b->stats.overflow_drops;
    }
    float* slot = b->ring + (w % (uint64_t)b->capacity) * (uint64_t)channels;
    for (int32_t ch = 0; ch < channels; ++ch) slot[ch] = (float)samples[i * channels + ch] * kSampleScale;
  }
  b->write_pos += (uint64_t)count;
  b->stats.pushed += (uint64_t)count;
}

/* The window spans frames i0 - half + 1 .. i0 + half; frames before 0 read frame 0. The
 * sub-frame phase is truncated, never blended with its neighbour. */
static inline void filtered_read(const pcmq_bridge* b, double x, float* left, float* right) {
  const int32_t taps = b->config.taps;
  const int32_t phases = b->config.phases;
  const int32_t channels = b->config.channels;
  const double floor_x = floor(x);
  int32_t p = (int32_t)((x - floor_x) * (double)phases);
  if (p < 0) p = 0;
  if (p > phases - 1) p = phases - 1;
  const float* coef = b->filter + (int64_t)p * taps;
  const int64_t first = (int64_t)floor_x - b->half + 1;
  const int64_t capacity = b->capacity;
  float l = 0.0f;
  float r = 0.0f;
  int64_t slot = first >= 0 ? first % capacity : 0;  /* stays on frame 0 while n < 0 */
  for (int32_t k = 0; k < taps; ++k) {
    const float* frame = b->ring + slot * channels;
    l += frame[0] * coef[k];
    if (channels == 2) r += frame[1] * coef[k];
    if (first + k >= 0 && ++slot == capacity) slot = 0;
  }
  *left = l;
  *right = r;
}

void pcmq__sample_at(const pcmq_bridge* b, double x, float* left, float* right) {
  filtered_read(b, x, left, right);
}

/* Once per pull: fill, start, and the servo's correction of the read step. */
static void run_servo(pcmq_bridge* b) {
  const pcmq_config* c = &b->config;
  const double fill = pcmq_fill_ms(b);
  b->stats.fill_ms = fill;
  if (!b->started && fill >= b->start_ms) b->started = 1;
  double error = 0.0;
  if (!(fill > c->target_ms - c->deadband_ms && fill < c->target_ms + c->deadband_ms)) {
    error = (fill - c->target_ms) / c->target_ms;
  }
  b->smoothed_error += kSmoothingMs / (c->smooth_ms + kSmoothingMs) * (error - b->smoothed_error);
  double desired = c->servo_gain * b->smoothed_error;
  if (desired > c->max_correction) desired = c->max_correction;
  if (desired < -c->max_correction) desired = -c->max_correction;
  const double slew = c->max_slew / 100.0 * kSlewUnit;
  if (desired > b->correction + slew) {
    b->correction += slew;
  } else if (desired < b->correction - slew) {
    b->correction -= slew;
  } else {
    b->correction = desired;
  }
  b->stats.correction = b->correction;
  b->step = c->in_rate / c->out_rate * (1.0 + b->correction);
}

/* One looped frame; the last crossfade_length input frames of the period fade into the frames
 * one period earlier, so the seam continues exactly where the crossfade ended. */
static void looped_frame(pcmq_bridge* b, double crossfade_length, float* left, float* right) {
  if (!b->stretching) pcmq__start_loop(b);
  const double period = b->stretch_period;
  filtered_read(b, b->stretch_pos, left, right);
  const double fade_from = b->stretch_start + period - crossfade_length;
  if (b->stretch_pos > fade_from && period > crossfade_length) {
    double v = (b->stretch_pos - fade_from) / crossfade_length;
    if (v > 1.0) v = 1.0;
    float el = 0.0f;
    float er = 0.0f;
    filtered_read(b, b->stretch_pos - period, &el, &er);
    *left = (float)((double)*left * (1.0 - v) + (double)el * v);
    *right = (float)((double)*right * (1.0 - v) + (double)er * v);
  }
  b->stretch_pos += b->step;
  if (b->stretch_pos >= b->stretch_start + period) b->stretch_pos -= period;
  ++b->stats.stretch_frames;
  ++b->stretch_run;
}

static int16_t to_output(float value, double gain) {
  double s = (double)value * gain * kOutputScale;
  if (s < -32768.0) s = -32768.0;
  if (s > 32767.0) s = 32767.0;
  return (int16_t)nearbyint(s);  /* the default rounding mode: nearest, ties to even */
}

int64_t pcmq_pull(pcmq_bridge* b, int16_t* out, int32_t count) {
  if (!b || !b->ring) return count;
  run_servo(b);
  if (count < 1 || !out) return count;

  const pcmq_config* c = &b->config;
  const int32_t channels = c->channels;
  const int64_t half = b->half;
  const double fade_step = 1.0 / (kFadeSeconds * c->out_rate);
  double crossfade_length = c->crossfade_ms * c->in_rate / 1000.0;
  if (crossfade_length < 1.0) crossfade_length = 1.0;
  const int has_run_limit = c->stretch_max_ms > 0.0;
  const uint64_t run_limit = has_run_limit ? (uint64_t)(c->stretch_max_ms * c->out_rate / 1000.0) : 0;
  const int64_t loop_floor = 2 * half + 4;  /* fewer frames ever pushed: nothing to loop */

  for (int32_t i = 0; i < count; ++i) {
    const int64_t written = (int64_t)b->write_pos;
    const int64_t f = (int64_t)floor(b->read_pos);
    float left = b->last_left;
    float right = b->last_right;
    double target = 0.0;
    if (!b->started) {
      /* silent until start_ms of input is buffered; read_pos waits */
    } else if (f + half < written && f - half + 1 >= 0) {
      b->stretching = 0;
      b->stretch_run = 0;
      filtered_read(b, b->read_pos, &left, &right);
      b->read_pos += b->step;
      b->last_left = left;
      b->last_right = right;
      target = 1.0;
    } else if (c->stretch_enabled && (!has_run_limit || b->stretch_run < run_limit) &&
               written > loop_floor) {
      looped_frame(b, crossfade_length, &left, &right);
      b->last_left = left;
      b->last_right = right;
      target = 1.0;
    } else if (f + half >= written) {
      ++b->stats.underruns;  /* held: the last value repeats and fades */
    }

    if (b->gain < target) {
      b->gain = b->gain + fade_step < target ? b->gain + fade_step : target;
    } else if (b->gain > target) {
      b->gain = b->gain - fade_step > target ? b->gain - fade_step : target;
    }
    out[i * channels] = to_output(left, b->gain);
    if (channels == 2) out[i * channels + 1] = to_output(right, b->gain);
  }
  b->stats.pulled += (uint64_t)count;
  return count;
}

void pcmq_get_stats(const pcmq_bridge* b, pcmq_stats* stats) {
  if (!b || !stats) return;
  *stats = b->stats;
}
