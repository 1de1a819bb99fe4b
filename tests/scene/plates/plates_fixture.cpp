/*
 * Supplies what the plate and gantry tests share: input files on disk, a small road network, a
 * build of the whole group and ways to look into the resulting scene graph. Data travels through
 * the working folder, since models and street-name bytes are written there and the model under
 * test reads them back. A test therefore writes the models and reads the network before it calls
 * build. The lookup helpers return plain pointers into the graph, so the caller must keep its root
 * referenced while using them.
 */
#include "plates_fixture.h"

#include <osg/Geode>
#include <osg/NodeVisitor>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>

#include <cstdio>

#include <kvo/files.h>
#include <params/Kvo2ParmClass.h>
#include "grid/GridEnv.h"
#include "plates/Plates.h"

void PlatesTest::SetUp() {
  SceneTest::SetUp();
  kvo1make::moduleParm().KVO2flagParm();
}

void PlatesTest::writePlateModels(const std::string& skip) const {
  kvo::makeDirs("_kvo_data");
  for (const kvo1make::PlateSlotInfo& s : kvo1make::kPlateSlotInfo) {
    // Compared with the slot's file name, not its node name.
    if (skip == s.file) continue;
    osg::ref_ptr<osg::Geode> g = new osg::Geode;
    g->setName(s.name);
    // The box spans y 0.025 to 0.075, so a text at y = 0 lies in front of it when seen from -y.
    g->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0.05f, 1.1f), 1.0f, 0.05f, 0.5f)));
    ASSERT_TRUE(osgDB::writeNodeFile(*g, std::string("_kvo_data/") + s.file)) << s.file;
  }
}

void PlatesTest::readNetwork() {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, 0}, {100, 0, 100, 100, 1, -1}});
  ASSERT_EQ(read(m, net), 0);
}

osg::ref_ptr<osg::Node> PlatesTest::build(const std::string& bytes, bool* done,
                                          std::string* messages) {
  put("Scene000.kvo5", bytes);
  std::FILE* f = std::fopen("Scene000.kvo5", "rb");
  EXPECT_TRUE(f);
  // EXPECT does not leave the function, and ASSERT cannot be used where a value is returned, hence
  // the explicit exit.
  if (!f) return nullptr;
  // Capturing is optional because an exit test has to see the error output itself.
  if (messages) testing::internal::CaptureStderr();
  osg::ref_ptr<osg::Node> root = m.KVOmakeGr010(done, f);
  if (messages) *messages = testing::internal::GetCapturedStderr();
  std::fclose(f);
  return root;
}

namespace platetest {

scenegen::PlateRecord record(int seg, float x, float y, int nom, std::vector<int> flags,
                             std::int16_t n1, std::int16_t n2, std::int16_t n3) {
  scenegen::PlateRecord r;
  r.seg = static_cast<std::int16_t>(seg);
  r.x = x;
  r.y = y;
  r.nom = static_cast<std::int16_t>(nom);
  // Flags beyond the seventh are ignored; those not given keep the record's defaults.
  for (std::size_t i = 0; i < flags.size() && i < 7; ++i) r.flags[i] = static_cast<std::uint8_t>(flags[i]);
  r.nt[0] = n1;
  r.nt[1] = n2;
  r.nt[2] = n3;
  return r;
}

std::vector<std::string> modelNames(const osg::Group* plate) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < plate->getNumChildren(); ++i) {
    const osg::Node* c = plate->getChild(i);
    // Texts hang under transforms and models do not, which is what separates them.
    if (!c->asTransform()) out.push_back(c->getName());
  }
  return out;
}

std::vector<PlacedText> texts(const osg::Group* parent) {
  std::vector<PlacedText> out;
  for (unsigned i = 0; i < parent->getNumChildren(); ++i) {
    auto* t = dynamic_cast<const osg::MatrixTransform*>(parent->getChild(i));
    // A panel carrying its own text has more than one child and is passed over here, so its text
    // is not credited to the parent.
    if (!t || t->getNumChildren() != 1 || !t->getChild(0)->asGeode()) continue;
    auto* text = dynamic_cast<const osgText::Text*>(t->getChild(0)->asGeode()->getDrawable(0));
    if (text) out.push_back({text, t->getMatrix().getTrans()});
  }
  return out;
}

namespace {
class Finder : public osg::NodeVisitor {
 public:
  // Visiting all children also reaches nodes under an LOD, whatever its range.
  explicit Finder(std::string name) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name_(std::move(name)) {}
  void apply(osg::Node& n) override {
    // The first match in parent-before-child order is kept, though the walk runs on.
    if (!found && n.getName() == name_) found = &n;
    traverse(n);
  }
  osg::Node* found = nullptr;

 private:
  std::string name_;
};
}  // namespace

osg::Node* findNamed(osg::Node* root, const std::string& name) {
  Finder f(name);
  if (root) root->accept(f);
  return f.found;
}

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

}  // namespace platetest
