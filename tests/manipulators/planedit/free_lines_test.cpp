// Free tree lines: the rectangle around a line, the strips of rows its
// settings ask for, the files they are appended to, and the settings read
// from the dialog's answer, damaged ones included.
#include <manipulators/PlanTrees.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <tuple>

#include <kvo/files.h>
#include <scene/AttachmentCodec.h>

#include "planedit_fixture.h"
#include "tree_records.h"

namespace {

using namespace planedit;
using plantest::PlanTest;
using treetest::fileBytes;
using treetest::rowsOf;
using treetest::zonesOf;

TEST(FreeLineRect, CornersStartLeftEndLeftEndRightStartRight) {
  const struct {
    double w, x1, y1, x2, y2;
    double x[4], y[4];
  } cases[] = {
      {3, 0, 0, 30, 0, {0, 30, 30, 0}, {3, 3, -3, -3}},
      {2, 0, 0, 0, 10, {-2, -2, 2, 2}, {0, 10, 10, 0}},
      {1, 10, 10, 7, 6, {10.8, 7.8, 6.2, 9.2}, {9.4, 5.4, 6.6, 10.6}},
  };
  for (const auto& c : cases) {
    double x[4], y[4];
    plLineRect(c.w, c.x1, c.y1, c.x2, c.y2, x, y);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(x[k], c.x[k], 1e-12) << c.x2 << " corner " << k;
      EXPECT_NEAR(y[k], c.y[k], 1e-12) << c.x2 << " corner " << k;
    }
  }
}

class FreeLines : public PlanTest {
 protected:
  // A line from (0, 0) to (30, 0) with the first strip's row code, the
  // second strip's (-1: none) and spacing 3.0 in both.
  PlanTables::FreeTreeLine& add(int code1, int code2 = -1, float x2 = 30) {
    PlanTables::FreeTreeLine& l = t.ftTable[++t.l_ft];
    l = PlanTables::FreeTreeLine{};
    std::int16_t* r = l.r;
    r[0] = 1;
    r[1] = code2 >= 0 ? 1 : 0;
    r[2] = static_cast<std::int16_t>(code1);
    r[6] = 2;
    r[7] = r[8] = 3;
    r[12] = static_cast<std::int16_t>(code2 >= 0 ? code2 : 0);
    r[16] = 1;
    r[17] = r[18] = 3;
    l.x2 = x2;
    return l;
  }
  // Each row as (y, x of its first tree, trees).
  using Rows = std::vector<std::tuple<float, float, int>>;
  static Rows rowsIn(const std::string& bytes) {
    Rows out;
    for (const auto& r : rowsOf(bytes)) out.emplace_back(r.y.front(), r.x.front(), r.n);
    return out;
  }
};

TEST_F(FreeLines, StripsOfRowsInTheRectangleAroundTheLine) {
  const struct Case {
    const char* what;
    int code1, code2;
    float w;
    Rows rows;
  } cases[] = {
      {"one row", 1, -1, 3, {{2, 1.5f, 10}}},
      // Room 11.0 across: the fourth row (12.0 in) does not fit.
      {"code 3", 3, -1, 6, {{5, 1.5f, 10}, {1, 1.5f, 10}, {-3, 1.5f, 10}}},
      {"two strips", 1, 1, 4.5f, {{3.5f, 1.5f, 10}, {-4.5f, 28.5f, 10}}},
      // The second strip stops half a step before the first one's row.
      {"second strip of two", 1, 2, 6, {{5, 1.5f, 10}, {-6, 28.5f, 10}, {-2, 28.5f, 10}}},
      // Eight rows do not fit into 23.0: the first strip fills the room,
      // the second gets none.
      {"a full first strip", 6, 1, 12, {{11, 1.5f, 10}, {7, 1.5f, 10}, {3, 1.5f, 10}, {-1, 1.5f, 10},
                                         {-5, 1.5f, 10}, {-9, 1.5f, 10}}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("Scene000.t03");
    std::filesystem::remove("Scene000.g03");
    t.l_ft = -1;
    add(c.code1, c.code2);
    ASSERT_TRUE(PLwriteFT(t)) << c.what;
    EXPECT_EQ(rowsIn(fileBytes("Scene000.t03")), c.rows) << c.what;
    const auto z = zonesOf(fileBytes("Scene000.g03"));
    ASSERT_EQ(z.size(), 1u) << c.what;
    EXPECT_EQ(z[0].glawn, 1);
    EXPECT_EQ(z[0].flag[0] + z[0].flag[1] + z[0].flag[2], 0);
    const float xs[4] = {0, 30, 30, 0}, ys[4] = {c.w, c.w, -c.w, -c.w};
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(z[0].x[k], xs[k]) << c.what;
      EXPECT_FLOAT_EQ(z[0].y[k], ys[k]) << c.what;
    }
  }
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(FreeLines, LinesWithoutRows) {
  const struct Case {
    const char* what;
    std::function<void(PlanTables::FreeTreeLine&)> change;
    const char* message;
  } cases[] = {
      {"no length", [](PlanTables::FreeTreeLine& l) { l.x2 = 0; }, nullptr},
      {"tree spacing 0", [](PlanTables::FreeTreeLine& l) { l.r[7] = 0; }, nullptr},
      {"largest spacing below 0", [](PlanTables::FreeTreeLine& l) { l.r[8] = -3; }, nullptr},
      {"width 0", [](PlanTables::FreeTreeLine& l) { l.r[2] = -1; }, nullptr},
  };
  for (const Case& c : cases) {
    // No row file at all, whether there was none or an empty one that an
    // earlier save left: the scene builder refuses an empty one.
    for (bool emptyBefore : {false, true}) {
      std::filesystem::remove("Scene000.t03");
      std::filesystem::remove("Scene000.g03");
      if (emptyBefore) {
        ASSERT_TRUE(kvo::writeFileAtomic("Scene000.t03", ""));
      }
      t.l_ft = -1;
      c.change(add(1));
      ASSERT_TRUE(PLwriteFT(t)) << c.what;
      EXPECT_FALSE(std::filesystem::exists("Scene000.t03")) << c.what << (emptyBefore ? ", empty before" : "");
      EXPECT_EQ(zonesOf(fileBytes("Scene000.g03")).size(), 1u) << c.what;
    }
  }
  // Rows saved before stay when a line without rows is added.
  std::filesystem::remove("Scene000.g03");
  t.l_ft = -1;
  add(1);
  ASSERT_TRUE(PLwriteFT(t));
  const std::string rows = fileBytes("Scene000.t03");
  ASSERT_FALSE(rows.empty());
  t.l_ft = -1;
  add(1, -1, 0);
  ASSERT_TRUE(PLwriteFT(t));
  EXPECT_EQ(fileBytes("Scene000.t03"), rows);
  EXPECT_EQ(zonesOf(fileBytes("Scene000.g03")).size(), 2u);
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(FreeLines, KindsAndSettingsOfTheRowRecords) {
  // Line 1: kind 2 with size 7 and 80..120 %; no lawn.
  PlanTables::FreeTreeLine& a = add(1);
  a.r[0] = 0;
  a.r[3] = 1;  // random spacing
  a.r[4] = 1;
  a.r[9] = 7, a.r[10] = 80, a.r[11] = 120;
  // Line 2: a kind the table does not know: its row has none, and the
  // first line's sizes stay in the slots it does not set.
  add(1).r[6] = 4;
  // Line 3: code 9 keeps the previous line's row count.
  PlanTables::FreeTreeLine& c = add(3);
  c.r[2] = 9;
  c.y1 = c.y2 = 100;
  ASSERT_TRUE(PLwriteFT(t));
  EXPECT_EQ(boxTexts, std::vector<std::string>{"PLMAN04(PLwriteFT): ERROR undefined tree type (polosa1)"});
  const auto rows = rowsOf(fileBytes("Scene000.t03"));
  ASSERT_EQ(rows.size(), 3u);
  kvo::ByteReader h1(rows[0].header), h2(rows[1].header);
  EXPECT_EQ(h1.u8At(4 + 2), 1);
  EXPECT_EQ(h1.u8At(12 + 2), 1);
  EXPECT_EQ(h1.u8At(16 + 2), 0);
  EXPECT_EQ(h1.f32At(20 + 8), 7.0f);
  EXPECT_EQ(h1.i16At(76 + 4), 80);
  EXPECT_EQ(h1.i16At(84 + 4), 120);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(h2.u8At(4 + k), 0) << k;
  EXPECT_EQ(h2.f32At(20 + 8), 7.0f);
  EXPECT_EQ(rows[2].y.front(), 100 + 14.0f);  // w = 15, indent 1.0, one row: code 1 carried
  const auto z = zonesOf(fileBytes("Scene000.g03"));
  ASSERT_EQ(z.size(), 3u);
  EXPECT_EQ(z[0].glawn, 0);
  EXPECT_EQ(z[1].glawn, 1);
}

TEST_F(FreeLines, LinesAreAppendedToWhatTheFilesHold) {
  add(1);
  ASSERT_TRUE(PLwriteFT(t));
  const std::string rows = fileBytes("Scene000.t03"), lawns = fileBytes("Scene000.g03");
  EXPECT_EQ(rows.size(), kvo1make::TreeRow::kHeadSize + 10 * kvo1make::TreeRow::kPointSize);
  EXPECT_EQ(lawns.size(), kvo1make::LawnZone::kSize);
  t.l_ft = -1;
  add(1);
  ASSERT_TRUE(PLwriteFT(t));
  EXPECT_EQ(fileBytes("Scene000.t03"), rows + rows);
  EXPECT_EQ(fileBytes("Scene000.g03"), lawns + lawns);
  EXPECT_TRUE(takeBoxes().empty());
}

// An old file cut short keeps its whole records before the cut, after its
// message and the author's yes; a no leaves both files and the lines.
TEST_F(FreeLines, ACutFileIsWrittenOverAfterTheAuthorsYes) {
  add(1);
  ASSERT_TRUE(PLwriteFT(t));
  const std::string rows = fileBytes("Scene000.t03"), lawns = fileBytes("Scene000.g03");
  for (int yes : {0, 1}) {
    SCOPED_TRACE(yes);
    ASSERT_TRUE(kvo::writeFileAtomic("Scene000.t03", rows + "cut"));
    ASSERT_TRUE(kvo::writeFileAtomic("Scene000.g03", lawns + "cut"));
    answer = yes;
    t.l_ft = -1;
    add(1);
    takeBoxes();
    EXPECT_EQ(PLwriteFT(t), yes == 1);
    const std::vector<int> asked = yes ? std::vector<int>{5, 320, 5, 320} : std::vector<int>{5, 320};
    EXPECT_EQ(takeBoxes(), asked);
    EXPECT_EQ(fileBytes("Scene000.t03"), yes ? rows + rows : rows + "cut");
    EXPECT_EQ(fileBytes("Scene000.g03"), yes ? lawns + lawns : lawns + "cut");
  }
}

TEST_F(FreeLines, AFailedWriteLeavesBothFilesAsTheyWere) {
  ASSERT_TRUE(kvo::writeFileAtomic("Scene000.t03", "earlier rows"));
  std::filesystem::create_directory("Scene000.g03");
  add(1);
  EXPECT_FALSE(PLwriteFT(t));
  EXPECT_EQ(fileBytes("Scene000.t03"), "earlier rows");
  EXPECT_EQ(t.l_ft, 0) << "the lines are kept for the next save";
  // Without an earlier row file none is left behind.
  std::filesystem::remove("Scene000.t03");
  EXPECT_FALSE(PLwriteFT(t));
  EXPECT_FALSE(std::filesystem::exists("Scene000.t03"));
}

TEST_F(FreeLines, SettingsFromTheDialogsAnswer) {
  std::string all;
  std::vector<int> values;
  for (int k = 1; k <= 22; ++k) {
    all += std::to_string(k) + "\n";
    values.push_back(k);
  }
  const std::string longLine = "5" + std::string(78, ' ') + "6\n";
  const struct Case {
    const char* what;
    std::string text;  // "-": no file
    std::vector<int> want;  // the first values; the rest stay as they were (-1)
    bool shortFile;
  } cases[] = {
      {"whole", all, values, false},
      {"lines beyond the 22nd", all + "99\n98\n", values, false},
      {"no file", "-", {}, false},
      {"empty", "", {}, true},
      {"cut short", "4\n5\n6", {4, 5, 6}, true},
      {"no numbers", "abc\n\n  7xyz\n-3\n\t12\n", {0, 0, 7, -3, 12}, true},
      {"beyond 16 bits", "99999\n-40000\n32767\n", {0, 0, 32767}, true},
      {"line ends", "1\r\n2\r\n3\r\n", {1, 2, 3}, true},
      {"a line of more than 79 characters", longLine + "7\n", {5, 6, 7}, true},
      {"bytes that are no text", std::string("\0\xff\n\x01\x02\n8\n", 8), {0, 0, 8}, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("kwb17.out");
    if (c.text != "-") {
      ASSERT_TRUE(kvo::writeFileAtomic("kwb17.out", c.text));
    }
    for (std::int16_t& v : t.ftCur) v = -1;
    boxes.clear();
    EXPECT_EQ(plsetFTcur(t), 0);
    for (int k = 0; k < PlanTables::kFtSettings; ++k) {
      const int want = k < static_cast<int>(c.want.size()) ? c.want[k] : -1;
      EXPECT_EQ(t.ftCur[k], want) << c.what << " value " << k;
    }
    EXPECT_EQ(takeBoxes(), c.shortFile ? std::vector<int>{5} : std::vector<int>{}) << c.what;
  }
}

}  // namespace
