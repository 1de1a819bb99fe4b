// Area rectangle files and the training area's position file.
#include <manipulators/PlanAreas.h>

#include <cstdio>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include "planedit/PlanIo.h"

namespace planedit {

// Drops the previous list before checking the kind, so a refused kind leaves the object closed and
// empty.
bool AreaFile::start(int kind) {
  open_ = false;
  file_.records.clear();
  if (kind != 3 && kind != 4) {
    TukSysClass::tukBox(55, 0, 1, ("startEditRectangles: area kind " + std::to_string(kind)).c_str());
    return false;
  }
  path_ = kind == 3 ? "Scene000.x03" : "Scene000.x04";
  // Starting with an empty file replaces an earlier one at this path; if the write fails, open_
  // stays false and add() refuses every rectangle.
  open_ = writeWhole(path_, std::string());
  return open_;
}

bool AreaFile::add(double x1, double y1, double x2, double y2) {
  if (!open_) return false;
  file_.records.push_back(kvo1make::areaOfCorners(x1, y1, x2, y2));
  // The whole file is written again for each rectangle, so it holds the full list after each
  // successful add.
  if (writeWhole(path_, kvo1make::encodeAreaFile(file_))) return true;
  // The file keeps what it held; so does the list.
  file_.records.pop_back();
  return false;
}

void AreaFile::close() { open_ = false; }

bool writeFigurePosition(bool present, double x, double y) {
  std::string text = "0\n";
  if (present) {
    // The first call only measures. For 1.5 and 2.0 it gives 20 characters, so the buffer takes 21
    // for the closing null, which the last resize trims.
    const int n = std::snprintf(nullptr, 0, "1\n%f\n%f\n", x, y);
    if (n < 0) return false;
    text.assign(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(&text[0], text.size(), "1\n%f\n%f\n", x, y);
    text.resize(static_cast<std::size_t>(n));
  }
  return kvo::writeFileAtomic(kvo::nativePath("_figdrxy.txt"), text);
}

}  // namespace planedit
