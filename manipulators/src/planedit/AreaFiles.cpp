// Area rectangle files and the training area's position file.
#include <manipulators/PlanAreas.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include "planedit/PlanIo.h"

namespace planedit {

namespace {

constexpr std::size_t kAreaBytes = 32;

std::string pack(const std::vector<AreaRecord>& records) {
  std::string out;
  kvo::ByteWriter w(out);
  for (const AreaRecord& r : records)
    for (double v : {r.xmin, r.ymin, r.xmax, r.ymax}) w.f64(v);
  return out;
}

}  // namespace

bool AreaFile::start(int kind) {
  open_ = false;
  records_.clear();
  if (kind != 3 && kind != 4) {
    TukSysClass::tukBox(55, 0, 1, ("startEditRectangles: area kind " + std::to_string(kind)).c_str());
    return false;
  }
  path_ = kind == 3 ? "Scene000.x03" : "Scene000.x04";
  open_ = writeWhole(path_, std::string());
  return open_;
}

bool AreaFile::add(double x1, double y1, double x2, double y2) {
  if (!open_) return false;
  records_.push_back({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
  if (writeWhole(path_, pack(records_))) return true;
  // The file keeps what it held; so does the list.
  records_.pop_back();
  return false;
}

void AreaFile::close() { open_ = false; }

std::vector<AreaRecord> readAreaFile(const std::string& path) {
  std::string bytes;
  if (readWhole(path, bytes, kvo::kReadLimit / kAreaBytes * kAreaBytes) != FileRead::Read) return {};
  kvo::ByteReader in(bytes);
  std::vector<AreaRecord> out(in.remaining() / kAreaBytes);
  for (std::size_t k = 0; k < out.size(); ++k) {
    AreaRecord& r = out[k];
    r.xmin = in.f64();
    r.ymin = in.f64();
    r.xmax = in.f64();
    r.ymax = in.f64();
    if (!std::isfinite(r.xmin) || !std::isfinite(r.ymin) || !std::isfinite(r.xmax) || !std::isfinite(r.ymax)) {
      refuseFile(7, path + " (rectangle " + std::to_string(k) + ")");
      return {};
    }
  }
  return out;
}

bool writeFigurePosition(bool present, double x, double y) {
  std::string text = "0\n";
  if (present) {
    const int n = std::snprintf(nullptr, 0, "1\n%f\n%f\n", x, y);
    if (n < 0) return false;
    text.assign(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(&text[0], text.size(), "1\n%f\n%f\n", x, y);
    text.resize(static_cast<std::size_t>(n));
  }
  return kvo::writeFileAtomic(kvo::nativePath("_figdrxy.txt"), text);
}

}  // namespace planedit
