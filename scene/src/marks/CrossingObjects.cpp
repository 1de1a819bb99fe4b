// Crossing-line objects ("Scene000.cms": lane markings before the line and
// two or four signs) and speed bumps ("Scene000.idn": the bump and its
// sign) of the signs group, with the arrays the road network reads.
#include <osg/MatrixTransform>

#include <cmath>
#include <string>
#include <vector>

#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "grid/GridEnv.h"
#include "marks/MarkFiles.h"
#include "marks/MarkNodes.h"
#include "model/ModelAlloc.h"
#include "model/ParmLink.h"

using namespace kvo1make;

namespace {

// Reads and parses one of the two files: false when it is missing. A
// wrong tag or count ends the process; a file cut short gives its whole
// records, and in fault the message to show once they are laid.
template <class Record, class Parse>
bool loadMarks(const char* name, Parse parse, std::vector<Record>& records, FileFault& fault) {
  std::string bytes;
  if (!readCompanionFile(name, bytes)) return false;
  if (!parse(bytes, records, fault)) TukSysClass::fatal(fault.box, fault.text.c_str());
  return true;
}

// Five fresh arrays of n entries; the old ones go when they were there.
template <class Seg>
void renewArrays(std::size_t n, bool& allocated, Seg*& s, float*& x1, float*& y1, float*& x2,
           float*& y2, const char* const texts[5]) {
  Seg* ns = allocOrDie<Seg>(n, texts[0]);
  float* nx1 = allocOrDie<float>(n, texts[1]);
  float* ny1 = allocOrDie<float>(n, texts[2]);
  float* nx2 = allocOrDie<float>(n, texts[3]);
  float* ny2 = allocOrDie<float>(n, texts[4]);
  if (allocated) {
    release(s, x1, y1, x2, y2);
  }
  s = ns;
  x1 = nx1;
  y1 = ny1;
  x2 = nx2;
  y2 = ny2;
  allocated = true;
}

const char* const kMmsAllocTexts[5] = {
    "KVOmakeGr008: bad calloc mms_s", "KVOmakeGr008: bad calloc mms_x1",
    "KVOmakeGr008: bad calloc mms_y1", "KVOmakeGr008: bad calloc mms_x2",
    "KVOmakeGr008: bad calloc mms_y2"};
const char* const kMdnAllocTexts[5] = {
    "KVOmakeGr008: bad calloc mdn_s", "KVOmakeGr008: bad calloc mdn_x1",
    "KVOmakeGr008: bad calloc mdn_y1", "KVOmakeGr008: bad calloc mdn_x2",
    "KVOmakeGr008: bad calloc mdn_y2"};

}  // namespace

bool Kvo1MakeClass::KVOmakeCMS(bool* done, osg::MatrixTransform* group) {
  // The arrays follow the file of this build, so the road network sees the
  // crossing lines where the editor last put them.
  l_mms = -1;
  std::vector<CmsRecord> objects;
  FileFault fault;
  if (!loadMarks<CmsRecord>("Scene000.cms", parseCmsObjects, objects, fault)) return true;
  if (objects.empty()) return goOnAfter(fault, done);
  renewArrays(objects.size() + 2, modelState.mmsAllocated, mms_s, mms_x1, mms_y1, mms_x2, mms_y2,
        kMmsAllocTexts);
  modelState.mmsFileRead = true;

  Kvo1ParmClass& rp = roadParm();
  rp.KVOflagParm();
  const double W = rp.laneWidth();
  const Kvo2ParmClass& p = moduleParm();
  SceneGrid* grid = getSceneGrid();
  osg::ref_ptr<osg::Node> marking, sign;  // loaded once per build

  for (std::size_t i = 0; i < objects.size(); ++i) {
    const CmsRecord& c = objects[i];
    const int s = c.seg;
    if (s < 1 || s > l_st) {
      segmentSkipped("Scene000.cms", static_cast<int>(i), s);
      continue;
    }
    appendLine(l_mms, mms_s, mms_x1, mms_y1, mms_x2, mms_y2, c);

    if (c.flags != 14) {
      const int cp = -t2st[s];
      const double m = cp > 0 && cp <= 8 ? moduleParm().KVO2widthCP(cp) : 0.0;
      const double h = std::atan2(y1st[s] - y2st[s], x2st[s] - x1st[s]);
      osg::ref_ptr<osg::MatrixTransform> marks;
      if (!grid) {
        marks = new osg::MatrixTransform;
        marks->setName(objectName("CMS", c.nom));
      }
      for (const int side : {1, -1}) {
        for (int k = 1; k <= t1st[s]; ++k) {
          const double o = ((k - 1) * W + m + 0.5 * W) * side;
          const double dx = o * std::sin(h), dy = o * std::cos(h);
          double px, py;
          if (!KVOperesLines(x1st[s] + dx, y1st[s] + dy, x2st[s] + dx, y2st[s] + dy, c.x1, c.y1,
                             c.x2, c.y2, &px, &py)) {
            // Only this lane's marking is lost; the scene goes on.
            TukSysClass::tukBox0("KVOMAKE03: BAD KVOperesLines() for CMS-zeb insertion point!!!");
            continue;
          }
          if (grid) {
            KVOcreateRAC(6, static_cast<float>(px), static_cast<float>(py),
                         static_cast<float>(-h));
          } else {
            if (!marking) marking = requireModel("_kvo_data/rac6.ive");
            marks->addChild(placed(marking.get(), -h, px, py, sceneEnv().z_line));
          }
        }
      }
      if (marks) group->addChild(marks.get());
    }

    if (c.flags != 15) {
      if (!sign) sign = requireModel("_kvo_data/cms_znak.ive");
      auto* signs = new osg::MatrixTransform;
      signs->setName(objectName("ZNC", c.nom));
      for (int k = 0; k < c.signCount(); ++k)
        signs->addChild(placed(sign.get(), c.signA[k], c.signX[k], c.signY[k], 0));
      addWithLod(group, signs, p.lodSign1, p.distSign1, lodScene);
    }
  }
  return goOnAfter(fault, done);
}

bool Kvo1MakeClass::KVOmakeIDN(bool* done, osg::MatrixTransform* group) {
  l_mdn = -1;
  std::vector<IdnRecord> bumps;
  FileFault fault;
  if (!loadMarks<IdnRecord>(
          "Scene000.idn",
          [](const std::string& b, std::vector<IdnRecord>& out, FileFault& f) { return parseIdn(b, out, f); },
          bumps, fault))
    return true;
  if (bumps.empty()) return goOnAfter(fault, done);
  // Sized from this file: a rebuild with more bumps gets new arrays.
  renewArrays(bumps.size() + 2, modelState.mdnAllocated, mdn_s, mdn_x1, mdn_y1, mdn_x2, mdn_y2,
        kMdnAllocTexts);

  const Kvo2ParmClass& p = moduleParm();
  osg::ref_ptr<osg::Node> sign, tip[2];  // loaded once per build
  for (std::size_t i = 0; i < bumps.size(); ++i) {
    const IdnRecord& r = bumps[i];
    const int s = r.seg;
    if (s < 1 || s > l_st) {
      segmentSkipped("Scene000.idn", static_cast<int>(i), s);
      continue;
    }
    const bool oneLane = t1st[s] == 1;
    const double q = bumpHalfLength(t1st[s]);
    const double ca = std::cos(r.heading), sa = std::sin(r.heading);
    appendEntry(l_mdn, mdn_s, r.seg, mdn_x1, static_cast<float>(r.x + q * ca), mdn_y1,
                static_cast<float>(r.y + q * sa), mdn_x2, static_cast<float>(r.x - q * ca), mdn_y2,
                static_cast<float>(r.y - q * sa));

    auto* bump = new osg::MatrixTransform;
    bump->setName(objectName("IDN", r.nom));
    if (r.noSign != 1) {
      if (!sign) sign = requireModel("_kvo_data/idn_znak.ive");
      addWithLod(bump, placed(sign.get(), r.signA, r.signX, r.signY, 0), p.lodSign1, p.distSign1,
                 lodScene);
    }
    osg::ref_ptr<osg::Node>& body = tip[oneLane ? 0 : 1];
    if (!body)
      body = requireModel(oneLane ? "_kvo_data/idn_tip1.ive" : "_kvo_data/idn_tip2.ive",
                          "_kvo_data/idn_tipX.ive");
    addWithLod(bump, placed(body.get(), r.heading, r.x, r.y, 0), p.lodSign2, p.distSign2,
               lodScene);
    group->addChild(bump);
  }
  return goOnAfter(fault, done);
}
