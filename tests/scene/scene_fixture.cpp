/*
 * Gives scene tests a working folder entered before each test and left after it, and the helpers
 * to prepare input and inspect results. Network bytes go through a file and the reader into a
 * model, while sign records bypass files: the model's pointers are aimed straight at the vectors,
 * so the records must outlive their use there.
 */
#include "scene_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <osg/NodeVisitor>

#include <kvo/files.h>

void SceneTest::SetUp() {
  ASSERT_TRUE(dir_.enter());
}

void SceneTest::TearDown() { dir_.leave(); }

void SceneTest::put(const std::string& name, const std::string& bytes) const {
  // A failed assertion returns from this helper only; the calling test runs on.
  ASSERT_TRUE(kvo::writeFileAtomic(path(name), bytes));
}

int SceneTest::read(Kvo1MakeClass& model, const std::string& bytes) const {
  return kvotest::writeAndReadNetwork(model, bytes, path("Scene000.kvo1"));
}

// Pushes one entry onto every parallel vector, so one index means the same post in each.
void SignRecords::add(int seg, float px, float py, int group, int number) {
  s.push_back(seg);
  x.push_back(px);
  y.push_back(py);
  a.push_back(0);
  g1.push_back(0);
  n1.push_back(0);
  g2.push_back(static_cast<std::int8_t>(group));
  n2.push_back(static_cast<std::int8_t>(number));
  g3.push_back(0);
  n3.push_back(0);
  b.push_back(1);
  r.push_back(0);
  num.push_back(0);
}

void SignRecords::install(Kvo1MakeClass& m) {
  ref.clear();
  for (int seg = 1; seg <= m.l_st; ++seg) {
    m.zbeg[seg] = static_cast<std::int16_t>(ref.size());
    for (std::size_t z = 0; z < s.size(); ++z)
      if (s[z] == seg) ref.push_back(static_cast<std::uint16_t>(z));
    // Inclusive end: posts on segments 1, 2, 1 give ref {0, 2, 1}, with ranges 0..1 and 2..2. A
    // segment without posts ends one before its start.
    m.zend[seg] = static_cast<std::int16_t>(ref.size()) - 1;
  }
  // A later add may reallocate the vectors and leave these pointers dangling, so install again
  // after adding.
  m.z1_s = s.data();
  m.z1_x = x.data();
  m.z1_y = y.data();
  m.z1_a = a.data();
  m.z1g1 = g1.data();
  m.z1n1 = n1.data();
  m.z1g2 = g2.data();
  m.z1n2 = n2.data();
  m.z1g3 = g3.data();
  m.z1n3 = n3.data();
  m.z1_b = b.data();
  m.z1_r = r.data();
  m.z1_n = num.data();
  m.zref = ref.data();
  // Last index, not a count: -1 when empty.
  m.l_zref = static_cast<int>(ref.size()) - 1;
  m.l_z1arr = static_cast<int>(s.size()) - 1;
}

void SignRecords::remove(Kvo1MakeClass& m) {
  m.z1_s = nullptr;
  m.z1_x = m.z1_y = m.z1_a = nullptr;
  m.z1g1 = m.z1n1 = m.z1g2 = m.z1n2 = m.z1g3 = m.z1n3 = m.z1_b = m.z1_r = nullptr;
  m.z1_n = nullptr;
  m.zref = nullptr;
  m.l_z1arr = m.l_zref = -1;
}

namespace {
class NamedNodes : public osg::NodeVisitor {
 public:
  // Visits all children, so LOD levels and switched-off branches are searched too.
  explicit NamedNodes(std::string name) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name_(std::move(name)) {}
  void apply(osg::Node& n) override {
    if (n.getName() == name_) found.push_back(&n);
    // Without this call the search would stop at the first node.
    traverse(n);
  }
  std::vector<osg::Node*> found;

 private:
  std::string name_;
};
}  // namespace

std::vector<osg::Node*> findAllNamed(osg::Node* root, const std::string& name) {
  NamedNodes v(name);
  if (root) root->accept(v);
  return v.found;
}

scenegen::Network codedTJunction() {
  scenegen::Network net;
  net.add(0, 0, 100, 0, 2, -5, 0);
  net.add(100, 0, 200, 0, 2, -5, 0);
  net.add(100, 0, 100, 100, 1, 3, 100);
  net.code(1, 950);
  net.code(3, 2050);
  net.code(1, -912);
  net.link();
  return net;
}

void patchI16(std::string& b, std::size_t at, std::int16_t v) {
  std::string s;
  scenegen::putI16(s, v);
  // Keeps the length only if both bytes exist; at the very end it would append, and beyond it
  // replace throws.
  b.replace(at, 2, s);
}
void patchI32(std::string& b, std::size_t at, std::int32_t v) {
  std::string s;
  scenegen::putI32(s, v);
  b.replace(at, 4, s);
}
void patchF32(std::string& b, std::size_t at, float v) {
  std::string s;
  scenegen::putF32(s, v);
  b.replace(at, 4, s);
}
