/* The audio bridge's period search: when starvation starts a loop, the loop period is the one
 * whose newest stretch of input best matches the stretch one period earlier. Runs on the audio
 * thread once per loop started, so the candidates are scored eight at a time. */
#include <math.h>
#include <stdint.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/audio/audio_bridge.h"

static const double kScoreStart = -1e30;
static const double kScoreEpsilon = 1e-9;

/* The ring slot of a frame. The period search below steps slots with a wrap rather than a
 * division per frame: it runs on the audio thread for every loop it starts. */
static uint64_t ring_slot(const pcmq_bridge* b, int64_t frame) { return (uint64_t)frame % (uint64_t)b->capacity; }

/* Sum of squares of count frames from first (channel 0), in frame order. */
static double window_energy(const pcmq_bridge* b, int64_t first, int64_t count) {
  const uint64_t capacity = (uint64_t)b->capacity;
  const uint64_t channels = (uint64_t)b->config.channels;
  uint64_t slot = ring_slot(b, first);
  double sum = 0.0;
  for (int64_t i = 0; i < count; ++i) {
    const double v = b->ring[slot * channels];
    sum += v * v;
    if (++slot == capacity) slot = 0;
  }
  return sum;
}

/* Candidates scored together: each keeps its own sums in frame order, so a score is the same as
 * alone, while the sums' additions no longer wait on one another. */
#define PCMQ_CANDIDATES_AT_ONCE 8

/* For the candidates k .. k+7: the products of count frames from first with the frames that
 * many earlier, and the energy of the earlier ones (channel 0). Candidates past the longest are
 * scored too (on whatever the ring holds there) and ignored by the caller. */
static void correlate(const pcmq_bridge* b, int64_t first, int64_t count, int64_t k, double* ab, double* aa) {
  const uint64_t capacity = (uint64_t)b->capacity;
  const uint64_t channels = (uint64_t)b->config.channels;
  uint64_t later_slot = ring_slot(b, first);
  uint64_t earlier_slot = ring_slot(b, first - k);  /* lane j reads the slot j before this */
  double sum_ab[PCMQ_CANDIDATES_AT_ONCE] = {0.0};
  double sum_aa[PCMQ_CANDIDATES_AT_ONCE] = {0.0};
  for (int64_t i = 0; i < count; ++i) {
    const double later = b->ring[later_slot * channels];
    for (int j = 0; j < PCMQ_CANDIDATES_AT_ONCE; ++j) {
      const uint64_t back = (uint64_t)j;
      const uint64_t slot = earlier_slot >= back ? earlier_slot - back : earlier_slot + capacity - back;
      const double earlier = b->ring[slot * channels];
      sum_ab[j] += earlier * later;
      sum_aa[j] += earlier * earlier;
    }
    if (++later_slot == capacity) later_slot = 0;
    if (++earlier_slot == capacity) earlier_slot = 0;
  }
  for (int j = 0; j < PCMQ_CANDIDATES_AT_ONCE; ++j) {
    ab[j] = sum_ab[j];
    aa[j] = sum_aa[j];
  }
}

/* The same sums for a mono ring whose frames first - k - 7 .. first - k + count - 1 and first ..
 * first + count - 1 lie in one piece each: frame i of both runs is read straight, and sum m
 * belongs to candidate k + 7 - m, so the eight earlier frames of a step are one contiguous load,
 * two sums to a vector register where the target has them. Each sum still adds its products in
 * frame order, so every score is bit for bit the one the stepped loop gives. */
#if defined(__SSE2__)
static void correlate_mono_run(const float* later, const float* earliest, int64_t count, double* ab, double* aa) {
  __m128d sum_ab[PCMQ_CANDIDATES_AT_ONCE / 2];
  __m128d sum_aa[PCMQ_CANDIDATES_AT_ONCE / 2];
  for (int q = 0; q < PCMQ_CANDIDATES_AT_ONCE / 2; ++q) sum_ab[q] = sum_aa[q] = _mm_setzero_pd();
  for (int64_t i = 0; i < count; ++i) {
    const __m128d l = _mm_set1_pd((double)later[i]);
    const __m128 low = _mm_loadu_ps(earliest + i);
    const __m128 high = _mm_loadu_ps(earliest + i + 4);
    const __m128d e[PCMQ_CANDIDATES_AT_ONCE / 2] = {_mm_cvtps_pd(low), _mm_cvtps_pd(_mm_movehl_ps(low, low)),
                                                    _mm_cvtps_pd(high), _mm_cvtps_pd(_mm_movehl_ps(high, high))};
    for (int q = 0; q < PCMQ_CANDIDATES_AT_ONCE / 2; ++q) {
      sum_ab[q] = _mm_add_pd(sum_ab[q], _mm_mul_pd(e[q], l));
      sum_aa[q] = _mm_add_pd(sum_aa[q], _mm_mul_pd(e[q], e[q]));
    }
  }
  double lanes_ab[PCMQ_CANDIDATES_AT_ONCE];
  double lanes_aa[PCMQ_CANDIDATES_AT_ONCE];
  for (int q = 0; q < PCMQ_CANDIDATES_AT_ONCE / 2; ++q) {
    _mm_storeu_pd(lanes_ab + 2 * q, sum_ab[q]);
    _mm_storeu_pd(lanes_aa + 2 * q, sum_aa[q]);
  }
  for (int m = 0; m < PCMQ_CANDIDATES_AT_ONCE; ++m) {
    ab[PCMQ_CANDIDATES_AT_ONCE - 1 - m] = lanes_ab[m];
    aa[PCMQ_CANDIDATES_AT_ONCE - 1 - m] = lanes_aa[m];
  }
}
#else
static void correlate_mono_run(const float* later, const float* earliest, int64_t count, double* ab, double* aa) {
  double sum_ab[PCMQ_CANDIDATES_AT_ONCE] = {0.0};
  double sum_aa[PCMQ_CANDIDATES_AT_ONCE] = {0.0};
  for (int64_t i = 0; i < count; ++i) {
    const double l = later[i];
    for (int m = 0; m < PCMQ_CANDIDATES_AT_ONCE; ++m) {
      const double v = earliest[i + m];
      sum_ab[m] += v * l;
      sum_aa[m] += v * v;
    }
  }
  for (int m = 0; m < PCMQ_CANDIDATES_AT_ONCE; ++m) {
    ab[PCMQ_CANDIDATES_AT_ONCE - 1 - m] = sum_ab[m];
    aa[PCMQ_CANDIDATES_AT_ONCE - 1 - m] = sum_aa[m];
  }
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define PCMQ_HAVE_AVX_RUN 1
/* The straight run four sums to a register, on processors with AVX; without FMA in the target,
 * every product is rounded before its sum as in the loops above. */
__attribute__((target("avx"))) static void correlate_mono_run_avx(const float* later, const float* earliest,
                                                                   int64_t count, double* ab, double* aa) {
  __m256d ab_low = _mm256_setzero_pd();
  __m256d ab_high = _mm256_setzero_pd();
  __m256d aa_low = _mm256_setzero_pd();
  __m256d aa_high = _mm256_setzero_pd();
  for (int64_t i = 0; i < count; ++i) {
    const __m256d l = _mm256_set1_pd((double)later[i]);
    const __m256d low = _mm256_cvtps_pd(_mm_loadu_ps(earliest + i));
    const __m256d high = _mm256_cvtps_pd(_mm_loadu_ps(earliest + i + 4));
    ab_low = _mm256_add_pd(ab_low, _mm256_mul_pd(low, l));
    ab_high = _mm256_add_pd(ab_high, _mm256_mul_pd(high, l));
    aa_low = _mm256_add_pd(aa_low, _mm256_mul_pd(low, low));
    aa_high = _mm256_add_pd(aa_high, _mm256_mul_pd(high, high));
  }
  double lanes_ab[PCMQ_CANDIDATES_AT_ONCE];
  double lanes_aa[PCMQ_CANDIDATES_AT_ONCE];
  _mm256_storeu_pd(lanes_ab, ab_low);
  _mm256_storeu_pd(lanes_ab + 4, ab_high);
  _mm256_storeu_pd(lanes_aa, aa_low);
  _mm256_storeu_pd(lanes_aa + 4, aa_high);
  for (int m = 0; m < PCMQ_CANDIDATES_AT_ONCE; ++m) {
    ab[PCMQ_CANDIDATES_AT_ONCE - 1 - m] = lanes_ab[m];
    aa[PCMQ_CANDIDATES_AT_ONCE - 1 - m] = lanes_aa[m];
  }
}
#endif

/* correlate through the straight run when the ring is mono and neither run wraps. The run starts
 * at the frame of the last lane, which for the lanes past the longest candidate can lie before
 * frame 0 early in a stream (with a short filter); a negative frame has no slot of its own, and
 * a run from the slot its wrapped number gives would misplace every lane, so the stepped loop
 * serves those blocks. */
static void correlate_candidates(const pcmq_bridge* b, int64_t first, int64_t count, int64_t k, double* ab,
                                 double* aa) {
  const uint64_t capacity = (uint64_t)b->capacity;
  const int64_t earliest = first - k - (PCMQ_CANDIDATES_AT_ONCE - 1);
  const uint64_t later_slot = ring_slot(b, first);
  const uint64_t earliest_slot = earliest >= 0 ? ring_slot(b, earliest) : capacity;
  const uint64_t earlier_span = (uint64_t)count + PCMQ_CANDIDATES_AT_ONCE - 1;
  if (b->config.channels == 1 && earliest >= 0 && later_slot + (uint64_t)count <= capacity &&
      earliest_slot + earlier_span <= capacity) {
#if defined(PCMQ_HAVE_AVX_RUN)
    if (__builtin_cpu_supports("avx")) {
      correlate_mono_run_avx(b->ring + later_slot, b->ring + earliest_slot, count, ab, aa);
      return;
    }
#endif
    correlate_mono_run(b->ring + later_slot, b->ring + earliest_slot, count, ab, aa);
    return;
  }
  correlate(b, first, count, k, ab, aa);
}

/* Picks the loop period: the candidate whose last minP frames best match the minP frames one
 * candidate earlier (normalised correlation of channel 0), the smaller period on a tie. */
void pcmq__start_loop(pcmq_bridge* b) {
  const pcmq_config* c = &b->config;
  const int64_t half = b->half;
  const int64_t written = (int64_t)b->write_pos;
  int64_t newest = written - half - 1;  /* the newest position whose window is complete */
  if (newest <= half + 1) newest = half + 2;
  int64_t oldest = written - b->capacity + half + 2;  /* the oldest frame still safe to read */
  if (oldest < half) oldest = half;
  int64_t min_p = (int64_t)(c->stretch_min_period_ms * c->in_rate / 1000.0);
  if (min_p < 1) min_p = 1;
  int64_t max_p = (int64_t)(c->stretch_max_period_ms * c->in_rate / 1000.0);
  if (max_p < min_p) max_p = min_p;

  int64_t longest = 0;
  for (int64_t p = max_p; p >= min_p; --p) {
    if (newest - p - min_p >= oldest) {
      longest = p;
      break;
    }
  }
  int64_t period = min_p;
  if (longest != 0) {
    const int64_t first = newest - min_p + 1;
    const double bb = window_energy(b, first, min_p);  /* the same for every candidate */
    double best = kScoreStart;
    for (int64_t k = min_p; k <= longest; k += PCMQ_CANDIDATES_AT_ONCE) {
      const int64_t left = longest - k + 1;
      const int lanes = left < PCMQ_CANDIDATES_AT_ONCE ? (int)left : PCMQ_CANDIDATES_AT_ONCE;
      double ab[PCMQ_CANDIDATES_AT_ONCE];
      double aa[PCMQ_CANDIDATES_AT_ONCE];
      correlate_candidates(b, first, min_p, k, ab, aa);
      for (int j = 0; j < lanes; ++j) {
        const double score = ab[j] / (sqrt(aa[j] * bb) + kScoreEpsilon);
        if (score > best) {  /* in candidate order: the smaller period wins a tie */
          best = score;
          period = k + j;
        }
      }
    }
  }
  b->stretch_period = (double)period;
  b->stretch_start = (double)(newest - period > half ? newest - period : half);
  b->stretch_pos = b->stretch_start;
  b->stretching = 1;
  ++b->stats.stretch_events;
}
