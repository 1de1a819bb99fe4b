// The demo town's scene files made by the plan editor's writers hold what
// the scene generator's own files hold: byte for byte, but for the order
// of the attribute pool, which follows the order the codes were given.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/world.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/PlanTables.h>

#include "EditorFiles.h"
#include "SceneGen.h"
#include "demo_install.h"
#include "test_util.h"

namespace {

TEST(EditorFiles, TheTownsFilesHoldWhatTheGeneratorsHold) {
  scenegen::Network net = scenegen::town();
  std::vector<scenegen::TasRecord> stops;
  std::vector<scenegen::CmsLine> crossings;
  scenegen::townStops(net, stops, crossings);
  std::vector<scenegen::RacRecord> arrows;
  std::vector<scenegen::IdnRecord> bumps;
  scenegen::townMarks(net, arrows, bumps);
  EXPECT_EQ(demo::editorCmsFile(crossings), scenegen::cmsFile(crossings));
  EXPECT_EQ(demo::editorTasFile(stops), scenegen::tasFile(stops));
  EXPECT_EQ(demo::editorRacFile(arrows), scenegen::racFile(arrows));
  EXPECT_EQ(demo::editorIdnFile(bumps), scenegen::idnFile(bumps));
  const scenegen::SignSet signs = scenegen::townSigns(net);
  ASSERT_TRUE(signs.beamPart);
  EXPECT_EQ(demo::editorSignFile(net.count(), signs), scenegen::signFile(net.count(), signs));

  scenegen::StreetNames names;
  names.names = {"Mira", "Severnaya"};
  names.second = {1};
  names.stid.assign(net.count(), 1);
  names.stid[0] = 0;
  // A plate on a post with an arrow, and a gantry over the first segment.
  scenegen::PlateRecord plate;
  plate.mod = 2;
  plate.seg = 1;
  plate.x = -316;
  plate.y = -17;
  plate.a = -90;
  plate.nom = 1;
  plate.flags[0] = 1;
  plate.nt[0] = 0;
  plate.nt[1] = 1;
  names.standalone.push_back(plate);
  scenegen::PlateRecord gantry = plate;
  gantry.brev = 1;
  gantry.y = 0;
  gantry.flags[6] = 1;
  gantry.nt[2] = 0;
  names.overhead.push_back(gantry);
  EXPECT_EQ(demo::editorSnameFile(names, net.count()), scenegen::snameFile(names, net.count()));

  std::vector<scenegen::Building> houses(3);
  houses[1] = scenegen::Building{7, 3, 'w', 1, 10, 20, 40, 20};
  EXPECT_EQ(demo::editorBldFile(2, 3, houses), scenegen::bldFile(2, 3, houses));
  const std::vector<scenegen::SceneObject> objects = {scenegen::sceneObject(1, 2, 10, 20, 90, 1, 0, 1),
                                                      scenegen::sceneObject(3, 1, 5, 6, 0, 2, 400, 2)};
  EXPECT_EQ(demo::editorObjectFile(objects), scenegen::objectFile(objects));

  std::string start;
  kvo::ByteWriter w(start);
  w.f32(-150.0f);
  w.f32(-8.5f);
  w.f64(0.5);
  EXPECT_EQ(demo::editorCarFile({{-150.0f, -8.5f, 0.5}}), start);

  // The network: the same up to the attribute pool, and the same chains.
  const std::string editor = demo::editorStreetFile(net), generator = net.bytes();
  const std::size_t pool = 36 + 23 * net.segs.size() + 4 * net.refs.size() + 2 * net.nodes.size();
  ASSERT_GT(editor.size(), pool);
  EXPECT_EQ(editor.substr(0, pool + 4), generator.substr(0, pool + 4));
  kvo::World world;
  kvotest::WorkFolder folder;
  ASSERT_TRUE(folder.enter());
  ASSERT_TRUE(folder.write("Scene000.kvo1", editor));
  planedit::PlanTables& t = planedit::PlanTables::shared();
  ASSERT_EQ(planedit::PLreadST(t, 1, "Scene000.kvo1"), 0);
  for (int i = 1; i <= net.count(); ++i) {
    std::vector<std::int16_t> codes;
    ASSERT_TRUE(planedit::znCollectStreetCodes(t, i, -32767, 32767, 100, codes));
    EXPECT_EQ(codes, net.codesOf(i)) << i;
  }
}

// Drawn lines appended by the sign editor, one piece each, make the files
// the generator makes of the same lines.
TEST(EditorFiles, DrawnLinesAppendedMakeTheGeneratorsFiles) {
  kvotest::WorkFolder folder;
  ASSERT_TRUE(folder.enter());
  const std::vector<scenegen::DrawnLine> lines = {scenegen::drawnLine(5, 0, 372, 0, 390),
                                                  scenegen::drawnLine(9, -21, 363, -38, 363, 3, 5, 2, 300),
                                                  scenegen::drawnLine(7, -20, 370, -38, 370, 8, -1, 0, 5, 2)};
  for (bool second : {false, true}) {
    const char* name = second ? "Scene000.ld2" : "Scene000.ld1";
    std::vector<std::string> messages;
    ASSERT_TRUE(demo::editorAppendDrawnLines(lines, second, messages)) << name;
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(folder.read(name), scenegen::drawnLineFile(lines, second)) << name;
  }
}

// The demo town's plates are the sign editor's, placed at the stretches
// the road builder recorded: every plate stands near an end of a stretch
// of its own segment, beside the road or over it, and the segments keep
// the names the streets step gave them.
TEST(EditorFiles, TheDemoTownsPlatesStandAtTheRecordedStretches) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  kvotest::WorkFolder folder;
  ASSERT_TRUE(folder.enter());
  for (const char* n : {"Scene000.kvo1", "Scene000.kvo5", "aux_file.x01"}) {
    std::string bytes;
    ASSERT_TRUE(kvo::readFile(demo + "/" + n, bytes)) << n;
    ASSERT_TRUE(folder.write(n, bytes)) << n;
  }
  auto t = std::make_unique<planedit::PlanTables>();
  ASSERT_EQ(planedit::PLreadST(*t, 1, "Scene000.kvo1"), 0);
  ASSERT_EQ(planedit::PLreadStnm(*t, 1, "Scene000.kvo5"), 0);
  const scenegen::Network town = scenegen::town();
  ASSERT_EQ(t->l_st, town.count());
  EXPECT_EQ(t->l_stn, 8);
  for (int i = 1; i <= t->l_st; ++i) EXPECT_GE(t->stid[i], 0) << "segment " << i;

  struct Stretch {
    int seg;
    double x1, y1, x2, y2;
  };
  std::vector<Stretch> stretches;
  const std::string x01 = folder.read("aux_file.x01");
  kvo::ByteReader in(x01);
  while (in.has(28)) {
    Stretch r{in.i32(), 0, 0, 0, 0};
    r.x1 = in.f32();
    r.y1 = in.f32();
    r.x2 = in.f32();
    r.y2 = in.f32();
    in.f32();
    in.f32();
    stretches.push_back(r);
  }
  ASSERT_GE(stretches.size(), static_cast<std::size_t>(town.count()));

  // Plates on posts stand beside the road; suspended ones over it.
  int plates = 0;
  const auto check = [&](const planedit::PlateEntry& p, bool suspended) {
    ++plates;
    const int s = p.ist;
    ASSERT_TRUE(s >= 1 && s <= t->l_st) << "plate " << p.nom;
    bool nearEnd = false;
    for (const Stretch& r : stretches)
      if (r.seg == s)
        nearEnd = nearEnd || std::hypot(p.x - r.x1, p.y - r.y1) < 30 || std::hypot(p.x - r.x2, p.y - r.y2) < 30;
    EXPECT_TRUE(nearEnd) << "plate " << p.nom << " of segment " << s;
    const double dx = t->x2st[s] - t->x1st[s], dy = t->y2st[s] - t->y1st[s];
    const double off = std::fabs(dx * (p.y - t->y1st[s]) - dy * (p.x - t->x1st[s])) / std::hypot(dx, dy);
    if (suspended) {
      EXPECT_LT(off, 20) << "plate " << p.nom;
    } else {
      EXPECT_GT(off, 3) << "plate " << p.nom;
      EXPECT_LT(off, 25) << "plate " << p.nom;
    }
    EXPECT_GE(p.nt1, 0) << "plate " << p.nom;
    EXPECT_LE(p.nt1, t->l_stn) << "plate " << p.nom;
  };
  for (int i = 0; i <= t->l_pts; ++i) check(t->pts[i], true);
  for (int i = 0; i <= t->l_nts; ++i) check(t->nts[i], false);
  // Both ends of each avenue segment and the side streets' ends at it.
  EXPECT_GT(plates, 40);
  EXPECT_GE(t->l_pts, 0);
}

}  // namespace
