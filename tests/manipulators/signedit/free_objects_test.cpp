// The object dialog's answer: the eleven parameter lines with every
// malformed one refused, model names kept inside the library folder, and
// the step from the dialog to the pending object with a scripted dialog.
#include <manipulators/SignObjects.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <osg/LOD>

#include <manipulators/PlanSceneFiles.h>
#include <manipulators/SignNames.h>
#include <manipulators/SignState.h>
#include "things/ThingFiles.h"

#include "object_library_fixture.h"
#include "planedit_fixture.h"

namespace {

using namespace signedit;
using plantest::PlanTest;

// The eleven lines with line i replaced (i < 0: none).
std::string nobAnswer(int i = -1, const std::string& line = "") {
  // The order is that of the dialog's file: folder number, model file, angle, scale, z, x, y, node
  // name, range, and the two flags. Note that z comes before x and y, so an index passed as i must
  // be counted from this list.
  const char* lines[11] = {"5", "tree.ive", "90", "2", "0.5", "7", "8", "north", "150", "0", "1"};
  std::string out;
  for (int k = 0; k < 11; ++k) out += (k == i ? line : std::string(lines[k])) + "\n";
  return out;
}

// Reads a full answer and writes it out again; equal text proves that both directions keep the
// same order and number format. The second answer has CRLF ends, an empty node name and no end on
// its last line.
TEST(FreeObjectAnswer, WholeAnswerRead) {
  NobParams p;
  std::string what;
  ASSERT_EQ(znParseNobParams(nobAnswer(), p, what), 0);
  EXPECT_EQ(p.i_nob_ind, 5);
  EXPECT_EQ(p.c_nob_file, "tree.ive");
  EXPECT_FLOAT_EQ(p.f_nob_angle, 90);
  EXPECT_FLOAT_EQ(p.f_nob_scale, 2);
  EXPECT_FLOAT_EQ(p.f_nob_z, 0.5f);
  EXPECT_FLOAT_EQ(p.f_nob_x, 7);
  EXPECT_FLOAT_EQ(p.f_nob_y, 8);
  EXPECT_EQ(p.c_nob_node, "north");
  EXPECT_FLOAT_EQ(p.f_nob_lod, 150);
  EXPECT_FALSE(p.b_nob_plan);
  EXPECT_TRUE(p.b_nob_type);
  // The object dialog writes the same parameters as the same lines.
  EXPECT_EQ(znNobParamsText(p), nobAnswer());

  // Line ends stripped, CRLF too; a last line without one keeps every character.
  std::string crlf = "3\r\nbush.ive\r\n0\r\n1\r\n0\r\n0\r\n0\r\n\r\n0\r\nyes\r\n2";
  // The two flags follow different rules: "yes" sets b_nob_plan, whereas "2" does not set
  // b_nob_type.
  ASSERT_EQ(znParseNobParams(crlf, p, what), 0);
  EXPECT_EQ(p.c_nob_file, "bush.ive");
  EXPECT_EQ(p.c_nob_node, "");
  EXPECT_TRUE(p.b_nob_plan);
  EXPECT_FALSE(p.b_nob_type);
}

// A bad answer gives 5, and what names the field at fault, also when the lines simply run out. The
// folder number must lie in 0 to 127, the model must be a bare file name, and numbers must be
// finite and fit a float, which 1e300 does not.
TEST(FreeObjectAnswer, MalformedRefused) {
  struct Case {
    std::string text;
    std::string what;
  } cases[] = {
      {"", " kwb08.out (i_nob_ind)"},
      {"5\n", " kwb08.out (c_nob_file)"},
      {"5\ntree.ive\n90\n2\n0.5\n7\n8\nnorth\n150\n0\n", " kwb08.out (b_nob_type)"},
      {nobAnswer(0, "-1"), " kwb08.out (i_nob_ind)"},
      {nobAnswer(0, "128"), " kwb08.out (i_nob_ind)"},
      {nobAnswer(0, "x"), " kwb08.out (i_nob_ind)"},
      {nobAnswer(1, ""), " kwb08.out (c_nob_file)"},
      {nobAnswer(1, "../tree.ive"), " kwb08.out (c_nob_file)"},
      {nobAnswer(1, ".."), " kwb08.out (c_nob_file)"},
      {nobAnswer(1, "/etc/tree.ive"), " kwb08.out (c_nob_file)"},
      {nobAnswer(1, "C:\\tree.ive"), " kwb08.out (c_nob_file)"},
      {nobAnswer(1, "sub/tree.ive"), " kwb08.out (c_nob_file)"},
      {nobAnswer(1, "sub\\tree.ive"), " kwb08.out (c_nob_file)"},
      {nobAnswer(2, "nan"), " kwb08.out (f_nob_angle)"},
      {nobAnswer(3, "inf"), " kwb08.out (f_nob_scale)"},
      {nobAnswer(8, "1e300"), " kwb08.out (f_nob_lod)"},
  };
  for (const Case& c : cases) {
    NobParams p;
    // p must stay whole on failure. In the ten-line case the node name north is read before the
    // missing last line is noticed, and still must not reach p.
    p.c_nob_node = "kept";
    std::string what;
    EXPECT_EQ(znParseNobParams(c.text, p, what), 5) << c.text;
    EXPECT_EQ(what, c.what) << c.text;
    EXPECT_EQ(p.c_nob_node, "kept");
  }
}

// The number is padded to five digits, and the dash appears with a non-empty name only, so 12
// without a name ends at its digits.
TEST(FreeObjectAnswer, NodeNames) {
  EXPECT_EQ(znNobNodeName(12, ""), "v~NOB00012");
  EXPECT_EQ(znNobNodeName(0, "north"), "v~NOB00000-north");
}

// Fixture for the step from dialog to shown object. It installs an object library in the test
// folder and holds by value what the step changes, so a test can compare state, scene and preview
// afterwards.
class FreeObjectStep : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    ASSERT_TRUE(objecttest::installIn(folder));
    ASSERT_TRUE(folder.write("_p_nob05.txt", "D\n"));
    std::filesystem::create_directories(folder / "drive_d/dat_qvkvo/kvo_ive/kvo_nob05");
    objecttest::writeTriangleModel(folder / "drive_d/dat_qvkvo/kvo_ive/kvo_nob05/tree.ive");
    dialog(true);
    s.znMode = 5;
    // One child in the models group matches marks = 1. The step takes this marker away when it
    // succeeds and must leave it in place when it does not.
    models->addChild(new osg::Group);  // the marked point
  }
  void TearDown() override {
    objecttest::uninstall();
    PlanTest::TearDown();
  }
  // The dialog: accepts or cancels.
  void dialog(bool accept) {
    // Acceptance is signalled by the file kwb08res.out, which the script creates empty; a cancel
    // ends without it. The parameters themselves are written by the tests to kwb08par.out.
    ASSERT_TRUE(folder.write("kwb08.exe", accept ? "#!/bin/sh\n: > kwb08res.out\n" : "#!/bin/sh\nexit 0\n"));
    ::chmod((folder / "kwb08.exe").c_str(), 0755);
  }
  // Points into the fixture's own members, so the scene can be built anew for each call while the
  // results stay with the test.
  FreeObjectScene scene() {
    FreeObjectScene sc{s,          t,       root.get(), models.get(), &marks, &current,
                       &params,    &modelFile, &markX,     &markY,       &preview};
    return sc;
  }
  // Checks all that a refused or cancelled step could have touched: mode, mark, both groups and
  // the current object. The label tells which case failed.
  void expectUnchanged(const std::string& label) {
    EXPECT_EQ(s.znMode, 5) << label;
    EXPECT_EQ(marks, 1) << label;
    EXPECT_EQ(models->getNumChildren(), 1u) << label;
    EXPECT_EQ(root->getNumChildren(), 0u) << label;
    EXPECT_FALSE(current.valid()) << label;
  }
  SignEditorState s;
  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group;
  osg::ref_ptr<osg::MatrixTransform> current;
  NobParams params;
  std::string modelFile;
  double markX = 30, markY = 40;
  int marks = 1;
  ObjectPreview preview;
};

TEST_F(FreeObjectStep, PlacedAtTheGivenPlaceWithItsRange) {
  ASSERT_TRUE(folder.write("kwb08par.out", nobAnswer(9, "1")));
  FreeObjectScene sc = scene();
  EXPECT_EQ(ZNputFreeObject(sc), 0);
  EXPECT_TRUE(takeBoxes().empty());
  ASSERT_EQ(s.znMode, 6);
  // The marker is gone and the object has taken its place, so the models group still has one
  // child.
  EXPECT_EQ(marks, 0);
  ASSERT_EQ(models->getNumChildren(), 1u);
  ASSERT_TRUE(current.valid());
  EXPECT_EQ(models->getChild(0), current.get());
  EXPECT_EQ(root->getNumChildren(), 1u);  // b_nob_plan
  EXPECT_EQ(current->getName(), "v~NOB00000-north");
  EXPECT_TRUE(dynamic_cast<osg::LOD*>(current->getChild(0)));
  const osg::Vec3d at = current->getMatrix().getTrans();
  EXPECT_NEAR(at.x(), 7, 1e-6);
  EXPECT_NEAR(at.y(), 8, 1e-6);
  EXPECT_NEAR(at.z(), 0.5, 1e-6);
  EXPECT_DOUBLE_EQ(markX, 7);
  EXPECT_EQ(modelFile, "tree.ive");
  EXPECT_FALSE(std::filesystem::exists(folder / "kwb08res.out"));
  // The adjustment keys start from the answer's place, angle and scale.
  EXPECT_EQ(preview.node.get(), current.get());
  EXPECT_EQ(preview.flag, 0);
  EXPECT_DOUBLE_EQ(preview.baseX, 7);
  EXPECT_DOUBLE_EQ(preview.baseY, 8);
  EXPECT_DOUBLE_EQ(preview.baseZ, 0.5);
  EXPECT_FLOAT_EQ(preview.baseAngle, 90);
  EXPECT_FLOAT_EQ(preview.baseScale, 2);
  // Starting offsets must all be 0, or the first adjustment key would make the object jump.
  EXPECT_EQ(preview.dx + preview.dy + preview.dz + preview.dAngle + preview.dScale, 0);
}

// The flag b_nob_type, the range and the node name are all emptied here. The object then stands at
// the mark, 30, 40, has no LOD node above its model and carries the bare numbered name.
TEST_F(FreeObjectStep, AtTheMarkWithoutRange) {
  std::string noRange = nobAnswer(10, "0");
  // The line end is part of the searched text, and the lengths 4 and 6 count it, so the
  // neighbouring lines keep their places.
  noRange.replace(noRange.find("150\n"), 4, "0\n");
  noRange.replace(noRange.find("north\n"), 6, "\n");
  ASSERT_TRUE(folder.write("kwb08par.out", noRange));
  FreeObjectScene sc = scene();
  EXPECT_EQ(ZNputFreeObject(sc), 0);
  ASSERT_EQ(s.znMode, 6);
  EXPECT_EQ(current->getName(), "v~NOB00000");
  EXPECT_FALSE(dynamic_cast<osg::LOD*>(current->getChild(0)));
  EXPECT_EQ(root->getNumChildren(), 0u);
  EXPECT_NEAR(current->getMatrix().getTrans().x(), 30, 1e-6);
  EXPECT_DOUBLE_EQ(markX, 30);
}

// The return value is the number of the box shown. The cases share one fixture without a reset,
// which works because each refusal has to leave the state of the one before.
TEST_F(FreeObjectStep, RefusalsChangeNothing) {
  struct Case {
    const char* label;
    std::string answer;
    std::string indexFile;  // "-": removed
    int message;
  } cases[] = {
      {"short answer", "5\ntree.ive\n", "D\n", 5},
      {"outside folder", nobAnswer(1, "../tree.ive"), "D\n", 5},
      {"no index file", nobAnswer(), "-", 1},
      {"empty index file", nobAnswer(), "", 7},
      {"no model", nobAnswer(1, "bush.ive"), "D\n", 1},
  };
  for (const Case& c : cases) {
    // The index file is written or removed in each round, since the case without it would
    // otherwise spoil those after it.
    ASSERT_TRUE(folder.write("kwb08par.out", c.answer));
    if (c.indexFile == "-") std::filesystem::remove(folder / "_p_nob05.txt");
    else ASSERT_TRUE(folder.write("_p_nob05.txt", c.indexFile));
    FreeObjectScene sc = scene();
    EXPECT_EQ(ZNputFreeObject(sc), c.message) << c.label;
    EXPECT_EQ(takeBoxes(), std::vector<int>{c.message}) << c.label;
    expectUnchanged(c.label);
  }
}

TEST_F(FreeObjectStep, CancelChangesNothing) {
  ASSERT_TRUE(folder.write("kwb08par.out", nobAnswer()));
  // An old result file must not pass for an acceptance, so the step has to get rid of it before it
  // starts the dialog.
  ASSERT_TRUE(folder.write("kwb08res.out", ""));  // left from an earlier run
  dialog(false);
  FreeObjectScene sc = scene();
  // A cancel returns 0 like a success. The mode, still 5 and not 6, tells the two apart.
  EXPECT_EQ(ZNputFreeObject(sc), 0);
  EXPECT_TRUE(takeBoxes().empty());
  expectUnchanged("cancel");
}

// Takes folder 127 through the dialog, the table row and the file bytes. A row is filled from the
// parameters and the mark, which the step has moved to 7, 8.
TEST_F(FreeObjectStep, StoredObjectReadBack) {
  // The last folder the table's byte holds.
  ASSERT_TRUE(folder.write("_p_nob127.txt", "D\n"));
  std::filesystem::create_directories(folder / "drive_d/dat_qvkvo/kvo_ive/kvo_nob127");
  objecttest::writeTriangleModel(folder / "drive_d/dat_qvkvo/kvo_ive/kvo_nob127/tree.ive");
  ASSERT_TRUE(folder.write("kwb08par.out", nobAnswer(0, std::to_string(kNobLastFolder))));
  FreeObjectScene sc = scene();
  ASSERT_EQ(ZNputFreeObject(sc), 0);
  ASSERT_EQ(s.znMode, 6);
  planedit::ObjectEntry row;
  row.b = 1;
  row.d = static_cast<std::uint8_t>(params.i_nob_ind);
  row.x = static_cast<float>(markX);
  row.y = static_cast<float>(markY);
  row.z = params.f_nob_z;
  row.a = params.f_nob_angle;
  row.s = params.f_nob_scale;
  row.l = params.f_nob_lod;
  row.nom = static_cast<std::int16_t>(findMaxNom(t, "NOB"));
  // The tables count from 0 with -1 for empty, so the raised last index is the new row. The vector
  // grows when that row lies beyond its end.
  const int k = ++t.l_nob;
  if (t.nob.size() <= static_cast<std::size_t>(k)) t.nob.resize(k + 1);
  t.nob[k] = row;

  const auto f = kvo1make::parseObjects(planedit::makeNobFile(t));
  // The record count less one must equal the last index, which also proves that no row was lost or
  // added on the way.
  ASSERT_EQ(static_cast<int>(f.records.size()) - 1, t.l_nob);
  const kvo1make::ObjectRecord& r = f.records[k];
  EXPECT_EQ(r.folder, kNobLastFolder);
  EXPECT_EQ(r.x, 7.0f);
  EXPECT_EQ(r.y, 8.0f);
  EXPECT_EQ(r.z, 0.5f);
  EXPECT_EQ(r.heading, 90.0f);
  EXPECT_EQ(r.scale, 2.0f);
  EXPECT_EQ(r.range, 150.0f);
  EXPECT_EQ(r.object, row.nom);
}

}  // namespace
