#include <roadnet/LaneChains.h>

namespace zelvutils {

namespace {
// The elements along their successor chains, each after the one that leads
// to it where it can be, so that a search down the lanes reads neighbouring
// records.
std::vector<RoadElement*> chainOrder(const std::vector<RoadElement*>& elements) {
  const std::uint32_t none = 0xffffffffu;
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i]->setChainIndex(static_cast<std::uint32_t>(i));
  auto given = [&elements, none](const RoadElement* e) {
    const std::uint32_t i = e->chainIndex();
    return i < elements.size() && elements[i] == e ? i : none;
  };
  std::vector<char> taken(elements.size(), 0);
  std::vector<RoadElement*> order;
  order.reserve(elements.size());
  std::vector<std::uint32_t> stack;
  for (std::size_t root = 0; root < elements.size(); ++root) {
    if (taken[root]) continue;
    taken[root] = 1;
    stack.push_back(static_cast<std::uint32_t>(root));
    while (!stack.empty()) {
      RoadElement* e = elements[stack.back()];
      stack.pop_back();
      order.push_back(e);
      // The first successor is taken next.
      for (unsigned k = e->nextSize(); k-- > 0;)
        if (const RoadElement* x = e->next(k)) {
          const std::uint32_t j = given(x);
          if (j == none || taken[j]) continue;
          taken[j] = 1;
          stack.push_back(j);
        }
    }
  }
  return order;
}
}  // namespace

LaneChains::LaneChains(const std::vector<RoadElement*>& elements) : elements_(chainOrder(elements)) {
  const std::size_t n = elements_.size();
  serials_.resize(n);
  lengths_.resize(n);
  nextAt_.assign(n + 1, 0);
  prevAt_.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    RoadElement* e = elements_[i];
    e->setChainIndex(static_cast<std::uint32_t>(i));
    serials_[i] = e->id();
    lengths_[i] = e->getLength();
  }
  // Counted first, so that each list is one block.
  for (std::size_t i = 0; i < n; ++i) {
    const RoadElement* e = elements_[i];
    nextAt_[i + 1] = nextAt_[i];
    for (unsigned k = 0; k < e->nextSize(); ++k)
      if (const RoadElement* x = e->next(k)) {
        const std::uint32_t j = find(x);
        if (j == kNone) continue;
        ++nextAt_[i + 1];
        ++prevAt_[j + 1];
      }
  }
  for (std::size_t i = 0; i < n; ++i) prevAt_[i + 1] += prevAt_[i];
  next_.resize(nextAt_[n]);
  prev_.resize(prevAt_[n]);
  std::vector<std::uint32_t> filled(prevAt_.begin(), prevAt_.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const RoadElement* e = elements_[i];
    std::uint32_t* out = next_.data() + nextAt_[i];
    for (unsigned k = 0; k < e->nextSize(); ++k)
      if (const RoadElement* x = e->next(k)) {
        const std::uint32_t j = find(x);
        if (j == kNone) continue;
        *out++ = j;
        prev_[filled[j]++] = static_cast<std::uint32_t>(i);
      }
  }
}

}  // namespace zelvutils
