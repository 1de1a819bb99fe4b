/*
 * Gives a test a working folder, a street network emptied of earlier tests' data, and a scene
 * model read back from a generated network file. build() keeps an untouched copy of the model as
 * it was read. The setters that follow point columns of the working model at vectors the fixture
 * owns, so the untouched copy is put back before the model is freed. Call build() before the
 * setters, because building again drops the arrays they installed.
 */
#include "streets_fixture.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include <kvo/files.h>
#include "scene_network.h"

namespace {

// Supplies a default-constructed value to assign from; the assignment in SetUp copies only its
// manager part.
struct EmptyNetwork : zelvutils::VornStreetManager {};

}  // namespace

void RoadnetTest::SetUp() {
  // The process's street network keeps what earlier tests added to it (the
  // buildings accumulate), so each test starts from an empty one.
  m() = EmptyNetwork();
  // A fatal failure here makes gtest skip the test body but still run TearDown, which then finds
  // read_ false and frees no model.
  ASSERT_TRUE(dir_.enter());
}

void RoadnetTest::TearDown() {
  if (read_) {
    // The setters may have left pointers into keep_ in model_. Restoring saved_ first means
    // KVOfreeSt works on the reader's arrays, while the vectors are released with the fixture.
    model_ = saved_;
    model_.KVOfreeSt();
  }
  dir_.leave();
}

void RoadnetTest::put(const std::string& name, const std::string& bytes) const {
  ASSERT_TRUE(kvo::writeFileAtomic(path(name), bytes));
}

void RoadnetTest::build(const scenegen::Network& net) {
  if (read_) {
    model_ = saved_;
    model_.KVOfreeSt();
  }
  ASSERT_EQ(kvotest::writeAndReadNetwork(model_, net.bytes(), path("Scene000.kvo1")), 0);
  // The copy must be taken before any setter runs, while the pointers are still those the reader
  // left.
  saved_ = model_;
  read_ = true;
  m().init(&model_);
}

void RoadnetTest::buildCarStreets(const scenegen::Network& net) {
  build(net);
  m().initExtraLanes(&model_);
  for (zelvutils::VornStreetSegment* s : m().getSegments()) {
    s->computeStreetEnd(true);
    s->computeStreetEnd(false);
  }
}

void RoadnetTest::setSigns(const std::vector<SignEntry>& s) {
  column(model_.z1_s, s, &SignEntry::seg);
  column(model_.z1_x, s, &SignEntry::x);
  column(model_.z1_y, s, &SignEntry::y);
  column(model_.z1g1, s, &SignEntry::g1);
  column(model_.z1n1, s, &SignEntry::n1);
  column(model_.z1g2, s, &SignEntry::g2);
  column(model_.z1n2, s, &SignEntry::n2);
  column(model_.z1g3, s, &SignEntry::g3);
  column(model_.z1n3, s, &SignEntry::n3);
  column(model_.z1_b, s, &SignEntry::b);
  column(model_.z1_r, s, &SignEntry::r);
  // The model keeps the last index, not the count: two signs give 1 and an empty list gives -1.
  model_.l_z1arr = static_cast<int>(s.size()) - 1;
}

void RoadnetTest::setArrows(const std::vector<ArrowEntry>& a) {
  column(model_.mac_s, a, &ArrowEntry::seg);
  column(model_.mac_k, a, &ArrowEntry::k);
  column(model_.mac_t, a, &ArrowEntry::t);
  column(model_.mac_b, a, &ArrowEntry::b);
  column(model_.mac_x, a, &ArrowEntry::x);
  column(model_.mac_y, a, &ArrowEntry::y);
  model_.l_mac = static_cast<int>(a.size()) - 1;
}

void RoadnetTest::setStops(const std::vector<scenegen::TasRecord>& s) {
  using scenegen::TasRecord;
  column(model_.tas_tip, s, &TasRecord::tip);
  column(model_.tas_dbl, s, &TasRecord::dbl);
  column(model_.tas_nst, s, &TasRecord::nst);
  column(model_.tas_x1, s, &TasRecord::x1);
  column(model_.tas_y1, s, &TasRecord::y1);
  column(model_.tas_x2, s, &TasRecord::x2);
  column(model_.tas_y2, s, &TasRecord::y2);
  model_.l_tas = static_cast<int>(s.size()) - 1;
}

void RoadnetTest::setIslands(const std::vector<IslandEntry>& is) {
  std::vector<std::int16_t> n;
  std::vector<std::uint8_t> b;
  // pts holds six x, y pairs, so column() cannot pick them out by member. Even entries of c
  // collect x and odd ones y: the third point (k = 2) comes from c[4] and c[5].
  std::vector<float> c[12];
  for (const IslandEntry& e : is) {
    n.push_back(e.n);
    b.push_back(e.b);
    for (int k = 0; k < 12; ++k) c[k].push_back(e.pts[k]);
  }
  model_.isla_n = store(n);
  model_.isla_b = store(b);
  float** xs[6] = {&model_.isla1x, &model_.isla2x, &model_.isla3x, &model_.isla4x, &model_.isla5x, &model_.isla6x};
  float** ys[6] = {&model_.isla1y, &model_.isla2y, &model_.isla3y, &model_.isla4y, &model_.isla5y, &model_.isla6y};
  for (int k = 0; k < 6; ++k) {
    *xs[k] = store(c[2 * k]);
    *ys[k] = store(c[2 * k + 1]);
  }
  model_.l_isla = static_cast<int>(is.size()) - 1;
}

void RoadnetTest::setLines(const std::vector<LineEntry>& l, LineArrays to) {
  // The members of `to` are addresses of the model's own pointers, so column() redirects the model
  // itself and not a local copy.
  column(*to.seg, l, &LineEntry::seg);
  column(*to.x1, l, &LineEntry::x1);
  column(*to.y1, l, &LineEntry::y1);
  column(*to.x2, l, &LineEntry::x2);
  column(*to.y2, l, &LineEntry::y2);
  *to.last = static_cast<int>(l.size()) - 1;
}

void RoadnetTest::setCrossings(const std::vector<LineEntry>& l) {
  setLines(l, {&model_.mms_s, &model_.mms_x1, &model_.mms_y1, &model_.mms_x2, &model_.mms_y2, &model_.l_mms});
}

void RoadnetTest::setBumps(const std::vector<LineEntry>& l) {
  setLines(l, {&model_.mdn_s, &model_.mdn_x1, &model_.mdn_y1, &model_.mdn_x2, &model_.mdn_y2, &model_.l_mdn});
}

void RoadnetTest::setSolids(const std::vector<LineEntry>& l) {
  // One group per line: each group begins and ends at its own line.
  std::vector<std::int32_t> index;
  for (std::size_t k = 0; k < l.size(); ++k) index.push_back(static_cast<int>(k));
  column(model_.asol, l, &LineEntry::seg);
  // First and last piece of each group: three lines give 0, 1, 2 in both arrays, each with storage
  // of its own.
  model_.fsol = store(index);
  model_.lsol = store(index);
  column(model_.x1sol, l, &LineEntry::x1);
  column(model_.y1sol, l, &LineEntry::y1);
  column(model_.x2sol, l, &LineEntry::x2);
  column(model_.y2sol, l, &LineEntry::y2);
  model_.l_asol = static_cast<int>(l.size()) - 1;
  model_.l_xsol = static_cast<int>(l.size()) - 1;
}
