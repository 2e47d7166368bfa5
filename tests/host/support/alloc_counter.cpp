/*
 * Takes the place of the C allocation functions and passes each call on to glibc's own __libc_
 * entry points, which avoids calling back into itself. While an AllocationCount lives, requests
 * made on its thread are counted; frees are not.
 */
#include "host/support/alloc_counter.h"

#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {
// Plain thread-locals of the executable: static TLS, so reading them never allocates.
thread_local bool t_counting = false;
thread_local std::uint64_t t_count = 0;

// Runs before the request is made, so a failed allocation counts too.
void note() {
  if (t_counting) ++t_count;
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  note();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  note();
  return __libc_calloc(count, size);
}
void* realloc(void* old, std::size_t size) {
  note();
  return __libc_realloc(old, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  note();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  note();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  note();
  void* p = __libc_memalign(alignment, size);
  // The error is the return value, and the caller's pointer stays unwritten.
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) { __libc_free(p); }
}

namespace gbavantro::testing {

// The counter belongs to the thread, not the object: a second one on the same thread restarts the
// first one's count.
AllocationCount::AllocationCount() {
  t_count = 0;
  t_counting = true;
}
AllocationCount::~AllocationCount() { t_counting = false; }
std::uint64_t AllocationCount::count() const { return t_count; }

}  // namespace gbavantro::testing
