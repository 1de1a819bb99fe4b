// Junction ends of the axis line: the line stops where the junction's curbs
// begin; the first edge pass writes the segment's plate record and has the
// crossings at its junction ends made.
#include <osg/MatrixTransform>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include "roadbuild/CrossingRecords.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

// One 28-byte little-endian plate record; a failed write closes the file
// and ends the run, or in an editing run refuses the build.
void writePlate(RoadBuildState& rb, bool refuse, int i, const double a[2], const double e[2]) {
  const std::string rec =
      kvo1make::auxCrossingBytes({i, {a[0], a[1], e[0], e[1], rb.halfWidth[0], rb.halfWidth[1]}});
  if (!rb.aux_x01 || std::fwrite(rec.data(), rec.size(), 1, rb.aux_x01) != 1) {
    if (rb.aux_x01) std::fclose(rb.aux_x01);
    rb.aux_x01 = nullptr;
    rb.workFileFault(refuse, 4, "aux_file.x01 (kvomake02: write)");
  }
}

}  // namespace

namespace kvo1make {

void junctionEnds(Kvo1MakeClass& m, int i, int stepc, double L[4]) {
  RoadBuildState& rb = m.roadBuild();
  const double x1 = m.x1st[i], y1 = m.y1st[i], x2 = m.x2st[i], y2 = m.y2st[i];
  const double Mx = (x1 + x2) / 2, My = (y1 + y2) / 2;
  const double a = std::atan2(y1 - y2, x2 - x1), nx = std::sin(a), ny = std::cos(a);
  const double s = stepc == 1 ? -1.0 : 1.0;
  const double* cp = rb.cpOffset;

  // 1. The end of L at each junction end: the nearer curb end (to the
  // middle of the axis) carried across to L; a tie takes side 1.
  for (int end = 1; end <= 2; ++end) {
    if ((end == 1 ? m.c1st[i] : m.c2st[i]) < 1) continue;
    double* P = end == 1 ? L : L + 2;
    const bool crossed = end == 1 ? rb.crossingMade1 : rb.crossingMade2;
    if (stepc == 2 && crossed) {
      const double* c = end == 1 ? rb.crossingEnd1 : rb.crossingEnd2;
      P[0] = c[0] + cp[0];
      P[1] = c[1] + cp[1];
      continue;
    }
    const double* B1 = end == 1 ? rb.br1i : rb.br1i + 2;
    const double* B2 = end == 1 ? rb.br2i : rb.br2i + 2;
    const double d1 = (B1[0] - Mx) * (B1[0] - Mx) + (B1[1] - My) * (B1[1] - My);
    const double d2 = (B2[0] - Mx) * (B2[0] - Mx) + (B2[1] - My) * (B2[1] - My);
    if (d1 <= d2) {
      const double w = rb.ww + rb.doplen_p;
      P[0] = B1[0] - nx * w + s * cp[0];
      P[1] = B1[1] - ny * w + s * cp[1];
    } else {
      const double w = rb.ww + rb.doplen_m;
      P[0] = B2[0] + nx * w + s * cp[0];
      P[1] = B2[1] + ny * w + s * cp[1];
    }
  }
  if (stepc != 1) return;

  // 2. The plate record: the axis ends before the crossings.
  const double A[2] = {L[0] + cp[0], L[1] + cp[1]}, E[2] = {L[2] + cp[0], L[3] + cp[1]};
  writePlate(rb, m.refuseBuildOnWorkFileFault, i, A, E);

  // 3. Crossings at the junction ends, both placed from the same axis.
  osg::MatrixTransform* target = m.lodScene ? rb.roadTransform : rb.markingTransform;
  rb.crossingMade1 = rb.crossingMade2 = false;
  for (int end = 1; end <= 2; ++end) {
    if ((end == 1 ? m.c1st[i] : m.c2st[i]) < 1) continue;
    double ox = 0, oy = 0;
    if (!m.KVOaddZebra(!rb.lawnCodes90, rb.aux_x02, target, end, i, rb.x02Existed, A[0], A[1],
                       E[0], E[1], rb.halfWidth[0], rb.halfWidth[1], cp[0], cp[1], &ox, &oy))
      continue;
    double* c = end == 1 ? rb.crossingEnd1 : rb.crossingEnd2;
    c[0] = ox, c[1] = oy;
    (end == 1 ? rb.crossingMade1 : rb.crossingMade2) = true;
    double* P = end == 1 ? L : L + 2;
    P[0] = ox - cp[0];
    P[1] = oy - cp[1];
  }
}

}  // namespace kvo1make
