#pragma once
// The plan editor's small files: the area rectangles ("Scene000.x03" where
// parked cars stand, "Scene000.x04" the zone automatic buildings keep to;
// scene/AreaCodec.h) and the training area's position ("_figdrxy.txt").
#include <string>
#include <vector>

#include <scene/AreaCodec.h>

namespace planedit {

// Records area rectangles into "Scene000.x03" (kind 3) or "Scene000.x04"
// (kind 4). Every change rewrites the file whole, so it always holds the
// rectangles recorded since start().
class AreaFile {
 public:
  // Empties the file: false after message 4 when it cannot be written
  // (after message 55 for a kind other than 3 or 4); then add() records
  // nothing until the next start().
  bool start(int kind);
  // Records the rectangle of two opposite corners (sorted into min and
  // max) and rewrites the file; false after message 4, the rectangle not
  // recorded. False without a message when not started.
  bool add(double x1, double y1, double x2, double y2);
  void close();
  bool isOpen() const { return open_; }
  const std::vector<kvo1make::AreaRecord>& records() const { return file_.records; }

 private:
  std::string path_;
  bool open_ = false;
  kvo1make::AreaFile file_;
};

// "_figdrxy.txt": "0\n" without a training area, else "1\n%f\n%f\n" with
// its position. A file that cannot be written is skipped silently (false).
bool writeFigurePosition(bool present, double x, double y);

}  // namespace planedit
