// End checks of two-way segments ("Scene000.x05", written by the sign
// builder) and the one-way answer of a segment end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Kvo1MakeClass.h"
#include "RoadBuildState.h"
#include "TukSysClass.h"
#include "kvo/files.h"
#include "kvo/paths.h"
#include "le_bytes.h"

namespace kvo1make {

std::int32_t n_x05 = 0;
std::int32_t* x05a = nullptr;
std::int32_t* x05b = nullptr;
std::int32_t* x05c = nullptr;

bool parseX05(const std::string& bytes, std::vector<X05Entry>& out, int& box,
              std::string& text) {
  out.clear();
  box = 0;
  text.clear();
  if (bytes.size() < 4) {
    box = 5;
    text = "Scene000.x05 (1)";
    return false;
  }
  const std::int32_t count = getI32(bytes.data());
  if (count <= 0) return true;
  // The count is the writer's word only: the arrays are sized by the
  // records the file really holds, so a bad count cannot ask for a huge
  // block. Entries beyond the records would have stayed zero and matched
  // nothing.
  const std::size_t held = (bytes.size() - 4) / 12;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), held);
  if (n == 0) {
    box = 5;
    text = "Scene000.x05 (2)";
    return false;
  }
  out.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const char* r = bytes.data() + 4 + 12 * k;
    out[k] = X05Entry{getI32(r), getI32(r + 4), getI32(r + 8)};
  }
  return true;
}

void readX05() {
  freeX05();
  std::string bytes;
  if (!kvo::readFile(kvo::nativePath("Scene000.x05"), bytes)) return;
  std::vector<X05Entry> recs;
  int box;
  std::string text;
  if (!parseX05(bytes, recs, box, text)) TukSysClass::fatal(box, text.c_str());
  if (recs.empty()) return;
  n_x05 = static_cast<std::int32_t>(recs.size());
  x05a = static_cast<std::int32_t*>(std::calloc(n_x05 + 3, sizeof(std::int32_t)));
  if (!x05a) TukSysClass::fatal0("KVOMAKE04: bad calloc x05a");
  x05b = static_cast<std::int32_t*>(std::calloc(n_x05 + 3, sizeof(std::int32_t)));
  if (!x05b) TukSysClass::fatal0("KVOMAKE04: bad calloc x05b");
  x05c = static_cast<std::int32_t*>(std::calloc(n_x05 + 3, sizeof(std::int32_t)));
  if (!x05c) TukSysClass::fatal0("KVOMAKE04: bad calloc x05c");
  for (std::int32_t k = 0; k < n_x05; ++k) {
    x05a[k] = recs[k].seg;
    x05b[k] = recs[k].end1;
    x05c[k] = recs[k].end2;
  }
}

void freeX05() {
  std::free(x05a);
  std::free(x05b);
  std::free(x05c);
  x05a = x05b = x05c = nullptr;
  n_x05 = 0;
}

}  // namespace kvo1make

using namespace kvo1make;

int Kvo1MakeClass::KVOoneWayST(int seg, int end) const {
  if (seg < 1 || seg > l_st) return 0;
  const int c = t3st[seg];
  if (c >= 'Z' && c <= 'c') return 1;
  if (c >= 'd' && c <= 'w') {
    if (n_x05 <= 0) return 1;
    for (std::int32_t k = 0; k < n_x05; ++k) {
      if (x05a[k] != seg) continue;
      const std::int32_t v = end == 1 ? x05b[k] : x05c[k];
      if (v <= 0) return 0;
      if (v == 2 || v == 22) return 2;
      return 1;
    }
    return 0;
  }
  return 0;
}
