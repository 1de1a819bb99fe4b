/*
 * Builds small street networks in memory and gives each test its own run state and car. Segments
 * are added first, then joined into corners at shared ends, and setup() hands the segment pointers
 * to a navigator. The network owns segments and corners, so it must outlive whatever still uses
 * those pointers.
 */
#include "nav_fixture.h"

#include <cmath>

#include <map>
#include <utility>

#include <vorncar/GlobalCarSimState.h>

#include "SceneGen.h"

using zelvutils::SegmentInfo;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

namespace navtest {

Network::~Network() {
  for (VornStreetSegment* s : segments) delete s;
  for (VornStreetCorner* c : corners) delete c;
}

VornStreetSegment* Network::add(float x1, float y1, float x2, float y2, int lanes, double laneWidth,
                                const std::string& name) {
  // The id is the segment's index in the list, so ids start at 0.
  SegmentInfo info(int(segments.size()), lanes, 0, 0.0, 0, x1, y1, x2, y2, laneWidth, false, false, false, false,
                   false);
  info.name = name;
  segments.push_back(new VornStreetSegment(info));
  return segments.back();
}

void Network::join(const std::vector<VornStreetSegment*>& at) {
  // The shared point: the end of the first segment that another one touches.
  const osg::Vec2f b = at[0]->getBeginPoint(true), e = at[0]->getEndPoint(true);
  const osg::Vec2f other = at[1]->getBeginPoint(true);
  const osg::Vec2f other2 = at[1]->getEndPoint(true);
  // Needs at least two segments. With (0,0)-(10,0) and (10,0)-(10,5), the first one's begin
  // touches neither end, so its end (10,0) is taken.
  const osg::Vec2f p = ((b - other).length() < 1e-3 || (b - other2).length() < 1e-3) ? b : e;
  auto* c = new VornStreetCorner(int(corners.size()), p);
  c->setSegments(at);
  for (VornStreetSegment* s : at) {
    if ((s->getBeginPoint(true) - p).length() < 1e-3)
      s->info().beginCorner = c;
    else
      s->info().endCorner = c;
  }
  corners.push_back(c);
}

void Network::joinSharedEnds() {
  std::map<std::pair<long, long>, std::vector<VornStreetSegment*>> ends;
  // Rounds to hundredths, so 12.5 becomes 1250 and ends with tiny float differences share a key.
  auto key = [](const osg::Vec2f& p) { return std::make_pair(std::lround(p.x() * 100), std::lround(p.y() * 100)); };
  for (VornStreetSegment* s : segments) {
    ends[key(s->getBeginPoint(true))].push_back(s);
    ends[key(s->getEndPoint(true))].push_back(s);
  }
  for (auto& [at, list] : ends)
    if (list.size() >= 2) join(list);
}

void buildDemoTown(Network& net) {
  const scenegen::Network town = scenegen::town();
  for (int id = 1; id <= town.count(); ++id) {
    const scenegen::Segment& g = town.at(id);
    VornStreetSegment* s = net.add(g.x1, g.y1, g.x2, g.y2, g.lanes);
    // Codes 1001 to 1099 stand for routes 1 to 99, so 1001 adds route 1; other codes are skipped.
    for (std::int16_t c : town.codesOf(id))
      if (c >= 1001 && c <= 1099) s->info().routes.push_back(c - 1000);
  }
  // Must follow the loop, since only segments already added get corners.
  net.joinSharedEnds();
}

NavigatorSetup Network::setup(const std::string& folder, int monX, int monY, bool truck) const {
  return NavigatorSetup{monX, monY, truck, folder, segments, {}};
}

void NavFixture::SetUp() {
  GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
  model = new TestCarModel;
  shell = new VornCarShell(model.get());
}

void NavFixture::TearDown() { GlobalCarSimState::setInstanceForTest(nullptr); }

}  // namespace navtest
