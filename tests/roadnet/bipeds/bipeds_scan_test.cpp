// The scan of the pedestrian data folder and the frames of one kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <kvo/files.h>
#include "bipeds_fixture.h"
#include "hostile_files.h"
#include "test_util.h"

namespace {

using bipedtest::BipedDataTest;
using bipedtest::KindShape;
using zelvutils::BipedDescription;
using zelvutils::BipedScan;

class BipedScanTest : public BipedDataTest {};

TEST_F(BipedScanTest, CountsPlainFoldersAndFailsOnAStrayOne) {
  for (int j = 1; j <= 3; ++j) folder("-_0000" + std::to_string(j) + "/WF01");
  folder("x");
  folder(".hidden");
  testing::internal::CaptureStderr();
  BipedScan s;
  EXPECT_FALSE(scan(s));
  const std::string err = testing::internal::GetCapturedStderr();
  // Four kinds counted: the hidden folder is not one, the stray folder is.
  EXPECT_NE(err.find("Cannot open directory\n\"D:\\dat_qvkvo\\kvo_dat02\\-_00004\\*.*\""), std::string::npos) << err;
  EXPECT_NE(err.find("Error: v_opdir() failed on <D:\\dat_qvkvo\\kvo_dat02\\-_00004>"), std::string::npos) << err;

  std::system(("rm -rf '" + dataDir() + "/x'").c_str());
  ASSERT_TRUE(scan(s));
  EXPECT_EQ(s.kinds, 3);
  EXPECT_EQ(s.lastPose, 2);
}

TEST_F(BipedScanTest, PosesWalksAndStandsByHighestNumberInAnyCase) {
  // Kind 1: highest pose change from pose 1, so 3 poses; standing 2 in pose 0
  // (the highest number, not the count) and 1 in pose 2.
  for (const char* f : {"WF01", "WB03", "P00_P01_F", "P01_P02_F", "S02_P00_F", "S01_P02_F"}) folder(std::string("-_00001/") + f);
  // Kind 2: only the change from pose 0, so 1 pose.
  for (const char* f : {"WF02", "P00_P01_F"}) folder(std::string("-_00002/") + f);
  // Kind 3: kind 1 in lower case.
  for (const char* f : {"wf01", "wb03", "p00_p01_f", "p01_p02_f", "s02_p00_f", "s01_p02_f"}) folder(std::string("-_00003/") + f);
  BipedScan s;
  ASSERT_TRUE(scan(s));
  EXPECT_EQ(s.kinds, 3);
  EXPECT_EQ(s.lastPose, 6);
  EXPECT_EQ(s.walks, (std::vector<short>{0, 3, 2, 3}));
  EXPECT_EQ(s.firstPose, (std::vector<short>{0, 0, 3, 4}));
  EXPECT_EQ(s.lastPoseOfKind, (std::vector<short>{0, 2, 3, 6}));
  EXPECT_EQ(s.stands, (std::vector<short>{2, 0, 1, 0, 2, 0, 1}));
}

TEST_F(BipedScanTest, ProtocolOfOneKind) {
  folder("-_00001/WF01");
  BipedScan s;
  ASSERT_TRUE(scan(s));
  EXPECT_EQ(kvotest::readText("_prtcalc.txt"),
            "\n\nTOTAL l_ped=1 l_pos=0\n"
            "\nArrays by i_ped:\n"
            "  1) arrped_nw[  1]=  1  arrped_pf[  1]=  0  arrped_pl[  1]=  0\n"
            "\nArray by i_pos:\n"
            "  0) arr_pos[  0]=  0\n");
}

TEST_F(BipedScanTest, FailuresAnswerOneWithTheirMessage) {
  struct Case {
    const char* what;
    void (*prepare)(const std::string& dataDir);
    const char* message;
  } cases[] = {
      {"no drive file", [](const std::string&) { std::remove("_p_dat02.txt"); },
       "Cannot open for reading file <_p_dat02.txt>"},
      {"empty drive file", [](const std::string&) { kvotest::writeText("_p_dat02.txt", ""); },
       "Cannot read from file <_p_dat02.txt>"},
      {"no data folder", [](const std::string& d) { std::system(("rm -rf '" + d + "'").c_str()); },
       "Error: v_opdir() failed on <D:\\dat_qvkvo\\kvo_dat02>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvotest::writeText("_p_dat02.txt", "D\n");
    kvo::makeDirs(dataDir());
    c.prepare(dataDir());
    short kinds = 7, last = 7, nw[10], pf[10], pl[10], pos[10];
    testing::internal::CaptureStderr();
    EXPECT_EQ(kvo_calc_ped(false, 10, 10, &kinds, &last, nw, pf, pl, pos), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(kinds, 0);
  }
}

// The drive file in hostile hands: no regular file cannot be opened for
// reading (the scan's own message, answer 1), at once; a longer file gives
// its first character.
TEST_F(BipedScanTest, HostileDriveFilesCannotBeOpened) {
  kvo::makeDirs(dataDir());
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant("_p_dat02.txt", k));
    short kinds = 7, last = 7, nw[10], pf[10], pl[10], pos[10];
    testing::internal::CaptureStderr();
    EXPECT_EQ(kvo_calc_ped(false, 10, 10, &kinds, &last, nw, pf, pl, pos), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Cannot open for reading file <_p_dat02.txt>"), std::string::npos) << err;
  }
  kvotest::removeAny("_p_dat02.txt");
  kvotest::writeText("_p_dat02.txt", "D" + std::string(1 << 16, 'x'));
  folder("-_00001/WF01");
  BipedScan s;
  EXPECT_TRUE(scan(s));
  EXPECT_EQ(s.kinds, 1);
}

TEST_F(BipedScanTest, TooManyKindsOrPosesEndTheProcess) {
  makeKind(1, KindShape{15, 3});
  folder("-_00002/WF01");
  short kinds, last, nw[10], pf[10], pl[10], pos[10];
  EXPECT_EXIT(kvo_calc_ped(false, 2, 10, &kinds, &last, nw, pf, pl, pos), testing::ExitedWithCode(2),
              "Error: kol_ped=2 is too large \\(max_ped=2\\)");
  EXPECT_EXIT(kvo_calc_ped(false, 10, 3, &kinds, &last, nw, pf, pl, pos), testing::ExitedWithCode(2),
              "Error: kol_pos=2 is too large \\(max_pos=3\\)");
  EXPECT_EQ(kvo_calc_ped(false, 3, 4, &kinds, &last, nw, pf, pl, pos), 0);
  EXPECT_EQ(last, 3);
}

TEST_F(BipedScanTest, WinterTakesTheWinterFolder) {
  folder("-_00001/WF01");
  const std::string winter = dir_.path() + "/drive_d/dat_qvkvo/kvz_dat02";
  for (const char* k : {"/-_00001/WF01", "/-_00002/WF01"}) kvo::makeDirs(winter + k);
  // In a child: the winter answer is kept for the whole process.
  EXPECT_EXIT(
      {
        kvotest::writeText("winter.out", "1\n");
        BipedScan s;
        std::exit(scan(s) && s.kinds == 2 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// ---- the frames of one kind ----

class BipedDescriptionTest : public BipedDataTest {
 protected:
  osg::ref_ptr<BipedDescription> load(int kind) {
    BipedScan s;
    EXPECT_TRUE(scan(s));
    return new BipedDescription(kind, s, settings());
  }
};

TEST_F(BipedDescriptionTest, LoadsEveryPieceInListingOrder) {
  makeKind(1, KindShape{16, 3, {1, 0, 2}});
  // Walk 2: two frames beside an image of another kind.
  frames(1, "WF02", 2, 9);
  bipedtest::writeDnw(*bipedtest::frameImage({0, 9, 5}), kindDir(1) + "/WF02/c.png");
  osg::ref_ptr<BipedDescription> d = load(1);
  ASSERT_TRUE(d->usable());
  EXPECT_EQ(d->bipedTypeId(), 1);
  EXPECT_EQ(d->poseCount(), 3);
  EXPECT_EQ(d->standCount(0), 1);
  EXPECT_EQ(d->standCount(2), 2);
  EXPECT_EQ(d->walkFrames(2, 0).size(), 2u);
  for (int v = 0; v < 4; ++v) {
    ASSERT_EQ(d->walkFrames(1, v).size(), 16u);
    for (int i = 0; i < 16; ++i) {
      const bipedtest::FrameTag t = tagOf(*d->walkFrames(1, v)[i]);
      EXPECT_EQ(t.view, v);
      EXPECT_EQ(t.frame, i);
    }
    EXPECT_EQ(d->walkToPoseFrames(0, v).size(), 3u);
    EXPECT_EQ(d->poseTransitionFrames(1, 2, v).size(), 3u);
    EXPECT_EQ(tagOf(*d->poseTransitionFrames(1, 2, v)[0]).piece, 3 + 2 + 2);
    EXPECT_EQ(d->standFrames(2, 2, v).size(), 2u);
    EXPECT_TRUE(d->standFrames(1, 1, v).empty());
  }
  EXPECT_DOUBLE_EQ(d->width(), 292 * 0.005);
  EXPECT_DOUBLE_EQ(d->h0(), 110 * 0.005);
}

// A frame that is no regular file is not handed to the image reader: it is
// said as unreadable and the next frame is taken.
TEST_F(BipedDescriptionTest, FramesThatAreNoFilesAreSkipped) {
  makeKind(1, KindShape{15, 1});
  frames(1, "WF02", 2, 9);
  int n = 0;
  for (kvotest::NotAFile k : kvotest::kNotFiles)
    ASSERT_TRUE(kvotest::plant(kindDir(1) + "/WF02/z" + std::to_string(n++) + ".dnw", k));
  testing::internal::CaptureStderr();
  osg::ref_ptr<BipedDescription> d = load(1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(d->usable());
  EXPECT_EQ(d->walkFrames(2, 0).size(), 2u);
  EXPECT_NE(err.find("Failed to load image"), std::string::npos) << err;
}

// Pieces beyond the tables or frames the graph needs: the kind is refused
// with a message, and nothing is read past a table.
TEST_F(BipedDescriptionTest, KindsBeyondTheTablesOrLackingFramesAreNotUsed) {
  struct Case {
    const char* what;
    KindShape shape;
    const char* extra;  // a further folder, empty when none
    const char* emptied;  // a folder of the kind to empty
    const char* message;
  } cases[] = {
      {"complete", KindShape{15, 3, {4, 0, 1}}, "", "", nullptr},
      {"walk 10", KindShape{}, "WF10", "", "walk 10 above 9"},
      {"eleven poses", KindShape{}, "P09_P10_F", "", "11 poses"},
      {"standing 5", KindShape{15, 1, {5}}, "", "", "standing animation 5 above 4"},
      {"walk 1 short", KindShape{14}, "", "", "walk 1 of view F has 14 frames, 15 needed"},
      {"empty walk to pose", KindShape{}, "", "T01_P00_R", "no walk-to-pose frames in view R"},
      {"empty pose change", KindShape{15, 3}, "", "P01_P02_L", "no frames for the change from pose 1 to 2 in view L"},
  };
  int kind = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++kind;
    makeKind(kind, c.shape);
    if (*c.extra) frames(kind, c.extra, 2);
    if (*c.emptied) std::system(("rm -f '" + kindDir(kind) + "/" + c.emptied + "'/*").c_str());
  }
  kind = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++kind;
    testing::internal::CaptureStderr();
    osg::ref_ptr<BipedDescription> d = load(kind);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d->usable(), c.message == nullptr);
    if (c.message) {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
      // Its factory builds no graph and an untextured quad.
      osg::ref_ptr<zelvutils::BipedAnimationsFactory> f = new zelvutils::BipedAnimationsFactory(d.get());
      EXPECT_TRUE(f->animations(zelvutils::OrientFront).empty());
      EXPECT_TRUE(f->images().empty());
      ASSERT_NE(f->node(), nullptr);
      EXPECT_EQ(f->node()->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE), nullptr);
    }
  }
}

}  // namespace
