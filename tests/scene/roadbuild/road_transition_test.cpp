// Width transitions: which ends of which side step back, the diagonal
// curb, pavement and lawn pieces, and the checks of codes and neighbours.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include "road_fixture.h"

using namespace kvo1make;

namespace {

// Three segments in a row along x; the middle one carries the code.
class Transition : public RoadTest {
 protected:
  void make(std::int16_t code, bool reversedFirst = false) {
    scenegen::Network net;
    if (reversedFirst)
      net.add(100, 0, 0, 0, 1, 0, 4);
    else
      net.add(0, 0, 100, 0, 1, 0, 4);
    net.add(100, 0, 200, 0, 1, 0, 4);
    net.add(200, 0, 300, 0, 1, 0, 4);
    net.code(2, code);
    net.link();
    load(net);
    ASSERT_TRUE(fit(2));
    rb_.busPocket = false;
    geode_ = new osg::Geode;
    lawn_ = new osg::MatrixTransform;
  }
  void run(short tipM, short tipP) {
    model_.KVOtrapCount(2, tipM, tipP, geode_.get(), lawn_.get());
  }
  const osg::Vec3Array& verts(unsigned k) const {
    return *static_cast<const osg::Vec3Array*>(geode_->getDrawable(k)->asGeometry()->getVertexArray());
  }
  osg::ref_ptr<osg::Geode> geode_;
  osg::ref_ptr<osg::MatrixTransform> lawn_;
};

struct CodeCase {
  std::int16_t code;
  int ends;  // bit 1: end 1, bit 2: end 2
};

class TransitionCodes : public Transition, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(TransitionCodes, LastDigitPicksTheEnds) {
  const CodeCase& c = GetParam();
  make(c.code);
  const bool side1 = c.code > 0;
  double* lines[3] = {side1 ? rb_.br1i : rb_.br2i, side1 ? rb_.tr1i : rb_.tr2i,
                      side1 ? rb_.ga1i : rb_.ga2i};
  double before[3][4];
  for (int l = 0; l < 3; ++l)
    for (int k = 0; k < 4; ++k) before[l][k] = lines[l][k];
  const double* other = side1 ? rb_.br2i : rb_.br1i;
  const std::vector<double> otherBefore(other, other + 4);
  run(side1 ? -1 : c.code, side1 ? c.code : -1);
  // dskos = 3 x 4 m: the start moves 12 m towards end 2, the end 12 m back.
  for (int l = 0; l < 3; ++l) {
    EXPECT_NEAR(lines[l][0], before[l][0] + ((c.ends & 1) ? 12 : 0), 1e-9) << l;
    EXPECT_NEAR(lines[l][2], before[l][2] - ((c.ends & 2) ? 12 : 0), 1e-9) << l;
    EXPECT_EQ(lines[l][1], before[l][1]);
    EXPECT_EQ(lines[l][3], before[l][3]);
  }
  EXPECT_EQ(std::vector<double>(other, other + 4), otherBefore);
  const unsigned n = (c.ends & 1 ? 1u : 0u) + (c.ends & 2 ? 1u : 0u);
  // Per end: curb sides, curb top, pavement quad; one lawn piece.
  EXPECT_EQ(geode_->getNumDrawables(), 3 * n);
  EXPECT_EQ(lawn_->getNumChildren(), n);
  EXPECT_EQ(tu_.ga_zab, 4);
  EXPECT_TRUE(boxes_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, TransitionCodes,
    ::testing::Values(CodeCase{911, 1}, CodeCase{912, 2}, CodeCase{913, 1}, CodeCase{914, 2},
                      CodeCase{915, 3}, CodeCase{916, 3}, CodeCase{917, 0}, CodeCase{918, 0},
                      CodeCase{919, 0}, CodeCase{920, 0}, CodeCase{925, 3}, CodeCase{936, 3},
                      CodeCase{-911, 1}, CodeCase{-914, 2}, CodeCase{-916, 3}),
    [](const auto& i) {
      const int v = i.param.code;
      return v < 0 ? "m" + std::to_string(-v) : "p" + std::to_string(v);
    });

TEST_F(Transition, DiagonalRunsToTheNeighboursContinuingCurb) {
  // The neighbour runs the same way (its side 1 continues side 1) or the
  // other way (its side 2 does): either way the curb point lies at y = 4.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    make(911, reversed);
    run(-1, 911);
    ASSERT_EQ(geode_->getNumDrawables(), 3u);
    const osg::Vec3Array& quad = verts(2);  // pavement: curb end, G, T, pavement end
    EXPECT_EQ(quad[0].x(), 112.0f);
    EXPECT_EQ(quad[0].y(), 8.0f);
    EXPECT_EQ(quad[1].x(), 100.0f);
    EXPECT_EQ(quad[1].y(), 4.0f);
    EXPECT_EQ(quad[2].y(), 14.0f);  // the neighbour's pavement edge
  }
}

TEST_F(Transition, BusPocketGetsNoLawnAndKeepsItsLawnMode) {
  make(915);
  rb_.busPocket = true;
  run(-1, 915);
  EXPECT_EQ(lawn_->getNumChildren(), 0u);
  EXPECT_EQ(geode_->getNumDrawables(), 6u);
  EXPECT_EQ(tu_.ga_zab, 4);
}

TEST_F(Transition, CurbShorterThanTheTransitionPlusOneMetreIsFatal) {
  make(911);
  rb_.br1i[0] = 100, rb_.br1i[2] = 113.0;
  run(-1, 911);
  EXPECT_NEAR(rb_.br1i[0], 112.0, 1e-9);
  rb_.br1i[0] = 100, rb_.br1i[2] = 112.99;
  EXPECT_EXIT(run(-1, 911), ::testing::ExitedWithCode(2),
              "kvomake05\\(KVOtrapCount\\): dlen < dskos \\+ 1.0 \\(tip_p\\)");
}

TEST_F(Transition, CodesOutsideTheRangeAreFatal) {
  make(911);
  EXPECT_EXIT(run(-1, 937), ::testing::ExitedWithCode(2), "tip_p<911 or tip_p>936");
  EXPECT_EXIT(run(-1, 910), ::testing::ExitedWithCode(2), "tip_p<911 or tip_p>936");
  EXPECT_EXIT(run(-937, -1), ::testing::ExitedWithCode(2), "tip_m<-936 or tip_m>-911");
  run(-1, -1);  // nothing asked
  EXPECT_EQ(geode_->getNumDrawables(), 0u);
}

struct ErrorCase {
  std::int16_t code;
  int seg, end;  // link cleared: c1st / c2st of seg
  int error;
};

class TransitionNeighbours : public Transition, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(TransitionNeighbours, StructureErrors) {
  const ErrorCase& c = GetParam();
  make(c.code);
  (c.end == 1 ? model_.c1st : model_.c2st)[c.seg] = 0;
  const bool side1 = c.code > 0;
  EXPECT_EXIT(run(side1 ? -1 : c.code, side1 ? c.code : -1), ::testing::ExitedWithCode(2),
              "contact structure error-" + std::to_string(c.error) + "([^0-9]|$)");
}

// Segment 2's own link missing, or its neighbour (1 before, 3 after) not
// pointing back.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransitionNeighbours,
    ::testing::Values(ErrorCase{911, 2, 1, 1}, ErrorCase{911, 1, 2, 2}, ErrorCase{-913, 2, 1, 3},
                      ErrorCase{-913, 1, 2, 4}, ErrorCase{912, 2, 2, 5}, ErrorCase{912, 3, 1, 6},
                      ErrorCase{-914, 2, 2, 7}, ErrorCase{-914, 3, 1, 8}, ErrorCase{915, 2, 1, 9},
                      ErrorCase{915, 2, 2, 10}, ErrorCase{915, 1, 2, 11}, ErrorCase{915, 3, 1, 12},
                      ErrorCase{-916, 2, 1, 13}, ErrorCase{-916, 2, 2, 14},
                      ErrorCase{-916, 1, 2, 15}, ErrorCase{-916, 3, 1, 16}),
    [](const auto& i) { return "error" + std::to_string(i.param.error); });

}  // namespace
