#pragma once
// Points, headings and a quarter turn through a crossing, for scripted
// drives on generated streets.
#include <osg/Math>
#include <osg/Vec2f>

#include <cmath>
#include <vector>

#include <roadnet/VornStreetSegment.h>
#include "rules_fixture.h"

namespace rulestest {
namespace paths {

using zelvutils::VornStreetSegment;

constexpr double kDt = 0.1;      // the fixture's frame step
constexpr double kExact = 0.25;  // a step the clock adds exactly, for timed rules

// What was pushed with one id, in order.
inline std::vector<Pushed> only(const std::vector<Pushed>& pushed, int id) {
  std::vector<Pushed> out;
  for (const Pushed& p : pushed)
    if (p.incident.id == id) out.push_back(p);
  return out;
}

// The direction in which the segment runs into the corner at `corner`.
inline bool towards(const VornStreetSegment* s, osg::Vec2f corner = osg::Vec2f()) {
  return (s->getEndPoint(true) - corner).length() < 1e-3f;
}
// A point given along the segment in direction flag and across it (left
// positive).
inline osg::Vec2f at(const VornStreetSegment* s, bool flag, double along, double across) {
  return s->convertFromStreetCoord(osg::Vec2f(static_cast<float>(along), static_cast<float>(across)), flag);
}
inline double headingOf(const VornStreetSegment* s, bool flag) {
  const osg::Vec2f d = s->getDir(flag);
  return osg::RadiansToDegrees(std::atan2(d.y(), d.x()));
}
// Deviation of the middle of lane k.
inline double laneMiddle(const VornStreetSegment* s, int k) {
  return -(s->getDemarcationHalfWidth() + (k + 0.5) * s->getLaneWidth());
}

// Frames straight before the arc of turnFrames.
constexpr int kStraightFrames = 11;
constexpr double kArcStep = 4.0;  // degrees per arc frame

// A quarter turn in lane 0 at the given speed from segment `from` into
// segment `to` through the corner at `corner`: kStraightFrames frames up
// to the end of from's street, round the arc in kArcStep degree steps
// (arc frame k, from 1, turned k * kArcStep), then 15 units into to.
inline std::vector<Frame> turnFrames(const VornStreetSegment* from, const VornStreetSegment* to, bool left,
                                     double speed, osg::Vec2f corner = osg::Vec2f()) {
  const bool fin = towards(from, corner), tout = !towards(to, corner);
  const double end = from->getStreetEnd(fin);
  const double e = -laneMiddle(from, 0);
  std::vector<Frame> frames;
  for (int i = 0; i < kStraightFrames; ++i)
    frames.push_back({at(from, fin, end - 10 + i, -e), headingOf(from, fin), speed});
  const osg::Vec2f p0 = at(from, fin, end, -e);
  const osg::Vec2f p1 = at(to, tout, to->getStreetBegin(tout), -e);
  const osg::Vec2f dir = from->getDir(fin);
  const osg::Vec2f side = left ? osg::Vec2f(-dir.y(), dir.x()) : osg::Vec2f(dir.y(), -dir.x());
  // Arc centre: beside the start point, level with the end point.
  const float r = (p1 - p0) * side;
  const osg::Vec2f c = p0 + side * r;
  const double h0 = headingOf(from, fin);
  for (int k = 1; k * kArcStep < 90.0; ++k) {
    const double phi = osg::DegreesToRadians(kArcStep * k);
    const osg::Vec2f p =
        c - side * static_cast<float>(r * std::cos(phi)) + dir * static_cast<float>(r * std::sin(phi));
    frames.push_back({p, h0 + (left ? kArcStep : -kArcStep) * k, speed});
  }
  const double h1 = headingOf(to, tout);
  for (int a = 0; a <= 15; ++a) frames.push_back({at(to, tout, to->getStreetBegin(tout) + a, -e), h1, speed});
  return frames;
}

}  // namespace paths
}  // namespace rulestest
