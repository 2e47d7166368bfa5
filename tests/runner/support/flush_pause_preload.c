/* Loaded into a game run with LD_PRELOAD: stops the process (SIGSTOP) in the middle of one
 * battery flush, so that a test can SIGKILL it exactly there. FLUSH_PAUSE_SAVE names the save
 * file (as the run resolves it: an absolute path without links); FLUSH_PAUSE_AT says where:
 *   "write"   half of the temporary file written, the rest not yet;
 *   "rename"  the temporary file whole and synced, not yet renamed over the save.
 * Every other call goes straight to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char* const kTemporaryInfix = ".tmp.";

static int pausing_at(const char* point) {
  const char* at = getenv("FLUSH_PAUSE_AT");
  return at != NULL && strcmp(at, point) == 0 && getenv("FLUSH_PAUSE_SAVE") != NULL;
}

/* True when fd is open on a temporary file of the save: the save's path, ".tmp.", a suffix. */
static int is_temporary_of_save(int fd) {
  char link[64];
  char path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  const char* save = getenv("FLUSH_PAUSE_SAVE");
  const size_t length = strlen(save);
  return strncmp(path, save, length) == 0 && strncmp(path + length, kTemporaryInfix, strlen(kTemporaryInfix)) == 0;
}

ssize_t write(int fd, const void* data, size_t count) {
  typedef ssize_t (*WriteFn)(int, const void*, size_t);
  static WriteFn real_write = NULL;
  if (real_write == NULL) real_write = (WriteFn)dlsym(RTLD_NEXT, "write");
  if (count > 1 && pausing_at("write") && is_temporary_of_save(fd)) {
    const ssize_t written = real_write(fd, data, count / 2);
    raise(SIGSTOP);
    return written;
  }
  return real_write(fd, data, count);
}

int rename(const char* from, const char* to) {
  typedef int (*RenameFn)(const char*, const char*);
  static RenameFn real_rename = NULL;
  if (real_rename == NULL) real_rename = (RenameFn)dlsym(RTLD_NEXT, "rename");
  if (pausing_at("rename") && strcmp(to, getenv("FLUSH_PAUSE_SAVE")) == 0) raise(SIGSTOP);
  return real_rename(from, to);
}
