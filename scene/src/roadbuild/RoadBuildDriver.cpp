// The road builder: set-up, one pass over the segments with its phases in a
// fixed order, and the end phase. The phases leave their results in the
// model's road-build state (RoadBuildState.h) for the later phases.
#include <osg/Geode>
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/Switch>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo/rand15.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/CrossingFile.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include <scene/SceneSizeCodec.h>
#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"
#include "grid/TreePlacement.h"
#include "model/ParmLink.h"
#include "model/SceneFiles.h"
#include "roadbuild/RoadBuildState.h"

namespace kvo1make {

RoadBuildState::RoadBuildState() = default;

void BuildState::workFileFault(bool refuse, int box, const char* text) {
  if (!refuse) TukSysClass::fatal(box, text);
  if (workFault != 0) return;
  workFault = box;
  workFaultText = text;
}

RoadBuildState::~RoadBuildState() {
  std::free(x05a);
  std::free(x05b);
  std::free(x05c);
  releaseWcp(*this);
  releaseStcut(*this);
}

namespace {

// The record files are written aside and renamed when the build closes
// them: a build that ends the program half-way leaves the last whole file.
std::string partName(const char* name) { return kvo::nativePath(name) + ".part"; }

// A build with a faulty work file keeps the old files: its part files go.
void closeRecordFile(RoadBuildState& rb, bool refuse, std::FILE* f, const char* name, const char* fault) {
  const std::string part = partName(name);
  const bool closed = f && std::fclose(f) == 0;
  if (closed && rb.workFault == 0 && std::rename(part.c_str(), kvo::nativePath(name).c_str()) == 0) return;
  std::remove(part.c_str());
  if (!closed || rb.workFault == 0) rb.workFileFault(refuse, 4, fault);
}

}  // namespace

void addUnderLod(osg::Group* parent, osg::Node* node, bool kindSwitch, double range, bool lodScene,
                 const SceneGrid* grid) {
  if (moduleParm().lodOn && kindSwitch && lodScene && !grid) {
    auto* lod = new osg::LOD;
    lod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
    lod->addChild(node, 0.0f, static_cast<float>(range));
    parent->addChild(lod);
  } else {
    parent->addChild(node);
  }
}

LinePainter::LinePainter(Kvo1MakeClass& m, int i) : m_(m), rb_(m.roadBuild()), i_(i) {
  const Kvo2ParmClass& p = moduleParm();
  lod_ = p.lodOn && p.lodRoad1 && m.lodScene && !rb_.sceneGrid;
  dist_ = p.distRoad1;
}

void LinePainter::attach(osg::Node* n, double range) {
  if (!n) return;
  if (lod_) {
    auto* l = new osg::LOD;
    l->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
    l->addChild(n, 0.0f, static_cast<float>(range));
    rb_.markingTransform->addChild(l);
  } else {
    rb_.markingTransform->addChild(n);
  }
}

}  // namespace kvo1make

using namespace kvo1make;

namespace {

void zero(double L[4]) { L[0] = L[1] = L[2] = L[3] = 0; }

// The route shown: a number as atoi reads it; one no int holds is refused
// (message 7) and shows no route.
std::int32_t readShownRoute() {
  std::string line;
  if (!readFirstLine("routshow.txt", line)) return 0;
  int n = 0;
  const kvo::NumberParse r = kvo::parseInt(line, INT32_MIN, INT32_MAX, n);
  if (r == kvo::NumberParse::TooSmall || r == kvo::NumberParse::TooLarge) {
    TukSysClass::tukBox(7, 0, 1, "routshow.txt");
    return 0;
  }
  return n;
}

void removeFile(const char* name) { std::remove(kvo::nativePath(name).c_str()); }

void readTreeParameters() {
  Kvo2ParmClass& p = moduleParm();
  bool kinds[4] = {}, rowA[4] = {}, rowB[4] = {}, rowC[4] = {};
  p.KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kinds, rowA, rowB, rowC);
}


// The three transforms a build fills: road, markings and lawns.
struct BuildTransforms {
  osg::ref_ptr<osg::MatrixTransform> road = new osg::MatrixTransform;
  osg::ref_ptr<osg::MatrixTransform> marking = new osg::MatrixTransform;
  osg::ref_ptr<osg::MatrixTransform> lawn = new osg::MatrixTransform;
};

// 2.-3. Conditions and the route shown. The parameter object takes the
// conditions now: the tree state set reads its night.
void readConditions(Kvo1MakeClass& m) {
  std::string text, line;
  m.sceneEnv().nightScene = Kvo2ParmClass::KVO2conditionsText(text, kvo::kTextFileLimit) &&
                            kvo::LineReader(text).next(81, line) && line[0] == '1';
  moduleParm().KVO2conditions();
  m.roadBuild().shownRoute = readShownRoute();
}

// 4.-5. Generator and trees: the kinds switched on, their sizes and spacing.
void setUpTrees(Kvo1MakeClass& m) {
  RoadBuildState& rb = m.roadBuild();
  kvo::srand15(0);
  readTreeParameters();
  const Kvo2ParmClass& p = moduleParm();
  rb.treeKindCount = 0;
  std::int16_t list[4] = {1, 2, 3, 4};
  int highest = 0;
  for (int k = 0; k < 4; ++k)
    if (p.treeKindOn[k]) {
      list[rb.treeKindCount++] = static_cast<std::int16_t>(k + 1);
      highest = k + 1;
    }
  std::memcpy(rb.treeKindList, list, sizeof list);
  m.sceneEnv().treeKind = static_cast<std::int16_t>(highest > 0 ? highest : 1);
  rb.treeHeight = p.treeBaseHeight;
  rb.treeWidth = p.treeBaseHeight * p.treeK;
  m.tuning.dis_trees_a = p.treeDist * (highest == 2 ? 0.5 : highest == 4 ? 0.7 : 1.0);
}

// 6.-7. Stop models, fence state and record lookups are the build's own.
void resetBuildState(Kvo1MakeClass& m, bool* done) {
  RoadBuildState& rb = m.roadBuild();
  rb.workFault = 0;
  rb.workFaultText.clear();
  rb.lodSceneAtBuild = m.lodScene;
  rb.stopModels.clear();
  rb.fenceStateSet = nullptr;
  rb.records = RoadBuildState::RecordIndex();
  float scratch = 0;
  rb.treeStateSetRef = makeTreeStateSet(m.sceneEnv(), 1, &scratch, true);
  rb.treeStateSet = rb.treeStateSetRef.get();
  *done = true;
  removeFile("-_-prt90.txt");
  m.l_mac = -1;
}

// 8.-10. Parameters, settings, segment state set.
void takeSettings(Kvo1MakeClass& m) {
  moduleParm().KVO2flagParm();
  roadParm().KVOflagParm();
  Tuning& t = m.tuning;
  const Kvo1ParmClass& rp = roadParm();
  t.arc_k = rp.arc_k;
  t.c_b = rp.c_b;
  t.cut_k2 = rp.cut_k2;
  t.cut_k1 = rp.cut_k1;
  t.ang_straight = rp.ang_straight;
  t.ang_arcmax = rp.ang_arcmax;
  t.w_lane = rp.w_lane;
  t.r_cut1 = rp.r_cut1;
  t.r_cut2 = rp.r_cut2;
  SceneEnv& env = m.sceneEnv();
  env.z_trot = m.hdr_zb;
  env.z_gazon = m.hdr_zb + t.dz_gazon;
  RoadBuildState& rb = m.roadBuild();
  rb.curbSideColour.set(80, 80, 80, t.c_alpha);
  rb.curbTopColour.set(160, 160, 160, t.c_alpha);
  rb.segmentStateSet = env.nightScene ? makeLitStateSet() : makeUnlitStateSet();
}

// 11.-12. Plate and crossing record files, written aside.
void openRecordFiles(Kvo1MakeClass& m) {
  RoadBuildState& rb = m.roadBuild();
  const bool refuse = m.refuseBuildOnWorkFileFault;
  rb.aux_x01 = std::fopen(partName("aux_file.x01").c_str(), "wb");
  if (!rb.aux_x01) rb.workFileFault(refuse, 3, "aux_file.x01 (kvomake02: open for write)");
  rb.x02Existed = kvo1make::hasSignCrossingFile();
  rb.aux_x02 = std::fopen(partName("aux_file.x02").c_str(), "wb");
  if (!rb.aux_x02) {
    if (rb.aux_x01) std::fclose(rb.aux_x01);
    rb.aux_x01 = nullptr;
    std::remove(partName("aux_file.x01").c_str());
    rb.workFileFault(refuse, 3, "aux_file.x02 (kvomake02: open for write)");
  }
}

// 13.
bool anyLawnCode90(const Kvo1MakeClass& m) {
  for (int i = 1; i <= m.l_st; ++i)
    if (m.t3st[i] >= 90 && m.t3st[i] <= 119) return true;
  return false;
}

// 14. The scene grid under the lawns. Extents that are not finite, not
// positive or beyond any town would size a grid of nonsense: the build is
// refused (false).
bool setUpSceneGrid(Kvo1MakeClass& m, const std::shared_ptr<SceneEnv>& env,
                    osg::MatrixTransform& lawn, bool* done) {
  RoadBuildState& rb = m.roadBuild();
  if (!m.tuning.sg_on) {
    rb.sceneGrid = nullptr;
    rb.gridHolder = nullptr;
    return true;
  }
  if (!kvo1make::usableSceneSize(m.hdr_sx, m.hdr_sy)) {
    TukSysClass::tukBox(55, 0, 1, "KVOMAKE02: scene extent out of range");
    rb.sceneGrid = nullptr;
    rb.gridHolder = nullptr;
    *done = false;
    return false;
  }
  readTreeParameters();
  auto* sw = new osg::Switch;
  sw->setName("SceneGridSwitch");
  lawn.addChild(sw);
  rb.gridHolder = new SceneGrid;
  rb.sceneGrid = rb.gridHolder.get();
  rb.sceneGrid->setName("SceneGrid");
  rb.sceneGrid->setSceneEnv(env);
  std::printf("scene x %f y %f\n", m.hdr_sx, m.hdr_sy);
  rb.sceneGrid->init(-m.hdr_sx, -m.hdr_sy, 1000.0f, 1000.0f,
                     static_cast<unsigned>(std::ceil(2.0 * m.hdr_sx / 1000.0)),
                     static_cast<unsigned>(std::ceil(2.0 * m.hdr_sy / 1000.0)));
  sw->addChild(rb.sceneGrid);
  return true;
}

// 15.-18. Generator, partitions, widening records, tram cuts; every build
// lays its islands anew, also without a new read.
void prepareSegmentPass(Kvo1MakeClass& m) {
  kvo::srand15(0);
  removeFile("-_-wcp.txt");
  m.KVOallowcp();
  m.readX05();
  m.l_asol = -1;
  m.l_xsol = -1;
  m.l_isla = -1;
  m.roadBuild().l_stcut = -1;
  m.AlloTMVstCut();
  if (m.l_tas >= 0 && m.l_mms >= 0 && m.tas_nst && m.mms_s) {
    std::unordered_set<int> lawnSegs;
    for (int k = 0; k <= m.l_mms; ++k) lawnSegs.insert(m.mms_s[k]);
    for (int k = 0; k <= m.l_tas; ++k)
      if (lawnSegs.count(m.tas_nst[k]))
        TukSysClass::fatal(55, "KVOMAKE02: CMS and TAS for the same ST-otr");
  }
}

// The phases of every segment in their order; false when a joint failed
// and the build is abandoned.
bool runSegmentPasses(Kvo1MakeClass& m, osg::MatrixTransform& marking) {
  for (int i = 1; i <= m.l_st; ++i) {
    m.KVOsegmentSetup(i);
    if (!m.KVOsegmentEnds(i)) return false;
    m.KVOaxisLines(i);
    m.KVOtramCutRecord(i);
    m.KVOsegmentGeode(i);
    m.KVOpavementPieces(i);
    m.KVOlawnStrips(i);
    m.KVOsegmentCurbs(i);
    m.KVOlaneDividers(i);
    if (m.KVOchkW4(i, 897, 899) != -1)
      if (osg::Node* n = m.KVOputTASobjects(i)) marking.addChild(n);
  }
  return true;
}

// The end phase of a whole build: tram ways, lamp spans, partitions, the
// attached groups.
void endPhase(Kvo1MakeClass& m, osg::MatrixTransform& marking) {
  RoadBuildState& rb = m.roadBuild();
  for (int k = 0; k <= rb.l_stcut; ++k)
    if (rb.stcut_s) m.KVOtmvAddOneSTways(rb.stcut_s[k], &marking);
  // The spans between lamp poles do not depend on the tram segment: once
  // per build, after the tram pass.
  if (rb.sceneGrid && rb.stcut_s && rb.l_stcut >= 0) m.KVOputTMVfonarPodves(&marking);
  m.FreeTMVstCut();
  m.freeX05();
  m.PrintXsol();
  if (rb.partitionPassAllowed && m.tuning.c_b == 3) {
    m.KVOreorgWCP();
    if (osg::Node* n = m.KVOdrawWCP()) marking.addChild(n);
    m.freewcp();
  }
  m.KVOattachG00(1);
  m.KVOattachT00(1);
}

// Always, also after an abandoned build: nothing of it outlives the build;
// the record files are closed and renamed, the groups handed over.
osg::Node* closeBuild(Kvo1MakeClass& m, BuildTransforms& t, osg::Group* markingParent,
                      osg::Group* lawnParent) {
  RoadBuildState& rb = m.roadBuild();
  m.freeX05();
  if (rb.ballo_wcp) m.freewcp();
  m.FreeTMVstCut();
  if (markingParent) markingParent->addChild(t.marking.get());
  if (lawnParent) lawnParent->addChild(t.lawn.get());
  std::FILE* x01 = rb.aux_x01;
  std::FILE* x02 = rb.aux_x02;
  rb.aux_x01 = rb.aux_x02 = nullptr;
  // Both whole, or neither replaces its old file.
  const bool refuse = m.refuseBuildOnWorkFileFault;
  if (x01 && std::fflush(x01) != 0) rb.workFileFault(refuse, 4, "aux_file.x01 (kvomake02: write)");
  if (x02 && std::fflush(x02) != 0) rb.workFileFault(refuse, 4, "aux_file.x02 (kvomake02: write)");
  closeRecordFile(rb, refuse, x01, "aux_file.x01", "aux_file.x01 (kvomake02: write)");
  closeRecordFile(rb, refuse, x02, "aux_file.x02", "aux_file.x02 (kvomake02: write)");
  if (osg::Node* n = m.KVOdrawLD12()) t.road->addChild(n);
  rb.roadTransform = rb.markingTransform = rb.lawnTransform = nullptr;
  return t.road.release();
}

}  // namespace

osg::Node* Kvo1MakeClass::KVOmakeGr002(bool* done, osg::Group* markingParent,
                                       osg::Group* lawnParent) {
  RoadBuildState& rb = *build_;
  BuildTransforms t;
  rb.roadTransform = t.road.get();
  rb.markingTransform = t.marking.get();
  rb.lawnTransform = t.lawn.get();
  readConditions(*this);
  setUpTrees(*this);
  resetBuildState(*this, done);
  takeSettings(*this);
  openRecordFiles(*this);
  rb.lawnCodes90 = anyLawnCode90(*this);
  bool built = setUpSceneGrid(*this, env_, *t.lawn, done);
  prepareSegmentPass(*this);
  if (built && !runSegmentPasses(*this, *t.marking)) {
    *done = false;
    built = false;
  }
  rb.segmentGeode = nullptr;
  if (built) endPhase(*this, *t.marking);
  osg::Node* road = closeBuild(*this, t, markingParent, lawnParent);
  // A work file that could not be written refuses the build (an editing
  // run goes on): its message, and the old work files stay.
  if (const int box = rb.workFault) {
    TukSysClass::tukBox(box, 0, 1, rb.workFaultText.c_str());
    rb.workFault = 0;
    *done = false;
  }
  return road;
}

// ---- phase 1: segment set-up ----

namespace {

// Lane flags, edge and widening codes of segment i, and the bus pocket.
void takeLanesAndWidenings(Kvo1MakeClass& m, int i) {
  RoadBuildState& rb = m.roadBuild();
  rb.busPocket = rb.curbLaneDivider = rb.dashSplitDone = false;
  rb.i_dash2 = 0;
  rb.lanes1ge2 = rb.lanes1ge3 = rb.lanes1is4 = rb.lanes2ge2 = rb.lanes2ge3 = rb.lanes2is4 = false;
  rb.edge950side1 = rb.edge950side2 = false;

  const int lanes = m.t1st[i];
  if (lanes >= 2) rb.lanes1ge2 = rb.lanes2ge2 = true;
  if (lanes >= 3) rb.lanes1ge3 = rb.lanes2ge3 = true;
  if (lanes >= 4) rb.lanes1is4 = rb.lanes2is4 = true;

  rb.edge950side1 = m.KVOchkW4(i, 950, -1) != -1;
  rb.edge950side2 = m.KVOchkW4(i, -950, -1) != -1;
  rb.widenCode2 = m.KVOchkW4last(i, -939, -910);
  rb.widenCode1 = m.KVOchkW4last(i, 910, 939);
  rb.is940m = m.KVOchkW4last(i, -949, -940);
  rb.is940p = m.KVOchkW4last(i, 940, 949);

  auto pocket = [](int c) {
    const int a = c < 0 ? -c : c;
    return a == 915 || a == 925 || a == 935 || a == 916 || a == 926 || a == 936;
  };
  if ((rb.widenCode2 < 0 && pocket(rb.widenCode2)) ||
      (rb.widenCode1 > 0 && pocket(rb.widenCode1))) {
    const double x1 = m.x1st[i], y1 = m.y1st[i], x2 = m.x2st[i], y2 = m.y2st[i];
    const float dx = static_cast<float>(x2 - x1), dy = static_cast<float>(y2 - y1);
    rb.busPocket = parm().MaxBusPocketLen() >= std::sqrt(dx * dx + dy * dy);
  }

  rb.kdop_m = static_cast<std::int16_t>(widenClass(rb.widenCode2));
  rb.kdop_p = static_cast<std::int16_t>(widenClass(rb.widenCode1));
  const float laneW = roadParm().laneWidth();
  rb.doplen_m = rb.kdop_m * laneW;
  rb.doplen_p = rb.kdop_p * laneW;

  auto widen = [&](int cls, bool& ge2, bool& ge3, bool& is4) {
    const int total = lanes + cls;
    if (cls == 0 || total > 4) return;
    if (total >= 2) ge2 = true;
    if (total >= 3) ge3 = true;
    if (total >= 4) is4 = true;
  };
  widen(rb.kdop_p, rb.lanes1ge2, rb.lanes1ge3, rb.lanes1is4);
  widen(rb.kdop_m, rb.lanes2ge2, rb.lanes2ge3, rb.lanes2is4);
  rb.partitionSeg = m.t2st[i] < 0;
}

// Tree kind, lawn type, the 997..999 codes, the joints' arcs and cuts put
// back, and the corner mode of the segment's kind.
void resetSegmentTuning(Kvo1MakeClass& m, int i) {
  RoadBuildState& rb = m.roadBuild();
  Tuning& t = m.tuning;
  if (rb.treeKindCount >= 2)
    m.sceneEnv().treeKind = rb.treeKindList[kvo::rand15() % rb.treeKindCount];
  m.KVOsetGazType(i);
  t.is999 = m.KVOchkW4(i, 999, -1) != -1;
  t.is998 = m.KVOchkW4(i, 998, -1) != -1;
  t.is997 = m.KVOchkW4(i, 997, -1) != -1;

  rb.arc_ang1 = rb.arc_ang2 = 180;
  rb.arc_sgn1 = rb.arc_sgn2 = 0;
  t.cut_11a = t.cut_11b = t.cut_12a = t.cut_12b = t.cut_21a = t.cut_21b = t.cut_22a = t.cut_22b =
      0;
  t.arc_nb1 = t.arc_nb2 = t.arc_nb3 = t.arc_nb4 = -1;
  rb.savedCb = 0;

  switch (m.t2st[i]) {
    case 0: t.mod2 = 0; break;
    case 1: t.mod2 = 1001; break;
    case 2: t.mod2 = 1002; break;
    case 3: t.mod2 = 1; break;
    default:
      if (m.t2st[i] < 0) t.mod2 = 0;
      break;
  }
}

// The lawn's height and state set (flat on main streets), the grid's
// current angle and lawn type.
void prepareLawn(Kvo1MakeClass& m, int i) {
  RoadBuildState& rb = m.roadBuild();
  SceneEnv& env = m.sceneEnv();
  m.tuning.ga_flat = false;
  env.z_gazon = m.hdr_zb + m.tuning.dz_gazon;
  const double x1 = m.x1st[i], y1 = m.y1st[i], x2 = m.x2st[i], y2 = m.y2st[i];
  const float along = static_cast<float>(std::atan2(y2 - y1, x2 - x1));
  {
    // The new set is held before the old one is let go.
    osg::ref_ptr<osg::StateSet> s = m.initGazonCreation(i);
    rb.lawnStateSetRef = s;
  }
  if (m.t3st[i] >= 60 && m.t3st[i] <= 69) {
    env.z_gazon = 0.01;
    m.tuning.ga_flat = true;
    osg::ref_ptr<osg::StateSet> s = m.initGazonCreation(i);
    rb.lawnStateSetRef = s;
  }
  rb.lawnStateSet = rb.lawnStateSetRef.get();

  if (rb.sceneGrid) {
    rb.sceneGrid->setCurrentAngle(along);
    const int g = m.KVOchkW4(i, 951, 989);
    rb.sceneGrid->setGazonType(g != -1 ? g - 950 : 1);
  }
}

// Whether segment i carries the code of the route shown. A list that runs
// into itself ends the walk at the repeated entry.
bool onShownRoute(const Kvo1MakeClass& m, int i) {
  const int shown = m.roadBuild().shownRoute;
  if (m.l_stip < 0 || shown <= 0 || !m.t4st || m.t4st[i] < 0) return false;
  bool on = false;
  std::vector<bool> seen(static_cast<std::size_t>(m.l_stip) + 1, false);
  for (int k = m.t4st[i]; k >= 0 && k <= m.l_stip && !seen[k];) {
    seen[k] = true;
    const int c = m.stip[k];
    if (c >= 1001 && c <= 1099 && c - 1000 == shown) on = true;
    const int next = m.wtip[k];
    if (next < 1) break;
    k = next;
  }
  return on;
}

// The fence kind of the segment's lawn code.
int fenceKind(const Kvo1MakeClass& m, int i) {
  if (!m.lawnsOn) return 0;
  const int t3 = m.t3st[i];
  if (t3 < 30) return t3;
  if (t3 < 120) return t3 % 10;
  return t3 - 120;
}

// The cross-section: half width, edge, widening and partition offsets, the
// border lines and their cut and lawn lines; the joint lines cleared.
void takeCrossSection(Kvo1MakeClass& m, int i) {
  RoadBuildState& rb = m.roadBuild();
  const double x1 = m.x1st[i], y1 = m.y1st[i], x2 = m.x2st[i], y2 = m.y2st[i];
  rb.ww = m.KVOww(i);
  const double a = std::atan2(y1 - y2, x2 - x1), nx = std::sin(a), ny = std::cos(a);
  rb.jointAngle1 = rb.jointAngle2 = 0;
  rb.halfWidth[0] = nx * rb.ww;
  rb.halfWidth[1] = ny * rb.ww;
  if (!rb.partitionSeg) {
    rb.off1[0] = nx * (rb.ww + rb.doplen_p), rb.off1[1] = ny * (rb.ww + rb.doplen_p);
    rb.off2[0] = nx * (rb.ww + rb.doplen_m), rb.off2[1] = ny * (rb.ww + rb.doplen_m);
    rb.edgeOffset[0] = nx * rb.ww, rb.edgeOffset[1] = ny * rb.ww;
    rb.cpOffset[0] = rb.cpOffset[1] = 0;
  } else {
    const double wcp = cpWidth(-m.t2st[i]);
    rb.cpOffset[0] = nx * wcp, rb.cpOffset[1] = ny * wcp;
    rb.edgeOffset[0] = nx * (rb.ww - wcp), rb.edgeOffset[1] = ny * (rb.ww - wcp);
    rb.off2[0] = nx * (rb.ww + rb.doplen_m - wcp), rb.off2[1] = ny * (rb.ww + rb.doplen_m - wcp);
    rb.off1[0] = nx * (rb.ww + rb.doplen_p - wcp), rb.off1[1] = ny * (rb.ww + rb.doplen_p - wcp);
  }
  const float laneW = roadParm().laneWidth();
  rb.offset940m[0] = rb.offset940m[1] = rb.offset940p[0] = rb.offset940p[1] = 0;
  if (rb.is940m != -1) rb.offset940m[0] = nx * laneW, rb.offset940m[1] = ny * laneW;
  if (rb.is940p != -1) rb.offset940p[0] = -nx * laneW, rb.offset940p[1] = -ny * laneW;

  const double o1 = rb.ww + rb.doplen_p, o2 = rb.ww + rb.doplen_m;
  const double b1[4] = {x1 + nx * o1, y1 + ny * o1, x2 + nx * o1, y2 + ny * o1};
  const double b2[4] = {x1 - nx * o2, y1 - ny * o2, x2 - nx * o2, y2 - ny * o2};
  for (int k = 0; k < 4; ++k) {
    const double n = (k % 2 == 0) ? nx : ny;
    rb.br1i[k] = b1[k];
    rb.br2i[k] = b2[k];
    rb.tr1i[k] = b1[k] + n * m.tuning.r_cut1;
    rb.tr2i[k] = b2[k] - n * m.tuning.r_cut1;
    rb.ga1i[k] = b1[k] + n * m.tuning.r_cut2;
    rb.ga2i[k] = b2[k] - n * m.tuning.r_cut2;
  }
  for (double* L : {rb.br1a,  rb.br2a,  rb.ax_k1, rb.ax_k2, rb.br1c,  rb.br2c,  rb.br3c,  rb.br4c,
                    rb.u1k1,  rb.u1k2,  rb.u2k1,  rb.u2k2,  rb.cp1k1, rb.cp2k1, rb.cq1k1, rb.cq2k1,
                    rb.cp1k2, rb.cp2k2, rb.cq1k2, rb.cq2k2, rb.mb2p,  rb.mb3p,  rb.mb4p,  rb.mb2m,
                    rb.mb3m,  rb.mb4m,  rb.m2p1,  rb.m3p1,  rb.m4p1,  rb.m2m1,  rb.m3m1,  rb.m4m1,
                    rb.m2p2,  rb.m3p2,  rb.m4p2,  rb.m2m2,  rb.m3m2,  rb.m4m2})
    zero(L);
  rb.kfar1 = rb.kfar2 = 0;
}

}  // namespace

void Kvo1MakeClass::KVOsegmentSetup(int i) {
  tuning.iotr = i;
  takeLanesAndWidenings(*this, i);
  resetSegmentTuning(*this, i);
  prepareLawn(*this, i);
  build_->onShownRoute = onShownRoute(*this, i);
  tuning.ga_zab = fenceKind(*this, i);
  takeCrossSection(*this, i);
}

// ---- phase 2: segment ends ----

bool Kvo1MakeClass::KVOsegmentEnds(int i) {
  RoadBuildState& rb = *build_;
  for (int kon = 1; kon <= 2; ++kon) {
    const int c = kon == 1 ? c1st[i] : c2st[i];
    if (c < 0) {
      const int j = -c;
      double ang;
      if (kon == 1)
        ang = KVOangle1(x2st[i], y2st[i], x1st[i], y1st[i], x1st[j], y1st[j], x2st[j], y2st[j]);
      else
        ang = KVOangle1(x1st[i], y1st[i], x2st[i], y2st[i], x1st[j], y1st[j], x2st[j], y2st[j]);
      (kon == 1 ? rb.jointAngle1 : rb.jointAngle2) = ang;
      const bool straight = ang >= tuning.ang_straight;
      if (straight) {
        rb.savedCb = tuning.c_b;
        tuning.c_b = 1;
      }
      int nfar = 0;
      const bool ok = KVOcountBrdSmeg(0, kon, i, j, &nfar);
      (kon == 1 ? rb.kfar1 : rb.kfar2) = nfar;
      if (straight) tuning.c_b = rb.savedCb;
      if (!ok) return false;
    } else if (c >= 1) {
      const int b = ubeg[c], e = uend[c], m = e - b;
      if (m == 1) {
        if (!KVOcountBrdUzel(kon, i, uzel[b], uzel[e])) return false;
        if (!KVOcountBrdUzel(kon, i, uzel[e], uzel[b])) return false;
      } else if (m >= 2) {
        int s1 = 0, s2 = 0;
        if (!KVOfindUzelPair(kon, i, &s1, &s2)) return false;
        if (!KVOcountBrdUzel(kon, i, s1, s2)) return false;
        if (!KVOcountBrdUzel(kon, i, s2, s1)) return false;
      }
    }
  }
  if (tuning.c_b >= 2) {
    auto empty = [](const double* L) { return L[0] == 0 && L[1] == 0 && L[2] == 0 && L[3] == 0; };
    struct Move {
      const double* rec;
      double* line;
      int at;
    } moves[] = {{rb.br1c, rb.br1i, 0}, {rb.br2c, rb.br1i, 2}, {rb.br3c, rb.br2i, 0},
                 {rb.br4c, rb.br2i, 2}, {rb.u1k1, rb.br1i, 0}, {rb.u1k2, rb.br1i, 2},
                 {rb.u2k1, rb.br2i, 0}, {rb.u2k2, rb.br2i, 2}};
    for (const Move& mv : moves) {
      if (empty(mv.rec)) continue;
      mv.line[mv.at] = mv.rec[0];
      mv.line[mv.at + 1] = mv.rec[1];
    }
  }
  // The curb lines before the width transitions move them (phase 5).
  std::memcpy(rb.br1iPre, rb.br1i, sizeof rb.br1iPre);
  std::memcpy(rb.br2iPre, rb.br2i, sizeof rb.br2iPre);
  return true;
}

// ---- phase 5: the segment geode ----

void Kvo1MakeClass::KVOsegmentGeode(int i) {
  RoadBuildState& rb = *build_;
  std::memcpy(rb.br1a, rb.ax_k1, sizeof rb.br1a);
  std::memcpy(rb.br2a, rb.ax_k2, sizeof rb.br2a);
  rb.segmentGeode = new osg::Geode;
  rb.segmentGeode->setName("geodeGr002");
  rb.segmentGeode->setStateSet(rb.segmentStateSet.get());
  if (moduleParm().night && !rb.segmentStateSet->getAttribute(osg::StateAttribute::PROGRAM)) {
    auto* vs = new osg::Shader(osg::Shader::VERTEX);
    loadShaderSource(vs, "_kvo_shad/night/trotuar.vert");
    auto* fs = new osg::Shader(osg::Shader::FRAGMENT);
    loadShaderSource(fs, "_kvo_shad/night/trotuar.frag");
    auto* prog = new osg::Program;
    prog->setName("trotShader");
    prog->addShader(vs);
    prog->addShader(fs);
    rb.segmentStateSet->setAttributeAndModes(prog, osg::StateAttribute::ON);
  }
  // A side asks for a transition piece by its own code; the other side
  // goes in as "none" so that a plain widening there is not taken for one.
  const bool side2 =
      rb.doplen_m > 0.1 && rb.widenCode2 != -910 && rb.widenCode2 != -920 && rb.widenCode2 != -930;
  const bool side1 =
      rb.doplen_p > 0.1 && rb.widenCode1 != 910 && rb.widenCode1 != 920 && rb.widenCode1 != 930;
  if (side2 || side1)
    KVOtrapCount(i, side2 ? rb.widenCode2 : -1, side1 ? rb.widenCode1 : -1, rb.segmentGeode.get(),
                 rb.roadTransform);
}
