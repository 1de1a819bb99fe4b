/*
 * Reads and writes a file of rectangles, each four doubles in the order xmin, ymin, xmax, ymax,
 * with no tag and no count, so the length of the bytes alone gives the number of records.
 */
#include <scene/AreaCodec.h>

#include <algorithm>
#include <cmath>

#include <kvo/bytes.h>

namespace kvo1make {

AreaRecord areaOfCorners(double x1, double y1, double x2, double y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

Parsed<AreaFile> parseAreaFile(std::string_view bytes) {
  Parsed<AreaFile> p;
  kvo::ByteReader in(bytes);
  p.file.records.resize(bytes.size() / AreaRecord::kSize);
  for (std::size_t k = 0; k < p.file.records.size(); ++k) {
    AreaRecord& r = p.file.records[k];
    r.xmin = in.f64();
    r.ymin = in.f64();
    r.xmax = in.f64();
    r.ymax = in.f64();
    const bool numbers =
        std::isfinite(r.xmin) && std::isfinite(r.ymin) && std::isfinite(r.xmax) && std::isfinite(r.ymax);
    // A NaN makes both order tests false, so they would let it through without the finite test.
    // One bad rectangle drops the whole list, those read before it too; a rectangle of no width or
    // height passes.
    if (!numbers || r.xmin > r.xmax || r.ymin > r.ymax) {
      p.file.records.clear();
      p.refusal = {7, " (rectangle " + std::to_string(k) + ")"};
      return p;
    }
  }
  // Bytes short of a whole record are a cut: the rectangles before them stay.
  if (in.remaining() > 0) p.refusal = {5, "", true};
  return p;
}

std::string encodeAreaFile(const AreaFile& file) {
  std::string out;
  kvo::ByteWriter w(out);
  for (const AreaRecord& r : file.records)
    for (double v : {r.xmin, r.ymin, r.xmax, r.ymax}) w.f64(v);
  return out;
}

}  // namespace kvo1make
