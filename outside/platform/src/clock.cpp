/*
 * Supplies the current time, which a test can pin, and stretches millisecond waits by a factor
 * read from the environment.
 */
#include <kvo/clock.h>

#include <climits>
#include <cmath>
#include <cstdlib>

namespace kvo {
namespace {
std::optional<std::time_t> g_fixed;
}

std::time_t clockNow() { return g_fixed ? *g_fixed : std::time(nullptr); }

std::tm clockLocal() {
  const std::time_t t = clockNow();
  std::tm out{};
  ::localtime_r(&t, &out);
  return out;
}

void setClockForTest(std::optional<std::time_t> t) { g_fixed = t; }

double timeScale() {
  const char* text = std::getenv("KVO_TIME_SCALE");
  if (text == nullptr || *text == '\0') return 1.0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // The whole text must be the number: "2x" or "fast" leave the default.
  if (end == text || *end != '\0' || !std::isfinite(v) || v <= 0.0) return 1.0;
  return v;
}

// Rounds up, so a positive wait never becomes 0: 1 ms at scale 0.25 gives 1. The clamp comes
// before the cast, which is undefined for a double beyond int.
int scaledMs(int milliseconds) {
  if (milliseconds <= 0) return 0;
  const double v = std::ceil(static_cast<double>(milliseconds) * timeScale());
  return v >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(v);
}

}  // namespace kvo
