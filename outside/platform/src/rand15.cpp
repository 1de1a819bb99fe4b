#include <kvo/rand15.h>

#include <cstdint>

namespace kvo {
namespace {
// Like the runtime it stands for, an unseeded generator behaves as srand(1).
std::uint32_t g_state = 1;
}  // namespace

void srand15(unsigned int seed) { g_state = seed; }

int rand15() {
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & 0x7fffu);
}

}  // namespace kvo
