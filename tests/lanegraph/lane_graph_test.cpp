/*
 * Builds a graph from fourWay(), checks that it has elements and prints the turns for segments 1
 * to 4.
 */
#include "lanegraph_fixture.h"
using namespace lanegraph;
TEST_F(LaneGraphTest, Smoke) {
  ASSERT_TRUE(load(fourWay()));
  auto g = build();
  EXPECT_GT(g->getElements().size(), 0u);
  for (int id = 1; id <= 4; ++id) for (bool o : {false, true}) for (int L = 0; L < 2; ++L) {
    auto t = turnsFrom(*g, seg(id), o, L);
    for (auto& x : t) std::cout << id << " " << o << " " << L << " " << x << "\n";
  }
}
