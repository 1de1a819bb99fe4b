// The plan editor's saves: F12 prepares the network, F11 writes it with
// the lights, F9 writes every other scene file in a fixed order and has
// every process rebuild; F10 makes buildings; the area rectangles.
#include <manipulators/KVO_pl_MAN.h>

#include <functional>

#include <hud/VornHUD.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanAutoBuildings.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCars.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/PlanLights.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanRoadside.h>
#include <manipulators/PlanSaves.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/PlanTables.h>
#include <manipulators/PlanTrees.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>

#include "planedit/PlanIo.h"

namespace planedit {

void plQueueTerrain(bool flag) { queueAction(kMakeTerrain, std::string(1, flag ? '\1' : '\0')); }

}  // namespace planedit

void KVO_pl_MAN::keyF12() {
  planedit::PlanTables& t = tables;
  t.networkReady = false;
  networkSaved = false;
  commitSegments();
  // A network that would outgrow the tables, or hold a segment too short
  // to save, is not prepared (its message was shown, and the drawn streets
  // can still be taken back): the saves need a prepared one.
  if (!planedit::plPrepareNetwork(t)) {
    showFKeys("F12 Failed");
    return;
  }
  drawnPieces.forget();
  drawnLines.clear();
  t.networkReady = true;
  showFKeys("F12 OK");
  parm.KVOflagParm();
  planedit::plCreateLights(t, parm.laneWidth());
  showFKeys("F12 OK");
}

void KVO_pl_MAN::keyF11() {
  planedit::PlanTables& t = tables;
  // The end references are those of the last preparation: after an edit
  // or a failed F12 they do not fit the segments.
  if (!t.networkReady) {
    TukSysClass::tukBox(83, 0, 2, "");
    showFKeys("F11 Failed");
    return;
  }
  // A network without a street is one no drive can load.
  if (t.l_st < 1) {
    TukSysClass::tukBox(84, 0, 2, "");
    showFKeys("F11 Failed");
    return;
  }
  // The sign and street-name files list the network's segments: they go
  // with it, or an editing run ended before F9 would leave them unfit.
  if (!planedit::plSaveNetwork(t, planedit::NetworkFiles::of(sceneFile("")))) {
    showFKeys("F11 Failed");
    return;
  }
  networkSaved = true;
  for (planedit::SceneFile f : {planedit::SceneFile::Network, planedit::SceneFile::Signs, planedit::SceneFile::Names,
                                planedit::SceneFile::Lights})
    if (!t.unread(f)) savedPrints.take(t, f);
  showFKeys("F11 OK");
}

void KVO_pl_MAN::keyF9() {
  planedit::PlanTables& t = tables;
  // The preconditions come before anything is removed from the display, so
  // a refused save leaves the plan as it was.
  if (!t.carPosDirty) {
    TukSysClass::tukBox(17, 0, 1, "");
    return;
  }
  // The sign and street-name files index the segments of the network on
  // disk: it must be the prepared one.
  if (!t.networkReady || !networkSaved) {
    TukSysClass::tukBox(83, 0, 2, "");
    return;
  }
  {
    Kvo1MakeClass model;
    int pairs = 0, refs = 0;
    if (model.KVOreadLenZ1(&pairs, &refs) != -1 && node.valid()) {
      planedit::TukGetAllByType objects("v~");
      node->accept(objects);
      for (const osg::ref_ptr<osg::Node>& n : objects.getNodes())
        while (n->getNumParents() > 0) n->getParent(0)->removeChild(n.get());
    }
  }
  // A table whose file was not read at opening is written only with the
  // author's yes; kept, the step counts as done.
  using planedit::SceneFile;
  const auto save = [&](SceneFile f, const std::string& path, const std::function<bool()>& write) {
    if (!planedit::mayWriteOver(t, f, path)) return true;
    if (!write()) return false;
    t.unread(f) = false;
    savedPrints.take(t, f);
    return true;
  };
  if (!save(SceneFile::Names, sceneFile(".kvo5"), [&] { return planedit::PLwriteStnm(t, sceneFile(".kvo5")); }))
    return showFKeys("F9 BAD(Snm)");
  if (!save(SceneFile::Objects, sceneFile(".kvo6"), [&] { return planedit::PLwriteNB(t, sceneFile(".kvo6")); }))
    return showFKeys("F9 BAD(NOB)");
  if (!save(SceneFile::Signs, sceneFile(".kvo4"),
            [&] { return planedit::plFillZref(t) && planedit::PLwriteZnaki(t, sceneFile(".kvo4")); }))
    return showFKeys("F9 BAD(WriteZn1)");
  if (!save(SceneFile::Arrows, "Scene000.rac", [&] { return planedit::PLwriteRAC(t); }))
    return showFKeys("F9 BAD(writeRAC)");
  if (!save(SceneFile::CrossingLines, "Scene000.cms", [&] { return planedit::PLwriteCMS(t); }))
    return showFKeys("F9 BAD(writeCMS)");
  if (!save(SceneFile::Roadside, "Scene000.bbi", [&] { return planedit::PLwriteBBI(t); }))
    return showFKeys("F9 BAD(writeBBI)");
  // The free tree lines live in their files once written; a failed write
  // keeps them for the next save.
  if (t.l_ft >= 0) {
    if (!planedit::PLwriteFT(t)) return showFKeys("F9 BAD(writeFT)");
    t.l_ft = -1;
  }
  if (!save(SceneFile::Bumps, "Scene000.idn", [&] { return planedit::PLwriteIDN(t); }))
    return showFKeys("F9 BAD(writeIDN)");
  // The stops' codes go into the streets' code lists, which the network
  // file takes at the next F11: a network saved but for them counts as
  // saved.
  const bool networkAsSaved = !savedPrints.changed(t, SceneFile::Network);
  if (!save(SceneFile::Stops, "Scene000.tas", [&] { return planedit::znWriteTAS(t); }))
    return showFKeys("F9 BAD(writeTAS)");
  if (networkAsSaved) savedPrints.take(t, SceneFile::Network);
  // A failure of the buildings or the start positions does not stop the
  // save, but stays shown: a later step's success does not cover it.
  std::string shown;
  auto report = [&](bool ok, const char* failure) {
    if (!ok) shown = failure;
    else if (shown.empty() || shown == "F9 OK") shown = "F9 OK";
    showFKeys(shown);
  };
  report(save(SceneFile::Buildings, sceneFile(".kvo2"), [&] { return planedit::PLwriteBld(t, sceneFile(".kvo2")); }),
         "F9 BAD(Bld)");
  report(save(SceneFile::Cars, sceneFile(".kvo0"), [&] { return planedit::writeCarPositions(t); }), "F9 BAD(sp)");
  if (!t.lightsFromFile) {
    if (!save(SceneFile::Lights, sceneFile(".kvo3"), [&] { return planedit::PLwriteSvt(t, sceneFile(".kvo3")); }))
      return showFKeys("F9 Failed");
    report(true, "");
  }
  planedit::plQueueTerrain(true);
  planedit::queueAction(planedit::kFinishSceneGrid);
  fkeysShown = true;
}

void KVO_pl_MAN::keyF10() {
  if (bldEditor.bldMode) {
    TukSysClass::tukBox(58, 0, 2, "");
    return;
  }
  if (autoBldDone) {
    TukSysClass::tukBox(57, 0, 2, "");
    return;
  }
  if (!autoBldZone) {
    const int answer = TukSysClass::tukBox(108, 2, 3, "");
    if (answer == 2) return;
    if (answer == 1) {
      // The zone is one rectangle; F10 again builds inside it.
      autoBldZone = true;
      startEditRectangles(4);
      return;
    }
  }
  if (hud.valid()) {
    hud->setRubberBand(false);
    hud->clearText("Tintersection");
  }
  parm.KVOflagParm();
  Kvo2ParmClass parm2;
  if (!planedit::PLautoMakeBld(tables, parm, parm2, planGroup.get())) return;
  if (!autoBldZone) autoBldDone = true;
  autoBldZone = false;
  bldEditor.bldPickEnabled = true;
  setMode(Mode::StreetDrawing, false);
  if (hud.valid()) {
    hud->clearText("FKeys");
    hud->clearText("editmode");
  }
  removeToolBars();
}

void KVO_pl_MAN::startEditRectangles(int kind) {
  setMode(Mode::AreaRectangles, true);
  if (hud.valid()) hud->resetRectangle();
  TukSysClass::tukBox(106, 0, 2, "");
  areaFile.start(kind);
}

void KVO_pl_MAN::addRectangle(double x1, double y1, double x2, double y2) {
  if (!modeOn(Mode::AreaRectangles)) return;
  areaFile.add(x1, y1, x2, y2);
  if (autoBldZone) {
    setMode(Mode::AreaRectangles, false);
    if (hud.valid()) hud->resetRectangle();
    areaFile.close();
    TukSysClass::tukBox(109, 0, 2, "");
    return;
  }
  if (TukSysClass::tukBox(107, 1, 3, "") == 0) {
    setMode(Mode::AreaRectangles, false);
    if (hud.valid()) hud->resetRectangle();
    areaFile.close();
  }
}
