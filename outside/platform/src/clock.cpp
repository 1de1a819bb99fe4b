#include "kvo/clock.h"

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

}  // namespace kvo
