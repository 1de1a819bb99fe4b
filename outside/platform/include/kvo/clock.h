#pragma once
// Calendar time as the system reads it; tests can fix it. The factor that
// stretches every bounded wait on another process or a device.
#include <ctime>
#include <optional>

namespace kvo {

std::time_t clockNow();
std::tm clockLocal();  // local broken-down time of clockNow()

// Fixes the clock at t (nullopt: back to the real clock).
void setClockForTest(std::optional<std::time_t> t);

// The time scale: $KVO_TIME_SCALE, a positive factor (default 1). A value
// that is not a positive finite number is ignored. Read on every call, so
// a process started with it and a test that sets it both see it.
double timeScale();
// milliseconds times the time scale, never below 0 nor above INT_MAX.
int scaledMs(int milliseconds);

}  // namespace kvo
