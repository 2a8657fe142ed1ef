// Preloaded into the engine by the deadline tests: after a delay the wall clock
// jumps, as when a time daemon steps it or a laptop wakes. The monotonic clock is
// left alone.
//   KESTRUM_CLOCK_STEP_SECONDS   the jump, signed seconds
//   KESTRUM_CLOCK_STEP_AFTER_MS  when, counted from the process start
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>

namespace {

using ClockGettime = int (*)(clockid_t, struct timespec*);

ClockGettime realClock() {
    static const ClockGettime real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real;
}

long long monotonicMs() {
    struct timespec ts {};
    realClock()(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

const long long loadedAt = monotonicMs();

long long envNumber(const char* name) {
    const char* text = std::getenv(name);
    return text == nullptr ? 0 : std::atoll(text);
}

}  // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec* ts) {
    const int result = realClock()(id, ts);
    if (result != 0 || (id != CLOCK_REALTIME && id != CLOCK_REALTIME_COARSE)) return result;
    if (monotonicMs() - loadedAt >= envNumber("KESTRUM_CLOCK_STEP_AFTER_MS"))
        ts->tv_sec += envNumber("KESTRUM_CLOCK_STEP_SECONDS");
    return result;
}
