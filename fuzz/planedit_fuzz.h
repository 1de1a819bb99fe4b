#pragma once
// The plan editor's readers under fuzzing: each file is read into tables
// that hold a small network, the last indices must stay within their
// tables, and a file the reader took must come back from its writer and
// the reader again as the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <kvo/world.h>
#include <manipulators/PlanTables.h>

#include "fuzz_folder.h"
#include "plan_segment.h"

namespace planfuzz {

// Fresh tables with four joined segments, as the editor holds them when
// it reads the files that follow the network: the network file it read had
// those four, and the per-segment parts of the sign and street-name files
// are laid out for them.
inline planedit::PlanTables& tables() {
  static kvo::World world;
  planedit::PlanTables& t = planedit::PlanTables::shared();
  t = planedit::PlanTables();
  const float ends[4][4] = {{0, 0, 100, 0}, {100, 0, 100, 100}, {100, 100, 0, 100}, {0, 100, 0, 0}};
  for (const auto& e : ends) {
    const int i = kvotest::addSegment(t, e[0], e[1], e[2], e[3]);
    t.t1st[i] = 1;
  }
  t.fileSegments = t.l_st;
  return t;
}

inline void within(int last, int capacity) {
  if (last < -1 || last >= capacity) std::abort();
}

// Reads data as name, then, when the reader took it, writes it with make,
// reads that and writes again: both writes must be equal.
template <class Read, class Make>
void roundTrip(const std::string& name, const std::uint8_t* data, std::size_t size, Read read, Make make) {
  fuzzfolder::enter();
  planedit::PlanTables& t = tables();
  fuzzfolder::put(name, std::string(reinterpret_cast<const char*>(data), size));
  const int r = read(t);
  if (r != 0 && r != 1) std::abort();
  if (r != 0) return;
  const std::string first = make(t);
  fuzzfolder::put(name, first);
  tables();
  if (read(t) != 0 || make(t) != first) std::abort();
}

}  // namespace planfuzz
