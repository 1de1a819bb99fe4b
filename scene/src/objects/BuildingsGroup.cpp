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

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo/streams.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/BuildingCodec.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include <scene/TaggedFile.h>
#include "grid/GridEnv.h"
#include "model/ParmLink.h"

using kvo1make::roadParm;

namespace {

constexpr int kKinds = 256;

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

namespace {

// A body's placement from its corners c1..c4: at their centre, heading
// along the second edge unless the first is longer.
osg::Matrixd placement(const double c[8]) {
  const double cx = (c[0] + c[2] + c[4] + c[6]) / 4, cy = (c[1] + c[3] + c[5] + c[7]) / 4;
  const double e12 = (c[2] - c[0]) * (c[2] - c[0]) + (c[3] - c[1]) * (c[3] - c[1]);
  const double e23 = (c[4] - c[2]) * (c[4] - c[2]) + (c[5] - c[3]) * (c[5] - c[3]);
  const double ex = e23 >= e12 ? c[4] - c[2] : c[2] - c[0];
  const double ey = e23 >= e12 ? c[5] - c[3] : c[3] - c[1];
  const double degrees = std::atan2(ey, ex) * 180.0 / 3.141592653;
  return osg::Matrixd::rotate(degrees * osg::PI / 180.0, osg::Vec3d(0, 0, 1)) *
         osg::Matrixd::translate(cx, cy, 0);
}

// How a step of the buildings builder ends: on to the next step, or the
// group as it stands with or without the training area and the extra
// objects.
enum class Outcome { Go, Finish, Bare };

// One build of the buildings group from the open building file: the
// header, then every record placed as its kind's model or drawn building.
class BuildingsBuilder {
 public:
  BuildingsBuilder(Kvo1MakeClass& m, osg::MatrixTransform& root, std::FILE* file, bool* done)
      : m_(m), rp_(roadParm()), p_(kvo1make::parm()), grid_(m.getSceneGrid()),
        night_(m.sceneEnv().nightScene), root_(root), file_(file), done_(done),
        messageName_(std::string(rp_.sceneName) + ".kvo2") {}

  Outcome readHeader();
  Outcome placeRecords();

 private:
  Outcome refuse(Outcome o) {
    *done_ = false;
    return o;
  }
  bool usable(const kvo1make::BuildingRecord& r, int i, double c[8]);
  bool loadKind(int k);
  std::string lightModel(int k, const std::string& num);
  bool load(const std::string& path, osg::MatrixTransform* into);
  void place(int k, const osg::Matrixd& RT);

  Kvo1MakeClass& m_;
  Kvo1ParmClass& rp_;
  const Kvo2ParmClass& p_;
  SceneGrid* grid_;
  const bool night_;
  osg::MatrixTransform& root_;
  std::FILE* file_;
  bool* done_;
  const std::string messageName_;
  std::string modelFolder_;
  kvo1make::BuildingFile records_;
  Prototypes proto_;
};

// The whole file through its codec: a refused file builds no building.
Outcome BuildingsBuilder::readHeader() {
  std::string texFolder;
  dataFolders(texFolder, modelFolder_);
  gridenv::buildingFolder() = texFolder;
  // The rest of the open file, bounded as every file the scene reads.
  std::string bytes;
  kvo::readStream(file_, kvo::kReadLimit, bytes);
  kvo1make::Parsed<kvo1make::BuildingFile> parsed = kvo1make::parseBuildingFile(bytes);
  // A file cut short is not built: its head's margins are taken, its
  // message shown (none when not one record was whole), and the group is
  // dropped with nothing placed, not even in the scene grid's batches.
  if (parsed.cut()) {
    rp_.sta_len = parsed.file.plotLength;
    rp_.sta_wid = parsed.file.plotWidth;
    if (parsed.refusal.box != 0)
      TukSysClass::tukBox(parsed.refusal.box, 0, 1, (messageName_ + parsed.refusal.detail).c_str());
    return refuse(Outcome::Bare);
  }
  switch (parsed.refusal.box) {
    case 0: break;
    case 112: TukSysClass::fatal(112, "Scene000.kvo2");
    case 7:
      TukSysClass::tukBox(7, 0, 1, ("Scene000.kvo2" + parsed.refusal.detail).c_str());
      return refuse(Outcome::Finish);
    default:
      TukSysClass::tukBox(parsed.refusal.box, 0, 1, (messageName_ + parsed.refusal.detail).c_str());
      return refuse(Outcome::Bare);
  }
  records_ = std::move(parsed.file);
  rp_.sta_len = records_.plotLength;
  rp_.sta_wid = records_.plotWidth;
  if (records_.records.empty()) return refuse(Outcome::Bare);
  return Outcome::Go;
}

// Every record; a model that does not load ends the group without the
// grid's buildings finished.
Outcome BuildingsBuilder::placeRecords() {
  if (grid_) grid_->initBuildings();
  for (std::size_t i = 0; i < records_.records.size(); ++i) {
    const kvo1make::BuildingRecord& r = records_.records[i];
    double c[8];
    if (!usable(r, static_cast<int>(i), c)) continue;
    const int k = r.kind;
    if (!proto_.loaded[k]) {
      if (!loadKind(k)) return refuse(Outcome::Finish);
      proto_.loaded[k] = true;
    }
    place(k, placement(c));
  }
  if (grid_) grid_->finishInitBuildings();
  return Outcome::Finish;
}

// Whether record i is placed; c gets its body's corners.
bool BuildingsBuilder::usable(const kvo1make::BuildingRecord& r, int i, double c[8]) {
  if (r.state == kvo1make::BuildingRecord::kDeleted) return false;
  // A placement that is no number would take the whole group's bounds
  // with it: the record is left out with its message, as the editor
  // leaves it out.
  if (!std::isfinite(r.x1) || !std::isfinite(r.y1) || !std::isfinite(r.x2) || !std::isfinite(r.y2)) {
    TukSysClass::tukBox(7, 0, 1, ("Scene000.kvo2 (building " + std::to_string(i) + ")").c_str());
    return false;
  }
  if (r.kind == 255 && m_.lodScene) return false;
  const int k = r.kind;
  // Kinds index 256-entry tables; a drawn kind 0 would have no grid slot.
  if (k >= kKinds) {
    say("Building record %d: kind %d is not 0..255, skipped", i, k);
    return false;
  }
  if (k == 0 && rp_.bldKind[0].bld_band_h > 0) {
    say("Building record %d: drawn kind %d has no slot, skipped", i, k);
    return false;
  }
  if (!m_.plGetBldCorns('b', r.side, r.kind, r.x1, r.y1, r.x2, r.y2, &c[0], &c[1], &c[2], &c[3],
                        &c[4], &c[5], &c[6], &c[7])) {
    say("Building record %d of kind %d skipped", i, k);
    return false;
  }
  return true;
}

// Loads kind k's models into its prototypes; false after box 1 when one
// does not load.
bool BuildingsBuilder::loadKind(int k) {
  const Kvo1ParmClass::BuildingKind& kd = rp_.bldKind[k];
  if (kd.bld_band_h > 0) {
    proto_.day[k]->addChild(m_.kvoCreateBld(k, 0, kd.bld_hgt, -kd.bld_len / 2, -kd.bld_wid / 2,
                                            kd.bld_len / 2, -kd.bld_wid / 2, kd.bld_len / 2,
                                            kd.bld_wid / 2, -kd.bld_len / 2, kd.bld_wid / 2));
    return true;
  }
  char num[8];
  std::snprintf(num, sizeof num, "%05d", k);
  const std::string& M = modelFolder_;
  const std::string lightPath = night_ ? lightModel(k, num) : std::string();
  const std::string invPath = M + "_bld_inv\\inv" + num + ".ive";
  std::string mainPath = M + "_bld_ive\\bld" + num + ".ive";
  if (night_) {
    const std::string ngt = M + "_ngt_ive\\bld" + num + ".ive";
    if (canOpen(ngt)) mainPath = ngt;
  }
  if (!load(mainPath, proto_.day[k].get())) return false;
  if (p_.bldOpt1 && !load(invPath, proto_.inv[k].get())) return false;
  if (!lightPath.empty()) {
    if (!load(lightPath, proto_.light[k].get())) return false;
  }
  return true;
}

// Kind k's light model at night and its distance; empty for none.
std::string BuildingsBuilder::lightModel(int k, const std::string& num) {
  const std::string lg2 = modelFolder_ + "_bld_lg2\\1lg" + num + ".ive";
  const std::string lgh = modelFolder_ + "_bld_lgh\\1lg" + num + ".ive";
  if (canOpen(lg2)) {
    proto_.lightDistance[k] = p_.distBld2;
    return lg2;
  }
  proto_.lightDistance[k] = p_.distBld1;
  return canOpen(lgh) ? lgh : std::string();
}

bool BuildingsBuilder::load(const std::string& path, osg::MatrixTransform* into) {
  osg::ref_ptr<osg::Node> n = readNodeWithOptions(path);
  if (!n) {
    TukSysClass::tukBox(1, 0, 1, path.c_str());
    return false;
  }
  into->addChild(n.get());
  return true;
}

// One building of kind k at RT: into the grid when drawn there, else its
// prototypes under a transform (with the lights at night), in a switch
// with the invisible model when the parameters ask for one.
void BuildingsBuilder::place(int k, const osg::Matrixd& RT) {
  if (grid_ && rp_.bldKind[k].bld_band_h > 0) {
    grid_->createBld(k - 1, RT);
    return;
  }
  osg::ref_ptr<osg::MatrixTransform> B = new osg::MatrixTransform(RT);
  if (p_.bldOpt2) {
    B->addChild(static_cast<osg::Node*>(proto_.day[k]->clone(osg::CopyOp::SHALLOW_COPY)));
  } else {
    B->addChild(proto_.day[k].get());
    // At night every building placed here gets its kind's light group,
    // empty where the kind has no light model, so the second child
    // always means the lights.
    if (night_) {
      if (p_.lodBld && p_.lodOn && m_.lodScene) {
        osg::LOD* lod = new osg::LOD;
        lod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
        lod->addChild(proto_.light[k].get(), 0.0f, proto_.lightDistance[k]);
        B->addChild(lod);
      } else {
        B->addChild(proto_.light[k].get());
      }
    }
  }
  if (!p_.bldOpt1) {
    root_.addChild(B.get());
    return;
  }
  osg::Switch* sw = new osg::Switch;
  sw->addChild(B.get(), true);
  if (k >= 1 && k <= 3) {
    sw->setName(".-s");
  } else {
    sw->setName(".-d");
    osg::MatrixTransform* I = new osg::MatrixTransform(RT);
    I->addChild(proto_.inv[k].get());
    sw->addChild(I, true);
  }
  root_.addChild(sw);
}

}  // namespace

osg::Node* Kvo1MakeClass::KVOmakeGr007(bool* done, std::FILE* file) {
  osg::ref_ptr<osg::MatrixTransform> root = new osg::MatrixTransform;
  KVOattachT00(3);
  KVOattachG00(3);
  *done = true;
  BuildingsBuilder builder(*this, *root, file, done);
  Outcome outcome = Outcome::Finish;
  if (!buildingGroupFlag)
    *done = false;
  else
    outcome = builder.readHeader();
  if (outcome == Outcome::Go) outcome = builder.placeRecords();
  if (outcome == Outcome::Bare) return root.release();
  addTrainingArea(root.get());
  if (osg::Node* bbi = KVOreadBBI()) root->addChild(bbi);
  return root.release();
}
