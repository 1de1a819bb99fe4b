#pragma once
// A plan editor's tables in a fresh working folder and a World of their
// own: the numbered messages shown, the answers to questions and the
// cluster actions queued are kept for the test.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kvo/world.h>
#include <manipulators/PlanTables.h>

#include "test_util.h"

namespace plantest {

struct Queued {
  int id;
  std::string payload;
};

// A small scene in t: a grid of joined streets with codes, start
// positions, buildings, signs, arrows, crossing lines, bumps, lights,
// names with plates, objects and stops, a few entries deleted.
void generatedScene(planedit::PlanTables& t);

// A mark model (the editor's unit square) whose geode carries its stem as
// its name, written as "_kvo_data/<stem>.ive" in the working folder.
void writeMarkModel(const std::string& stem);

// The bytes of an automatic buildings' search zone file ("Scene000.x04"):
// the rectangle's bounds as four float64.
std::string zoneFile(double xmin, double ymin, double xmax, double ymax);

class PlanTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Message numbers shown since the last call, and their texts.
  std::vector<int> takeBoxes();
  std::string lastBoxText() const { return boxTexts.empty() ? "" : boxTexts.back(); }
  // Actions queued since the last call, in order.
  std::vector<Queued> takeActions();
  std::vector<int> takeActionIds();

  // Appends segment l_st + 1.
  int addSegment(double x1, double y1, double x2, double y2, int lanes = 2);

  kvo::World world;
  kvotest::WorkFolder folder;
  planedit::PlanTables& t = planedit::PlanTables::shared();
  std::vector<int> boxes;
  std::vector<std::string> boxTexts;
  int answer = 1;  // to every question
  std::shared_ptr<std::vector<Queued>> queued = std::make_shared<std::vector<Queued>>();
};

}  // namespace plantest
