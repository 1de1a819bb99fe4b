#pragma once
// The tree-row and zone records of the tree files, parsed for the tests.
#include <cstdint>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/files.h>

namespace treetest {

// The file's bytes, empty when it cannot be read.
inline std::string fileBytes(const char* name) {
  std::string b;
  kvo::readFile(name, b);
  return b;
}

struct Row {
  int n = 0;
  std::string header;  // the 100 bytes as written
  std::vector<float> x, y;
};

// The rows of bytes (no tag); a record cut short ends the list.
inline std::vector<Row> rowsOf(const std::string& bytes) {
  std::vector<Row> out;
  kvo::ByteReader in(bytes);
  while (in.remaining() >= 100) {
    Row r;
    r.header = std::string(in.view(100));
    r.n = kvo::ByteReader(r.header).i32At(0);
    if (r.n < 0 || in.remaining() / 8 < static_cast<std::size_t>(r.n)) break;
    for (int i = 0; i < r.n; ++i) {
      r.x.push_back(in.f32());
      r.y.push_back(in.f32());
    }
    out.push_back(r);
  }
  return out;
}

struct Zone {
  std::int16_t glawn = 0, reserved = 0;
  std::int32_t flag[3] = {};
  float x[4] = {}, y[4] = {};
};

inline std::vector<Zone> zonesOf(const std::string& bytes) {
  std::vector<Zone> out;
  kvo::ByteReader in(bytes);
  while (in.remaining() >= 48) {
    Zone z;
    z.glawn = in.i16();
    z.reserved = in.i16();
    for (std::int32_t& f : z.flag) f = in.i32();
    for (int k = 0; k < 4; ++k) {
      z.x[k] = in.f32();
      z.y[k] = in.f32();
    }
    out.push_back(z);
  }
  return out;
}

}  // namespace treetest
