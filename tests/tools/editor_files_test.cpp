// The demo town's scene files made by the plan editor's writers hold what
// the scene generator's own files hold: byte for byte, but for the order
// of the attribute pool, which follows the order the codes were given.
#include <gtest/gtest.h>

#include <kvo/bytes.h>
#include <kvo/world.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanTables.h>

#include "EditorFiles.h"
#include "SceneGen.h"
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
  scenegen::townPlates(names);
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

}  // namespace
