/*
 * Reads and writes a bare list of drawn lines in one of two layouts: with second set, five int16
 * values stand between the type and the end points, otherwise two filler bytes. Nothing in the
 * bytes tells the layouts apart, so reader and writer must be given the same flag.
 */
#include <scene/DrawnLineCodec.h>

#include <kvo/bytes.h>

namespace kvo1make {

bool DrawnLine::operator==(const DrawnLine& o) const {
  return type == o.type && a == o.a && b == o.b && c == o.c && d == o.d && e == o.e && x1 == o.x1 && y1 == o.y1 &&
         x2 == o.x2 && y2 == o.y2;
}

std::vector<DrawnLine> parseDrawnLines(std::string_view bytes, bool second) {
  const std::size_t size = drawnLineSize(second);
  // The division rounds down, so a partial line at the end is dropped without a message.
  std::vector<DrawnLine> out(bytes.size() / size);
  kvo::ByteReader in(bytes);
  for (DrawnLine& l : out) {
    kvo::ByteReader r = in.sub(size);
    l.type = r.i16();
    if (second)
      r.i16s(l.a, l.b, l.c, l.d, l.e);
    else
      r.skip(2);
    r.f32s(l.x1, l.y1, l.x2, l.y2);
  }
  return out;
}

std::string encodeDrawnLines(const std::vector<DrawnLine>& lines, bool second) {
  std::string out;
  kvo::ByteWriter w(out);
  for (const DrawnLine& l : lines) {
    w.i16(l.type);
    if (second) {
      for (std::int16_t v : {l.a, l.b, l.c, l.d, l.e}) w.i16(v);
    } else {
      w.zeros(2);
    }
    for (float v : {l.x1, l.y1, l.x2, l.y2}) w.f32(v);
  }
  return out;
}

}  // namespace kvo1make
