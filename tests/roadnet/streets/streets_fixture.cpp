#include "streets_fixture.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "kvo/files.h"

namespace {

struct EmptyNetwork : zelvutils::VornStreetManager {};

}  // namespace

void RoadnetTest::SetUp() {
  // The process's street network keeps what earlier tests added to it (the
  // buildings accumulate), so each test starts from an empty one.
  m() = EmptyNetwork();
  ASSERT_TRUE(dir_.enter());
}

void RoadnetTest::TearDown() {
  if (read_) {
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
  ASSERT_TRUE(net.write(path("Scene000.kvo1")));
  std::FILE* f = std::fopen(path("Scene000.kvo1").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(model_.KVOreadScene(1, "Scene000.kvo1", f), 0);
  std::fclose(f);
  saved_ = model_;
  read_ = true;
  m().init(&model_);
}

void RoadnetTest::setSigns(const std::vector<SignEntry>& s) {
  std::vector<std::int32_t> seg;
  std::vector<float> x, y;
  std::vector<std::int8_t> g1, n1, g2, n2, g3, n3, b, r;
  for (const SignEntry& e : s) {
    seg.push_back(e.seg);
    x.push_back(e.x);
    y.push_back(e.y);
    g1.push_back(e.g1);
    n1.push_back(e.n1);
    g2.push_back(e.g2);
    n2.push_back(e.n2);
    g3.push_back(e.g3);
    n3.push_back(e.n3);
    b.push_back(e.b);
    r.push_back(e.r);
  }
  model_.z1_s = store(seg);
  model_.z1_x = store(x);
  model_.z1_y = store(y);
  model_.z1g1 = store(g1);
  model_.z1n1 = store(n1);
  model_.z1g2 = store(g2);
  model_.z1n2 = store(n2);
  model_.z1g3 = store(g3);
  model_.z1n3 = store(n3);
  model_.z1_b = store(b);
  model_.z1_r = store(r);
  model_.l_z1arr = static_cast<int>(s.size()) - 1;
}

void RoadnetTest::setArrows(const std::vector<ArrowEntry>& a) {
  std::vector<std::int16_t> seg;
  std::vector<std::int8_t> k, t, b;
  std::vector<float> x, y;
  for (const ArrowEntry& e : a) {
    seg.push_back(e.seg);
    k.push_back(e.k);
    t.push_back(e.t);
    b.push_back(e.b);
    x.push_back(e.x);
    y.push_back(e.y);
  }
  model_.mac_s = store(seg);
  model_.mac_k = store(k);
  model_.mac_t = store(t);
  model_.mac_b = store(b);
  model_.mac_x = store(x);
  model_.mac_y = store(y);
  model_.l_mac = static_cast<int>(a.size()) - 1;
}

void RoadnetTest::setStops(const std::vector<scenegen::TasRecord>& s) {
  std::vector<std::uint8_t> tip, dbl;
  std::vector<std::int16_t> nst;
  std::vector<float> x1, y1, x2, y2;
  for (const auto& e : s) {
    tip.push_back(e.tip);
    dbl.push_back(e.dbl);
    nst.push_back(e.seg);
    x1.push_back(e.x1);
    y1.push_back(e.y1);
    x2.push_back(e.x2);
    y2.push_back(e.y2);
  }
  model_.tas_tip = store(tip);
  model_.tas_dbl = store(dbl);
  model_.tas_nst = store(nst);
  model_.tas_x1 = store(x1);
  model_.tas_y1 = store(y1);
  model_.tas_x2 = store(x2);
  model_.tas_y2 = store(y2);
  model_.l_tas = static_cast<int>(s.size()) - 1;
}

void RoadnetTest::setIslands(const std::vector<IslandEntry>& is) {
  std::vector<std::int16_t> n;
  std::vector<std::uint8_t> b;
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
  std::vector<std::int16_t> s;
  std::vector<float> x1, y1, x2, y2;
  for (const LineEntry& e : l) {
    s.push_back(e.seg);
    x1.push_back(e.x1);
    y1.push_back(e.y1);
    x2.push_back(e.x2);
    y2.push_back(e.y2);
  }
  *to.seg = store(s);
  *to.x1 = store(x1);
  *to.y1 = store(y1);
  *to.x2 = store(x2);
  *to.y2 = store(y2);
  *to.last = static_cast<int>(l.size()) - 1;
}

void RoadnetTest::setCrossings(const std::vector<LineEntry>& l) {
  setLines(l, {&model_.mms_s, &model_.mms_x1, &model_.mms_y1, &model_.mms_x2, &model_.mms_y2, &model_.l_mms});
}

void RoadnetTest::setBumps(const std::vector<LineEntry>& l) {
  setLines(l, {&model_.mdn_s, &model_.mdn_x1, &model_.mdn_y1, &model_.mdn_x2, &model_.mdn_y2, &model_.l_mdn});
}

void RoadnetTest::setSolids(const std::vector<LineEntry>& l) {
  std::vector<std::int32_t> a, f, last;
  std::vector<float> x1, y1, x2, y2;
  for (std::size_t k = 0; k < l.size(); ++k) {
    a.push_back(l[k].seg);
    f.push_back(static_cast<int>(k));
    last.push_back(static_cast<int>(k));
    x1.push_back(l[k].x1);
    y1.push_back(l[k].y1);
    x2.push_back(l[k].x2);
    y2.push_back(l[k].y2);
  }
  model_.asol = store(a);
  model_.fsol = store(f);
  model_.lsol = store(last);
  model_.x1sol = store(x1);
  model_.y1sol = store(y1);
  model_.x2sol = store(x2);
  model_.y2sol = store(y2);
  model_.l_asol = static_cast<int>(l.size()) - 1;
  model_.l_xsol = static_cast<int>(l.size()) - 1;
}
