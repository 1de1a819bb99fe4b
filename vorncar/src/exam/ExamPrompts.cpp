// The exam grounds' voice prompts: their files on the user car's sound,
// the sounds made from them, and playing them with the exam log's record.
#include <params/Kvo2ParmClass.h>
#include <sound/VornSound.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/ExamPrompts.h>
#include <vorncar/VornCarFactory.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>

#include <osgAudio/SoundNode.h>
#include <osgAudio/SoundState.h>

#include <cstdio>
#include <string>

namespace {

// The position in the table is the prompt number, and the number in brackets at the end of a name
// repeats it, so the entries must keep their order: playPkr(36) has to find "done_ball(36)". With
// fewer names than kNumPkr the remaining entries would be null pointers, from which
// examPkrPromptFile cannot build a string.
const char* const kPkrFiles[VornCarSound::kNumPkr] = {
    "all_fail(0)",       "est_bad_stop1(1)",   "est_bad_otkat(2)",  "est_bad_exit(3)",     "est_bad_stop2(4)",
    "est_ok(5)",         "est_fix_stop(6)",    "est_begin(7)",      "dist_limit(8)",       "excersize_fail(9)",
    "bad_flag_down(10)", "bad_outline(11)",    "bad_stopline(12)",  "3ball_zaglox(13)",    "fin3_gear0(14)",
    "fin3_handb(15)",    "bad_gear0_handb(16)", "bad3_zaglox(17)",  "bad3_gear0(18)",      "bad3_handb(19)",
    "fin3_zaglox(20)",   "3ball_rear(21)",     "bad3_rear(22)",     "fin3_rear(23)",       "bad_exit(24)",
    "bad_zme_order(25)", "bad_zme_rear(26)",   "rzv_beg(27)",       "rzv_end(28)",         "box_beg(29)",
    "box_end(30)",       "par_beg(31)",        "par_end(32)",       "zme_beg(33)",         "zme_end(34)",
    "done_ok(35)",       "done_ball(36)",      "no_belt(37)",       "fin_no_belt(38)"};

const char* const kKmzFiles[VornCarSound::kNumKmz] = {
    "00-beg-k-ex",        "01-beg8",           "02-beg_koridor",         "03-beg_razvorot",
    "04-beg_estakada",    "05-beg_zmeika",     "06-end-k-ex",            "07-beg_vertolet",
    "08-beg_railroad",    "09-beg_samolet",    "10-beg_road_samolet",    "11-exersize_OK",
    "12-exersize_BAD",    "13-exersize_BAD_hit", "14-ex-BAD-rout-order", "15-k-ex-BAD-flag",
    "13-exersize_BAD_hit", "17-k-ex-BAD-order", "18-est_fix_stop"};

// Walks from the shell over the model to the state and gives null at the first missing link, so a
// car without a sound simply gets no prompts.
VornCarSound* soundOf(VornCarShell* shell) {
  VornCarModel* model = shell ? shell->getCarModel() : nullptr;
  VornCarState* state = model ? model->getCarState() : nullptr;
  return state ? state->getSound() : nullptr;
}

// N is taken from the array itself, so the bound follows the size of each prompt table. The test
// for a negative n must come first, since the cast would turn -1 into a huge number.
template <size_t N, typename P>
VornSoundEvent* eventAt(const P (&prompts)[N], int n) {
  return n >= 0 && static_cast<size_t>(n) < N ? prompts[n].event.get() : nullptr;
}

std::int16_t restarts() { return vorn::ExamGroundState::instance()->restartCounter; }

}  // namespace

std::string examPkrPromptFile(int n) {
  if (n < 0 || n >= VornCarSound::kNumPkr) return std::string();
  return std::string("tukSound/pkrSound/") + kPkrFiles[n] + ".wav";
}

// The number is padded to two digits: 7 gives "tukSound/tstSound/tuktst07.wav".
std::string examTtsPromptFile(int n) {
  if (n < 0 || n >= VornCarSound::kNumTts) return std::string();
  char name[64];
  std::snprintf(name, sizeof name, "tukSound/tstSound/tuktst%02d.wav", n);
  return name;
}

std::string examKmzPromptFile(int n) {
  if (n < 0 || n >= VornCarSound::kNumKmz) return std::string();
  return std::string("tukSound/kmzSound/") + kKmzFiles[n] + ".wav";
}

// The sound must already be set on the car's state, which attachSoundNode does before it calls
// this. The slots are filled before vinit because vinit reads the file names from them.
void VornCarFactory::attachPerakSoundNode(const std::string&, CarNodesTypeDescription&, VornCarShell* shell) {
  VornCarSound* sound = soundOf(shell);
  if (!sound) return;
  for (int n = 0; n < VornCarSound::kNumTts; ++n) sound->setTts(n, examTtsPromptFile(n), 0.f);
  for (int n = 0; n < VornCarSound::kNumPkr; ++n) sound->setPkr(n, examPkrPromptFile(n), 0.f);
  sound->vinit();
}

void VornCarFactory::attachVodezSoundNode(const std::string&, CarNodesTypeDescription&, VornCarShell* shell) {
  VornCarSound* sound = soundOf(shell);
  if (!sound) return;
  for (int n = 0; n < VornCarSound::kNumKmz; ++n) sound->setKmz(n, examKmzPromptFile(n), 0.f);
  sound->kmz_vinit();
}

// A slot without a file leaves the prompt without an event, and playing it later does nothing. The
// sound's name joins prefix, two-digit prompt number and car number, so "pk", 5 and car 12 give
// "pk0512"; this keeps the names of different cars and prompt kinds apart.
void VornCarSound::makePrompt(Prompt& prompt, const char* prefix, int n, const Slot& slot) {
  if (slot.file.empty()) return;
  char name[48];
  std::snprintf(name, sizeof name, "%s%02d%d", prefix, n, modelNumber_);
  prompt.state = VornSoundFactory::instance()->createSoundState(name, slot.file, 4.0f, 1.0f, 10.0f, 2.0f, false);
  osg::ref_ptr<osgAudio::SoundNode> node = new osgAudio::SoundNode;
  node->setSoundState(prompt.state.get());
  addChild(node.get());
  prompt.event = new VornSoundEvent(prompt.state.get());
}

// Each call adds a new SoundNode for every slot that has a file, so a second call would add them
// all again.
void VornCarSound::vinit() {
  for (int n = 0; n < kNumTts; ++n) makePrompt(ttsPrompts_[n], "ts", n, tts_[n]);
  for (int n = 0; n < kNumPkr; ++n) makePrompt(pkrPrompts_[n], "pk", n, pkr_[n]);
}

void VornCarSound::kmz_vinit() {
  for (int n = 0; n < kNumKmz; ++n) makePrompt(kmzPrompts_[n], "km", n, kmz_[n]);
}

VornSoundEvent* VornCarSound::getTtsEvent(int n) const { return eventAt(ttsPrompts_, n); }
VornSoundEvent* VornCarSound::getPkrEvent(int n) const { return eventAt(pkrPrompts_, n); }
VornSoundEvent* VornCarSound::getKmzEvent(int n) const { return eventAt(kmzPrompts_, n); }

void VornCarSound::playTts(int n) {
  note("tts " + std::to_string(n));
  if (VornSoundEvent* e = getTtsEvent(n)) e->playEvent();
}

void VornCarSound::playPkr(int n) {
  note("pkr " + std::to_string(n));
  const vorn::ExamGroundState* exam = vorn::ExamGroundState::instance();
  // An exercise number outside the slots falls back to slot 0, but only for reading
  // threePointError; the record below still gets the number as it stands.
  const int k = exam->currentExercise >= 0 && exam->currentExercise < vorn::ExamGroundState::kSlots
                    ? exam->currentExercise
                    : 0;
  int message = n;
  // For prompt 36 the record takes the negated error of the exercise in place of the prompt
  // number: an error of 4 is written as -4. n itself stays 36, so the sound played is the same.
  if (n == 36 && exam->threePointError[k] > 0) message = -exam->threePointError[k];
  Kvo2ParmClass().KVO2_wrt_fdba(message, exam->currentExercise, restarts());
  // A negative number is for the record only: it has been written above and has no sound.
  if (n < 0) return;
  if (VornSoundEvent* e = getPkrEvent(n)) e->playEvent();
}

void VornCarSound::playKmz(int n) {
  note("kmz " + std::to_string(n));
  Kvo2ParmClass().KVO2_wrt_fdba(n, vorn::ExamGroundState::instance()->currentExercise, restarts());
  if (n < 0) return;
  if (VornSoundEvent* e = getKmzEvent(n)) e->playEvent();
}
