// Area rectangle files and the training area's position file.
#include <manipulators/PlanAreas.h>

#include <filesystem>
#include <ostream>

#include <kvo/bytes.h>
#include <scene/AreaCodec.h>

#include "planedit_fixture.h"

namespace kvo1make {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// AreaRecord; elsewhere failures would not use it.
void PrintTo(const AreaRecord& r, std::ostream* os) {
  *os << "(" << r.xmin << ", " << r.ymin << ") to (" << r.xmax << ", " << r.ymax << ")";
}
}  // namespace kvo1make

namespace {

using namespace planedit;
using plantest::PlanTest;

using kvo1make::AreaRecord;
using PlanAreas = PlanTest;

TEST_F(PlanAreas, OppositeCornersGiveOneRectangle) {
  for (int kind : {3, 4}) {
    const std::string file = kind == 3 ? "Scene000.x03" : "Scene000.x04";
    AreaFile f;
    ASSERT_TRUE(f.start(kind));
    EXPECT_TRUE(f.isOpen());
    ASSERT_TRUE(f.add(10, 20, -30.5, 5));
    // The same two corners in the other order: the record must again come out with the smaller x
    // and y first.
    ASSERT_TRUE(f.add(-30.5, 5, 10, 20));
    const AreaRecord r{-30.5, 5, 10, 20};
    ASSERT_EQ(f.records().size(), 2u);
    EXPECT_EQ(f.records()[0], r) << file;
    EXPECT_EQ(f.records()[1], r) << file;
    const std::string bytes = folder.read(file);
    // Two records of four 8-byte doubles. The size is checked before close(), so each add must
    // already have reached the file.
    ASSERT_EQ(bytes.size(), 64u) << file;
    kvo::ByteReader in(bytes);
    // Offset 32 is the second record's xmin and 56, three doubles further, its ymax.
    EXPECT_EQ(in.f64At(32), -30.5);
    EXPECT_EQ(in.f64At(56), 20);
    const std::vector<AreaRecord> back = kvo1make::parseAreaFile(bytes).file.records;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1], r);
    f.close();
    EXPECT_FALSE(f.isOpen());
    EXPECT_FALSE(f.add(0, 0, 1, 1));
    EXPECT_EQ(folder.read(file).size(), 64u) << "closed: nothing more recorded";
  }
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(PlanAreas, StartEmptiesTheFile) {
  std::string old;
  kvo::ByteWriter w(old);
  // Eight doubles make two whole records, so a start that kept or appended to the old content
  // would show up in the size.
  for (double v : {1, 2, 3, 4, 5, 6, 7, 8}) w.f64(v);
  ASSERT_TRUE(folder.write("Scene000.x04", old));
  AreaFile f;
  ASSERT_TRUE(f.start(4));
  EXPECT_TRUE(folder.has("Scene000.x04"));
  EXPECT_EQ(folder.read("Scene000.x04"), "");
  EXPECT_TRUE(f.records().empty());
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(PlanAreas, AFileThatCannotBeWrittenRecordsNothing) {
  // A folder in the file's place cannot be replaced by a file.
  std::filesystem::create_directory("Scene000.x03");
  AreaFile f;
  EXPECT_FALSE(f.start(3));
  EXPECT_EQ(takeBoxes(), std::vector<int>{4});
  EXPECT_FALSE(f.isOpen());
  // Adding without an open file is refused quietly: the box from the failed start was taken above,
  // and no other follows.
  EXPECT_FALSE(f.add(0, 0, 1, 1));
  EXPECT_TRUE(f.records().empty());
  EXPECT_TRUE(takeBoxes().empty());

  // The file lost after the start: the rectangle is not recorded, the
  // ones before stay.
  ASSERT_TRUE(f.start(4));
  ASSERT_TRUE(f.add(0, 0, 1, 1));
  std::filesystem::remove("Scene000.x04");
  std::filesystem::create_directory("Scene000.x04");
  // The add must fail although the start succeeded, and the record count stays at 1, so a
  // rectangle counts only once it is written.
  EXPECT_FALSE(f.add(2, 2, 3, 3));
  EXPECT_EQ(takeBoxes(), std::vector<int>{4});
  EXPECT_EQ(f.records().size(), 1u);

  // A kind with no area file gets its own box, 55, not the 4 of a failed write.
  EXPECT_FALSE(f.start(7));
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
}

TEST_F(PlanAreas, FigurePosition) {
  ASSERT_TRUE(writeFigurePosition(true, 12.5, -3));
  EXPECT_EQ(folder.read("_figdrxy.txt"), "1\n12.500000\n-3.000000\n");
  ASSERT_TRUE(writeFigurePosition(false, 12.5, -3));
  // The shorter text replaces the earlier one completely; no old coordinates may remain after the
  // 0.
  EXPECT_EQ(folder.read("_figdrxy.txt"), "0\n");
  std::filesystem::remove("_figdrxy.txt");
  std::filesystem::create_directory("_figdrxy.txt");
  EXPECT_FALSE(writeFigurePosition(true, 1, 2));
  EXPECT_TRUE(takeBoxes().empty()) << "skipped silently";
}

}  // namespace
