// Sign files as the plan editor saves them.
#include "SceneGen.h"

namespace scenegen {

std::string signFile(int segments, const SignSet& set) {
  // Per-segment lists: the file positions of the segment's signs, segment
  // by segment, as the editor rebuilds them before saving.
  std::vector<std::int16_t> zbeg(static_cast<std::size_t>(segments), 1), zend(zbeg.size(), 0);
  std::vector<std::int16_t> zref;
  for (int j = 1; j <= segments; ++j)
    for (std::size_t k = 0; k < set.signs.size(); ++k) {
      if (set.signs[k].seg != j) continue;
      zref.push_back(static_cast<std::int16_t>(k));
      if (zbeg[j - 1] > zend[j - 1]) zbeg[j - 1] = static_cast<std::int16_t>(zref.size() - 1);
      zend[j - 1] = static_cast<std::int16_t>(zref.size() - 1);
    }
  std::string out = signFileHead(static_cast<std::int32_t>(set.signs.size()) - 1,
                                 static_cast<std::int32_t>(set.pairs.size()) - 1,
                                 static_cast<std::int32_t>(zref.size()) - 1);
  for (const auto& p : set.pairs) {
    out.push_back(static_cast<char>(p.first));
    out.push_back(static_cast<char>(p.second));
  }
  for (int j = 0; j < segments; ++j) {
    putI16(out, zbeg[j]);
    putI16(out, zend[j]);
  }
  for (std::int16_t r : zref) putI16(out, r);
  for (const SignRecord& s : set.signs) {
    putF32(out, s.x);
    putF32(out, s.y);
    putF32(out, s.z);
    putF32(out, s.a);
    putI32(out, s.seg);
    for (std::int8_t b : {s.k, s.g1, s.n1, s.g2, s.n2, s.g3, s.n3, s.b, s.r, std::int8_t{0}})
      out.push_back(static_cast<char>(b));
    putI16(out, s.nom);
  }
  if (!set.beamPart) return out;
  putI32(out, static_cast<std::int32_t>(set.beams.size()) - 1);
  for (const BeamRecord& b : set.beams) {
    putI16(out, b.n);
    putI16(out, 0);
    putF32(out, b.x1);
    putF32(out, b.y1);
    putF32(out, b.x2);
    putF32(out, b.y2);
  }
  return out;
}

}  // namespace scenegen
