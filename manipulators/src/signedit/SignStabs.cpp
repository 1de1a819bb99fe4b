/*
 * Builds sign plates from the records of the auxiliary crossing file. Each record with a usable
 * segment drives ZNputOneTS, once for the segment itself and twice for each joint side that names
 * it. StabState holds two fresh transforms for the run, and they join the scene only after the
 * whole file has gone through. A call that returns false ends the run and puts the tables and the
 * plate count back.
 */
#include <manipulators/SignStabs.h>

#include <manipulators/SignPlates.h>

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

// Both parent groups and the callback may be empty; the step that needs the absent one is then
// skipped.
void ZNputAllStab(StabState& s, BackgroundState& bg, planedit::PlanTables& t, const SignEditorState& st,
                  Kvo1MakeClass* model, const std::vector<StreetJoint>& joints, osg::Group* root,
                  osg::Group* modelsChild, const std::function<void()>& rebuildPlateMarks) {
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

  // What a placement stopped by an inconsistency gives back.
  std::vector<planedit::PlateEntry> keptNts = t.nts, keptPts = t.pts;
  const int keptLastNts = t.l_nts, keptLastPts = t.l_pts, keptPlaced = s.placedPlates;

  // Only the two indices go to -1 here while the vectors keep their contents, so a rollback needs
  // the full copies taken above.
  t.l_nts = t.l_pts = -1;
  s.placedPlates = 0;
  Kvo1ParmClass& parm = kvo01man::libraryParm();
  parm.KVOflagParm();

  s.tAll = new osg::MatrixTransform;
  s.tAll->setName("t_all");
  s.mAll = new osg::MatrixTransform;
  s.mAll->setName("m_all");
  osg::ref_ptr<osg::Switch> onModels = new osg::Switch, onRoot = new osg::Switch;
  s.plate17 = kvo::readNodeFile(kvo::nativePath("_kvo_data/tsmark17.ive"));
  s.plate25 = kvo::readNodeFile(kvo::nativePath("_kvo_data/tsmark25.ive"));

  PlateRun run{t, s, PlateParams::from(st, parm.laneWidth()), model};
  // A trailing part record is no record.
  kvo::ByteReader in(data);
  // Highest segment number valid in both arrays: with l_st 10 and sizes 8 and 12 it is 7. The cast
  // to int precedes the subtraction, so an empty array gives -1 and each record is skipped.
  const int lastSeg = std::min<int>(t.l_st, static_cast<int>(std::min(t.t1st.size(), t.stid.size())) - 1);
  bool stopped = false;
  while (!stopped && in.has(AuxCrossing::kSize)) {
    const AuxCrossing r = kvo1make::readAuxCrossing(in.view(AuxCrossing::kSize));
    const int seg = r.segment;
    if (seg < 1 || seg > lastSeg || t.t1st[seg] == 0 || t.stid[seg] < 0) continue;
    const double x1 = r.values[0], y1 = r.values[1], x2 = r.values[2], y2 = r.values[3];
    // After one false result the remaining calls for this record do nothing, and the outer loop
    // ends.
    auto put = [&](int mode, int end, int crossSeg, bool flag) {
      if (!stopped) stopped = !ZNputOneTS(run, mode, seg, end, crossSeg, flag, x1, y1, x2, y2);
    };
    put(0, 0, 0, false);
    for (const StreetJoint& j : joints) {
      if (j.stcSeg1 == seg) {
        put(1, j.stcEnd1, 0, true);
        put(1, j.stcEnd1, j.stcSeg2, false);
      }
      // Not an else: a joint with the same segment on both sides gets all four calls.
      if (j.stcSeg2 == seg) {
        put(1, j.stcEnd2, j.stcSeg1, false);
        put(1, j.stcEnd2, 0, true);
      }
    }
  }
  if (stopped) {
    t.nts.swap(keptNts);
    t.pts.swap(keptPts);
    t.l_nts = keptLastNts;
    t.l_pts = keptLastPts;
    s.placedPlates = keptPlaced;
    // stabPlaced is still false at this point, so the command can be run again.
    s.tAll = s.mAll = nullptr;
    return;
  }

  // The drawn crossing lines make way for the plates only once they stand.
  if (modelsChild) {
    ZNdelAllNodesByName(modelsChild, "1^");
    ZNdelAllNodesByName(modelsChild, "2^");
  }

  if (s.placedPlates == 0) {
    TukSysClass::tukBox(52, 0, 1, "");
    bg.stabPlaced = bg.stabShown = false;
  } else {
    // Both switches start with their child on, which matches stabShown being set below.
    onModels->addChild(s.tAll.get(), true);
    onRoot->addChild(s.mAll.get(), true);
    if (modelsChild) modelsChild->addChild(onModels.get());
    if (root) root->addChild(onRoot.get());
    bg.stabModels = onModels;
    bg.stabRoot = onRoot;
    bg.stabPlaced = bg.stabShown = true;
    TukSysClass::tukBox(51, 0, 2, std::to_string(s.placedPlates).c_str());
  }
  // Also runs when no plate was placed, since the table indices were reset by then; the returns
  // above skip it.
  if (rebuildPlateMarks) rebuildPlateMarks();
}

}  // namespace signedit
