// The exam grounds' voice prompts: their files, sounds and log records.
#include <sound/VornSound.h>
#include <gtest/gtest.h>
#include <osgAudio/SoundState.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/ExamPrompts.h>
#include <vorncar/VornCarSound.h>

#include <string>

#include "exam_fixture.h"

using examtest::Drive;
using vorn::ExamGroundState;

// The number inside a file name need not be the prompt's number: kmz prompt 16 has a file that
// begins with 13. For pkr, 38 is a valid number and 39 lies past the end.
TEST(ExamPrompts, FilesOfTheLists) {
  EXPECT_EQ("tukSound/tstSound/tuktst03.wav", examTtsPromptFile(3));
  EXPECT_EQ("tukSound/pkrSound/all_fail(0).wav", examPkrPromptFile(0));
  EXPECT_EQ("tukSound/pkrSound/3ball_zaglox(13).wav", examPkrPromptFile(13));
  EXPECT_EQ("tukSound/pkrSound/fin_no_belt(38).wav", examPkrPromptFile(38));
  EXPECT_EQ("tukSound/kmzSound/13-exersize_BAD_hit.wav", examKmzPromptFile(16));
  EXPECT_EQ("", examPkrPromptFile(39));
  EXPECT_EQ("", examTtsPromptFile(-1));
}

TEST(ExamPrompts, SoundsOnlyForFilledSlots) {
  osg::ref_ptr<VornCarSound> sound = new VornCarSound(0, 1.f);
  sound->setTts(3, examTtsPromptFile(3), 0.f);
  sound->setPkr(36, examPkrPromptFile(36), 0.f);
  // Counted after two slots were filled, so exactly two new children show that the sounds are made
  // in vinit and that empty slots add none.
  const unsigned before = sound->getNumChildren();
  sound->vinit();
  EXPECT_EQ(before + 2, sound->getNumChildren());
  // Fatal on null, because the next line reads through the pointer.
  ASSERT_NE(nullptr, sound->getTtsEvent(3));
  EXPECT_EQ("ts030", sound->getTtsEvent(3)->getSoundState()->getName());
  ASSERT_NE(nullptr, sound->getPkrEvent(36));
  EXPECT_EQ("pk360", sound->getPkrEvent(36)->getSoundState()->getName());
  EXPECT_EQ(nullptr, sound->getPkrEvent(35));
  EXPECT_EQ(nullptr, sound->getKmzEvent(0));
}

TEST(ExamPrompts, LogRecordsOfPlayedPrompts) {
  Drive d;
  ExamGroundState& s = *ExamGroundState::instance();
  VornCarSound* sound = d.car->sound();
  // Both values go into the records below; the exercise also picks the entry of threePointError
  // that prompt 36 looks at.
  s.restartCounter = 2;
  s.currentExercise = 3;
  sound->playPkr(-3);  // log only
  sound->playPkr(39);
  sound->playPkr(35);
  // With error 2 noted, prompt 36 is logged as -2, while prompt 35 keeps its own number before and
  // after.
  s.threePointError[3] = 2;
  sound->playPkr(36);  // the tolerated kind, negated
  sound->playPkr(35);
  sound->playTts(11);
  sound->playTts(2);  // test prompts are not logged
  sound->playKmz(16);
  // Eight calls leave six records, in call order, as the two tts prompts write none.
  EXPECT_EQ(Drive::record(-3, 3, 2) + Drive::record(39, 3, 2) + Drive::record(35, 3, 2) +
                Drive::record(-2, 3, 2) + Drive::record(35, 3, 2) + Drive::record(16, 3, 2),
            d.log());
}
