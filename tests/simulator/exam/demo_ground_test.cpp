// The demo installation's exam ground: its base scene holds the 108 markers
// of the exam judge, each inside its exercise's area.
#include <osg/Group>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vorncar/TukFindNode.h>

#include <params/Kvo2ParmClass.h>
#include "demo_install.h"
#include "exam/PerakBaseScene.h"
#include "sim_test_util.h"
#include "world/WorldState.h"

namespace {

// Copies the demo installation into the work folder, builds its base scene and looks up by name
// every marker the exam needs. examMarkers() puts the names together with this helper, which turns
// "mr_1s", 1 and "a" into "mr_1s01a", and groups them by area. The test then measures each
// marker's distance from the centre of its area's node.
std::string numbered(const std::string& prefix, int n, const char* suffix) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%02d%s", prefix.c_str(), n, suffix);
  return buf;
}

struct AreaMarkers {
  std::string centre;  // the node whose centre the area's radius is taken from
  std::vector<std::string> names;
};

// The judge's look-up order: the hill, then per area its base, required
// lines, stop line and frame lines.
std::vector<AreaMarkers> examMarkers() {
  std::vector<AreaMarkers> areas;
  AreaMarkers hill{"perak_est0", {}};
  for (int n : {1, 2})
    for (const char* s : {"a", "b", "c"}) hill.names.push_back(numbered("mr_1s", n, s));
  // The hill has 13 names: two lines of three markers and perak_est0 to perak_est6. The centre
  // node is one of them and lies at distance 0.
  for (int z = 0; z < 7; ++z) hill.names.push_back("perak_est" + std::to_string(z));
  areas.push_back(hill);
  struct Plan {
    int number;
    const char* base;
    int required, frames;
  } plans[] = {{2, "pkr_rzv_base", 2, 4}, {3, "pkr_par_base", 3, 6}, {4, "pkr_box_base", 3, 6},
               {5, "pkr_zme_base", 5, 4}};
  for (const Plan& p : plans) {
    const std::string digit = std::to_string(p.number);
    // The base node is both the centre and the first name. For area 2 the names come to 1 + 2*3 +
    // 3 + 4*2 = 18.
    AreaMarkers a{p.base, {p.base}};
    for (int i = 1; i <= p.required; ++i)
      for (const char* s : {"a", "b", "c"}) a.names.push_back(numbered("mr_" + digit + "n", i, s));
    for (const char* s : {"a", "b", "c"}) a.names.push_back(numbered("mr_" + digit + "s", 1, s));
    for (int i = 1; i <= p.frames; ++i)
      for (const char* s : {"a", "b"}) a.names.push_back(numbered("mr_" + digit + "f", i, s));
    areas.push_back(a);
  }
  return areas;
}

class DemoExamGround : public simtest::WorkFolder {};

TEST_F(DemoExamGround, HoldsEveryMarkerInsideItsArea) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(root()));
  Kvo2ParmClass parm;
  WorldState w;
  w.parm = &parm;
  osg::ref_ptr<osg::Group> group = new osg::Group;
  buildPerakBaseScene(w, group.get());

  std::size_t count = 0;
  for (const AreaMarkers& a : examMarkers()) {
    osg::Node* centre = findNamedNode(w.perakBaseNode.get(), a.centre);
    ASSERT_NE(centre, nullptr) << a.centre;
    // getBound() leaves out the transforms above a node, for the centre and the markers alike.
    const osg::Vec3 c = centre->getBound().center();
    for (const std::string& name : a.names) {
      SCOPED_TRACE(name);
      ++count;
      osg::Node* n = findNamedNode(w.perakBaseNode.get(), name);
      ASSERT_NE(n, nullptr);
      const osg::BoundingSphere b = n->getBound();
      // A node without geometry has an invalid sphere of negative radius, so an empty marker fails
      // here.
      EXPECT_GT(b.radius(), 0.f) << "a marker has bounds";
      const osg::Vec2 d(b.center().x() - c.x(), b.center().y() - c.y());
      // Squared length, so the limit is 20 units; height is left out of it.
      EXPECT_LT(d.length2(), 400.f) << "inside the area";
    }
  }
  // Guards the list itself: 13 + 18 + 25 + 25 + 27 markers.
  EXPECT_EQ(count, 108u);
}

}  // namespace
