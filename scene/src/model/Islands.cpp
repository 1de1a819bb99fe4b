// Island arrays: the outlines of the islands at partition ends.
#include <cstdio>
#include <string>

#include <kvo/dumps.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include "model/ModelAlloc.h"

using namespace kvo1make;

// Counts before it allocates: two spare entries, plus one for each junction end (reference above
// 0) of a segment whose t2st is negative. Three such segments with junctions at both ends give 2 +
// 6 = 8. The segment arrays must be filled by then. The new arrays are zeroed and l_isla, the
// index of the last used entry, is -1.
void Kvo1MakeClass::AlloIsla() {
  // Without this a repeated call would lose the pointers to the arrays still held.
  FreeIsla();
  l_isla = -1;
  m_isla = 2;
  for (int i = 1; i <= l_st; ++i)
    if (t2st[i] < 0) {
      if (c1st[i] > 0) ++m_isla;
      if (c2st[i] > 0) ++m_isla;
    }
  if (m_isla >= 16000) TukSysClass::fatal(55, " (kvomake05: m_isla>=16000)");
  isla_n = allocOrDie<std::int16_t>(m_isla, "KVOMAKE05: bad calloc isla_n");
  isla_b = allocOrDie<std::uint8_t>(m_isla, "KVOMAKE05: bad calloc isla_b");
  float** pts[12] = {&isla1x, &isla1y, &isla2x, &isla2y, &isla3x, &isla3y,
                     &isla4x, &isla4y, &isla5x, &isla5y, &isla6x, &isla6y};
  static const char* const names[12] = {
      "KVOMAKE05: bad calloc isla1x", "KVOMAKE05: bad calloc isla1y",
      "KVOMAKE05: bad calloc isla2x", "KVOMAKE05: bad calloc isla2y",
      "KVOMAKE05: bad calloc isla3x", "KVOMAKE05: bad calloc isla3y",
      "KVOMAKE05: bad calloc isla4x", "KVOMAKE05: bad calloc isla4y",
      "KVOMAKE05: bad calloc isla5x", "KVOMAKE05: bad calloc isla5y",
      "KVOMAKE05: bad calloc isla6x", "KVOMAKE05: bad calloc isla6y"};
  for (int k = 0; k < 12; ++k) *pts[k] = allocOrDie<float>(m_isla, names[k]);
  // Raised last, since FreeIsla and PrintIsla go by this flag alone.
  b_allo_isla = true;
}

// A second call in a row releases nothing, as the flag is down by then.
void Kvo1MakeClass::FreeIsla() {
  if (b_allo_isla) {
    release(isla_n);
    release(isla_b);
    for (float** p : {&isla1x, &isla1y, &isla2x, &isla2y, &isla3x, &isla3y, &isla4x, &isla4y,
                      &isla5x, &isla5y, &isla6x, &isla6y})
      release(*p);
  }
  l_isla = -1;
  b_allo_isla = false;
}

void Kvo1MakeClass::PrintIsla() {
  if (!b_allo_isla) return;
  // Written only where someone asked for it by leaving the file there.
  const std::string path = kvo::nativePath("__isla.txt");
  if (!kvo::dumpRequested(path)) return;
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line, "ISLA arrays (l_isla=%d):\n\n", l_isla);
  out += line;
  // A row has 22 characters before its first pair of numbers, so 28 blanks set the heading over
  // that pair; 7 letters plus 10 blanks then match the 17 characters from pair to pair.
  out += std::string(28, ' ');
  for (int p = 1; p <= 6; ++p) {
    std::snprintf(line, sizeof line, "%spoint-%d", p > 1 ? "          " : "", p);
    out += line;
  }
  out += "\n";
  for (int i = 0; i <= l_isla; ++i) {
    std::snprintf(line, sizeof line,
                  "%5d) n_st=%5d b=%1d %7.1f;%7.1f  %7.1f;%7.1f  %7.1f;%7.1f  %7.1f;%7.1f  "
                  "%7.1f;%7.1f  %7.1f;%7.1f\n",
                  i, isla_n[i], isla_b[i], isla1x[i], isla1y[i], isla2x[i], isla2y[i], isla3x[i],
                  isla3y[i], isla4x[i], isla4y[i], isla5x[i], isla5y[i], isla6x[i], isla6y[i]);
    out += line;
  }
  kvo::writeDump(path, out);
}
