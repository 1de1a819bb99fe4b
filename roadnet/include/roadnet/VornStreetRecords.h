#pragma once
// Small records attached to the street network: road signs, lane arrows,
// pedestrian crossings and building footprints.
#include <osg/Vec3f>

namespace zelvutils {

class VornStreetSegment;

class VornStreetSign {
 public:
  static const int nolane;  // -100: the sign applies to no single lane

  VornStreetSign(const VornStreetSegment* segment, float x, float y, char g1, char n1, char g2,
                 char n2, char g3, char n3, bool order, bool temporary, int lane);

  // 1-based position of the first plate with this group and number; 0 none.
  int hasSign(char group, char number) const;

  float x, y;
  const VornStreetSegment* segment;
  char groups[3];
  char numbers[3];
  bool temporary;
  int lane;
  bool order;
};

struct VornStreetArrow {
  VornStreetArrow() : x(0), y(0) {}

  float x, y;
  VornStreetSegment* segment = nullptr;
  int lane = 0;
  char type = 0;
};

class StreetZebra {
 public:
  StreetZebra(VornStreetSegment* segment, double distance, bool middle)
      : segment_(segment), distance_(distance), middle_(middle) {}

  VornStreetSegment* segment() const { return segment_; }
  // Distance of the crossing's centre from the begin point of direction dir.
  double t(bool dir) const;
  bool isMiddle() const { return middle_; }

 private:
  VornStreetSegment* segment_;
  double distance_;  // from the segment's begin point, direction true
  bool middle_;      // between two corners, not at a corner end
};

struct BuildingRect {
  osg::Vec3f corners[4];
  osg::Vec3f center;
  double radius = 0.0;  // distance from the centre to the first corner
};

}  // namespace zelvutils
