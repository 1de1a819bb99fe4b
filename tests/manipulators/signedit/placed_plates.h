#pragma once
// Plates already in the tables and one centre-line model in the scene, for
// the suites that check what a plate placement keeps or gives back.
#include <osg/Group>

#include <manipulators/PlanTables.h>
#include <manipulators/SignGeodes.h>

namespace signtest {

// One stand-alone plate (7) and two overhead ones (8, 9); models hangs
// under root holding the centre line of kind 1.
inline void seedPlates(planedit::PlanTables& t, osg::Group* root, osg::Group* models) {
  t.nts[0].nom = 7;
  t.l_nts = 0;
  t.pts[0].nom = 8;
  t.pts[1].nom = 9;
  t.l_pts = 1;
  root->addChild(models);
  models->addChild(signedit::znMakeLineGeode(1, 1.0, 0, 0, 10, 0));
}

}  // namespace signtest
