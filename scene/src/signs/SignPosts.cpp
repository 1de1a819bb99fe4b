// Sign posts with up to three plates, beams with hanging signs, and the two
// small building blocks of the sign layer (test marker post, upright quad).
#include <osg/Geode>
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osgDB/ReadFile>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "grid/SceneStateSets.h"
#include "model/ParmLink.h"
#include "signs/Signs.h"

namespace kvo1make {

namespace {

// Turns decoded sign post and beam records into scene nodes and copies the posts into the arrays
// of Kvo1MakeClass. PostBuilder handles the posts first: onePost stores a record, then builds the
// pole with its plates stacked downward, while signs meant for a beam are set aside in hanging_
// until oneBeam collects them by beam number. signModel picks a plate's model name and height from
// the tables, and ModelCache supplies the nodes, shared between posts. The caller must have sized
// the post arrays and set l_z1arr to -1, since store appends from there.
struct SignModelEntry {
  const char* name;  // null: no model
  // Room the plate takes along its post; onePost spaces neighbouring plates by half of each
  // height.
  float height;
};

const SignModelEntry kGroup1[] = {{"zn_1_111", 0.7f}, {"zn_1_112", 0.7f}, {"zn_1_21", 1.0f}};
const SignModelEntry kGroup2[] = {{"zn_2_1", 0.8f},  {"zn_2_2", 0.8f},  {"zn_2_31", 0.7f},
                                  {"zn_2_32", 0.7f}, {"zn_2_33", 0.7f}, {"zn_2_4", 0.7f},
                                  {"zn_2_5", 0.8f},  {"zn_2_6", 0.8f},  {"zn_2_7", 0.8f}};
// The position in a table is the sign index, so entries must not be removed or reordered. The four
// null entries hold indices 12 to 15 and thereby keep the second zn_3_28 at index 16.
const SignModelEntry kGroup3[] = {
    {"zn_3_1", 0.8f},   {"zn_3_28", 0.8f},  {"zn_3_31", 0.8f},  {"zn_3_242", 0.8f},
    {"zn_3_243", 0.8f}, {"zn_3_244", 0.8f}, {"zn_3_245", 0.8f}, {"zn_3_252", 0.8f},
    {"zn_3_253", 0.8f}, {"zn_3_254", 0.8f}, {"zn_3_255", 0.8f}, {nullptr, 0.8f},
    {nullptr, 0.8f},    {nullptr, 0.8f},    {nullptr, 0.8f},    {"zn_3_28", 0.8f},
    {"zn_3_31", 0.8f},  {"zn_3_252", 0.8f}, {"zn_3_253", 0.8f}, {"zn_3_254", 0.8f},
    {"zn_3_255", 0.8f}};
const SignModelEntry kGroup4[] = {
    {"zn_4_11", 0.8f}, {"zn_4_12", 0.8f}, {"zn_4_13", 0.8f}, {"zn_4_14", 0.8f},
    {"zn_4_15", 0.8f}, {"zn_4_16", 0.8f}, {"zn_4_21", 0.8f}, {"zn_4_22", 0.8f},
    {"zn_4_23", 0.8f}, {"zn_4_3", 0.8f},  {"zn_4_4", 0.8f},  {"zn_4_5", 0.8f},
    {"zn_4_6", 0.8f},  {"zn_4_7", 0.8f},  {"zn_4_81", 1.12f}, {"zn_4_82", 1.12f},
    {"zn_4_83", 1.12f}};
const SignModelEntry kGroup5[] = {{"zn_5_191", 0.8f}, {"zn_5_5", 0.8f}, {"zn_5_6", 0.8f},
                                  {"zn_5_83", 0.8f},  {"zn_5_84", 0.8f}};
const SignModelEntry kGroup68[] = {{"zn_8_62", 0.8f}, {"zn_8_13_L", 0.8f}, {"zn_8_13_R", 0.8f}};

template <std::size_t N>
bool pick(const SignModelEntry (&list)[N], int index, const char** name, float* height) {
  // Indices count from 1, and N comes from the table itself, so a longer table needs no change
  // here. On false, name and height are left unset and must not be read.
  if (index < 1 || index > static_cast<int>(N) || !list[index - 1].name) return false;
  *name = list[index - 1].name;
  *height = list[index - 1].height;
  return true;
}

// Value of g1 that marks a sign hung from a beam. For such a record n1 is the hanging sign's type
// and number is the beam's number.
constexpr int kSuspended = 20;
constexpr std::int8_t kDeleted = SignPostRecord::kDeleted;

// Models of one build, each file loaded once and shared by every object.
class ModelCache {
 public:
  // The model at path; a missing one ends the process: with message 1 and
  // the path, or with message 55 and text when the caller gives one.
  osg::Node* get(const std::string& path, const char* text = nullptr) {
    auto it = models_.find(path);
    if (it != models_.end()) return it->second.get();
    osg::ref_ptr<osg::Node> n = kvo::readNodeFile(kvo::nativePath(path));
    if (!n) TukSysClass::fatal(text ? 55 : 1, text ? text : path.c_str());
    models_[path] = n;
    // The map keeps its own reference, so the raw pointer stays valid after n goes out of scope,
    // for as long as the cache lives.
    return n.get();
  }

 private:
  std::map<std::string, osg::ref_ptr<osg::Node>> models_;
};

// A hanging sign waiting for its beam.
struct Hanging {
  std::int8_t type;
  std::int16_t beam;
  float x, y, a;
};

void say(const char* format, int a, int b, int c) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  TukSysClass::tukBox0(text);
}

class PostBuilder {
 public:
  PostBuilder(Kvo1MakeClass& m, osg::Group* group) : m_(m), group_(group) {
    const Kvo2ParmClass& p = parm();
    // Plates, poles and beams get a distance limit only when both parameter switches and the
    // scene's own flag are on.
    lod_ = p.lodOn && p.lodSign1 && m.lodScene;
    distance_ = p.distSign1;
  }

  void build(const SignFile& f) {
    post_ = models_.get("_kvo_data/zn_stolb.ive");
    tmpPost_ = models_.get("_kvo_data/tmpstolb.ive");
    // The posts have to come before the beams, because onePost fills the hanging_ list that
    // oneBeam searches. The index k serves the messages.
    for (std::size_t k = 0; k < f.posts.size(); ++k) onePost(static_cast<int>(k), f.posts[k]);
    for (const SignBeamRecord& b : f.beams) oneBeam(b);
  }

 private:
  void addUnderLod(osg::Group* parent, osg::Node* child) {
    if (!lod_) {
      parent->addChild(child);
      return;
    }
    osg::ref_ptr<osg::LOD> lod = new osg::LOD;
    // The child is drawn from distance 0 up to distance_ and disappears beyond it, as the LOD has
    // no coarser level.
    lod->addChild(child, 0.0f, distance_);
    parent->addChild(lod.get());
  }

  void onePost(int k, const SignPostRecord& r) {
    const bool deleted = r.end == kDeleted;
    // Queued before the segment check below, so a hanging sign still reaches its beam when its
    // record is then skipped for a bad segment.
    if (!deleted && r.g1 == kSuspended)
      hanging_.push_back(Hanging{r.n1, r.number, r.x, r.y, r.a});
    // Posts with fewer plates sit lower. One plate gives a pole base of -1.3 and a plate height of
    // 2.7, two give -0.9 and 3.1, three give -0.5 and 3.5.
    const double u = r.count == 1 ? 0.8 : r.count == 2 ? 0.4 : 0.0;
    if (r.g1 == kSuspended && r.place >= 100) return;
    // The road network looks the post up by its segment.
    if (m_.l_st > 0 && (r.segment < 1 || r.segment > m_.l_st)) {
      say("Scene000.kvo4: sign record %d names segment %d (1..%d), skipped", k, r.segment, m_.l_st);
      return;
    }
    // A record with place -3 is drawn but kept out of the post arrays. A deleted one is still
    // stored, with its mark, and loses only its geometry further down.
    if (r.place != -3) store(r);
    if (r.g1 == kSuspended) return;

    double zp = -0.5 - u, z1 = 3.5 - u;
    if (r.place == -1) {
      zp = 0;
      z1 = 2.5;
    }
    // Comes after the place -1 case on purpose of order: a lone plate 8.1 gets these heights
    // whichever place it has.
    if (r.count == 1 && r.g1 == 8 && r.n1 == 1) {
      zp = -1.5;
      z1 = 2.5;
    }
    if (deleted) return;

    char name[24];
    std::snprintf(name, sizeof name, r.place == -2 ? "v~ZNA%05d" : "v~ZNS%05d", r.number);
    osg::ref_ptr<osg::MatrixTransform> postGroup = new osg::MatrixTransform;
    postGroup->setName(name);
    // postGroup keeps an identity matrix, so the pole and each plate carry their full scene
    // position themselves.
    osg::ref_ptr<osg::MatrixTransform> base =
        new osg::MatrixTransform(osg::Matrixd::translate(r.x, r.y, zp));
    addUnderLod(base.get(), r.place == -1 ? tmpPost_ : post_);
    postGroup->addChild(base.get());

    const float s1 = plate(postGroup.get(), k, r, r.g1, r.n1, z1);
    if (r.count > 1) {
      const float s2 = plateHeight(r.g2, r.n2);
      // Heights are plate centres, with a gap of 0.05 between edges. Three plates of 0.8 starting
      // at 3.5 land at 3.5, 2.65 and 1.8. A plate without a model counts as height 0, so the next
      // one moves up.
      const double z2 = z1 - 0.5 * s1 - 0.5 * s2 - 0.05;
      plate(postGroup.get(), k, r, r.g2, r.n2, z2);
      if (r.count == 3) {
        const float s3 = plateHeight(r.g3, r.n3);
        plate(postGroup.get(), k, r, r.g3, r.n3, z2 - 0.5 * s2 - 0.5 * s3 - 0.05);
      }
    }
    group_->addChild(postGroup.get());
  }

  void store(const SignPostRecord& r) {
    // Incremented before use: starting from -1, the first post lands at index 0 and l_z1arr is
    // always the last filled index.
    const int i = ++m_.l_z1arr;
    m_.z1_s[i] = r.segment;
    m_.z1_x[i] = r.x;
    m_.z1_y[i] = r.y;
    m_.z1g1[i] = r.g1;
    m_.z1n1[i] = r.n1;
    m_.z1g2[i] = r.g2;
    m_.z1n2[i] = r.n2;
    m_.z1g3[i] = r.g3;
    m_.z1n3[i] = r.n3;
    m_.z1_b[i] = r.end;
    // An end of 0 means undecided, and the nearer end of the segment is taken, end 1 on a tie. For
    // a segment from (0, 0) to (100, 0) and a post at (30, 5), the squared distances are 925 and
    // 4925, giving 1. The index s is in range because onePost checks it under the same l_st
    // condition.
    if (r.end == 0 && m_.l_st > 0 && m_.x1st) {
      const int s = r.segment;
      const double d1 = (r.x - m_.x1st[s]) * (r.x - m_.x1st[s]) + (r.y - m_.y1st[s]) * (r.y - m_.y1st[s]);
      const double d2 = (r.x - m_.x2st[s]) * (r.x - m_.x2st[s]) + (r.y - m_.y2st[s]) * (r.y - m_.y2st[s]);
      m_.z1_b[i] = d1 <= d2 ? 1 : 2;
    }
    m_.z1_r[i] = r.place;
    m_.z1_a[i] = r.a;
    m_.z1_n[i] = r.number;
  }

  // A plate with no model takes no room on its post.
  static float plateHeight(int g, int n) {
    const char* name;
    float h;
    return signModel(g, n, &name, &h) ? h : 0.0f;
  }

  // One plate (the back-to-back pair for group 5 index 1) at height z;
  // answers its height.
  float plate(osg::Group* postGroup, int k, const SignPostRecord& r, int g, int n, double z) {
    const char* name;
    float h;
    if (!signModel(g, n, &name, &h)) {
      say("Scene000.kvo4: sign record %d: plate %d.%d has no model, skipped", k, g, n);
      return 0.0f;
    }
    const double a = r.a * osg::PI / 180.0;
    // The second model is turned by a further 180 degrees at the same point, so the pair faces
    // both ways. The table knows just the first of the two names.
    if (g == 5 && n == 1) {
      onePlate(postGroup, "_kvo_data/zn_5_191.ive", a, r.x, r.y, z);
      onePlate(postGroup, "_kvo_data/zn_5_192.ive", (r.a * osg::PI + 180.0 * osg::PI) / 180.0,
               r.x, r.y, z);
    } else {
      onePlate(postGroup, std::string("_kvo_data/") + name + ".ive", a, r.x, r.y, z);
    }
    return h;
  }

  void onePlate(osg::Group* postGroup, const std::string& path, double angle, double x, double y,
                double z) {
    // The rotation must stand first in the product: OSG applies it first, turning the plate about
    // its own axis. Swapped, the plate would swing around the scene origin.
    osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform(
        osg::Matrixd::rotate(angle, osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(x, y, z));
    addUnderLod(t.get(), models_.get(path));
    postGroup->addChild(t.get());
  }

  void oneBeam(const SignBeamRecord& b) {
    // Signs queued for a deleted beam are not drawn unless another beam record has the same
    // number.
    if (b.number == SignBeamRecord::kDeleted) return;
    const double h = parm().znPodvZ();
    char name[24];
    std::snprintf(name, sizeof name, "v~ZNP%05d", b.number);
    osg::ref_ptr<osg::MatrixTransform> beam = new osg::MatrixTransform;
    beam->setName(name);
    osg::ref_ptr<osg::Geode> body = new osg::Geode;
    body->setStateSet(::makeLitStateSet());
    // The beam is an upright strip 0.02 high whose top edge is at h; the signs below are placed at
    // its bottom edge.
    body->addDrawable(makeVerticalQuad(120, 120, 120, b.x1, b.y1, h, b.x2, b.y2, h - 0.02));
    addUnderLod(beam.get(), body.get());
    for (const Hanging& s : hanging_) {
      if (s.beam != b.number) continue;
      // The type becomes the last digit of the file name, so type 3 loads zn_5_823. Checking it
      // here turns a bad type into a message instead of a failed load that ends the process.
      if (s.type < 1 || s.type > 5) {
        say("Scene000.kvo4: beam %d: hanging sign type %d (1..5) has no model, skipped", b.number,
            s.type, 0);
        continue;
      }
      char path[40];
      std::snprintf(path, sizeof path, "_kvo_data/zn_5_82%d.ive", s.type);
      osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform(
          osg::Matrixd::rotate(s.a, osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(s.x, s.y, h - 0.02));
      addUnderLod(t.get(), models_.get(path, "KVOMAKE03: bad zpdv_node"));
      beam->addChild(t.get());
    }
    group_->addChild(beam.get());
  }

  Kvo1MakeClass& m_;
  osg::Group* group_;
  bool lod_;
  float distance_;
  ModelCache models_;
  // Borrowed from models_, which holds the reference; set by build before the first post.
  osg::Node* post_ = nullptr;
  osg::Node* tmpPost_ = nullptr;
  std::vector<Hanging> hanging_;
};

}  // namespace

bool signModel(int group, int index, const char** name, float* height) {
  switch (group) {
    case 1: return pick(kGroup1, index, name, height);
    case 2: return pick(kGroup2, index, name, height);
    case 3: return pick(kGroup3, index, name, height);
    case 4: return pick(kGroup4, index, name, height);
    case 5: return pick(kGroup5, index, name, height);
    // Groups 6 and 8 share one table, while group 7 falls through to false.
    case 6:
    case 8: return pick(kGroup68, index, name, height);
    default: return false;
  }
}

std::vector<std::string> signModelNames() {
  std::vector<std::string> names = {"zn_stolb", "tmpstolb", "zn_5_192"};
  for (int t = 1; t <= 5; ++t) names.push_back("zn_5_82" + std::to_string(t));
  // The limit of 21 is the length of kGroup3, the longest table, and must grow with it. Names can
  // repeat in the result: groups 6 and 8 both add the same three.
  for (int g = 1; g <= 8; ++g)
    for (int n = 1; n <= 21; ++n) {
      const char* name;
      float h;
      if (signModel(g, n, &name, &h)) names.push_back(name);
    }
  return names;
}

void buildSignPosts(Kvo1MakeClass& m, const SignFile& file, osg::Group* group) {
  // The builder and its cache end with this statement; the loaded nodes live on through the
  // references of their new parents.
  PostBuilder(m, group).build(file);
}

}  // namespace kvo1make

osg::Geometry* makeVerticalQuad(int red, int green, int blue, double x1, double y1, double z1,
                                double x2, double y2, double z2) {
  osg::Geometry* g = new osg::Geometry;
  osg::Vec3Array* v = new osg::Vec3Array;
  // The corners run around the outline, as QUADS needs: along z1 from start to end, then back
  // along z2.
  v->push_back(osg::Vec3(x1, y1, z1));
  v->push_back(osg::Vec3(x2, y2, z1));
  v->push_back(osg::Vec3(x2, y2, z2));
  v->push_back(osg::Vec3(x1, y1, z2));
  g->setVertexArray(v);
  osg::Vec4Array* c = new osg::Vec4Array;
  c->push_back(osg::Vec4(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f));
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(osg::PrimitiveSet::QUADS, 0, 4));
  // Returned without a reference, so the caller has to attach it or hold it in a ref_ptr.
  return g;
}

osg::MatrixTransform* Kvo1MakeClass::stolbik(float x, float y, float red, float green, float blue) {
  osg::MatrixTransform* t = new osg::MatrixTransform;
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setName("tuk_test_stolbik");
  geode->setStateSet(::makeLitStateSet());
  osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
  // A ratio of 0 brings the cylinder down to the fewest sides the shape allows.
  hints->setDetailRatio(0.0f);
  osg::ref_ptr<osg::ShapeDrawable> shape =
      new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(x, y, 40.0f), 0.2f, 80.0f), hints.get());
  shape->setColor(osg::Vec4(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f));
  geode->addDrawable(shape.get());
  t->addChild(geode.get());
  return t;
}
