// The road builder: set-up, one pass over the segments with its phases in a
// fixed order, and the end phase. The phases leave their results in the
// module state of KvoRoadBuild.h for the later phases.
#include <osg/Geode>
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/Switch>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "GridEnv.h"
#include "Kvo1MakeClass.h"
#include "Kvo1MakeModule.h"
#include "Kvo1ParmClass.h"
#include "Kvo2ParmClass.h"
#include "RoadBuildState.h"
#include "SceneGrid.h"
#include "SceneStateSets.h"
#include "TreePlacement.h"
#include "TukSysClass.h"
#include "kvo/paths.h"
#include "kvo/rand15.h"
#include "ParmLink.h"

namespace kvo1make {

double br1i[4], br2i[4], tr1i[4], tr2i[4], ga1i[4], ga2i[4];
double br1c[4], br2c[4], br3c[4], br4c[4];
double br1a[4], br2a[4], ax_k1[4], ax_k2[4];
double cp1k1[4], cp2k1[4], cq1k1[4], cq2k1[4];
double cp1k2[4], cp2k2[4], cq1k2[4], cq2k2[4];
double u1k1[4], u1k2[4], u2k1[4], u2k2[4];
double mb2p[4], mb3p[4], mb4p[4], mb2m[4], mb3m[4], mb4m[4];
double m2p1[4], m3p1[4], m4p1[4], m2m1[4], m3m1[4], m4m1[4];
double m2p2[4], m3p2[4], m4p2[4], m2m2[4], m3m2[4], m4m2[4];

double doplen_p = 0, doplen_m = 0;
std::int16_t kdop_p = 0, kdop_m = 0;
std::int16_t is940p = -1, is940m = -1;
std::int16_t widenCode1 = -1, widenCode2 = -1;
bool lanes1ge2, lanes1ge3, lanes1is4, lanes2ge2, lanes2ge3, lanes2is4;
bool edge950side1, edge950side2;
bool busPocket, curbLaneDivider, dashSplitDone;
std::int32_t i_dash2 = 0;
bool partitionSeg = false;
bool onShownRoute = false;
double ww = 0;
double halfWidth[2], edgeOffset[2], off1[2], off2[2], cpOffset[2];
double offset940m[2], offset940p[2];
double jointAngle1 = 0, jointAngle2 = 0;
std::int32_t kfar1 = 0, kfar2 = 0;
std::int32_t savedCb = 0;
std::int32_t uzelNfar = 0;

double arc_ang1 = 180, arc_ang2 = 180;
double arc_sgn1 = 0, arc_sgn2 = 0;

std::int32_t shownRoute = 0;
bool lawnCodes90 = false;
bool x02Existed = false;
bool lodSceneAtBuild = false;
bool partitionPassAllowed = false;
std::int32_t l_stcut = -1, l_wcp = -1;
std::int32_t* stcut_s = nullptr;
std::FILE* aux_x01 = nullptr;
std::FILE* aux_x02 = nullptr;
osg::Vec4ub curbSideColour(80, 80, 80, 255), curbTopColour(160, 160, 160, 255);
osg::ref_ptr<osg::StateSet> segmentStateSet;
osg::ref_ptr<osg::StateSet> treeStateSetRef;
osg::ref_ptr<osg::StateSet> lawnStateSetRef;
std::int16_t treeKindList[4] = {1, 2, 3, 4};
int treeKindCount = 0;

osg::MatrixTransform* roadTransform = nullptr;
osg::MatrixTransform* markingTransform = nullptr;
osg::MatrixTransform* lawnTransform = nullptr;
osg::ref_ptr<osg::Geode> segmentGeode;

// The module's scene grid; released when the next build replaces it.
static osg::ref_ptr<SceneGrid> gridHolder;

bool sceneExtentsUsable(double sx, double sy) {
  // Beyond this a cell count overflows nothing but would allocate cells
  // for a scene no road-line geode can draw.
  constexpr double kMaxExtent = 100000.0;
  return std::isfinite(sx) && std::isfinite(sy) && sx > 0 && sy > 0 && sx <= kMaxExtent &&
         sy <= kMaxExtent;
}

}  // namespace kvo1make

using namespace kvo1make;

namespace {

void zero(double L[4]) { L[0] = L[1] = L[2] = L[3] = 0; }

bool fileExists(const char* name) {
  std::FILE* f = std::fopen(kvo::nativePath(name).c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// First line of a text file of the working folder; false when missing.
bool firstLine(const char* name, char* buf, int size) {
  std::FILE* f = std::fopen(kvo::nativePath(name).c_str(), "r");
  if (!f) return false;
  const bool ok = std::fgets(buf, size, f) != nullptr;
  std::fclose(f);
  return ok;
}

void removeFile(const char* name) { std::remove(kvo::nativePath(name).c_str()); }

void readTreeParameters() {
  Kvo2ParmClass& p = moduleParm();
  bool kinds[4] = {}, rowA[4] = {}, rowB[4] = {}, rowC[4] = {};
  p.KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kinds, rowA, rowB, rowC);
}

// Adds node under an LOD (0..range) when the rule holds, else directly.
void addUnderLod(osg::Group* parent, osg::Node* node, bool kindSwitch, double range,
                 bool lodScene) {
  if (moduleParm().lodOn && kindSwitch && lodScene && !sceneGrid) {
    auto* lod = new osg::LOD;
    lod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
    lod->addChild(node, 0.0f, static_cast<float>(range));
    parent->addChild(lod);
  } else {
    parent->addChild(node);
  }
}

}  // namespace

osg::Node* Kvo1MakeClass::KVOmakeGr002(bool* done, osg::Group* markingParent,
                                       osg::Group* lawnParent) {
  // 1. The three transforms.
  osg::ref_ptr<osg::MatrixTransform> road = new osg::MatrixTransform;
  osg::ref_ptr<osg::MatrixTransform> marking = new osg::MatrixTransform;
  osg::ref_ptr<osg::MatrixTransform> lawn = new osg::MatrixTransform;
  roadTransform = road.get();
  markingTransform = marking.get();
  lawnTransform = lawn.get();

  // 2.-3. Conditions and the route shown.
  char line[81];
  nightScene = firstLine("_conds.txt", line, sizeof line) && line[0] == '1';
  shownRoute = firstLine("routshow.txt", line, sizeof line) ? std::atoi(line) : 0;

  // 4.-5. Generator and trees.
  kvo::srand15(0);
  readTreeParameters();
  {
    const Kvo2ParmClass& p = moduleParm();
    treeKindCount = 0;
    std::int16_t list[4] = {1, 2, 3, 4};
    int highest = 0;
    for (int k = 0; k < 4; ++k)
      if (p.treeKindOn[k]) {
        list[treeKindCount++] = static_cast<std::int16_t>(k + 1);
        highest = k + 1;
      }
    std::memcpy(treeKindList, list, sizeof list);
    treeKind = static_cast<std::int16_t>(highest > 0 ? highest : 1);
    treeHeight = p.treeBaseHeight;
    treeWidth = p.treeBaseHeight * p.treeK;
    dis_trees_a = p.treeDist * (highest == 2 ? 0.5 : highest == 4 ? 0.7 : 1.0);
  }

  // 6.-7.
  lodSceneAtBuild = lodScene;
  {
    float scratch = 0;
    treeStateSetRef = makeTreeStateSet(1, &scratch, true);
    treeStateSet = treeStateSetRef.get();
  }
  *done = true;
  removeFile("-_-prt90.txt");
  l_mac = -1;

  // 8.-10. Parameters, settings, segment state set.
  moduleParm().KVO2flagParm();
  moduleParm().KVO2conditions();
  roadParm().KVOflagParm();
  {
    const Kvo1ParmClass& rp = roadParm();
    arc_k = rp.arc_k;
    c_b = rp.c_b;
    cut_k2 = rp.cut_k2;
    cut_k1 = rp.cut_k1;
    ang_straight = rp.ang_straight;
    ang_arcmax = rp.ang_arcmax;
    w_lane = rp.w_lane;
    r_cut1 = rp.r_cut1;
    r_cut2 = rp.r_cut2;
  }
  z_trot = hdr_zb;
  z_gazon = hdr_zb + dz_gazon;
  curbSideColour.set(80, 80, 80, c_alpha);
  curbTopColour.set(160, 160, 160, c_alpha);
  segmentStateSet = nightScene ? makeLitStateSet() : makeUnlitStateSet();

  // 11.-12. Plate and crossing record files.
  aux_x01 = std::fopen(kvo::nativePath("aux_file.x01").c_str(), "wb");
  if (!aux_x01) TukSysClass::fatal(3, "aux_file.x01 (kvomake02: open for write)");
  x02Existed = fileExists("Scene000.x02");
  aux_x02 = std::fopen(kvo::nativePath("aux_file.x02").c_str(), "wb");
  if (!aux_x02) {
    std::fclose(aux_x01);
    aux_x01 = nullptr;
    TukSysClass::fatal(3, "aux_file.x02 (kvomake02: open for write)");
  }

  // 13.
  lawnCodes90 = false;
  for (int i = 1; i <= l_st; ++i)
    if (t3st[i] >= 90 && t3st[i] <= 119) lawnCodes90 = true;

  // 14. The scene grid. Extents that are not finite, not positive or
  // beyond any town would size a grid of nonsense: the build is refused.
  bool abandoned = false;
  if (!sg_on) {
    sceneGrid = nullptr;
    gridHolder = nullptr;
  } else if (!sceneExtentsUsable(hdr_sx, hdr_sy)) {
    TukSysClass::tukBox(55, 0, 1, "KVOMAKE02: scene extent out of range");
    sceneGrid = nullptr;
    gridHolder = nullptr;
    *done = false;
    abandoned = true;
  } else {
    readTreeParameters();
    auto* sw = new osg::Switch;
    sw->setName("SceneGridSwitch");
    lawn->addChild(sw);
    gridHolder = new SceneGrid;
    sceneGrid = gridHolder.get();
    sceneGrid->setName("SceneGrid");
    std::printf("scene x %f y %f\n", hdr_sx, hdr_sy);
    sceneGrid->init(-hdr_sx, -hdr_sy, 1000.0f, 1000.0f,
                    static_cast<unsigned>(std::ceil(2.0 * hdr_sx / 1000.0)),
                    static_cast<unsigned>(std::ceil(2.0 * hdr_sy / 1000.0)));
    sw->addChild(sceneGrid);
  }

  // 15.-18.
  kvo::srand15(0);
  removeFile("-_-wcp.txt");
  KVOallowcp();
  readX05();
  l_asol = -1;
  l_xsol = -1;
  l_stcut = -1;
  AlloTMVstCut();
  if (l_tas >= 0 && l_mms >= 0 && tas_nst && mms_s) {
    std::unordered_set<int> lawnSegs;
    for (int m = 0; m <= l_mms; ++m) lawnSegs.insert(mms_s[m]);
    for (int k = 0; k <= l_tas; ++k)
      if (lawnSegs.count(tas_nst[k]))
        TukSysClass::fatal(55, "KVOMAKE02: CMS and TAS for the same ST-otr");
  }

  // The segment passes.
  for (int i = 1; !abandoned && i <= l_st; ++i) {
    KVOsegmentSetup(i);
    if (!KVOsegmentEnds(i)) {
      *done = false;
      abandoned = true;
      break;
    }
    KVOaxisLines(i);
    KVOtramCutRecord(i);
    KVOsegmentGeode(i);
    KVOpavementPieces(i);
    KVOlawnStrips(i);
    KVOsegmentCurbs(i);
    KVOlaneDividers(i);
    if (KVOchkW4(i, 897, 899) != -1)
      if (osg::Node* n = KVOputTASobjects(i)) marking->addChild(n);
  }
  segmentGeode = nullptr;

  // End phase.
  if (!abandoned) {
    for (int k = 0; k <= l_stcut; ++k)
      if (stcut_s) KVOtmvAddOneSTways(stcut_s[k], marking.get());
    FreeTMVstCut();
    freeX05();
    PrintXsol();
    if (partitionPassAllowed && c_b == 3) {
      KVOreorgWCP();
      if (osg::Node* n = KVOdrawWCP()) marking->addChild(n);
      freewcp();
    }
    KVOattachG00(1);
    KVOattachT00(1);
  }

  // Always.
  freeX05();  // also after an abandoned build: nothing of it outlives the build
  if (markingParent) markingParent->addChild(marking.get());
  if (lawnParent) lawnParent->addChild(lawn.get());
  std::fclose(aux_x01);
  std::fclose(aux_x02);
  aux_x01 = aux_x02 = nullptr;
  if (osg::Node* n = KVOdrawLD12()) road->addChild(n);
  roadTransform = markingTransform = lawnTransform = nullptr;
  return road.release();
}

// ---- phase 1: segment set-up ----

void Kvo1MakeClass::KVOsegmentSetup(int i) {
  iotr = i;
  busPocket = curbLaneDivider = dashSplitDone = false;
  i_dash2 = 0;
  lanes1ge2 = lanes1ge3 = lanes1is4 = lanes2ge2 = lanes2ge3 = lanes2is4 = false;
  edge950side1 = edge950side2 = false;

  const int lanes = t1st[i];
  if (lanes >= 2) lanes1ge2 = lanes2ge2 = true;
  if (lanes >= 3) lanes1ge3 = lanes2ge3 = true;
  if (lanes >= 4) lanes1is4 = lanes2is4 = true;

  edge950side1 = KVOchkW4(i, 950, -1) != -1;
  edge950side2 = KVOchkW4(i, -950, -1) != -1;
  widenCode2 = KVOchkW4last(i, -939, -910);
  widenCode1 = KVOchkW4last(i, 910, 939);
  is940m = KVOchkW4last(i, -949, -940);
  is940p = KVOchkW4last(i, 940, 949);

  const double x1 = x1st[i], y1 = y1st[i], x2 = x2st[i], y2 = y2st[i];
  auto pocket = [](int c) {
    const int a = c < 0 ? -c : c;
    return a == 915 || a == 925 || a == 935 || a == 916 || a == 926 || a == 936;
  };
  if ((widenCode2 < 0 && pocket(widenCode2)) || (widenCode1 > 0 && pocket(widenCode1))) {
    const float dx = static_cast<float>(x2 - x1), dy = static_cast<float>(y2 - y1);
    busPocket = parm().MaxBusPocketLen() >= std::sqrt(dx * dx + dy * dy);
  }

  kdop_m = static_cast<std::int16_t>(widenClass(widenCode2));
  kdop_p = static_cast<std::int16_t>(widenClass(widenCode1));
  const float laneW = roadParm().laneWidth();
  doplen_m = kdop_m * laneW;
  doplen_p = kdop_p * laneW;

  auto widen = [&](int cls, bool& ge2, bool& ge3, bool& is4) {
    const int total = lanes + cls;
    if (cls == 0 || total > 4) return;
    if (total >= 2) ge2 = true;
    if (total >= 3) ge3 = true;
    if (total >= 4) is4 = true;
  };
  widen(kdop_p, lanes1ge2, lanes1ge3, lanes1is4);
  widen(kdop_m, lanes2ge2, lanes2ge3, lanes2is4);

  partitionSeg = t2st[i] < 0;

  if (treeKindCount >= 2) treeKind = treeKindList[kvo::rand15() % treeKindCount];

  KVOsetGazType(i);
  is999 = KVOchkW4(i, 999, -1) != -1;
  is998 = KVOchkW4(i, 998, -1) != -1;
  is997 = KVOchkW4(i, 997, -1) != -1;

  arc_ang1 = arc_ang2 = 180;
  arc_sgn1 = arc_sgn2 = 0;
  cut_11a = cut_11b = cut_12a = cut_12b = cut_21a = cut_21b = cut_22a = cut_22b = 0;
  arc_nb1 = arc_nb2 = arc_nb3 = arc_nb4 = -1;
  savedCb = 0;

  switch (t2st[i]) {
    case 0: mod2 = 0; break;
    case 1: mod2 = 1001; break;
    case 2: mod2 = 1002; break;
    case 3: mod2 = 1; break;
    default:
      if (t2st[i] < 0) mod2 = 0;
      break;
  }

  ga_flat = false;
  z_gazon = hdr_zb + dz_gazon;
  const float along = static_cast<float>(std::atan2(y2 - y1, x2 - x1));
  {
    // The new set is held before the old one is let go.
    osg::ref_ptr<osg::StateSet> s = initGazonCreation(i);
    lawnStateSetRef = s;
  }
  if (t3st[i] >= 60 && t3st[i] <= 69) {
    z_gazon = 0.01;
    ga_flat = true;
    osg::ref_ptr<osg::StateSet> s = initGazonCreation(i);
    lawnStateSetRef = s;
  }
  lawnStateSet = lawnStateSetRef.get();

  if (sceneGrid) {
    sceneGrid->setCurrentAngle(along);
    const int g = KVOchkW4(i, 951, 989);
    sceneGrid->setGazonType(g != -1 ? g - 950 : 1);
  }

  onShownRoute = false;
  if (l_stip >= 0 && shownRoute > 0 && t4st && t4st[i] >= 0) {
    // A list that runs into itself ends the walk at the repeated entry.
    std::vector<bool> seen(static_cast<std::size_t>(l_stip) + 1, false);
    for (int k = t4st[i]; k >= 0 && k <= l_stip && !seen[k];) {
      seen[k] = true;
      const int c = stip[k];
      if (c >= 1001 && c <= 1099 && c == 1000 + shownRoute) onShownRoute = true;
      const int next = wtip[k];
      if (next < 1) break;
      k = next;
    }
  }

  const int t3 = t3st[i];
  if (t3 < 30)
    ga_zab = t3;
  else if (t3 < 120)
    ga_zab = t3 % 10;
  else
    ga_zab = t3 - 120;
  if (!lawnsOn) ga_zab = 0;

  // Cross-section.
  ww = KVOww(i);
  const double a = std::atan2(y1 - y2, x2 - x1), nx = std::sin(a), ny = std::cos(a);
  jointAngle1 = jointAngle2 = 0;
  halfWidth[0] = nx * ww;
  halfWidth[1] = ny * ww;
  if (!partitionSeg) {
    off1[0] = nx * (ww + doplen_p), off1[1] = ny * (ww + doplen_p);
    off2[0] = nx * (ww + doplen_m), off2[1] = ny * (ww + doplen_m);
    edgeOffset[0] = nx * ww, edgeOffset[1] = ny * ww;
    cpOffset[0] = cpOffset[1] = 0;
  } else {
    const double wcp = cpWidth(-t2st[i]);
    cpOffset[0] = nx * wcp, cpOffset[1] = ny * wcp;
    edgeOffset[0] = nx * (ww - wcp), edgeOffset[1] = ny * (ww - wcp);
    off2[0] = nx * (ww + doplen_m - wcp), off2[1] = ny * (ww + doplen_m - wcp);
    off1[0] = nx * (ww + doplen_p - wcp), off1[1] = ny * (ww + doplen_p - wcp);
  }
  offset940m[0] = offset940m[1] = offset940p[0] = offset940p[1] = 0;
  if (is940m != -1) offset940m[0] = nx * laneW, offset940m[1] = ny * laneW;
  if (is940p != -1) offset940p[0] = -nx * laneW, offset940p[1] = -ny * laneW;

  const double o1 = ww + doplen_p, o2 = ww + doplen_m;
  const double b1[4] = {x1 + nx * o1, y1 + ny * o1, x2 + nx * o1, y2 + ny * o1};
  const double b2[4] = {x1 - nx * o2, y1 - ny * o2, x2 - nx * o2, y2 - ny * o2};
  for (int k = 0; k < 4; ++k) {
    const double n = (k % 2 == 0) ? nx : ny;
    br1i[k] = b1[k];
    br2i[k] = b2[k];
    tr1i[k] = b1[k] + n * r_cut1;
    tr2i[k] = b2[k] - n * r_cut1;
    ga1i[k] = b1[k] + n * r_cut2;
    ga2i[k] = b2[k] - n * r_cut2;
  }
  for (double* L : {br1a, br2a, ax_k1, ax_k2, br1c, br2c, br3c, br4c, u1k1, u1k2, u2k1, u2k2,
                    cp1k1, cp2k1, cq1k1, cq2k1, cp1k2, cp2k2, cq1k2, cq2k2, mb2p, mb3p, mb4p,
                    mb2m, mb3m, mb4m, m2p1, m3p1, m4p1, m2m1, m3m1, m4m1, m2p2, m3p2, m4p2, m2m2,
                    m3m2, m4m2})
    zero(L);
  kfar1 = kfar2 = 0;
}

// ---- phase 2: segment ends ----

bool Kvo1MakeClass::KVOsegmentEnds(int i) {
  for (int kon = 1; kon <= 2; ++kon) {
    const int c = kon == 1 ? c1st[i] : c2st[i];
    if (c < 0) {
      const int j = -c;
      double ang;
      if (kon == 1)
        ang = KVOangle1(x2st[i], y2st[i], x1st[i], y1st[i], x1st[j], y1st[j], x2st[j], y2st[j]);
      else
        ang = KVOangle1(x1st[i], y1st[i], x2st[i], y2st[i], x1st[j], y1st[j], x2st[j], y2st[j]);
      (kon == 1 ? jointAngle1 : jointAngle2) = ang;
      const bool straight = ang >= ang_straight;
      if (straight) {
        savedCb = c_b;
        c_b = 1;
      }
      int nfar = 0;
      const bool ok = KVOcountBrdSmeg(0, kon, i, j, &nfar);
      (kon == 1 ? kfar1 : kfar2) = nfar;
      if (straight) c_b = savedCb;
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
  if (c_b >= 2) {
    auto empty = [](const double* L) { return L[0] == 0 && L[1] == 0 && L[2] == 0 && L[3] == 0; };
    struct Move {
      const double* rec;
      double* line;
      int at;
    } moves[] = {{br1c, br1i, 0}, {br2c, br1i, 2}, {br3c, br2i, 0}, {br4c, br2i, 2},
                 {u1k1, br1i, 0}, {u1k2, br1i, 2}, {u2k1, br2i, 0}, {u2k2, br2i, 2}};
    for (const Move& mv : moves) {
      if (empty(mv.rec)) continue;
      mv.line[mv.at] = mv.rec[0];
      mv.line[mv.at + 1] = mv.rec[1];
    }
  }
  return true;
}

// ---- phase 5: the segment geode ----

void Kvo1MakeClass::KVOsegmentGeode(int i) {
  std::memcpy(br1a, ax_k1, sizeof br1a);
  std::memcpy(br2a, ax_k2, sizeof br2a);
  segmentGeode = new osg::Geode;
  segmentGeode->setName("geodeGr002");
  segmentGeode->setStateSet(segmentStateSet.get());
  if (moduleParm().night &&
      !segmentStateSet->getAttribute(osg::StateAttribute::PROGRAM)) {
    auto* vs = new osg::Shader(osg::Shader::VERTEX);
    loadShaderSource(vs, "_kvo_shad/night/trotuar.vert");
    auto* fs = new osg::Shader(osg::Shader::FRAGMENT);
    loadShaderSource(fs, "_kvo_shad/night/trotuar.frag");
    auto* prog = new osg::Program;
    prog->setName("trotShader");
    prog->addShader(vs);
    prog->addShader(fs);
    segmentStateSet->setAttributeAndModes(prog, osg::StateAttribute::ON);
  }
  // A side asks for a transition piece by its own code; the other side
  // goes in as "none" so that a plain widening there is not taken for one.
  const bool side2 = doplen_m > 0.1 && widenCode2 != -910 && widenCode2 != -920 && widenCode2 != -930;
  const bool side1 = doplen_p > 0.1 && widenCode1 != 910 && widenCode1 != 920 && widenCode1 != 930;
  if (side2 || side1)
    KVOtrapCount(i, side2 ? widenCode2 : -1, side1 ? widenCode1 : -1, segmentGeode.get(),
                 roadTransform);
}

// ---- phase 6: pavement strips (corner pieces at joints: see below) ----

void Kvo1MakeClass::KVOpavementPieces(int) {
  if (!edge950side1)
    if (osg::Geometry* g = kvoPrepareTrotRect(br1i[0], br1i[1], br1i[2], br1i[3], tr1i[2], tr1i[3],
                                              tr1i[0], tr1i[1]))
      segmentGeode->addDrawable(g);
  if (!edge950side2)
    if (osg::Geometry* g = kvoPrepareTrotRect(br2i[0], br2i[1], br2i[2], br2i[3], tr2i[2], tr2i[3],
                                              tr2i[0], tr2i[1]))
      segmentGeode->addDrawable(g);
}

// ---- phase 8: long curbs and the segment geode ----

void Kvo1MakeClass::KVOsegmentCurbs(int) {
  dvor_brd = true;
  auto curb = [&](const double* L, bool noCurb) {
    if (noCurb) return;
    if (osg::Geometry* g = KVOprepBordSides(curbSideColour, L[0], L[1], L[2], L[3]))
      segmentGeode->addDrawable(g);
    if (osg::Geometry* g = KVOprepBordTop(curbTopColour, L[0], L[1], L[2], L[3]))
      segmentGeode->addDrawable(g);
  };
  curb(br1i, edge950side1);
  curb(br2i, edge950side2);
  dvor_brd = false;
  if (!sceneGrid) {
    const double dx = br2i[2] - br2i[0], dy = br2i[3] - br2i[1];
    const Kvo2ParmClass& p = moduleParm();
    addUnderLod(roadTransform, segmentGeode.get(), p.lodRoad2,
                0.5 * std::sqrt(dx * dx + dy * dy) + p.distRoad2, lodScene);
  }
}
