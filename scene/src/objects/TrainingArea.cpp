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
#include <scene/TrainingAreaLayout.h>
#include "grid/SceneStateSets.h"

namespace {

using namespace kvo1make::training;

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
