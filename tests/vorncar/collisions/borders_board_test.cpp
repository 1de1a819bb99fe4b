// The board exercise of the figure ground: the progress table with its
// failure lines, one penalty per failure, the wheel heights on the board
// and the board passed by, and how the frame step hands wheels to it.
#include <gtest/gtest.h>

#include <osgAudio/SoundState.h>

#include <string>
#include <vector>

#include "borders_fixture.h"

namespace kvotest {
namespace {

using zelvutils::TrainingArea;

// Wheel places relative to the car at (100, 0), the ground at the
// origin: on the board's top, or beside it.
const osg::Vec3f kOnBoard(-143.0f, 5.383f, 0.3f);
const osg::Vec3f kBeside(-143.0f, 7.0f, 0.3f);

struct ProgressCase {
  const char* name;
  std::vector<const char*> steps;  // which wheels 0..3 stand on the board, one call each
  int progress;
  bool fail;
  const char* lines;
};

TEST_F(BoardTest, TheRightWheelsCrossInOrder) {
  const ProgressCase cases[] = {
      {"the right way", {"1000", "1010", "0010", "0000"}, 4, false, "Doska good work\n"},
      {"waiting between steps", {"1000", "1000", "1010", "1010", "1010", "0010", "0010", "0000", "0000"}, 4, false,
       "Doska good work\n"},
      {"front left first", {"0100"}, 0, true, "Doska fail 1 1 0 0\n"},
      {"rear right first", {"0010"}, 0, true, "Doska fail 1 0 1 0\n"},
      {"left wheel joins", {"1000", "1100"}, 1, true, "Doska fail 2 1 1 0\n"},
      {"front wheel leaves first", {"1000", "0000"}, 1, true, "Doska fail 2 0 0 0\n"},
      {"rear wheel leaves early", {"1000", "1010", "1000"}, 2, true, "Doska fail 3 0 0 0\n"},
      {"rear left joins", {"1000", "1010", "1011"}, 2, true, "Doska fail 3 0 1 1\n"},
      {"front wheel back on", {"1000", "1010", "0010", "1010"}, 3, true, "Doska fail 4 1 0 0\n"},
      {"a failure counts once", {"0100", "0100", "1000", "1100"}, 0, true, "Doska fail 1 1 0 0\n"},
      {"done stays done", {"1000", "1010", "0010", "0000", "0100"}, 4, false, "Doska good work\n"},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.name);
    board(0, 0);
    check_->getFallSound()->setPlay(false);
    check_->getPenaltySound()->setPlay(false);
    car_->place(100, 0, 0);
    const std::string out = run([&] {
      for (const char* step : c.steps) {
        for (int i = 0; i < 4; ++i) car_->setWheelRelPosition(i, step[i] == '1' ? kOnBoard : kBeside);
        EXPECT_EQ(check_->checkDoska(car_.get()), std::string(step) != "0000") << step;
      }
    });
    EXPECT_EQ(out, c.lines);
    EXPECT_EQ(area().getDoskaProgress(), c.progress);
    EXPECT_EQ(area().isDoskaFail(), c.fail);
    EXPECT_FALSE(area().isDoskaComplete());
    EXPECT_EQ(area().getFigurBalls(), c.fail ? 95 : 100);
    EXPECT_EQ(area().getLastFigurError(), c.fail ? "Правая колея" : "");
    EXPECT_EQ(area().getLastFigurErrorTime() != 0, c.fail);
    for (osgAudio::SoundState* s : {check_->getFallSound(), check_->getPenaltySound()}) {
      EXPECT_EQ(s->getPlay(), c.fail) << s->getName();
      if (c.fail) {
        EXPECT_EQ(s->getPosition(), osg::Vec3(100, 0, 0));
      }
    }
  }
}

TEST_F(BoardTest, WheelsStandOnTheTopAndTheRamps) {
  board(0, 0);
  car_->place(0, 0, 0);
  // The ramp at the near end rises over 0.5 between its outline edges.
  const osg::Vec2f ramp(-39.3f, 5.3f);
  const double rise = TrainingArea::checkQuadrangle(area().getDoskaPoint(3), area().getDoskaPoint(2),
                                                    area().getDoskaPoint(1), area().getDoskaPoint(0), ramp);
  ASSERT_GT(rise, 0);
  const struct {
    osg::Vec2f at;  // relative to the ground
    double height;
  } wheels[4] = {{{-43.0f, 5.383f}, 0.15f}, {{ramp.x(), ramp.y()}, rise * 0.15f}, {{-43.0f, 6.0f}, 0.0}, {{-39.627f, 5.383f}, 0.07}};
  for (int i = 0; i < 4; ++i) {
    car_->setWheelRelPosition(i, osg::Vec3f(wheels[i].at.x(), wheels[i].at.y(), 0.3f));
    car_->setWheelHeight(i, 0.07);  // the last one lies between the top and the ramp: it keeps this
  }
  run([&] { EXPECT_TRUE(check_->checkDoska(car_.get())); });
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(car_->getWheelHeight(i), wheels[i].height, 1e-6) << i;
}

TEST_F(BoardTest, PassingTheBoardByCostsOnce) {
  board(200, -100);
  // Driving towards -x, well left of the board; the exercise ends once
  // the car's x + 2 is below 200 - 47.127 - 1.
  std::string out;
  int calls = 0;
  for (float x = 170; x > 140; x -= 0.5f) {
    car_->place(x, -100 + 10, 180);
    out += run([&] { check_->checkDoska(car_.get()); });
    ++calls;
    if (area().isDoskaComplete()) break;
  }
  EXPECT_TRUE(area().isDoskaComplete());
  EXPECT_LT(car_->getPosition().x() + 2, 200 - 47.127f - 1);
  EXPECT_GE(car_->getPosition().x() + 2.5, 200 - 47.127f - 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(area().getFigurBalls(), 95);
  EXPECT_EQ(area().getLastFigurError(), "Правая колея");
  EXPECT_FALSE(check_->getFallSound()->getPlay());
  EXPECT_TRUE(check_->getPenaltySound()->getPlay());

  // Complete: nothing more happens, not even to the wheels.
  car_->setWheelHeight(0, 0.05);
  EXPECT_FALSE(check_->checkDoska(car_.get()));
  EXPECT_EQ(area().getFigurBalls(), 95);
  EXPECT_EQ(car_->getWheelHeight(0), 0.05);
}

TEST_F(BoardTest, DrivenOverTheBoard) {
  // Towards -x along the board's middle line with the right wheels (left
  // of the car's centre in world y) or the left ones; a board entered
  // wrongly is not charged again for being left at progress 0.
  const struct {
    const char* name;
    float side;  // the car's centre from the board's middle line
    const char* lines;
    int progress, balls;
    double top;  // highest front right wheel
  } drives[] = {{"right wheels", -0.75f, "Doska good work\n", 4, 100, 0.15f},
                {"left wheels", 0.75f, "Doska fail 1 1 0 0\n", 0, 95, 0.0}};
  for (const auto& d : drives) {
    SCOPED_TRACE(d.name);
    board(200, -100);
    std::string out;
    double top = 0;
    for (float x = 170; x > 140 && !area().isDoskaComplete(); x -= 0.125f) {
      car_->place(x, -100 + 5.383f + d.side, 180);
      out += run([&] { check_->checkDoska(car_.get()); });
      top = std::max(top, car_->getWheelHeight(0));
    }
    EXPECT_EQ(out, d.lines);
    EXPECT_EQ(area().getDoskaProgress(), d.progress);
    EXPECT_TRUE(area().isDoskaComplete());
    EXPECT_EQ(area().getFigurBalls(), d.balls);
    EXPECT_FLOAT_EQ(top, d.top);
  }
}

TEST_F(BoardTest, TheFrameHandsFreeWheelsToTheBoard) {
  // A street whose right lawn starts at 4 below its axis, the board far
  // from it: the board call of a free wheel also puts the wheels on the
  // kerb down again; while nothing is recorded the heights stay.
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0}});
  buildCarStreets(net);
  for (bool recording : {true, false}) {
    SCOPED_TRACE(recording);
    board(-500, 500, recording);
    car_->place(50, -3.375f, 0);  // right wheels 0.125 into the lawn
    for (int i = 0; i < 4; ++i) car_->setWheelHeight(i, 0.03);
    run([&] { frame(); });
    EXPECT_TRUE(global().getBorderCollision());
    EXPECT_EQ(global().getBorderCollisionWheelNum(), 2);
    EXPECT_EQ(car_->getWheelHeight(0), recording ? 0.0 : 0.1);
    EXPECT_EQ(car_->getWheelHeight(1), recording ? 0.0 : 0.03);
    EXPECT_EQ(car_->getWheelHeight(2), recording ? 0.0 : 0.1);
    EXPECT_EQ(car_->getWheelHeight(3), recording ? 0.0 : 0.03);
  }
}

}  // namespace
}  // namespace kvotest
