#pragma once
// The plan editor's area rectangles: "Scene000.x03" the areas where parked
// cars stand (read by the car manager), "Scene000.x04" the zone automatic
// buildings keep to (read by the editor's F10). No head: 32-byte
// little-endian records of four float64, xmin, ymin, xmax, ymax, as many
// as the file holds. A reader that uses fewer takes the first ones.
//
// The policy of TaggedFile.h: parse refuses with message
//   5    bytes after the last whole record (cut(): the whole records
//        before them are taken);
//   7    a rectangle whose corners are no numbers, or not in order, as the
//        editor never writes one (" (rectangle <k>)", k from 0; nothing
//        taken).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <scene/FileCodec.h>

namespace kvo1make {

struct AreaRecord {
  static constexpr std::size_t kSize = 32;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  // Whether (x, y) lies inside or on the rectangle.
  bool holds(double x, double y) const { return x >= xmin && x <= xmax && y >= ymin && y <= ymax; }
  bool operator==(const AreaRecord& o) const {
    return sameValue(xmin, o.xmin) && sameValue(ymin, o.ymin) && sameValue(xmax, o.xmax) && sameValue(ymax, o.ymax);
  }
};

// The rectangle of two opposite corners.
AreaRecord areaOfCorners(double x1, double y1, double x2, double y2);

struct AreaFile {
  std::vector<AreaRecord> records;
};

Parsed<AreaFile> parseAreaFile(std::string_view bytes);
std::string encodeAreaFile(const AreaFile& file);

}  // namespace kvo1make
