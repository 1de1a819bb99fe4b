#pragma once
// A test in a fresh working folder with a scene model read from a
// generated street network and the street network built from it. Arrays
// the street-network file does not carry (signs, arrows, stops, islands,
// crossings, bumps, solid pieces) are filled in memory through Arrays and
// handed back to the model's own state at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <roadnet/VornStreetManager.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "test_util.h"

struct SignEntry {
  int seg;
  float x, y;
  int g1, n1, g2 = 0, n2 = 0, g3 = 0, n3 = 0;
  int r = 0;  // lane position; -1 temporary
  int b = 0;
};
struct ArrowEntry {
  int seg, k;
  float x, y;
  int t, b;
};
struct IslandEntry {
  int n;  // signed segment number
  int b;
  float pts[12];
};
struct LineEntry {
  int seg;
  float x1, y1, x2, y2;
};

class RoadnetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return dir_ / name; }
  void put(const std::string& name, const std::string& bytes) const;
  // Reads the network into model_ and runs init.
  void build(const scenegen::Network& net);
  // build(), then what the running simulator adds: the extra lanes (which
  // also draw the junction kerbs) and every segment's street ends.
  void buildCarStreets(const scenegen::Network& net);
  zelvutils::VornStreetManager& m() { return *zelvutils::VornStreetManager::instance(); }
  zelvutils::VornStreetSegment* seg(int id) { return m().getSegmentById(id); }

  void setSigns(const std::vector<SignEntry>& signs);
  void setArrows(const std::vector<ArrowEntry>& arrows);
  void setStops(const std::vector<scenegen::TasRecord>& stops);
  void setIslands(const std::vector<IslandEntry>& islands);
  void setCrossings(const std::vector<LineEntry>& lines);
  void setBumps(const std::vector<LineEntry>& lines);
  // Solid pieces: one group per entry.
  void setSolids(const std::vector<LineEntry>& lines);

  // Storage that outlives the arrays pointing into it.
  template <class T>
  T* store(std::vector<T> v) {
    keep_.emplace_back(new Holder<T>(std::move(v)));
    return static_cast<Holder<T>*>(keep_.back().get())->v.data();
  }
  // Stores one member of every entry as the model array `to`.
  template <class T, class E, class M>
  void column(T*& to, const std::vector<E>& entries, M E::*member) {
    std::vector<T> v;
    for (const E& e : entries) v.push_back(static_cast<T>(e.*member));
    to = store(std::move(v));
  }

  kvotest::WorkFolder dir_;
  Kvo1MakeClass model_;
  Kvo1MakeClass saved_;

 private:
  // Where a kind of line goes in the model: its segments, end points and
  // last index.
  struct LineArrays {
    std::int16_t** seg;
    float **x1, **y1, **x2, **y2;
    std::int32_t* last;
  };
  void setLines(const std::vector<LineEntry>& l, LineArrays to);

  struct Base {
    virtual ~Base() = default;
  };
  template <class T>
  struct Holder : Base {
    explicit Holder(std::vector<T> x) : v(std::move(x)) {}
    std::vector<T> v;
  };
  std::deque<std::unique_ptr<Base>> keep_;
  bool read_ = false;
};
