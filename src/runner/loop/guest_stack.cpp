/*
 * Runs a callable on a pthread created with an explicit stack size and blocks until it ends,
 * handing the result back through a Job on the caller's stack.
 */
#include "runner/loop/guest_stack.h"

#include <pthread.h>

#include <cstdio>

namespace gbavantro {
namespace {

struct Job {
  const std::function<int()>* body;
  int result;
};

extern "C" void* run_job(void* arg) {
  Job* job = static_cast<Job*>(arg);
  job->result = (*job->body)();
  return nullptr;
}

}  // namespace

int run_on_guest_stack(const std::function<int()>& body) {
  Job job{&body, 0};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return body();
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attr, kGuestStackBytes) == 0 &&
                       pthread_create(&thread, &attr, run_job, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) {
    std::fprintf(stderr, "[gbavantro:runtime] could not start the guest thread; running on the main stack\n");
    return body();
  }
  // The thread reads job and body from the caller's frame, so returning before this join would
  // leave it with dangling pointers.
  pthread_join(thread, nullptr);
  return job.result;
}

}  // namespace gbavantro
