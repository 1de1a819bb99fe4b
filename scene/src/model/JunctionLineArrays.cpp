// Arrays of the solid pieces that dashed lines turn into at junctions.
#include <cstdio>
#include <string>

#include <kvo/dumps.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <scene/Kvo1MakeClass.h>
#include "model/ModelAlloc.h"

using namespace kvo1make;

namespace {
// Dividing lines that can end at one junction end, by lanes per direction.
int dividers(int lanes, bool oneWayClass) {
  static const int oneWay[5] = {0, 1, 3, 5, 7};
  static const int other[5] = {0, 1, 1, 2, 3};
  // Keeps the index inside the tables; other lane counts add no entries.
  if (lanes < 1 || lanes > 4) return 0;
  return oneWayClass ? oneWay[lanes] : other[lanes];
}
}  // namespace

// Does nothing while the arrays exist, so a changed network needs FreeXsol first to be counted
// anew. The capacities start from a fixed reserve and grow with each junction end. One segment
// with t1st 3, t3st 100 and junctions at both ends gives 10 + 2 * 4 = 18 entries in the first
// group and 30 + 2 * 5 = 40 in the second.
void Kvo1MakeClass::AlloXsol() {
  if (modelState.xsolAllocated) return;
  l_asol = l_xsol = -1;
  m_asol = 10;
  m_xsol = 30;
  for (int i = 1; i <= l_st; ++i) {
    const bool oneWayClass = t3st[i] >= 100 && t3st[i] <= 119;
    // Only a reference above 0 is a junction; ends with 0 or a negative one take no room.
    for (const std::int16_t c : {c1st[i], c2st[i]})
      if (c > 0) {
        m_asol += 4;
        m_xsol += dividers(t1st[i], oneWayClass);
      }
  }
  allocEach(m_asol, "KVOMAKE04", asol, "asol", fsol, "fsol", lsol, "lsol");
  allocEach(m_xsol, "KVOMAKE04", ksol, "ksol", x1sol, "x1sol", y1sol, "y1sol", x2sol, "x2sol", y2sol, "y2sol");
  modelState.xsolAllocated = true;
}

void Kvo1MakeClass::FreeXsol() {
  if (modelState.xsolAllocated) {
    release(asol);
    release(fsol);
    release(lsol);
    release(ksol);
    release(x1sol);
    release(y1sol);
    release(x2sol);
    release(y2sol);
  }
  // Both hold the index of the last used entry, so -1 means empty, and PrintXsol then writes
  // headings without rows.
  l_asol = l_xsol = -1;
  modelState.xsolAllocated = false;
}

void Kvo1MakeClass::PrintXsol() {
  if (!modelState.xsolAllocated) return;
  const std::string path = kvo::nativePath("__xsol.txt");
  if (!kvo::dumpRequested(path)) return;
  kvo::AtomicFile out(path, false);
  std::FILE* f = out.file();
  if (!f) return;
  std::fprintf(f, "SPLIT-DASH to SOLID LINE arrays (l_asol=%d l_xsol=%d):\n\n", l_asol, l_xsol);
  for (int i = 0; i <= l_asol; ++i)
    std::fprintf(f, "%4d) asol[]=%5d  fsol[]=%5d  lsol[]=%5d\n", i, asol[i], fsol[i], lsol[i]);
  std::fprintf(f, "\n\n");
  for (int i = 0; i <= l_xsol; ++i)
    std::fprintf(f, "%4d) ksol[]=%1d x1sol[]=%8.1f y1sol[]=%8.1f x2sol[]=%8.1f y2sol[]=%8.1f\n", i,
                 ksol[i], x1sol[i], y1sol[i], x2sol[i], y2sol[i]);
  // Comes after both tables, so that the dump is committed whole.
  out.commit();
}
