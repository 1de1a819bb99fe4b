// The demo town opened in the plan editor and saved at once with F12, F11
// and F9: every scene file it writes comes out as it was, but the traffic
// lights, which the town has none of and F12 makes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kvo/files.h>
#include <manipulators/PlanTables.h>

#include "demo_install.h"
#include "editor_fixture.h"

using namespace plantest;
using GA = osgGA::GUIEventAdapter;

namespace {

class PlanDemoTown : public EditorTest {};

TEST_F(PlanDemoTown, OpenedAndSavedItsFilesStayAsTheyWere) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  const std::vector<std::string> names = {"Scene000.kvo0", "Scene000.kvo1", "Scene000.kvo2", "Scene000.kvo4",
                                          "Scene000.kvo5", "Scene000.kvo6", "Scene000.rac",  "Scene000.cms",
                                          "Scene000.idn",  "Scene000.tas"};
  std::vector<std::string> before;
  for (const std::string& n : names) {
    std::string bytes;
    ASSERT_TRUE(kvo::readFile(demo + "/" + n, bytes)) << n;
    ASSERT_TRUE(folder.write(n, bytes));
    before.push_back(bytes);
  }
  open(1);
  EXPECT_GT(t.l_st, 20);
  EXPECT_EQ(t.l_car, 1);
  EXPECT_EQ(t.l_svt, -1) << "the town has no traffic lights";
  key(GA::KEY_F12);
  EXPECT_GT(t.l_svt, 10) << "F12 puts lights at the junctions";
  key(GA::KEY_F11);
  key(GA::KEY_F9);
  EXPECT_EQ(hudText("FKeys"), "F9 OK");
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string after;
    kvo::readFile(names[i], after);
    EXPECT_EQ(after, before[i]) << names[i];
  }
  // The start position goes to the primary master, which writes it.
  std::string positions;
  for (const Queued& q : takeActions())
    if (q.id == 10) positions = q.payload;
  EXPECT_EQ(positions, before[0]);
  EXPECT_TRUE(kvo::fileExists("Scene000.kvo3"));
}

}  // namespace
