// The animation graphs, the texture array and the sprite quad of a kind.
#include <gtest/gtest.h>

#include <osg/BlendFunc>
#include <osg/Geometry>

#include <string>
#include <vector>

#include "bipeds_fixture.h"

namespace {

using bipedtest::BipedDataTest;
using bipedtest::KindShape;
using namespace zelvutils;

// Takes a kind the whole way from generated folders through scan and description to the factory.
// The tests then compare image pointers, not colours, so they prove that the factory shows the
// very images the description loaded.
class BipedGraphTest : public BipedDataTest {
 protected:
  // Builds kind 1 of shape; the factory's "All frames" line goes to out.
  osg::ref_ptr<BipedAnimationsFactory> build(const KindShape& shape, int split = 12, std::string* out = nullptr) {
    // The order is fixed: the folders must exist before the scan, and the description is built
    // from what the scan found.
    makeKind(1, shape);
    BipedScan s;
    EXPECT_TRUE(scan(s));
    // Held in the fixture so that the description outlives build and its frames can still be
    // compared with the factory's.
    desc_ = new BipedDescription(1, s, settings(split));
    EXPECT_TRUE(desc_->usable());
    // Captured around the constructor alone, so the text contains nothing printed by the scan or
    // the description.
    testing::internal::CaptureStdout();
    osg::ref_ptr<BipedAnimationsFactory> f = new BipedAnimationsFactory(desc_.get());
    const std::string text = testing::internal::GetCapturedStdout();
    if (out) *out = text;
    return f;
  }
  // The frames an animation shows.
  static std::vector<osg::Image*> shown(const BipedAnimationsFactory& f, const BipedAnimation& a) {
    std::vector<osg::Image*> r;
    // An animation holds no images itself. Its frame i is turned into an index into the factory's
    // common image list, which is looked up here.
    for (int i = 0; i < a.frameCount(); ++i) r.push_back(f.images()[a.textureFrameIndex(i)].get());
    return r;
  }
  // The description's frames as plain pointers, comparable with shown. With reverse set they run
  // backwards, as an animation that plays a transition back must show them.
  static std::vector<osg::Image*> raw(const BipedDescription::Frames& f, bool reverse = false) {
    std::vector<osg::Image*> r;
    for (const auto& i : f) r.push_back(i.get());
    if (reverse) std::reverse(r.begin(), r.end());
    return r;
  }
  static std::vector<int> ids(const std::vector<BipedAnimation*>& l) {
    std::vector<int> r;
    for (const BipedAnimation* a : l) r.push_back(a->id());
    return r;
  }
  osg::ref_ptr<BipedDescription> desc_;
};

// One row of the expected graph. The row's position in the list is the animation's id, and next
// holds the ids that may follow, in the order the factory links them.
struct Expected {
  AnimationType type;
  int index;
  std::vector<int> next;
};

// The same graph is expected in all four views, with ids counting from 0 in each. Successors are
// checked by address as well as by id, because a link into another view would carry a
// right-looking id.
void checkGraph(const BipedAnimationsFactory& f, const std::vector<Expected>& want) {
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE("view " + std::to_string(v));
    const BipedAnimationList& l = f.animations(static_cast<OrientationType>(v));
    // Stops here on a size mismatch, as the loop below indexes the list by the expected count.
    ASSERT_EQ(l.size(), want.size());
    for (size_t id = 0; id < want.size(); ++id) {
      SCOPED_TRACE("id " + std::to_string(id));
      EXPECT_EQ(l[id]->id(), static_cast<int>(id));
      EXPECT_EQ(l[id]->type(), want[id].type);
      EXPECT_EQ(l[id]->index(), want[id].index);
      std::vector<int> next;
      for (const BipedAnimation* a : l[id]->successors()) {
        next.push_back(a->id());
        EXPECT_EQ(a, l[a->id()].get());  // the same view's animation
      }
      EXPECT_EQ(next, want[id].next);
    }
  }
}

// The cycle reads: walk 0, stop 2, still 4. From there start 3 leads back to the walk, or 5 leads
// to pose 1. The pose returns to still through 6, or plays the standing animation out with 7 and
// back with 8, ending in the pose again.
TEST_F(BipedGraphTest, OnePoseWithOneStandingAnimation) {
  checkGraph(*build(KindShape{15, 1, {1}}), {
                                                {AnimWalk, 10, {2}},
                                                {AnimPose, 0, {6, 7}},
                                                {AnimWalkStop, -1, {4}},
                                                {AnimWalkStart, -1, {0}},
                                                {AnimWalkStill, 1, {5, 3}},
                                                {AnimWalkToPose, -1, {1}},
                                                {AnimPoseToWalk, -1, {4}},
                                                {AnimStandOut, -1, {8}},
                                                {AnimStandBack, -1, {1}},
                                            });
}

// Pairs come in the order 0-1, 0-2, 1-2, each giving an upward and then a downward animation, ids
// 9 to 14. Pose 1 (id 2) can therefore go down by 10, up by 13, or into its own standing animation
// 15. Poses 0 and 2 have none.
TEST_F(BipedGraphTest, ThreePosesLinkEveryPairBothWays) {
  checkGraph(*build(KindShape{15, 3, {0, 1}}), {
                                                   {AnimWalk, 10, {4}},
                                                   {AnimPose, 0, {8, 9, 11}},
                                                   {AnimPose, 1, {10, 13, 15}},
                                                   {AnimPose, 2, {12, 14}},
                                                   {AnimWalkStop, -1, {6}},
                                                   {AnimWalkStart, -1, {0}},
                                                   {AnimWalkStill, 1, {7, 5}},
                                                   {AnimWalkToPose, -1, {1}},
                                                   {AnimPoseToWalk, -1, {6}},
                                                   {AnimPoseToPose, -1, {2}},  // 0 up to 1
                                                   {AnimPoseToPose, -1, {1}},  // 1 down to 0
                                                   {AnimPoseToPose, -1, {3}},  // 0 up to 2
                                                   {AnimPoseToPose, -1, {1}},
                                                   {AnimPoseToPose, -1, {3}},  // 1 up to 2
                                                   {AnimPoseToPose, -1, {2}},
                                                   {AnimStandOut, -1, {16}},
                                                   {AnimStandBack, -1, {2}},
                                               });
}

TEST_F(BipedGraphTest, FramesOfEveryAnimation) {
  // Two split points show which animations depend on the split: only the stop and start parts of
  // the walk change with it.
  for (int split : {12, 6}) {
    SCOPED_TRACE("walkSplitFrame " + std::to_string(split));
    // Sixteen walk frames are one more than the start part may use, so the last frame appears in
    // the full walk but must not appear in animation 5.
    osg::ref_ptr<BipedAnimationsFactory> f = build(KindShape{16, 3, {0, 0, 1}}, split);
    const BipedDescription& d = *desc_;
    for (int v = 0; v < 4; ++v) {
      const BipedAnimationList& l = f->animations(static_cast<OrientationType>(v));
      const std::vector<osg::Image*> walk = raw(d.walkFrames(1, v));
      const std::vector<osg::Image*> toPose = raw(d.walkToPoseFrames(0, v));
      const std::vector<osg::Image*> up12 = raw(d.poseTransitionFrames(1, 2, v));
      const std::vector<osg::Image*> stand = raw(d.standFrames(1, 2, v));
      // The still image of pose 2 is the last frame of the change from pose 0 to 2. Pose 0 has no
      // such change and takes the last walk-to-pose frame.
      osg::Image* still2 = raw(d.poseTransitionFrames(0, 2, v)).back();
      EXPECT_EQ(shown(*f, *l[0]), walk);
      EXPECT_EQ(shown(*f, *l[1]), std::vector<osg::Image*>{toPose.back()});
      EXPECT_EQ(shown(*f, *l[3]), std::vector<osg::Image*>{still2});
      EXPECT_EQ(shown(*f, *l[4]), std::vector<osg::Image*>(walk.begin(), walk.begin() + split));
      // With split 12 the start shows frames 12 to 14, three in all; with split 6 it shows 6 to
      // 14, nine. The end at 15 is fixed.
      EXPECT_EQ(shown(*f, *l[5]), std::vector<osg::Image*>(walk.begin() + split, walk.begin() + 15));
      // The standing still image is walk frame 11 for both splits, not the frame just before the
      // split.
      EXPECT_EQ(shown(*f, *l[6]), std::vector<osg::Image*>{walk[11]});
      EXPECT_EQ(shown(*f, *l[7]), toPose);
      EXPECT_EQ(shown(*f, *l[8]), raw(d.walkToPoseFrames(0, v), true));
      EXPECT_EQ(shown(*f, *l[13]), up12);
      EXPECT_EQ(shown(*f, *l[14]), raw(d.poseTransitionFrames(1, 2, v), true));
      // The way out begins with the pose's still image and the way back ends with it, so the
      // sprite joins the pose without a jump. The way back is the standing frames reversed.
      std::vector<osg::Image*> out{still2};
      out.insert(out.end(), stand.begin(), stand.end());
      EXPECT_EQ(shown(*f, *l[15]), out);
      std::vector<osg::Image*> back(stand.rbegin(), stand.rend());
      back.push_back(still2);
      EXPECT_EQ(shown(*f, *l[16]), back);
    }
    EXPECT_EQ(f->animations(OrientFront)[4]->frameCount(), split);
    EXPECT_EQ(f->animations(OrientFront)[5]->frameCount(), 15 - split);
  }
}

TEST_F(BipedGraphTest, OneTextureArrayAndOneQuad) {
  std::string out;
  osg::ref_ptr<BipedAnimationsFactory> f = build(KindShape{15, 3, {1}}, 12, &out);
  // Layers follow one another through the views in the order made.
  int next = 0;
  // The first frame of each animation must follow the last of the one before, across the change of
  // view too. A gap or an overlap would make an animation show another's images.
  for (int v = 0; v < 4; ++v)
    for (const auto& a : f->animations(static_cast<OrientationType>(v))) {
      EXPECT_EQ(a->firstFrame(), next);
      next += a->frameCount();
    }
  // The running total has to equal the image count, so no image is left without an animation. The
  // same total is the printed number and the depth of the texture array.
  ASSERT_EQ(static_cast<int>(f->images().size()), next);
  EXPECT_EQ(out, "All frames " + std::to_string(next) + "\n");

  osg::Geode* g = f->node();
  ASSERT_NE(g, nullptr);
  const osg::StateSet* ss = g->getStateSet();
  auto* tex = dynamic_cast<const osg::Texture2DArray*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->getTextureWidth(), 8);
  EXPECT_EQ(tex->getTextureHeight(), 8);
  EXPECT_EQ(tex->getTextureDepth(), next);
  EXPECT_EQ(tex->getImage(7), f->images()[7].get());
  EXPECT_EQ(tex->getFilter(osg::Texture::MIN_FILTER), osg::Texture::LINEAR);
  EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_T), osg::Texture::CLAMP_TO_EDGE);
  EXPECT_EQ(ss->getRenderingHint(), osg::StateSet::TRANSPARENT_BIN);
  auto* blend = dynamic_cast<const osg::BlendFunc*>(ss->getAttribute(osg::StateAttribute::BLENDFUNC));
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->getSource(), osg::BlendFunc::SRC_ALPHA);
  EXPECT_EQ(blend->getDestination(), osg::BlendFunc::ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(ss->getMode(GL_BLEND), osg::StateAttribute::ON);

  ASSERT_EQ(g->getNumDrawables(), 1u);
  const osg::Geometry* quad = g->getDrawable(0)->asGeometry();
  ASSERT_NE(quad, nullptr);
  // The settings' size is 1.46 by 1.15. The quad uses the full height, 0.575 to each side of the
  // centre, but only a quarter of the width to each side, 0.365, so it is 0.73 wide.
  const float w = static_cast<float>(292 * 0.005), h = static_cast<float>(230 * 0.005);
  const auto* v = dynamic_cast<const osg::Vec3Array*>(quad->getVertexArray());
  const auto* t = dynamic_cast<const osg::Vec2Array*>(quad->getTexCoordArray(0));
  ASSERT_TRUE(v && t);
  // The quad stands upright in the plane x = 0, centred on the origin. Vertices and texture
  // coordinates are compared in order, since each corner has to keep its own coordinate: u grows
  // with y and v with z.
  const std::vector<osg::Vec3> wantV{{0, w / 4, h / 2}, {0, -w / 4, h / 2}, {0, -w / 4, -h / 2}, {0, w / 4, -h / 2}};
  const std::vector<osg::Vec2> wantT{{1, 1}, {0, 1}, {0, 0}, {1, 0}};
  EXPECT_EQ(std::vector<osg::Vec3>(v->begin(), v->end()), wantV);
  EXPECT_EQ(std::vector<osg::Vec2>(t->begin(), t->end()), wantT);
  const auto* da = dynamic_cast<const osg::DrawArrays*>(quad->getPrimitiveSet(0));
  ASSERT_NE(da, nullptr);
  EXPECT_EQ(da->getMode(), static_cast<GLenum>(GL_QUADS));
  EXPECT_EQ(da->getCount(), 4);
  EXPECT_TRUE(quad->getUseVertexBufferObjects());
  EXPECT_FALSE(quad->getUseDisplayList());
}

}  // namespace
