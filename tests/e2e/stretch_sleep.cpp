// Test-only, preloaded (LD_PRELOAD) into the test build by test_exit.py and
// test_startup.py: a sleep of exactly VANU_E2E_STRETCH_SLEEP_FROM nanoseconds
// lasts VANU_E2E_STRETCH_SLEEP_TO nanoseconds instead, or, when
// VANU_E2E_STRETCH_SLEEP_UNTIL names a file, until that file exists. It
// stretches the start-up navigation worker's one 1.8 s delay, so that a test
// can quit "within the first 1.8 s", or look at the splash page, however slow
// the machine is. Nothing of the program changes.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

std::int64_t nanoseconds_from(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? std::strtoll(value, nullptr, 10) : -1;
}

using Sleep = int (*)(const struct timespec*, struct timespec*);

// The test creates the file when the sleep may end; looked for every 10 ms.
int sleep_until_file_exists(Sleep real, const char* path) {
  const struct timespec poll = {0, 10'000'000};
  while (access(path, F_OK) != 0) {
    real(&poll, nullptr);
  }
  return 0;
}

}  // namespace

extern "C" int nanosleep(const struct timespec* requested, struct timespec* remaining) {
  static const auto real = reinterpret_cast<Sleep>(dlsym(RTLD_NEXT, "nanosleep"));
  const std::int64_t asked = std::int64_t{requested->tv_sec} * 1'000'000'000 + requested->tv_nsec;
  if (asked == nanoseconds_from("VANU_E2E_STRETCH_SLEEP_FROM")) {
    if (const char* release = std::getenv("VANU_E2E_STRETCH_SLEEP_UNTIL")) {
      return sleep_until_file_exists(real, release);
    }
    const std::int64_t stretched = nanoseconds_from("VANU_E2E_STRETCH_SLEEP_TO");
    const struct timespec longer = {static_cast<time_t>(stretched / 1'000'000'000),
                                    static_cast<long>(stretched % 1'000'000'000)};
    return real(&longer, remaining);
  }
  return real(requested, remaining);
}
