// End checks of two-way segments ("Scene000.x05", written by the sign
// builder) and the one-way answer of a segment end.
#include <cstdio>
#include <cstdlib>

#include "Kvo1MakeClass.h"
#include "KvoRoadBuild.h"
#include "TukSysClass.h"
#include "kvo/paths.h"
#include "le_bytes.h"

namespace kvo1make {

std::int32_t n_x05 = 0;
std::int32_t* x05a = nullptr;
std::int32_t* x05b = nullptr;
std::int32_t* x05c = nullptr;

void readX05() {
  freeX05();
  std::FILE* f = std::fopen(kvo::nativePath("Scene000.x05").c_str(), "rb");
  if (!f) return;
  char b[12];
  if (std::fread(b, 1, 4, f) != 4) {
    std::fclose(f);
    TukSysClass::fatal(5, "Scene000.x05 (1)");
  }
  std::int32_t count = getI32(b);
  // The count is the writer's word only: the arrays are sized by the
  // records the file really holds, so a bad count cannot ask for a huge
  // block. Missing records would have stayed zero and matched nothing.
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 4, SEEK_SET);
  const long held = size > 4 ? (size - 4) / 12 : 0;
  if (count > 0 && held < count) count = held > 0 ? static_cast<std::int32_t>(held) : 1;
  if (count <= 0) {
    std::fclose(f);
    return;
  }
  n_x05 = count;
  x05a = static_cast<std::int32_t*>(std::calloc(n_x05 + 3, sizeof(std::int32_t)));
  if (!x05a) TukSysClass::fatal0("KVOMAKE04: bad calloc x05a");
  x05b = static_cast<std::int32_t*>(std::calloc(n_x05 + 3, sizeof(std::int32_t)));
  if (!x05b) TukSysClass::fatal0("KVOMAKE04: bad calloc x05b");
  x05c = static_cast<std::int32_t*>(std::calloc(n_x05 + 3, sizeof(std::int32_t)));
  if (!x05c) TukSysClass::fatal0("KVOMAKE04: bad calloc x05c");
  for (std::int32_t k = 0; k < n_x05; ++k) {
    if (std::fread(b, 1, 12, f) != 12) {
      if (k == 0) {
        std::fclose(f);
        TukSysClass::fatal(5, "Scene000.x05 (2)");
      }
      break;
    }
    x05a[k] = getI32(b);
    x05b[k] = getI32(b + 4);
    x05c[k] = getI32(b + 8);
  }
  std::fclose(f);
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
