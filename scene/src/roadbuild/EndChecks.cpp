// End checks of two-way segments ("Scene000.x05", written by the sign
// builder) and the one-way answer of a segment end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include "model/SceneFiles.h"
#include "roadbuild/RoadBuildState.h"

namespace kvo1make {

bool parseX05(const std::string& bytes, std::vector<X05Entry>& out, int& box,
              std::string& text) {
  out.clear();
  box = 0;
  text.clear();
  kvo::ByteReader in(bytes);
  const std::int32_t count = in.i32();
  if (!in.ok()) {
    box = 5;
    text = "Scene000.x05 (1)";
    return false;
  }
  if (count <= 0) return true;
  // The count is the writer's word only: the arrays are sized by the
  // records the file really holds, so a bad count cannot ask for a huge
  // block. Entries beyond the records would have stayed zero and matched
  // nothing.
  const std::size_t held = in.remaining() / 12;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), held);
  if (n == 0) {
    box = 5;
    text = "Scene000.x05 (2)";
    return false;
  }
  out.resize(n);
  for (X05Entry& e : out) {
    e.seg = in.i32();
    e.end1 = in.i32();
    e.end2 = in.i32();
  }
  return true;
}

}  // namespace kvo1make

using namespace kvo1make;

void Kvo1MakeClass::readX05() {
  RoadBuildState& rb = *build_;
  freeX05();
  std::string bytes;
  if (!readCompanionFile("Scene000.x05", bytes)) return;
  std::vector<X05Entry> recs;
  int box;
  std::string text;
  if (!parseX05(bytes, recs, box, text)) TukSysClass::fatal(box, text.c_str());
  if (recs.empty()) return;
  rb.n_x05 = static_cast<std::int32_t>(recs.size());
  rb.x05a = static_cast<std::int32_t*>(std::calloc(rb.n_x05 + 3, sizeof(std::int32_t)));
  if (!rb.x05a) TukSysClass::fatal0("KVOMAKE04: bad calloc x05a");
  rb.x05b = static_cast<std::int32_t*>(std::calloc(rb.n_x05 + 3, sizeof(std::int32_t)));
  if (!rb.x05b) TukSysClass::fatal0("KVOMAKE04: bad calloc x05b");
  rb.x05c = static_cast<std::int32_t*>(std::calloc(rb.n_x05 + 3, sizeof(std::int32_t)));
  if (!rb.x05c) TukSysClass::fatal0("KVOMAKE04: bad calloc x05c");
  // Segment -> its first record, so that every answer is one look-up.
  rb.x05First.assign(static_cast<std::size_t>(l_st > 0 ? l_st : 0) + 1, -1);
  for (std::int32_t k = 0; k < rb.n_x05; ++k) {
    rb.x05a[k] = recs[k].seg;
    rb.x05b[k] = recs[k].end1;
    rb.x05c[k] = recs[k].end2;
    const std::int32_t s = recs[k].seg;
    if (s >= 1 && s <= l_st && rb.x05First[s] < 0) rb.x05First[s] = k;
  }
}

void Kvo1MakeClass::freeX05() {
  RoadBuildState& rb = *build_;
  std::free(rb.x05a);
  std::free(rb.x05b);
  std::free(rb.x05c);
  rb.x05a = rb.x05b = rb.x05c = nullptr;
  rb.n_x05 = 0;
  rb.x05First.clear();
}

int Kvo1MakeClass::KVOoneWayST(int seg, int end) const {
  const RoadBuildState& rb = *build_;
  if (seg < 1 || seg > l_st) return 0;
  const int c = t3st[seg];
  if (c >= 'Z' && c <= 'c') return 1;
  if (c >= 'd' && c <= 'w') {
    if (rb.n_x05 <= 0) return 1;
    const std::int32_t k =
        seg < static_cast<int>(rb.x05First.size()) ? rb.x05First[seg] : -1;
    if (k < 0) return 0;
    const std::int32_t v = end == 1 ? rb.x05b[k] : rb.x05c[k];
    if (v <= 0) return 0;
    if (v == 2 || v == 22) return 2;
    return 1;
  }
  return 0;
}
