#pragma once
// The sign editor's operations over the plan editor's tables as the tests
// drive them: the editor's state and work, a scene root and the editor's
// models group, and the mark and click contexts over them. A fixture sets
// what its operations read beyond these (the head-up display, the rubber
// band, the count of placed marks, the scene parameters).
#include <osg/Group>
#include <osg/ref_ptr>

#include <manipulators/SignMarks.h>
#include <manipulators/SignState.h>
#include <manipulators/SignWork.h>
#include <params/Kvo2ParmClass.h>

#include "planedit_fixture.h"

namespace signtest {

class SignContextTest : public plantest::PlanTest {
 protected:
  // New root and models groups in the contexts; nested: the models group
  // hangs under the root, as in the editor.
  void freshGroups(bool nested) {
    root = new osg::Group;
    models = new osg::Group;
    if (nested) root->addChild(models.get());
    m.modelsChild = models.get();
    m.sceneRootGroup = root.get();
  }

  signedit::SignEditorState s;
  signedit::SignWork w;
  Kvo2ParmClass parm2;
  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group;
  signedit::SignMarkContext m{s, t, models.get(), root.get()};
  signedit::SignClickContext c{m, w, nullptr, &parm2, nullptr};
};

}  // namespace signtest
