/*
 * Follows the user car over the training area's board and scores the attempt. Every pass first
 * sets the wheel heights from the board's outline, top and ramps, then feeds the same four
 * on-board flags to a small progress machine kept in the TrainingArea. Progress, failure and
 * completion live there, so they carry over between calls, and a failed attempt is penalised once.
 * The heights go on being updated after a failure, until the car has passed the board.
 */
#include <vorncar/CheckBordersCallback.h>

#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>
#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundState.h>
#include <osg/Timer>
#include <vorncar/VornCarModel.h>

#include <cstdio>

#include "collisions/CheckBordersShared.h"

using vorn::borders::wheelPoint;
using zelvutils::TrainingArea;
using zelvutils::VornStreetManager;

namespace {
constexpr int kBoardPenalty = 5;
const char* const kBoardError = "Правая колея";
}  // namespace

// Points, message and time stamp are set for either kind of penalty; fall only adds the falling
// sound before the penalty sound. A sound that is null is left out.
void CheckBordersCallback::boardPenalty(VornCarModel* model, bool fall) {
  TrainingArea* area = VornStreetManager::instance()->getTrainingArea();
  area->addFigurBalls(-kBoardPenalty);
  area->setLastFigurError(kBoardError);
  area->setLastFigurErrorTime(osg::Timer::instance()->tick());
  osgAudio::SoundManager* m = osgAudio::SoundManager::instance();
  for (osgAudio::SoundState* s : {fall ? fallSound_.get() : nullptr, penaltySound_.get()}) {
    if (!s) continue;
    s->setPosition(model->getPosition());
    s->setPlay(true);
    s->setLooping(false);
    m->pushSoundEvent(s, 100);
  }
}

// The result tells whether any wheel is within the board's outline, not whether the exercise goes
// well. It is false without touching the wheels when no figure is being recorded or the board is
// already complete.
bool CheckBordersCallback::checkDoska(VornCarModel* model) {
  TrainingArea* area = VornStreetManager::instance()->getTrainingArea();
  if (!model || !area->isFigurRecording() || area->isDoskaComplete()) return false;
  osg::Vec2f p[8];
  for (int k = 0; k < 8; ++k) p[k] = area->getDoskaPoint(k);
  const double h = area->getDoskaHeight();
  const osg::Vec2f figure = area->getFigurPlanePos();
  const osg::Quat rotation = model->getRotation();

  // The top, then the four ramps, each rising from the outline.
  const osg::Vec2f top[4] = {p[3], p[5], p[4], p[2]};
  const osg::Vec2f ramps[4][4] = {
      {p[3], p[2], p[1], p[0]}, {p[2], p[4], p[7], p[1]}, {p[4], p[5], p[6], p[7]}, {p[5], p[3], p[0], p[6]}};
  bool on[4];
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    const osg::Vec3f w = wheelPoint(model, rotation, i);
    // The board's points are relative to the figure plane, so the wheel is brought into that frame
    // first.
    const osg::Vec2f q(w.x() - figure.x(), w.y() - figure.y());
    on[i] = area->checkQuadrangle(p[0], p[6], p[7], p[1], q) > 0;
    if (!on[i]) {
      model->setWheelHeight(i, 0.0);
      continue;
    }
    any = true;
    if (area->checkQuadrangle(top[0], top[1], top[2], top[3], q) > 0) {
      model->setWheelHeight(i, h);
      continue;
    }
    for (const auto& r : ramps) {
      const double rise = area->checkQuadrangle(r[0], r[1], r[2], r[3], q);
      if (rise > 0) {
        // The positive result on a ramp serves as the fraction of the full height: 0.5 on a board
        // 0.2 high lifts the wheel by 0.1. If no ramp gives a positive value, the wheel keeps the
        // height it had.
        model->setWheelHeight(i, rise * h);
        break;
      }
    }
  }

  // The right-hand wheels cross the board, front then rear; anything else
  // fails the exercise once.
  if (!area->isDoskaFail()) {
    // Wheels 0 and 2 are the right-hand ones. A clean crossing shows them as 0 alone, both, 2
    // alone, then none, taking progress through 1, 2, 3 and 4. A wheel may stay in its step for
    // many frames, but wheel 1 or 3 on the board fails any step before 4.
    const int progress = area->getDoskaProgress();
    int next = progress;
    bool fail = false;
    switch (progress) {
      case 0:
        if (on[1] || on[2] || on[3]) {
          fail = true;
          std::printf("Doska fail 1 %d %d %d\n", on[1], on[2], on[3]);
        } else if (on[0]) {
          next = 1;
        }
        break;
      case 1:
        if (!on[0] || on[1] || on[3]) {
          fail = true;
          std::printf("Doska fail 2 %d %d %d\n", on[0], on[1], on[3]);
        } else if (on[2]) {
          next = 2;
        }
        break;
      case 2:
        if (on[1] || !on[2] || on[3]) {
          fail = true;
          std::printf("Doska fail 3 %d %d %d\n", on[1], on[2], on[3]);
        } else if (!on[0]) {
          next = 3;
        }
        break;
      case 3:
        if (on[0] || on[1] || on[3]) {
          fail = true;
          std::printf("Doska fail 4 %d %d %d\n", on[0], on[1], on[3]);
        } else if (!on[2]) {
          next = 4;
          std::printf("Doska good work\n");
        }
        break;
      default:
        break;
    }
    if (fail) {
      // The latch keeps the block above from running again, so progress stays at the step that
      // failed.
      area->setDoskaFail(true);
      boardPenalty(model, true);
    } else if (next != progress) {
      area->setDoskaProgress(next);
    }
  }

  // Past the board: a board never entered costs the same once.
  if (figure.x() + p[6].x() - 1.0 > model->getPosition().x() + model->getLength() / 2) {
    area->setDoskaComplete(true);
    if (area->getDoskaProgress() == 0 && !area->isDoskaFail()) boardPenalty(model, false);
  }
  return any;
}

