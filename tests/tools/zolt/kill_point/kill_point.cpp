// Preloaded into a program under test (LD_PRELOAD): ends the program with
// SIGKILL just before its Nth file operation (N = ZOLT_KILL_POINT), counting
// write (not to the standard descriptors), fsync, rename and unlink. Running
// a program with N = 1, 2, ... until it ends by itself kills it once at
// every moment between the file operations of its work, the moments between
// two renames included.
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

long g_calls = 0;

void count_call() {
  static const long kill_at = [] {
    const char* value = getenv("ZOLT_KILL_POINT");
    return value ? atol(value) : 0L;
  }();
  if (kill_at > 0 && ++g_calls == kill_at) kill(getpid(), SIGKILL);
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t size) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd > 2) count_call();
  return real(fd, buffer, size);
}

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  count_call();
  return real(fd);
}

int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  count_call();
  return real(from, to);
}

int unlink(const char* path) {
  static const auto real = next<int (*)(const char*)>("unlink");
  count_call();
  return real(path);
}

}  // extern "C"
