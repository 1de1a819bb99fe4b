#include "road_fixture.h"

#include <cmath>
#include <sstream>

void RoadTest::SetUp() {
  SceneTest::SetUp();
  boxes_.clear();
  TukSysClass::setPresenter([this](const TukSysClass::Box& b) {
    boxes_.push_back(b.text);
    return 0;
  });
}

void RoadTest::TearDown() {
  TukSysClass::setPresenter(nullptr);
  SceneTest::TearDown();
}

void RoadTest::load(const scenegen::Network& net, int cb) {
  ASSERT_EQ(read(model_, net), 0);
  model_.setTuningDefaults();
  rb_.sceneGrid = nullptr;
  tu_.c_b = cb;
  tu_.w_lane = 4.0;
  model_.lawnsOn = true;
  rb_.shownRoute = 0;
}

bool RoadTest::fit(int i) {
  model_.KVOsegmentSetup(i);
  return model_.KVOsegmentEnds(i);
}

::testing::AssertionResult lineNear(const double* got, double x1, double y1, double x2, double y2,
                                    double tol) {
  const double want[4] = {x1, y1, x2, y2};
  for (int k = 0; k < 4; ++k)
    if (!(std::fabs(got[k] - want[k]) <= tol)) {
      std::ostringstream s;
      s << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3]
        << ") want (" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ")";
      return ::testing::AssertionFailure() << s.str();
    }
  return ::testing::AssertionSuccess();
}
