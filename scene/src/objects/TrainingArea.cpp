// The training area: its position from "_figdrxy.txt", its models and the
// description of its cones, posts, board and gates that the road network's
// training-area object reads and moves.
#include <osg/Geode>
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

#include <cstdio>
#include <string>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include "grid/SceneStateSets.h"

namespace {

// Element positions in the training area's own frame.
const float kConeX[4] = {0, -8, -16, -24};
const float kArc1[20][2] = {
    {-46.829f, -16.0f},    {-47.532f, -17.759f}, {-48.504f, -19.35f},  {-49.773f, -20.923f},
    {-51.612f, -21.962f},  {-53.628f, -22.347f}, {-55.449f, -22.516f}, {-57.567f, -22.225f},
    {-59.073f, -21.478f},  {-60.56f, -20.021f},  {-61.473f, -18.466f}, {-61.898f, -16.793f},
    {-62.025f, -15.106f},  {-61.945f, -13.516f}, {-61.668f, -12.03f},  {-60.958f, -10.648f},
    {-60.251f, -9.394f},   {-59.318f, -8.39f},   {-58.2f, -7.586f},    {-56.967f, -7.163f}};
const float kArc2[20][2] = {
    {-44.554f, -16.708f}, {-45.446f, -18.635f}, {-46.677f, -20.703f}, {-48.402f, -22.748f},
    {-50.749f, -24.098f}, {-53.371f, -24.599f}, {-55.738f, -24.819f}, {-58.218f, -24.565f},
    {-60.544f, -23.47f},  {-62.419f, -21.575f}, {-63.607f, -19.554f}, {-64.122f, -17.379f},
    {-64.275f, -15.186f}, {-64.149f, -13.119f}, {-63.831f, -11.188f}, {-62.9f, -9.391f},
    {-61.926f, -7.76f},   {-60.782f, -6.456f},  {-59.404f, -5.468f},  {-57.712f, -4.844f}};
const float kBoard[8][3] = {
    {-39.127f, 5.233f, 0},     {-39.127f, 5.533f, 0},     {-39.627f, 5.533f, 0.15f},
    {-39.627f, 5.233f, 0.15f}, {-46.627f, 5.533f, 0.15f}, {-46.627f, 5.233f, 0.15f},
    {-47.127f, 5.233f, 0},     {-47.127f, 5.533f, 0}};
const float kFrontGate[4][2] = {{-67.432f, 0}, {-68.828f, 0}, {-67.432f, 2.762f}, {-68.828f, 2.762f}};
const float kBackGate[4][2] = {
    {-51.257f, 9.363f}, {-51.257f, 10.766f}, {-48.568f, 9.363f}, {-48.568f, 10.766f}};

constexpr float kNearRange = 250.0f, kFenceRange = 600.0f;

// A missing model is no error here: the caller decides.
osg::ref_ptr<osg::Node> loadModel(const char* name) { return kvo::readNodeFile(kvo::nativePath(name)); }

void addUnderLod(osg::Group* parent, osg::Node* child, float range) {
  osg::ref_ptr<osg::LOD> lod = new osg::LOD;
  lod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
  lod->addChild(child, 0.0f, range);
  parent->addChild(lod.get());
}

// A yellow cylinder under an identity transform, which the training-area
// object turns when the car knocks it over.
osg::MatrixTransform* pole(float x, float y, float height, osg::TessellationHints* hints,
                           osg::StateSet* ss) {
  osg::ref_ptr<osg::ShapeDrawable> d = new osg::ShapeDrawable(
      new osg::Cylinder(osg::Vec3(x, y, height / 2), 0.05f, height), hints);
  d->setColor(osg::Vec4(1, 1, 0, 1));
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->setStateSet(ss);
  g->addDrawable(d.get());
  osg::MatrixTransform* t = new osg::MatrixTransform;
  t->addChild(g.get());
  return t;
}

// Leading whole number of a line as atoi takes it; false when it lies
// outside what a scene coordinate can be.
bool leadingInt(const std::string& line, float& out) {
  long long v = 0;
  switch (kvo::parseInt(line, -100000000LL, 100000000LL, v)) {
    case kvo::NumberParse::Ok: out = static_cast<float>(v); return true;
    case kvo::NumberParse::NoNumber: out = 0; return true;
    default: return false;
  }
}

}  // namespace

bool Kvo1MakeClass::KVOxyFD() {
  std::string text;
  kvo::ReadFault fault;
  // Three lines read with a 50-byte buffer take at most 3 * 49 bytes (and a
  // byte-order mark): only those are read.
  if (!kvo::readFileHead(kvo::nativePath("_figdrxy.txt"), text, 3 * 49 + 3, &fault)) {
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, "_figdrxy.txt");
    return false;
  }
  kvo::LineReader lines(text);
  std::string first, second, third;
  if (!lines.next(50, first) || first.empty() || first[0] != '1') return false;
  if (!lines.next(50, second) || !lines.next(50, third)) return false;
  float x = 0, y = 0;
  if (!leadingInt(second, x) || !leadingInt(third, y)) {
    TukSysClass::tukBox(7, 0, 1, "_figdrxy.txt (position out of range)");
    return false;
  }
  xFD = x;
  yFD = y;
  return true;
}

osg::Node* Kvo1MakeClass::KVOcreateFD(float x, float y, bool* done) {
  osg::ref_ptr<osg::MatrixTransform> result = new osg::MatrixTransform;
  if (done) *done = true;
  if (!lodScene) return result.release();
  osg::ref_ptr<osg::Node> base = loadModel("_kvo_data/fd01base.ive");
  if (!base) {
    if (done) *done = false;
    return result.release();
  }

  // The description.
  for (int i = 0; i < 4; ++i) {
    zmei_x[i] = kConeX[i];
    zmei_y[i] = 0;
    zmei_f[i] = 0;
  }
  l_zmei = 4;
  for (int i = 0; i < 20; ++i) {
    duga1_x[i] = kArc1[i][0];
    duga1_y[i] = kArc1[i][1];
    duga1_f[i] = 0;
    duga2_x[i] = kArc2[i][0];
    duga2_y[i] = kArc2[i][1];
    duga2_f[i] = 0;
  }
  l_duga = 20;
  for (int i = 0; i < 8; ++i) {
    rdos_x[i] = kBoard[i][0];
    rdos_y[i] = kBoard[i][1];
    rdos_z[i] = kBoard[i][2];
  }
  l_rdos = 8;
  for (int i = 0; i < 4; ++i) {
    fgat_x[i] = kFrontGate[i][0];
    fgat_y[i] = kFrontGate[i][1];
    fgat_a[i] = 0;
    bgat_x[i] = kBackGate[i][0];
    bgat_y[i] = kBackGate[i][1];
    bgat_a[i] = 0;
  }
  fgat_r = bgat_r = 0.466f;
  fgat_r2 = bgat_r2 = 0.638f;
  l_fgat = l_bgat = 4;

  osg::ref_ptr<osg::Node> fence = loadModel("_kvo_data/fd01zabr.ive");
  osg::ref_ptr<osg::Node> gates[2][4];
  for (int g = 0; g < 2; ++g)
    for (int i = 0; i < 4; ++i) {
      char name[40];
      std::snprintf(name, sizeof name, "_kvo_data/fd01_%cg%d.ive", g == 0 ? 'f' : 'b', i);
      gates[g][i] = loadModel(name);
    }

  osg::ref_ptr<osg::MatrixTransform> area = new osg::MatrixTransform;
  area->setMatrix(osg::Matrixd::translate(x, y, 0));
  addUnderLod(area.get(), base.get(), kNearRange);
  if (fence) addUnderLod(area.get(), fence.get(), kFenceRange);

  osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
  hints->setDetailRatio(0.0f);
  osg::ref_ptr<osg::StateSet> lit = makeLitStateSet();
  for (int i = 0; i < l_zmei; ++i) {
    zmei_t[i] = pole(zmei_x[i], zmei_y[i], 0.5f, hints.get(), lit.get());
    addUnderLod(area.get(), zmei_t[i], kNearRange);
  }
  for (int i = 0; i < l_duga; ++i) {
    duga1_t[i] = pole(duga1_x[i], duga1_y[i], 1.0f, hints.get(), lit.get());
    addUnderLod(area.get(), duga1_t[i], kNearRange);
  }
  for (int i = 0; i < l_duga; ++i) {
    duga2_t[i] = pole(duga2_x[i], duga2_y[i], 1.0f, hints.get(), lit.get());
    addUnderLod(area.get(), duga2_t[i], kNearRange);
  }
  // A missing gate part leaves its entry null: an earlier build's node may
  // be gone by the time the training-area object turns it.
  osg::MatrixTransform** slots[2] = {fgat_t, bgat_t};
  for (int g = 0; g < 2; ++g)
    for (int i = 0; i < 4; ++i) {
      slots[g][i] = nullptr;
      if (!gates[g][i]) continue;
      osg::MatrixTransform* t = new osg::MatrixTransform;
      t->addChild(gates[g][i].get());
      slots[g][i] = t;
      addUnderLod(area.get(), t, kNearRange);
    }
  result->addChild(area.get());
  return result.release();
}
