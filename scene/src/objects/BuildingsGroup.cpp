// The buildings group: every record of the scene's building file placed as
// its kind's model (loaded once per build and shared) or as a drawn
// building, batched in the scene grid when there is one.
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/Switch>
#include <osgDB/ReadFile>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "GridEnv.h"
#include "Kvo1MakeClass.h"
#include "Kvo1ParmClass.h"
#include "Kvo2ParmClass.h"
#include "ParmLink.h"
#include "SceneGrid.h"
#include "TaggedFile.h"
#include "TukSysClass.h"
#include "kvo/bytes.h"
#include "kvo/files.h"
#include "kvo/streams.h"
#include "kvo/lines.h"
#include "kvo/paths.h"
#include "kvo/scenefiles.h"

using kvo1make::roadParm;

namespace {

constexpr std::int32_t kBuildingTag = 3516037;
constexpr int kKinds = 256;
constexpr std::uint8_t kDeleted = 13;

osg::ref_ptr<osg::Node> readNodeWithOptions(const std::string& path) {
  return kvo::readNodeFile(kvo::nativePath(path));
}

// A model that is there as a regular file; a FIFO or a device of that name
// is passed over unopened.
bool canOpen(const std::string& path) { return kvo::isRegularFile(kvo::nativePath(path)); }

// The drive letter that "_p_dat01.txt" begins with, or '?': only its first
// line, as a 50-byte buffer takes it, is read.
char dataDrive() {
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFileHead(kvo::nativePath("_p_dat01.txt"), text, 49, &fault)) {
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, "_p_dat01.txt");
    return '?';
  }
  kvo::LineReader lines(text);
  std::string line;
  return lines.next(50, line) && !line.empty() && line[0] != '\n' ? line[0] : '?';
}

struct Record {
  std::uint16_t bldt = 0, bstn = 0;
  char bpov = 0;
  std::uint8_t bblk = 0;
  float xb = 0, yb = 0, xe = 0, ye = 0;
};

bool readRecord(std::FILE* f, Record& r) {
  std::string bytes;
  if (!kvo::readStream(f, 24, bytes)) return false;
  kvo::ByteReader in(bytes);
  r.bldt = in.u16();
  r.bstn = in.u16();
  r.bpov = static_cast<char>(in.u8());
  r.bblk = in.u8();
  in.u16();
  r.xb = in.f32();
  r.yb = in.f32();
  r.xe = in.f32();
  r.ye = in.f32();
  return in.ok();
}

bool readValue(std::FILE* f, std::int32_t& v) {
  std::string bytes;
  if (!kvo::readStream(f, 4, bytes)) return false;
  v = kvo::ByteReader(bytes).i32();
  return true;
}

bool readValue(std::FILE* f, double& v) {
  std::string bytes;
  if (!kvo::readStream(f, 8, bytes)) return false;
  v = kvo::ByteReader(bytes).f64();
  return true;
}

// The model and texture folders of the installation's data layout.
void dataFolders(std::string& texFolder, std::string& modelFolder) {
  Kvo2ParmClass& p = kvo1make::parm();
  std::string prefix;
  if (p.getBaseVer() >= 3.0f) {
    prefix = p.vista() ? "C:\\dat_qvkvo\\" : "D:\\dat_qvkvo\\";
  } else if (p.vista()) {
    prefix = "c:\\sys_pemo\\";
  } else {
    prefix = std::string(1, dataDrive()) + ":\\";
  }
  texFolder = prefix + "kvo_dat05\\";
  modelFolder = prefix + "kvo_dat01\\";
}

// One build's working state: the prototypes of the 256 kinds.
struct Prototypes {
  osg::ref_ptr<osg::MatrixTransform> day[kKinds], inv[kKinds], light[kKinds];
  bool loaded[kKinds] = {};
  float lightDistance[kKinds] = {};
  Prototypes() {
    for (int k = 0; k < kKinds; ++k) {
      day[k] = new osg::MatrixTransform;
      inv[k] = new osg::MatrixTransform;
      light[k] = new osg::MatrixTransform;
    }
  }
};

void say(const char* format, int a, int b) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  TukSysClass::tukBox0(text);
}

}  // namespace

// The training area stands where "_figdrxy.txt" places one.
void Kvo1MakeClass::addTrainingArea(osg::Group* root) {
  if (!KVOxyFD()) return;
  osg::ref_ptr<osg::MatrixTransform> area = new osg::MatrixTransform;
  bool built = false;
  area->addChild(KVOcreateFD(xFD, yFD, &built));
  if (built) root->addChild(area.get());
}

osg::Node* Kvo1MakeClass::KVOmakeGr007(bool* done, std::FILE* file) {
  osg::ref_ptr<osg::MatrixTransform> root = new osg::MatrixTransform;
  KVOattachT00(3);
  KVOattachG00(3);
  *done = true;

  Kvo1ParmClass& rp = roadParm();
  const Kvo2ParmClass& p = kvo1make::parm();
  SceneGrid* grid = getSceneGrid();
  const bool night = sceneEnv().nightScene;

  auto finish = [&]() -> osg::Node* {
    addTrainingArea(root.get());
    if (osg::Node* bbi = KVOreadBBI()) root->addChild(bbi);
    return root.release();
  };

  if (!buildingGroupFlag) {
    *done = false;
    return finish();
  }

  std::string texFolder, M;
  dataFolders(texFolder, M);
  gridenv::buildingFolder() = texFolder;

  Prototypes proto;
  const std::string messageName = std::string(rp.sceneName) + ".kvo2";

  std::int32_t tag = 0, L = 0;
  double staLen = 0, staWid = 0;
  if (!file || !readValue(file, tag)) {
    TukSysClass::tukBox(5, 0, 1, messageName.c_str());
    *done = false;
    return root.release();
  }
  using kvo1make::FileTag;
  const FileTag kind = kvo1make::checkFileTag(tag, kBuildingTag);
  if (kind == FileTag::NotFamily) {
    TukSysClass::tukBox(7, 0, 1, "Scene000.kvo2");
    *done = false;
    return finish();
  }
  if (kind != FileTag::Ok) TukSysClass::fatal(112, "Scene000.kvo2");
  if (!readValue(file, staLen) || !readValue(file, staWid) || !readValue(file, L)) {
    TukSysClass::tukBox(5, 0, 1, messageName.c_str());
    *done = false;
    return root.release();
  }
  rp.sta_len = staLen;
  rp.sta_wid = staWid;
  if (L < 0) {
    *done = false;
    return root.release();
  }

  if (grid) grid->initBuildings();

  // Loads kind k's models into its prototypes; false after box 1 when one
  // does not load.
  auto loadKind = [&](int k) -> bool {
    const Kvo1ParmClass::BuildingKind& kd = rp.bldKind[k];
    if (kd.bld_band_h > 0) {
      proto.day[k]->addChild(kvoCreateBld(k, 0, kd.bld_hgt, -kd.bld_len / 2, -kd.bld_wid / 2,
                                          kd.bld_len / 2, -kd.bld_wid / 2, kd.bld_len / 2,
                                          kd.bld_wid / 2, -kd.bld_len / 2, kd.bld_wid / 2));
      return true;
    }
    char num[8];
    std::snprintf(num, sizeof num, "%05d", k);
    std::string lightPath;
    if (night) {
      const std::string lg2 = M + "_bld_lg2\\1lg" + num + ".ive";
      const std::string lgh = M + "_bld_lgh\\1lg" + num + ".ive";
      if (canOpen(lg2)) {
        lightPath = lg2;
        proto.lightDistance[k] = p.distBld2;
      } else {
        proto.lightDistance[k] = p.distBld1;
        if (canOpen(lgh)) lightPath = lgh;
      }
    }
    const std::string invPath = M + "_bld_inv\\inv" + num + ".ive";
    std::string mainPath = M + "_bld_ive\\bld" + num + ".ive";
    if (night) {
      const std::string ngt = M + "_ngt_ive\\bld" + num + ".ive";
      if (canOpen(ngt)) mainPath = ngt;
    }
    auto load = [&](const std::string& path, osg::MatrixTransform* into) {
      osg::ref_ptr<osg::Node> n = readNodeWithOptions(path);
      if (!n) {
        TukSysClass::tukBox(1, 0, 1, path.c_str());
        return false;
      }
      into->addChild(n.get());
      return true;
    };
    if (!load(mainPath, proto.day[k].get())) return false;
    if (p.bldOpt1 && !load(invPath, proto.inv[k].get())) return false;
    if (!lightPath.empty()) {
      if (!load(lightPath, proto.light[k].get())) return false;
    }
    return true;
  };

  bool modelsLoaded = true;
  for (std::int32_t i = 0; i <= L; ++i) {
    Record r;
    if (!readRecord(file, r)) {
      if (i > 0) TukSysClass::tukBox(5, 0, 1, messageName.c_str());
      *done = false;
      return root.release();
    }
    if (r.bblk == kDeleted) continue;
    if (r.bldt == 255 && lodScene) continue;
    const int k = r.bldt;
    // Kinds index 256-entry tables; a drawn kind 0 would have no grid slot.
    if (k >= kKinds) {
      say("Building record %d: kind %d is not 0..255, skipped", i, k);
      continue;
    }
    if (k == 0 && rp.bldKind[0].bld_band_h > 0) {
      say("Building record %d: drawn kind %d has no slot, skipped", i, k);
      continue;
    }
    double c[8];
    if (!plGetBldCorns('b', r.bpov, r.bldt, r.xb, r.yb, r.xe, r.ye, &c[0], &c[1], &c[2], &c[3],
                       &c[4], &c[5], &c[6], &c[7])) {
      say("Building record %d of kind %d skipped", i, k);
      continue;
    }
    if (!proto.loaded[k]) {
      if (!loadKind(k)) {
        *done = false;
        modelsLoaded = false;
        break;
      }
      proto.loaded[k] = true;
    }

    const double cx = (c[0] + c[2] + c[4] + c[6]) / 4, cy = (c[1] + c[3] + c[5] + c[7]) / 4;
    const double e12 = (c[2] - c[0]) * (c[2] - c[0]) + (c[3] - c[1]) * (c[3] - c[1]);
    const double e23 = (c[4] - c[2]) * (c[4] - c[2]) + (c[5] - c[3]) * (c[5] - c[3]);
    const double ex = e23 >= e12 ? c[4] - c[2] : c[2] - c[0];
    const double ey = e23 >= e12 ? c[5] - c[3] : c[3] - c[1];
    const double degrees = std::atan2(ey, ex) * 180.0 / 3.141592653;
    const osg::Matrixd RT = osg::Matrixd::rotate(degrees * osg::PI / 180.0, osg::Vec3d(0, 0, 1)) *
                            osg::Matrixd::translate(cx, cy, 0);

    if (grid && rp.bldKind[k].bld_band_h > 0) {
      grid->createBld(k - 1, RT);
      continue;
    }
    osg::ref_ptr<osg::MatrixTransform> B = new osg::MatrixTransform(RT);
    if (p.bldOpt2) {
      B->addChild(static_cast<osg::Node*>(proto.day[k]->clone(osg::CopyOp::SHALLOW_COPY)));
    } else {
      B->addChild(proto.day[k].get());
      // At night every building placed here gets its kind's light group,
      // empty where the kind has no light model, so the second child
      // always means the lights.
      if (night) {
        if (p.lodBld && p.lodOn && lodScene) {
          osg::LOD* lod = new osg::LOD;
          lod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
          lod->addChild(proto.light[k].get(), 0.0f, proto.lightDistance[k]);
          B->addChild(lod);
        } else {
          B->addChild(proto.light[k].get());
        }
      }
    }
    if (p.bldOpt1) {
      osg::Switch* sw = new osg::Switch;
      sw->addChild(B.get(), true);
      if (k >= 1 && k <= 3) {
        sw->setName(".-s");
      } else {
        sw->setName(".-d");
        osg::MatrixTransform* I = new osg::MatrixTransform(RT);
        I->addChild(proto.inv[k].get());
        sw->addChild(I, true);
      }
      root->addChild(sw);
    } else {
      root->addChild(B.get());
    }
  }
  if (modelsLoaded && grid) grid->finishInitBuildings();
  return finish();
}
