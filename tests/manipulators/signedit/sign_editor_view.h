#pragma once
// The sign editor as its view drives it, without a window: a root with
// the switches "models" and "huds" the editor looks for, a view of
// 400 x 300 plan units over a 1280 x 960 window, and the editor at home.
#include <osg/Group>
#include <osg/Switch>
#include <osg/Vec2f>
#include <osgViewer/View>

#include <manipulators/KVO_zn_MAN.h>

#include "planeview_fixture.h"

namespace signtest {

class EditorView {
 protected:
  // "models" with the ground plane (child 0) and the scene (child 1), both
  // hidden, and an empty "huds"; either left out when asked.
  void buildScene(bool withModels = true, bool withHuds = true) {
    root = new osg::Group;
    if (withModels) {
      models = new osg::Switch;
      models->setName("models");
      models->addChild(planeviewtest::makeScene(0, 0, 1000, false).get(), false);
      scene = planeviewtest::makeScene(200, 100, 500, false);
      models->addChild(scene.get(), false);
      root->addChild(models.get());
    }
    if (withHuds) addHuds();
  }
  // That scene, its view and a fresh editor at home.
  void openOverScene() {
    buildScene();
    startEditor(1);
  }
  // "models" with the edited scene as child 1 (shown), a ground under
  // everything for the surface picks and "huds"; its view, a fresh editor
  // at home and the camera where the editor puts it.
  void openOverGround(int editExisting = 1) {
    root = new osg::Group;
    models = new osg::Switch;
    models->setName("models");
    models->addChild(new osg::Group, false);
    models->addChild(new osg::Group, true);
    root->addChild(models.get());
    root->addChild(planeviewtest::makeScene(0, 0, 5000, false).get());
    addHuds();
    startEditor(editExisting);
    view->getCamera()->setViewMatrix(editor->getInverseMatrix());
  }

  bool send(const planeviewtest::Event& e) { return editor->handle(*e, *view); }
  // Window point of plan point (x, y).
  osg::Vec2f win(double x, double y) const {
    const osg::Vec3d& eye = editor->getEye();
    return osg::Vec2f(static_cast<float>((x - eye.x()) / 400.0 * 640.0 + 640.0),
                      static_cast<float>((y - eye.y()) / 300.0 * 480.0 + 480.0));
  }

  osg::ref_ptr<osg::Group> root, scene;
  osg::ref_ptr<osg::Switch> models, huds;
  osg::ref_ptr<osgViewer::View> view;
  osg::ref_ptr<KVO_zn_MAN> editor;

 private:
  void addHuds() {
    huds = new osg::Switch;
    huds->setName("huds");
    root->addChild(huds.get());
  }
  void startEditor(int editExisting) {
    view = planeviewtest::makeView(1280, 960, 400, 300);
    view->setSceneData(root.get());
    editor = new KVO_zn_MAN(editExisting);
    editor->setNode(root.get());
    editor->home(*planeviewtest::frame(0), *view);
  }
};

}  // namespace signtest
