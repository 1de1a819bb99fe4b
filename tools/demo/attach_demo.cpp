// Lawns with tree rows behind the town's houses, as the plan editor
// attaches them to buildings: "Scene000.g01" and "Scene000.t01", made from
// the building file the buildings step wrote (read back, so that the
// format round-trips).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include "AttachFiles.h"
#include "DemoWriter.h"
#include "SceneGen.h"

namespace {

struct House {
  std::uint16_t kind;
  char pov;
  float x1, y1, x2, y2;  // the body's centre line along its street
};

bool readHouses(const std::string& path, std::vector<House>& out) {
  std::string bytes;
  if (!kvo::readFile(path, bytes)) return false;
  kvo::ByteReader in(bytes);
  if (in.i32() != scenegen::kBldTag) return false;
  in.f64();
  in.f64();
  const std::int32_t last = in.i32();
  for (std::int32_t k = 0; k <= last && in.ok(); ++k) {
    kvo::ByteReader r = in.sub(24);
    House h;
    h.kind = r.u16At(0);
    h.pov = static_cast<char>(r.u8At(4));
    h.x1 = r.f32At(8);
    h.y1 = r.f32At(12);
    h.x2 = r.f32At(16);
    h.y2 = r.f32At(20);
    if (r.ok()) out.push_back(h);
  }
  return in.ok();
}

// The middle of the town's block nearest to (x, y) (see Town.cpp): the
// yards lie towards it.
void blockMiddle(double x, double y, double& bx, double& by) {
  bx = x < -300 ? -450 : x < 0 ? -150 : x < 300 ? 150 : 450;
  by = y < 0 ? -200 : 200;
}

void writeTreeRows(demo::DemoWriter& w) {
  std::vector<House> houses;
  if (!readHouses(w.path("Scene000.kvo2"), houses) || houses.empty()) {
    w.fail("Scene000.g01 and Scene000.t01 (the building file did not read)");
    return;
  }
  Kvo1ParmClass p;
  std::vector<scenegen::LawnRecord> lawns;
  std::vector<scenegen::TreeBlock> rows;
  int n = 0;
  for (const House& h : houses) {
    const double dx = h.x2 - h.x1, dy = h.y2 - h.y1, len = std::hypot(dx, dy);
    if (!(len > 8)) continue;
    // Normal towards the yard.
    double nx = -dy / len, ny = dx / len, bx, by;
    blockMiddle((h.x1 + h.x2) / 2, (h.y1 + h.y2) / 2, bx, by);
    if (nx * (bx - h.x1) + ny * (by - h.y1) < 0) nx = -nx, ny = -ny;
    const Kvo1ParmClass::BuildingKind& k = p.bldKind[h.kind];
    const double back = (h.pov == 'w' ? k.bld_len : k.bld_wid) / 2;
    // A 5 m strip of lawn 1.5 m behind the house, the trees along its middle.
    const double inner = back + 1.5, outer = back + 6.5, middle = back + 4;
    scenegen::LawnRecord r;
    auto corner = [&](int c, double along, double off) {
      r.x[c] = static_cast<float>(h.x1 + dx * along / len + nx * off);
      r.y[c] = static_cast<float>(h.y1 + dy * along / len + ny * off);
    };
    corner(3, 0, inner);    // corner 4: start, by the house
    corner(0, len, inner);  // corner 1
    corner(1, len, outer);  // corner 2
    corner(2, 0, outer);    // corner 3
    // Every third yard fenced off from the next one.
    r.fences = n % 3 == 0 ? 1 : 0;
    r.closeStart = r.closeEnd = n % 6 == 0 ? 1 : 0;
    lawns.push_back(r);

    scenegen::TreeBlock b;
    // Limes, birches, both, or firs and poplars, house by house.
    switch (n % 4) {
      case 0: b.kinds[0] = true; break;
      case 1: b.kinds[2] = true; break;
      case 2: b.kinds[0] = b.kinds[2] = true; break;
      default: b.kinds[1] = b.kinds[3] = true; break;
    }
    for (int q = 0; q < 4; ++q) b.heightVar[q] = b.tintVar[q] = true;
    for (double s = 3; s <= len - 3; s += 6) {
      b.xy.push_back(static_cast<float>(h.x1 + dx * s / len + nx * middle));
      b.xy.push_back(static_cast<float>(h.y1 + dy * s / len + ny * middle));
    }
    rows.push_back(b);
    ++n;
  }
  w.binary("Scene000.g01", scenegen::lawnAttachFile(lawns));
  w.binary("Scene000.t01", scenegen::treeAttachFile(rows));
}

const bool attachRegistered = demo::registerStep("tree rows", 36, &writeTreeRows);

}  // namespace
