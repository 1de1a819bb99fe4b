// The helicopter's pose in the cluster stream.
#include <cmath>
#include <limits>

#include "heli_fixture.h"
#include "cluster_pair.h"

namespace {

// A second helicopter scene and manipulator, as a slave process has them.
struct Slave {
  HeliScene scene;
  osg::ref_ptr<HeliProbe> heli = new HeliProbe;
  // Members are built in declaration order, so the scene and the manipulator both exist before
  // this body joins them.
  Slave() { heli->setNode(scene.root.get()); }
};

}  // namespace

// Only the fixture's helicopter is stepped and given rates. The slave's body can move only through
// what receiveFrame delivers, so each match shows that the pose crossed the link.
TEST_F(HeliTest, SlaveFollowsTheMastersPoseOnLoopback) {
  start();
  Slave slave;
  VornCluster master, receiver;
  ASSERT_TRUE(kvotest::pairOnLoopback(master, receiver, vorn::Role::Slave, {1}));
  master.joinTimeoutMs = 3000;
  master.addActiveObject(heli.get());
  receiver.addActiveObject(slave.heli.get());

  // Lift off, then fly a climbing turn with some bank and pitch.
  press('a', 40);
  frames(1);
  HelicopterState& st = helicopterState();
  st.yawRate = 0.3f;
  st.pitchRate = 0.02f;
  st.rollRate = 0.25f;
  for (int f = 0; f < 300; ++f) {
    frames(1);
    master.publishFrame(time_, nullptr);
    ASSERT_EQ(VornCluster::Receive::Frame, receiver.receiveFrame(nullptr, 3000)) << f;
    const osg::Vec3d p = scene.body->getPosition();
    // The position travels as floats, so the master's doubles are rounded the same way before
    // comparing. Some 20 units out that rounding alone can reach about 1e-6, far over the 1e-9
    // allowed.
    ASSERT_NEAR(0, (osg::Vec3d(osg::Vec3f(p)) - slave.scene.body->getPosition()).length(), 1e-9) << f;
    const osg::Quat q = scene.body->getAttitude();
    ASSERT_NEAR(0, (q.asVec4() - slave.scene.body->getAttitude().asVec4()).length(), 1e-12) << f;
  }
  // Two bodies that never moved would also agree in every frame, so the distance and the heading
  // must have grown.
  EXPECT_GT(scene.body->getPosition().length(), 20.0);  // it did fly
  EXPECT_GT(st.heading, 80.f);
  master.close();
  receiver.close();
}

TEST_F(HeliTest, StreamIsPositionThenAttitude) {
  start();
  scene.body->setPosition(osg::Vec3d(1, 2, 3));
  scene.body->setAttitude(osg::Quat(0.5, osg::Z_AXIS));
  DataConverter out;
  heli->write(&out);
  // Three floats of 4 bytes, then four doubles of 8: 44 bytes with no room for tags, so the reader
  // depends on this order.
  EXPECT_EQ(12u + 32u, out.size());
  DataConverter in;
  in.load(out.bytes());
  EXPECT_EQ(osg::Vec3f(1, 2, 3), in.readVec3());
  EXPECT_EQ(osg::Quat(0.5, osg::Z_AXIS), in.readQuat());

  // Without a body: the origin, level.
  osg::ref_ptr<HeliProbe> bare = new HeliProbe;
  DataConverter none;
  bare->write(&none);
  in.load(none.bytes());
  EXPECT_EQ(osg::Vec3f(0, 0, 0), in.readVec3());
  EXPECT_EQ(osg::Quat(), in.readQuat());
}

TEST_F(HeliTest, UnusablePoseFromTheStreamIsIgnored) {
  start();
  const osg::Vec3d position(5, 6, 7);
  const osg::Quat attitude(0.2, osg::Z_AXIS);
  scene.body->setPosition(position);
  scene.body->setAttitude(attitude);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each case spoils one half only. Where the attitude is bad, the position (1, 1, 1) is usable
  // and differs from (5, 6, 7), so applying it before checking the attitude would show.
  struct Case {
    osg::Vec3f p;
    osg::Quat q;
    const char* what;
  } cases[] = {
      {osg::Vec3f(float(nan), 0, 0), osg::Quat(), "position NaN"},
      {osg::Vec3f(0, float(inf), 0), osg::Quat(), "position infinite"},
      {osg::Vec3f(1, 1, 1), osg::Quat(nan, 0, 0, 1), "attitude NaN"},
      {osg::Vec3f(1, 1, 1), osg::Quat(0, 0, 0, 0), "attitude zero"},
  };
  for (const Case& c : cases) {
    DataConverter out;
    out.write(c.p);
    out.write(c.q);
    DataConverter in;
    in.load(out.bytes());
    heli->read(&in);
    EXPECT_EQ(position, scene.body->getPosition()) << c.what;
    EXPECT_EQ(attitude, scene.body->getAttitude()) << c.what;
  }
  // A short stream leaves it too.
  DataConverter out;
  // Only 12 of the 44 bytes are there. The position is complete and finite, yet it must not be
  // applied without its attitude.
  out.write(osg::Vec3f(9, 9, 9));
  DataConverter in;
  in.load(out.bytes());
  heli->read(&in);
  EXPECT_EQ(position, scene.body->getPosition());
}
