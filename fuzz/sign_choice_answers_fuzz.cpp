// fuzz-libs: _kvo01man kvoPlatform
// The sign-choice answers ("zntemp00.txt", "zntemp01.txt") and the object
// dialog's parameters ("kwb08par.out"): any bytes are either refused with
// a text, the output left as it was, or give signs the catalogue holds and
// parameters that stay inside the library folder.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <kvo/paths.h>
#include <manipulators/SignCatalogue.h>
#include <manipulators/SignChoice.h>
#include <manipulators/SignObjects.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace signedit;
  const std::string text(reinterpret_cast<const char*>(data), size);

  int count = -1;
  std::string error;
  if (znParseSignCount(text, count, error)) {
    if (count < 0 || count > 3) std::abort();
  } else if (error.empty()) {
    std::abort();
  }

  for (int n = 1; n <= 3; ++n) {
    SignChoice out;
    out.count = 77;
    error.clear();
    if (znParseSignLines(text, n, out, error)) {
      if (out.count != n) std::abort();
      for (int i = 0; i < n; ++i)
        if (!znCatalogueEntry(out.group[i], out.index[i])) std::abort();
    } else if (error.empty() || out.count != 77) {
      std::abort();
    }
  }

  NobParams p;
  p.c_nob_node = "untouched";
  std::string what;
  const int message = znParseNobParams(text, p, what);
  if (message == 0) {
    if (p.i_nob_ind < 0 || p.i_nob_ind > kNobLastFolder) std::abort();
    if (p.c_nob_file.empty() || p.c_nob_file.find_first_of("/\\:") != std::string::npos ||
        !kvo::isContainedName(p.c_nob_file))
      std::abort();
    for (float f : {p.f_nob_angle, p.f_nob_scale, p.f_nob_z, p.f_nob_x, p.f_nob_y, p.f_nob_lod})
      if (!std::isfinite(f)) std::abort();
  } else if (message != 5 || what.empty() || p.c_nob_node != "untouched") {
    std::abort();
  }
  return 0;
}
