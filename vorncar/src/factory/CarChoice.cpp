#include "factory/CarChoice.h"

#include <algorithm>

namespace vorncar {

int chooseWeighted(const std::vector<std::int32_t>& weights, int i, int n) {
  // The product of a car number and a sum of weights overflows 32 bits long
  // before either does, so both are taken in 64.
  std::int64_t total = 0;
  for (std::int32_t w : weights) total += std::max<std::int32_t>(w, 0);
  if (total <= 0 || n <= 0 || i < 0) return -1;
  const std::int64_t target = static_cast<std::int64_t>(i) * total / n;
  std::int64_t sum = 0;
  for (size_t k = 0; k < weights.size(); ++k) {
    sum += std::max<std::int32_t>(weights[k], 0);
    if (sum > target) return static_cast<int>(k);
  }
  return -1;
}

int bodyVariant(std::int32_t buildCount, unsigned variants) {
  if (variants == 0) return -1;
  return static_cast<int>(static_cast<std::uint32_t>(buildCount) % variants);
}

TramBody tramBody(std::uint32_t tramCounter, unsigned routes, unsigned variants) {
  TramBody t;
  if (routes == 0 || variants == 0) return t;
  t.body = static_cast<int>(tramCounter % routes);
  if (variants < routes) {
    t.fewerBodies = true;
    t.body = static_cast<int>(variants) - 1;
  }
  return t;
}

}  // namespace vorncar
