#include <roadnet/LaneChains.h>

namespace zelvutils {

LaneChains::LaneChains(const std::vector<RoadElement*>& elements) : elements_(elements) {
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
