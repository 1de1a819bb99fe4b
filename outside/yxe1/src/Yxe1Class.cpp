/*
 * Hides buildings outside the view by setting their node mask to 0 and later puts the old mask
 * back. InitYxe1 fills the list, TUKqorFruMyCull turns a camera into a world-space volume, and
 * TUKqorMonMyCull then tests each building against it, so they are called in that order. The list,
 * volume and settings live in one static record that all instances share without locking.
 */
#include <yxe1/Yxe1Class.h>

#include <osg/Geode>
#include <osg/Group>
#include <osg/Polytope>
#include <osg/PolygonMode>
#include <osg/ShapeDrawable>

#include <vector>

namespace {

struct Building {
  // An observer, so the list does not keep removed buildings alive; it must be locked before each
  // use.
  osg::observer_ptr<osg::Node> node;
  osg::Node::NodeMask mask;  // the mask it had before we touched it
  bool off = false;
};

struct Culling {
  std::vector<Building> buildings;
  osg::Polytope volume;
  bool haveVolume = false;
  float sideA = 1.0f, sideB = 1.0f, nearBack = 0.0f;
  osg::observer_ptr<osg::Group> tempParent;
  osg::ref_ptr<osg::Group> tempNodes;
};

Culling& culling() {
  static Culling c;
  return c;
}

class Collector : public osg::NodeVisitor {
 public:
  Collector() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
  void apply(osg::Node& node) override {
    if (std::string(node.className()) == "Building") {
      add(node);
      // The search stops here, so parts nested inside a building are not listed separately.
      return;
    }
    traverse(node);
  }
  void apply(osg::Group& group) override {
    if (group.getName() == "BuildingsGroup") {
      // Direct children are taken whatever their class.
      for (unsigned i = 0; i < group.getNumChildren(); ++i) add(*group.getChild(i));
      return;
    }
    apply(static_cast<osg::Node&>(group));
  }
  void apply(osg::Geode& geode) override { apply(static_cast<osg::Node&>(geode)); }

 private:
  void add(osg::Node& n) {
    Building b;
    b.node = &n;
    b.mask = n.getNodeMask();
    culling().buildings.push_back(b);
  }
};

void restoreAll() {
  for (Building& b : culling().buildings) {
    osg::ref_ptr<osg::Node> n;
    // Only masks this code has zeroed are put back; others may have been changed elsewhere.
    if (b.off && b.node.lock(n)) n->setNodeMask(b.mask);
    b.off = false;
  }
}

}  // namespace

Yxe1Class::Yxe1Class() = default;
// Destroying an instance restores nothing; FreeAmc1 does that.
Yxe1Class::~Yxe1Class() = default;

void Yxe1Class::InitYxe1() {
  RemoveTempNodes();
  // Must come before collecting: a building still at mask 0 would be skipped by the visitor or
  // listed with 0 as its own mask, and would stay hidden.
  restoreAll();
  culling().buildings.clear();
  culling().haveVolume = false;
  if (!root) return;
  Collector c;
  root->accept(c);
}

void Yxe1Class::TUKqorFruMyCull(osg::Camera* camera, osg::Vec3f eye) {
  Culling& c = culling();
  if (!camera) {
    // Without a volume TUKqorMonMyCull returns at once and the buildings keep their present state.
    c.haveVolume = false;
    return;
  }
  osg::Matrixd proj = camera->getProjectionMatrix();
  double l, r, b, t, n, f;
  // Fails for a projection that is not a perspective one, which is then used unchanged.
  if (proj.getFrustum(l, r, b, t, n, f)) {
    // Widen or narrow the side planes about the view axis, move near back.
    const double cx = 0.5 * (l + r), cy = 0.5 * (b + t);
    // With l = -1, r = 3 and sideA = 1.5, cx is 1 and hw is 3, so the sides become -2 and 4.
    const double hw = 0.5 * (r - l) * c.sideA, hh = 0.5 * (t - b) * c.sideB;
    proj.makeFrustum(cx - hw, cx + hw, cy - hh, cy + hh, n, f);
  }
  osg::Matrixd view = camera->getViewMatrix();
  // The eye the caller gives wins over the camera's own position.
  const osg::Vec3d camEye = osg::Vec3d(0, 0, 0) * osg::Matrixd::inverse(view);
  // A point at eye is first moved to camEye, which the view matrix takes to the origin; the
  // camera's direction is kept.
  view = osg::Matrixd::translate(camEye - osg::Vec3d(eye)) * view;
  if (c.nearBack != 0.0f) {
    // The view looks along -z, so this pushes the scene forward. With near 1 and nearBack 5, a
    // point 4 behind the eye lands on the near plane.
    view = view * osg::Matrixd::translate(0, 0, -c.nearBack);
  }
  c.volume.clear();
  c.volume.setToUnitFrustum(true, false);  // no far plane: far buildings stay
  // Multiplying clip-space planes by view * proj gives world-space planes without inverting a
  // matrix.
  c.volume.transformProvidingInverse(view * proj);
  c.haveVolume = true;
}

void Yxe1Class::TUKqorMonMyCull() {
  Culling& c = culling();
  if (!c.haveVolume) return;
  for (Building& b : c.buildings) {
    osg::ref_ptr<osg::Node> n;
    if (!b.node.lock(n)) continue;
    // Re-read while the building is on, so a mask changed elsewhere is the one restored.
    if (!b.off) b.mask = n->getNodeMask();
    // The bound is in the node's parent's frame; buildings sit under plain
    // groups, so world and local frames agree.
    const osg::BoundingSphere bs = n->getBound();
    // A node without a valid bound counts as visible.
    const bool visible = !bs.valid() || c.volume.contains(bs);
    if (visible && b.off) {
      n->setNodeMask(b.mask);
      b.off = false;
    } else if (!visible && !b.off) {
      n->setNodeMask(0);
      b.off = true;
    }
  }
}

void Yxe1Class::Build4SidePlanesForFrustum(float a, float b, float c) {
  // A factor of zero or less would collapse or flip the volume, so it becomes 1.
  culling().sideA = a > 0.0f ? a : 1.0f;
  culling().sideB = b > 0.0f ? b : 1.0f;
  culling().nearBack = c;
}

void Yxe1Class::ShowSwitchedOffBuildings() {
  RemoveTempNodes();
  Culling& c = culling();
  osg::Group* parent = root ? root->asGroup() : nullptr;
  if (!parent) return;
  osg::ref_ptr<osg::Geode> boxes = new osg::Geode;
  for (Building& b : c.buildings) {
    osg::ref_ptr<osg::Node> n;
    if (!b.off || !b.node.lock(n)) continue;
    const osg::BoundingSphere bs = n->getBound();
    if (!bs.valid()) continue;
    // A bound of radius 10 gives a cube of side 14.
    const float side = static_cast<float>(bs.radius() * 1.4);
    osg::ref_ptr<osg::ShapeDrawable> box =
        new osg::ShapeDrawable(new osg::Box(bs.center(), side));
    box->setColor(osg::Vec4(1.0f, 0.2f, 0.2f, 1.0f));
    boxes->addDrawable(box);
  }
  boxes->getOrCreateStateSet()->setAttribute(
      new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::LINE));
  c.tempNodes = new osg::Group;
  c.tempNodes->setName("yxe1TempNodes");
  c.tempNodes->addChild(boxes);
  parent->addChild(c.tempNodes);
  // Remembered because root may point elsewhere by the time the boxes are removed.
  c.tempParent = parent;
}

void Yxe1Class::RemoveTempNodes() {
  Culling& c = culling();
  osg::ref_ptr<osg::Group> parent;
  if (c.tempNodes && c.tempParent.lock(parent)) parent->removeChild(c.tempNodes);
  c.tempNodes = nullptr;
  c.tempParent = nullptr;
}

void Yxe1Class::FreeAmc1() {
  RemoveTempNodes();
  restoreAll();
  // The saved masks exist only in this list, so it is cleared after restoreAll.
  culling().buildings.clear();
  culling().haveVolume = false;
}

unsigned Yxe1Class::buildingCount() { return static_cast<unsigned>(culling().buildings.size()); }

unsigned Yxe1Class::switchedOffCount() {
  unsigned n = 0;
  for (const Building& b : culling().buildings) n += b.off ? 1u : 0u;
  return n;
}
