#include <manipulators/SignStabs.h>

#include <algorithm>
#include <string>

#include <osg/Switch>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <scene/AuxCrossing.h>

#include "libparm/LibraryParm.h"

namespace signedit {

void znPutOneTSStandIn(StabState& s, int, int, int, int, bool, double, double, double, double) { ++s.placerCalls; }

void ZNputAllStab(StabState& s, BackgroundState& bg, planedit::PlanTables& t, const std::vector<StreetJoint>& joints,
                  osg::Group* root, osg::Group* modelsChild, const std::function<void()>& rebuildPlateMarks) {
  using kvo1make::AuxCrossing;
  if (bg.stabPlaced) {
    TukSysClass::tukBox(56, 0, 2, "");
    return;
  }
  // The file is read whole before the tables are touched: a missing or
  // empty one leaves the editor's plates as they were.
  std::string data;
  if (!kvo::readFile(kvo::nativePath(kvo1make::kAuxCrossingFile), data)) {
    TukSysClass::tukBox(3, 0, 1, "aux_file.x01 (znman03: open for read)");
    return;
  }
  if (data.size() < AuxCrossing::kSize) {
    TukSysClass::tukBox(5, 0, 1, "aux_file.x01 (znman03: read)");
    return;
  }

  t.l_nts = t.l_pts = -1;
  s.placedPlates = 0;
  kvo01man::libraryParm().KVOflagParm();

  s.tAll = new osg::MatrixTransform;
  s.tAll->setName("t_all");
  s.mAll = new osg::MatrixTransform;
  s.mAll->setName("m_all");
  osg::ref_ptr<osg::Switch> onModels = new osg::Switch, onRoot = new osg::Switch;
  if (modelsChild) {
    ZNdelAllNodesByName(modelsChild, "1^");
    ZNdelAllNodesByName(modelsChild, "2^");
  }
  s.plate17 = kvo::readNodeFile(kvo::nativePath("_kvo_data/tsmark17.ive"));
  s.plate25 = kvo::readNodeFile(kvo::nativePath("_kvo_data/tsmark25.ive"));

  // A trailing part record is no record.
  kvo::ByteReader in(data);
  const int lastSeg = std::min<int>(t.l_st, static_cast<int>(std::min(t.t1st.size(), t.stid.size())) - 1);
  while (in.has(AuxCrossing::kSize)) {
    const AuxCrossing r = kvo1make::readAuxCrossing(in.view(AuxCrossing::kSize));
    const int seg = r.segment;
    if (seg < 1 || seg > lastSeg || t.t1st[seg] == 0 || t.stid[seg] < 0) continue;
    const double x1 = r.values[0], y1 = r.values[1], x2 = r.values[2], y2 = r.values[3];
    znPutOneTSStandIn(s, 0, seg, 0, 0, false, x1, y1, x2, y2);
    for (const StreetJoint& j : joints) {
      if (j.stcSeg1 == seg) {
        znPutOneTSStandIn(s, 1, seg, j.stcEnd1, 0, true, x1, y1, x2, y2);
        znPutOneTSStandIn(s, 1, seg, j.stcEnd1, j.stcSeg2, false, x1, y1, x2, y2);
      }
      if (j.stcSeg2 == seg) {
        znPutOneTSStandIn(s, 1, seg, j.stcEnd2, j.stcSeg1, false, x1, y1, x2, y2);
        znPutOneTSStandIn(s, 1, seg, j.stcEnd2, 0, true, x1, y1, x2, y2);
      }
    }
  }

  if (s.placedPlates == 0) {
    TukSysClass::tukBox(52, 0, 1, "");
    bg.stabPlaced = bg.stabShown = false;
  } else {
    onModels->addChild(s.tAll.get(), true);
    onRoot->addChild(s.mAll.get(), true);
    if (modelsChild) modelsChild->addChild(onModels.get());
    if (root) root->addChild(onRoot.get());
    bg.stabModels = onModels;
    bg.stabRoot = onRoot;
    bg.stabPlaced = bg.stabShown = true;
    TukSysClass::tukBox(51, 0, 2, std::to_string(s.placedPlates).c_str());
  }
  if (rebuildPlateMarks) rebuildPlateMarks();
}

}  // namespace signedit
