#pragma once
// The links of a built lane graph as plain indices, made once with the
// graph: element i's length, its successors in the order of its own links
// and the elements that link to it (links to elements outside the list left
// out). Searches that run every frame walk these arrays instead of the
// elements' weak links.
#include <cstdint>
#include <vector>

#include <roadnet/RoadElement.h>

namespace zelvutils {

class LaneChains {
 public:
  static constexpr std::uint32_t kNone = 0xffffffffu;

  // Numbers the elements in the order given (each element remembers its
  // number).
  explicit LaneChains(const std::vector<RoadElement*>& elements);

  std::uint32_t size() const { return static_cast<std::uint32_t>(elements_.size()); }
  // The element's number here, or kNone when it is not one of these.
  std::uint32_t find(const RoadElement* e) const {
    const std::uint32_t i = e->chainIndex();
    return i < elements_.size() && elements_[i] == e && serials_[i] == e->id() ? i : kNone;
  }
  RoadElement* element(std::uint32_t i) const { return elements_[i]; }
  double length(std::uint32_t i) const { return lengths_[i]; }
  const std::uint32_t* nextBegin(std::uint32_t i) const { return next_.data() + nextAt_[i]; }
  const std::uint32_t* nextEnd(std::uint32_t i) const { return next_.data() + nextAt_[i + 1]; }
  const std::uint32_t* prevBegin(std::uint32_t i) const { return prev_.data() + prevAt_[i]; }
  const std::uint32_t* prevEnd(std::uint32_t i) const { return prev_.data() + prevAt_[i + 1]; }

 private:
  std::vector<RoadElement*> elements_;
  // The elements' serials: an element made later at a freed address is not
  // taken for one of these.
  std::vector<int> serials_;
  std::vector<double> lengths_;
  std::vector<std::uint32_t> nextAt_, next_;
  std::vector<std::uint32_t> prevAt_, prev_;
};

}  // namespace zelvutils
