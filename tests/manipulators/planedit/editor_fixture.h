#pragma once
// A plan editor on a view without a real window, as the editor view of the
// simulator builds it: the scene's "models" switch (a 4000 x 2000 plane as
// its first child) and the "huds" switch. Events are made at plan points;
// the view records the pointer warps it is asked for.
#include <string>
#include <utility>
#include <vector>

#include <osg/Switch>
#include <osgViewer/View>

#include <manipulators/KVO_pl_MAN.h>

#include "planedit_fixture.h"

namespace plantest {

class RecordingView : public osgViewer::View {
 public:
  void requestWarpPointer(float x, float y) override { warps.emplace_back(x, y); }
  void requestRedraw() override {}
  void requestContinuousUpdate(bool) override {}
  std::vector<std::pair<float, float>> warps;
};

class EditorTest : public PlanTest {
 public:
  static constexpr int kWidth = 1280, kHeight = 960;

 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the scene and the view, constructs the editor and gives it the
  // scene, home and its start, as the viewer does.
  void open(int loadScene);

  // Window pixels of a plan point, and events there.
  osg::Vec2f pixel(double x, double y) const;
  bool push(double x, double y, int button = 1);
  bool release(double x, double y, int button = 1);
  bool click(double x, double y, int button = 1);  // push then release
  bool releaseAtPixel(float px, float py, int button = 1);
  bool key(int k);
  bool keyUp(int k);
  bool frame(double time, double x = 0, double y = 0);

  // A HUD text as shown ("" when there is none).
  std::string hudText(const std::string& name) const;
  int childrenNamed(const osg::Group* group, const std::string& name) const;

  osg::ref_ptr<osg::Group> root;
  osg::ref_ptr<osg::Switch> models, huds;
  osg::ref_ptr<RecordingView> view;
  osg::ref_ptr<KVO_pl_MAN> editor;
  double time = 0.0;
};

}  // namespace plantest
