#pragma once
// A test running in a fresh working folder, with a scene model and the
// means to read generated files into it.
#include <gtest/gtest.h>

#include <osg/Node>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "scene_network.h"
#include "test_util.h"

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return dir_ / name; }
  void put(const std::string& name, const std::string& bytes) const;
  // Writes bytes as "Scene000.kvo1" and reads them into model.
  int read(Kvo1MakeClass& model, const std::string& bytes) const;
  // Reads the working folder's "Scene000.kvo1" into model.
  int readScene(Kvo1MakeClass& model) const { return kvotest::readNetwork(model, path("Scene000.kvo1")); }
  int read(Kvo1MakeClass& model, const scenegen::Network& net) const { return read(model, net.bytes()); }

  kvotest::WorkFolder dir_;
};

// Sign records put straight into a model's arrays (group and number in
// the second slot); the arrays point into the records while installed.
struct SignRecords {
  std::vector<std::int32_t> s;
  std::vector<float> x, y, a;
  std::vector<std::int8_t> g1, n1, g2, n2, g3, n3, b, r;
  std::vector<std::int16_t> num;
  std::vector<std::uint16_t> ref;

  void add(int seg, float px, float py, int group, int number);
  // Puts the records into m; each segment's range covers its own records.
  void install(Kvo1MakeClass& m);
  // Takes the records out of m again.
  static void remove(Kvo1MakeClass& m);
};

// Every node below root (and root itself) of the given name, in the order
// a traversal meets them; none without a root.
std::vector<osg::Node*> findAllNamed(osg::Node* root, const std::string& name);

// Expects entries from, from + 1, ... of a model array to hold the values
// given, naming the index of each that does not.
template <class Array, class V>
void expectEntries(const Array& array, std::initializer_list<V> values, int from = 0) {
  int i = from;
  for (const V& v : values) {
    EXPECT_EQ(array[i], v) << "at " << i;
    ++i;
  }
}

// Segments 1 and 2 along x, 3 leaving north from their joint: a T
// junction. Codes on 1 and 3, appended interleaved as an editor would.
scenegen::Network codedTJunction();

void patchI16(std::string& b, std::size_t at, std::int16_t v);
void patchI32(std::string& b, std::size_t at, std::int32_t v);
void patchF32(std::string& b, std::size_t at, float v);
