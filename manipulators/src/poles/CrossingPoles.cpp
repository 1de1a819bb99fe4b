// The z and Z keys of the trackball: test poles and the light and sign
// models of every crossing record, and their removal.
#include "poles/CrossingPoles.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include <osg/Geode>
#include <osg/Group>
#include <osg/Matrixd>
#include <osg/ShapeDrawable>
#include <osg/StateSet>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <vorncar/TukFindNode.h>

#include <kvo/files.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/CrossingRecord.h>

namespace kvo01man {

namespace {

using Record = kvo1make::CrossingRecord;
namespace zb = kvo1make::zebout;

// A turn by h degrees about +z, then a move to (x, y, z).
osg::Matrixd placement(float h, float x, float y, float z) {
  // The angle comes in degrees: 90 becomes about 1.5708.
  float radians = h * 3.1415927f / 180.0f;
  // The turn comes first, about the model's own origin, and the move second. With h = 90 the model
  // point (1, 0, 0) lands at (x, y + 1, z).
  return osg::Matrixd::rotate(radians, osg::Vec3d(0.0, 0.0, 1.0)) * osg::Matrixd::translate(x, y, z);
}

// Lets a unique_ptr close the file on every way out of placeCrossingPoles.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Places the nodes of one record under a group; false once a failure was
// reported, which ends the key.
class PolePlacer {
 public:
  // The group is borrowed and must outlive the placer.
  explicit PolePlacer(osg::Group* parent) : parent(parent) {}

  // Nodes go into the scene one by one, so a failure halfway leaves the earlier ones in place.
  bool place(const Record& r) {
    const float heading = r.f32(zb::kHeading);
    const unsigned char kind = r.u8(zb::kLight);
    const float px = r.f32(zb::kPost), py = r.f32(zb::kPost + 4), pz = r.f32(zb::kPostHeight);
    const char* front = "_kvo_data/03svet_ive/03svet_front.ive";
    const char* pedLight = "_kvo_data/03svet_ive/psvet.ive";

    if (kind == 1) {
      if (!pole(px, py, 0, 255, 0)) return false;
      const bool hasFront = r.u8(zb::kMainSection) != 0;
      if (hasFront && !model(front, placement(r.f32(zb::kPostHeading), px, py, pz))) return false;
      if (r.u8(zb::kArrowSection) != 0) {
        const osg::Matrixd back = placement(r.f32(zb::kSignalHeading), px, py, pz);
        if (hasFront) {
          if (!model("_kvo_data/03svet_ive/03svet_back.ive", back)) return false;
        } else if (!empty(back)) {
          return false;
        }
      }
      if (r.u8(zb::kSideSignal) != 0 && !model(front, placement(r.f32(zb::kSideHeading), px, py, pz))) return false;
      if (r.s8(zb::kMast) > 0) {
        const float ax = r.f32(zb::kSidePost), ay = r.f32(zb::kSidePost + 4), az = r.f32(zb::kSidePost + 8);
        if (!model("_kvo_data/03svet_ive/zsvet2.ive", placement(heading, ax, ay, az))) return false;
        // The arm's offset is applied in the side post's own frame, before that post's turn and
        // move. An offset of (3, 0, 5) on a post at (10, 20, 0) turned by 90 degrees ends at (10,
        // 23, 5).
        osg::Matrixd arm =
            osg::Matrixd::translate(r.f32(zb::kMastArm), r.f32(zb::kMastArm + 4), r.f32(zb::kMastArm + 8)) *
            placement(r.f32(zb::kSidePostHeading), ax, ay, az);
        if (!model(front, arm)) return false;
      }
      // Placed for each record of kind 1, whatever kPair says.
      if (!model(pedLight, placement(r.f32(zb::kPairHeadingB), px, py, r.f32(zb::kPedHeight)))) return false;
      if (r.u8(zb::kSecond) != 0 &&
          !model(pedLight, placement(r.f32(zb::kSecondHeading), px, py, r.f32(zb::kSecondHeight)))) {
        return false;
      }
      if (r.u8(zb::kPair) != 0) {
        const float qx = r.f32(zb::kPairPos), qy = r.f32(zb::kPairPos + 4);
        // The second post is only moved, not turned; the light on it has its own heading.
        if (!model("_kvo_data/03svet_ive/pstolb.ive", osg::Matrixd::translate(qx, qy, r.f32(zb::kPairPostHeight)))) {
          return false;
        }
        if (!model(pedLight, placement(r.f32(zb::kPairHeadingA), qx, qy, r.f32(zb::kPairHeight)))) return false;
      }
    }

    const signed char extra = r.s8(zb::kPriority);
    // The value is read as signed, so zero and negative ones place nothing.
    if (extra > 0) {
      static const char* const signs[] = {"_kvo_data/zn_4_14.ive", "_kvo_data/zn_4_15.ive",
                                          "_kvo_data/zn_4_16.ive", "_kvo_data/zn_2_32.ive",
                                          "_kvo_data/zn_2_33.ive", "_kvo_data/zn_2_4.ive",
                                          "_kvo_data/zn_2_31.ive"};
      const float ex = r.f32(zb::kPriorityPos), ey = r.f32(zb::kPriorityPos + 4);
      if (!pole(ex, ey, 255, 255, 0)) return false;
      osg::Matrixd m = placement(heading, ex, ey, 2.5f);
      // Values 1 to 7 pick a sign, so 3 takes signs[2]; a larger value is outside the table and
      // gets an empty transform.
      if (extra <= 7 ? !model(signs[extra - 1], m) : !empty(m)) return false;
    }

    if (kind == 2) {
      if (!pole(px, py, 255, 0, 0)) return false;
      if (!model("_kvo_data/zn_2_5.ive", placement(heading, px, py, 1.5f))) return false;
    }

    if (r.u8(zb::kSigns) != 0) {
      const float ax = r.f32(zb::kSign1), ay = r.f32(zb::kSign1 + 4);
      const float bx = r.f32(zb::kSign2), by = r.f32(zb::kSign2 + 4);
      if (!pole(ax, ay, 0, 255, 255) || !pole(bx, by, 0, 0, 255)) return false;
      // Both models are read before the group is built, so a missing one adds no signs, though the
      // two poles are already standing.
      osg::ref_ptr<osg::Node> first = read("_kvo_data/zn_5_191.ive");
      if (!first) return false;
      osg::ref_ptr<osg::Node> second = read("_kvo_data/zn_5_192.ive");
      if (!second) return false;
      osg::ref_ptr<osg::MatrixTransform> pos = new osg::MatrixTransform;
      // One name on the group is enough: removing it takes all four signs along.
      pos->setName(kTestPoleName);
      const float back = heading + 180.0f;
      // Each pole carries both signs facing opposite ways, and the second pole has them swapped.
      // With a heading of 30 the first model faces 30 on one pole and 210 on the other. Each model
      // is read once and shared by two transforms.
      pos->addChild(transform(first.get(), placement(heading, ax, ay, 2.0f)));
      pos->addChild(transform(second.get(), placement(back, ax, ay, 2.0f)));
      pos->addChild(transform(first.get(), placement(back, bx, by, 2.0f)));
      pos->addChild(transform(second.get(), placement(heading, bx, by, 2.0f)));
      if (!parent->addChild(pos.get())) return refused("^^^addChild pos");
    }
    return true;
  }

 private:
  osg::Group* parent;

  // Shows the text and returns false, so that a caller can report and fail in one expression.
  static bool refused(const char* text) {
    TukSysClass::tukBox0(text);
    return false;
  }

  static osg::MatrixTransform* transform(osg::Node* child, const osg::Matrixd& m) {
    // Nothing owns this transform yet; the caller has to hold it in a ref_ptr or add it to a
    // parent.
    auto* mt = new osg::MatrixTransform(m);
    mt->addChild(child);
    return mt;
  }

  // A fresh read of the model, or null after the box.
  static osg::ref_ptr<osg::Node> read(const std::string& path) {
    osg::ref_ptr<osg::Node> node =
        kvo::readNodeFile(path, osgDB::Registry::instance()->getOptions());
    if (!node) TukSysClass::tukBox0(("Cannot find file <" + path + ">").c_str());
    return node;
  }

  bool pole(float x, float y, float red, float green, float blue) {
    osg::ref_ptr<osg::MatrixTransform> p = makeTestPole(x, y, red, green, blue);
    return parent->addChild(p.get()) || refused("^^^addChild stolbik");
  }

  bool placed(osg::Node* child, const osg::Matrixd& m) {
    osg::ref_ptr<osg::MatrixTransform> mt = transform(child, m);
    // The name is what removeCrossingPoles searches for.
    mt->setName(kTestPoleName);
    return parent->addChild(mt.get()) || refused("^^^addChild mt");
  }

  bool model(const char* path, const osg::Matrixd& m) {
    osg::ref_ptr<osg::Node> node = read(path);
    // A null node stops here; read has already shown the message.
    return node && placed(node.get(), m);
  }

  // The transform a model would have, holding nothing visible.
  bool empty(const osg::Matrixd& m) { return placed(new osg::Node, m); }
};

}  // namespace

osg::MatrixTransform* makeTestPole(float x, float y, float red, float green, float blue) {
  // A cylinder is centred on its position, so a height of 80 around z = 40 stands from 0 to 80.
  // The position lies in the shape itself and the transform stays identity.
  auto* cylinder = new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(x, y, 40.0f), 0.2f, 80.0f));
  // Colours arrive as 0 to 255 and OSG takes 0 to 1.
  cylinder->setColor(osg::Vec4(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f));
  auto* geode = new osg::Geode;
  geode->setName(kTestPoleName);
  geode->setStateSet(new osg::StateSet);
  geode->addDrawable(cylinder);
  auto* mt = new osg::MatrixTransform;
  mt->addChild(geode);
  return mt;
}

bool placeCrossingPoles(osg::Node* root, const std::string& file) {
  // A FIFO or a device in the file's place is not opened: as not found.
  std::unique_ptr<std::FILE, FileCloser> in(kvo::openRegularFile(file));
  if (!in) {
    TukSysClass::tukBox0(("TBman: file <" + file + "> not found!").c_str());
    // The result is true on failure as well, once the message has been shown.
    return true;
  }
  TukFindNode finder("_vgr_001");
  if (root) root->accept(finder);
  if (finder.found.empty()) {
    TukSysClass::tukBox0("Not _vgr_001");
    return true;
  }
  // The file is read once: every record goes under the first parent.
  osg::Node* ground = finder.found.front().get();
  // Without a parent, as when the node found is the root itself, there is no group to place
  // anything under.
  if (ground->getNumParents() == 0) return true;
  PolePlacer placer(ground->getParent(0));
  for (const Record& record : kvo1make::readCrossingRecords(in.get())) {
    // The first failure ends the run, so that one missing model does not bring up a box for each
    // remaining record.
    if (!placer.place(record)) break;
  }
  return true;
}

bool removeCrossingPoles(osg::Node* root) {
  TukFindNodeAll finder(kTestPoleName);
  if (root) root->accept(finder);
  if (finder.found.empty()) {
    TukSysClass::tukBox0("No tuk_test_stolbik");
    return true;
  }
  for (const osg::ref_ptr<osg::Node>& node : finder.found) {
    // A copy of the list is needed because removeChild alters the node's own list during the loop.
    // The finder's ref_ptr keeps the node alive when its last parent lets go.
    const osg::Node::ParentList parents = node->getParents();
    for (osg::Group* parent : parents) parent->removeChild(node.get());
  }
  return true;
}

}  // namespace kvo01man
