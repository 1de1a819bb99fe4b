#include <roadnet/LaneChains.h>

namespace zelvutils {

// Every array is sized once: the links are read from the elements in one
// pass (each read follows the link) and the predecessors
// taken from the successor lists.
LaneChains::LaneChains(const std::vector<RoadElement*>& elements) : elements_(elements) {
  const std::size_t n = elements_.size();
  serials_.resize(n);
  lengths_.resize(n);
  nextAt_.assign(n + 1, 0);
  prevAt_.assign(n + 2, 0);
  std::size_t links = 0;
  for (std::size_t i = 0; i < n; ++i) {
    RoadElement* e = elements_[i];
    e->setChainIndex(static_cast<std::uint32_t>(i));
    serials_[i] = e->id();
    lengths_[i] = e->getLength();
    links += e->nextSize();
  }
  next_.reserve(links);
  for (std::size_t i = 0; i < n; ++i) {
    const RoadElement* e = elements_[i];
    for (unsigned k = 0; k < e->nextSize(); ++k)
      if (const RoadElement* x = e->next(k)) {
        const std::uint32_t j = find(x);
        if (j == kNone) continue;
        next_.push_back(j);
        ++prevAt_[j + 2];
      }
    nextAt_[i + 1] = static_cast<std::uint32_t>(next_.size());
  }
  // prevAt_[j + 1] runs as the fill point of j's list, and ends as the
  // start of j + 1's.
  for (std::size_t j = 0; j < n; ++j) prevAt_[j + 2] += prevAt_[j + 1];
  prev_.resize(next_.size());
  for (std::size_t i = 0; i < n; ++i)
    for (std::uint32_t k = nextAt_[i]; k < nextAt_[i + 1]; ++k) prev_[prevAt_[next_[k] + 1]++] = static_cast<std::uint32_t>(i);
  prevAt_.pop_back();
}

}  // namespace zelvutils
