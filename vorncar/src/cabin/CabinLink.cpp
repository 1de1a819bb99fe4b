/*
 * Starts a cabin's device program, exchanges fixed-size records with it and turns what it sends
 * into car controls. Link::start() must succeed before records flow; each frame then sends one
 * record and takes its reply through answer(), which keeps count of replies still owed. Raw
 * control values pass through a Calibration, read from a file over built-in defaults, into pedal()
 * and wheel(). The results go to the car with feed(), and advance() then moves it. Log carries the
 * diagnostics, while LostCabin latches the loss of the link and announces it once.
 */
#include "cabin/CabinLink.h"

#include <params/Kvo2ParmClass.h>
#include <kvo01sys/TukSysClass.h>
#include <hud/VornHUD.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <kvo/bytes.h>
#include <kvo/clock.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>

namespace cabin {

namespace {

constexpr const char* kLogFile = "device_log.txt";
constexpr const char* kCalibrationFile = "C:\\sys_pemo\\calib5us.out";
constexpr std::size_t kCalibrationBytes = 10 * 79;

// Uses up ap, so a caller that prints the same arguments twice must restart its list in between.
// The flush after every line keeps the log complete up to the last call if the process dies.
void vwrite(std::FILE* f, const char* format, va_list ap) {
  std::vfprintf(f, format, ap);
  std::fflush(f);
}

// A steady clock, so setting the system time cannot stretch or cut a wait. Its origin is
// arbitrary: only differences between two readings mean anything.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

double scaled(double seconds) { return seconds * kvo::timeScale(); }

void Log::open() {
  close();
  // Only a regular file switches logging on: a FIFO or a device of that
  // name would block the opening, so it is refused unopened.
  if (!kvo::fileExists(kLogFile)) return;
  if (!kvo::isRegularFile(kLogFile)) {
    TukSysClass::tukBox(5, 0, 1, kLogFile);
    return;
  }
  file_ = std::fopen(kLogFile, "w");
}

void Log::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void Log::say(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  // The 256 bytes bound only the copy kept for last(); a longer line is cut there but goes out
  // whole to the console and the file.
  char line[256];
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  last_ = line;
  while (!last_.empty() && last_.back() == '\n') last_.pop_back();
  va_start(ap, format);
  vwrite(stdout, format, ap);
  va_end(ap);
  if (!file_) return;
  va_start(ap, format);
  vwrite(file_, format, ap);
  va_end(ap);
  // The test looks at the format, not at the formatted text.
  const std::size_t n = std::strlen(format);
  if (n == 0 || format[n - 1] != '\n') {
    std::fputc('\n', file_);
    std::fflush(file_);
  }
}

void Log::console(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vwrite(stdout, format, ap);
  va_end(ap);
}

void Log::logOnly(const char* format, ...) {
  if (!file_) return;
  va_list ap;
  va_start(ap, format);
  vwrite(file_, format, ap);
  va_end(ap);
}

bool Link::start(const Binding& b, const std::vector<std::string>& args) {
  if (!lock_.acquire(b.lock)) {
    log_.say("%s", b.mutexFailed);
    return false;
  }
  std::string line = b.program;
  for (const std::string& a : args) line += " " + a;
  child_ = kvo::startDeviceProgram(b.program, args, b.childLog);
  log_.say("%s\n", line.c_str());
  if (child_ < 0) {
    log_.say("%s", b.processFailed);
    return false;
  }
  // Each failed attempt is logged and followed by the pause, the fifth included, so at the default
  // 1000 ms a device that never answers costs about five seconds of pauses before isOpen() settles
  // the outcome.
  for (int attempt = 0; attempt < 5; ++attempt) {
    int error = 0;
    if (socket_.connect(b.socket, child_, error)) break;
    log_.say(b.attemptFailed, error);
    std::this_thread::sleep_for(std::chrono::milliseconds(attemptPauseMs));
  }
  if (!socket_.isOpen()) {
    log_.say("%s", b.noSocket);
    return false;
  }
  log_.say("---------hPipe %d was created\n", socket_.fd());
  std::uint8_t byte = 0;
  int error = 0;
  const long n = socket_.receive(&byte, 1, scaled(kReadyWait), error);
  if (n != 1) {
    // The error code is chosen from the length: 0 is a closed end, more than 1 a record too long
    // for a ready byte, and a negative length leaves the socket's own error.
    log_.say(b.readyFailed, n == 0 ? EPIPE : (n > 1 ? EMSGSIZE : error));
    return false;
  }
  // Stored without judging its value, which is left to the caller; after a failed first start it
  // is still -1.
  ready_ = byte;
  return true;
}

void Link::stop() {
  // The socket closes before the lock is released, so the next holder of the lock finds this end
  // already closed.
  socket_.close();
  lock_.release();
}

bool Link::send(const void* data, std::size_t size, int& error) {
  return socket_.send(data, size, error) == static_cast<long>(size);
}

bool Link::receive(void* data, std::size_t size, double wait, int& error) {
  // The spare byte exposes an oversized record: with a buffer of exactly size bytes, a longer
  // record could pass for a fitting one.
  std::vector<std::uint8_t> buf(size + 1);
  const long n = socket_.receive(buf.data(), buf.size(), wait, error);
  // An empty record reads as 0 too; only a closed end is a device gone.
  if (n == 0) error = peerGone() ? EPIPE : EMSGSIZE;
  if (n != static_cast<long>(size)) {
    if (n > 0) error = EMSGSIZE;
    return false;
  }
  std::memcpy(data, buf.data(), size);
  return true;
}

bool Link::receiveNewest(void* data, std::size_t size, int& error) {
  bool got = false;
  // The bound keeps a device that sends faster than it is read from holding the frame here for
  // ever. Records of a wrong size are dropped and the search goes on, so data changes only for a
  // whole one.
  for (int i = 0; i < 1024; ++i) {
    std::vector<std::uint8_t> buf(size + 1);
    const long n = socket_.receive(buf.data(), buf.size(), 0, error);
    if (n == 0 && peerGone()) error = EPIPE;
    if (n <= 0) break;
    if (n == static_cast<long>(size)) {
      std::memcpy(data, buf.data(), size);
      got = true;
    }
  }
  return got;
}

// Example: one earlier frame got no reply, so owed_ is 1 and this call makes it 2. Two records are
// then read in turn, the second overwriting the first in data, and owed_ is back at 0. If only the
// first comes in time, the result is still 1 and one reply stays owed.
int Link::answer(void* data, std::size_t size, double wait, int& error) {
  // The silence is timed from the first unanswered record; later sends must not restart it, or
  // waiting() would never grow while frames keep sending.
  if (owed_++ == 0) owedSince_ = steadySeconds();
  const double until = steadySeconds() + wait;
  bool got = false;
  while (owed_ > 0) {
    // The floor of 1 ms keeps a timed wait from reaching zero or going negative when the deadline
    // passes between two readings of the clock.
    const double left = wait > 0 ? std::max(until - steadySeconds(), 1e-3) : 0.0;
    if (!receive(data, size, left, error)) {
      // A timeout leaves the debt for the next call to collect; every other error ends the
      // exchange with -1, even if a record was already taken in this call.
      if (error == EAGAIN || error == EWOULDBLOCK) break;
      return -1;
    }
    --owed_;
    owedSince_ = steadySeconds();
    got = true;
    // Once the time is up, only what is waiting already is taken.
    if (wait > 0 && steadySeconds() >= until) wait = 0;
  }
  return got ? 1 : 0;
}

double Link::waiting() const { return owed_ > 0 ? steadySeconds() - owedSince_ : 0.0; }

bool Link::peerGone() const {
  if (!socket_.isOpen()) return true;
  // A timeout of 0 makes this a pure query that is cheap enough for each empty read. POLLRDHUP has
  // to be asked for, while POLLHUP and POLLERR are reported regardless.
  pollfd p{socket_.fd(), POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

// The loss is latched: a later call with down false neither clears it nor allows a second message.
// The display line is tried again on each call until show() succeeds.
void LostCabin::watch(bool down, const std::string& why) {
  if (down && !lost_) tell(why);
  if (lost_ && !shown_) show();
}

void LostCabin::tell(const std::string& why) {
  lost_ = true;
  TukSysClass::tukBox(kMessage, 0, 1, (" (" + why + ")").c_str());
  // The mark goes into whichever exercise log the run keeps, with the
  // current start, so the journal's scoring sees no new start in it.
  const vorn::ExamGroundState* exam = vorn::ExamGroundState::instance();
  Kvo2ParmClass parm;
  parm.KVO2_wrt_fdbc(kLogMark, 0, exam->restartCounter);
  parm.KVO2_wrt_fdba(kLogMark, exam->currentExercise, exam->restartCounter);
}

void LostCabin::show() {
  VornHUD* hud = GlobalCarSimState::instance()->getHUD();
  // Leaves shown_ false, so watch() comes back here on its next call.
  if (!hud) return;
  // Low on the left, over the dashboard: the navigator takes the lower
  // right, the gear mark the corner below.
  hud->addText(kHudName, 20, 130, "Связь с кабиной тренажёра потеряна", osg::Vec4f(1, 0, 0, 1), 28);
  shown_ = true;
}

const CalibrationRules kTrenerRules = {{false, false, false, false, false, false, false, false, false, false},
                                       {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 2000, 2000}};
// Pairs of maximum and minimum in the order of Control: the wheel runs from 80 to 796, the gas
// from 31 to 663.
const double kTrenerDefaults[10] = {796, 80, 663, 31, 618, 7, 644, 33, 600, 0};
const CalibrationRules kDalskRules = {{true, true, false, true, false, false, false, false, false, false},
                                      {0, 0, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024}};
const CalibrationRules kDalskVodezRules = {{true, true, true, true, true, true, true, true, true, true},
                                           {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

void Calibration::set(const double values[10]) {
  for (int k = 0; k < 5; ++k) {
    max[k] = values[2 * k];
    min[k] = values[2 * k + 1];
  }
}

int readCalibration(const std::string& path, const CalibrationRules& rules, double values[10]) {
  // Ten lines read into an 80-byte buffer take at most ten times 79 bytes.
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFileHead(path, text, kCalibrationBytes, &fault)) {
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, path.c_str());
    return -1;
  }
  kvo::LineReader lines(text);
  int code = -1;
  for (int line = 0; line < 10; ++line) {
    std::string buf;
    if (!lines.next(80, buf)) {
      code = line == 0 ? 1 : 0;
      break;
    }
    const std::size_t n = buf.size();
    bool allowed = true;
    // The last character is left out of the check; strtol stops there if it is not a digit.
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const char c = buf[i];
      if (!(c >= '0' && c <= '9') && !(rules.minus[line] && c == '-')) allowed = false;
    }
    if (!allowed) {
      code = line == 0 ? 2 : 0;
      break;
    }
    const long value = std::strtol(buf.c_str(), nullptr, 10);
    // The cast turns a negative value into a huge one, so a line with a limit refuses it; only a
    // limit of 0 lets negative values through.
    if (rules.limit[line] != 0 && static_cast<unsigned long>(value) > rules.limit[line]) {
      code = line == 0 ? 3 : 0;
      break;
    }
    values[line] = static_cast<double>(value);
  }
  return code;
}

namespace {
std::string calibrationWarning(int code) {
  char text[512];
  std::snprintf(text, sizeof text,
                "ПРЕДУПРЕЖДЕНИЕ!\n\nКалибровка устройства сопряжения с тренажером не может быть настроена из "
                "файла <calib5us.out> из-за ошибки в структуре файла, код ошибки=%d",
                code);
  return text;
}
}  // namespace

void warnCalibration(int code) { TukSysClass::tukBox0(calibrationWarning(code).c_str()); }

Calibration loadCalibration(const std::string& path, const CalibrationRules& rules, const double defaults[10]) {
  double values[10];
  std::memcpy(values, defaults, sizeof values);
  const int code = readCalibration(path, rules, values);
  if (code >= 0) warnCalibration(code);
  static const char* const kControls[5] = {"РУЛЬ", "ГАЗ", "ТОРМОЗ", "СЦЕПЛЕНИЕ", "РУЧНОЙ ТОРМОЗ"};
  std::string inverted;
  for (int k = 0; k < 5; ++k) {
    if (values[2 * k + 1] < values[2 * k]) continue;
    values[2 * k] = defaults[2 * k];
    values[2 * k + 1] = defaults[2 * k + 1];
    inverted += std::string(inverted.empty() ? "" : ", ") + kControls[k];
  }
  if (!inverted.empty())
    TukSysClass::tukBox0((calibrationWarning(4) + " (" + inverted +
                          ": минимальное значение не меньше максимального, взяты значения по умолчанию)")
                             .c_str());
  Calibration c{};
  c.set(values);
  return c;
}

Calibration loadCalibration(const CalibrationRules& rules, const double defaults[10]) {
  return loadCalibration(kvo::nativePath(kCalibrationFile), rules, defaults);
}

namespace {
double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

double pedal(double raw, const Calibration& c, Control k) {
  const double span = c.max[k] - c.min[k];
  // NaN must be stopped here, because both comparisons in clamp() are false for it and it would
  // reach the car. With the trainer gas pair 663 and 31, raw 347 gives 316 / 632 = 0.5.
  if (span == 0 || !std::isfinite(raw)) return 0.0;
  return clamp((raw - c.min[k]) / span, 0.0, 1.0);
}

double wheel(double raw, const Calibration& c, bool mirrored) {
  const double span = c.max[Wheel] - c.min[Wheel];
  if (span == 0 || !std::isfinite(raw)) return 0.0;
  const double t = (raw - c.min[Wheel]) / span;
  // Maps 0..1 onto 1..-1. With maximum 796 and minimum 80, raw 259 gives t = 179 / 716 = 0.25 and
  // so 0.5, or -0.5 when mirrored; the middle, 438, gives 0 both ways.
  return clamp(mirrored ? 2 * t - 1 : 1 - 2 * t, -1.0, 1.0);
}

// These helpers do not know the record's length: the caller must make sure that the whole field
// lies inside it.
float getF32(const std::uint8_t* r, std::size_t at) { return kvo::ByteReader(r + at, 4).f32(); }
std::int32_t getI32(const std::uint8_t* r, std::size_t at) { return kvo::ByteReader(r + at, 4).i32(); }
std::int16_t getI16(const std::uint8_t* r, std::size_t at) { return kvo::ByteReader(r + at, 2).i16(); }
void putF32(std::uint8_t* r, std::size_t at, float v) { kvo::ByteWriter(r + at, 4).f32(v); }
void putI16(std::uint8_t* r, std::size_t at, std::int16_t v) { kvo::ByteWriter(r + at, 2).i16(v); }

// Both records must share one layout. Run it on each record before that record becomes the
// previous one, so that the value copied is itself finite.
void keepFiniteF32(std::uint8_t* r, const std::uint8_t* previous, std::size_t at) {
  if (!std::isfinite(getF32(r, at))) std::memcpy(r + at, previous + at, 4);
}

void ignitionAndStarter(VornCarModel* model, bool ignitionUp, bool ignitionDown, bool starterUp, bool starterDown,
                        int gear) {
  VornCarState* s = model->getCarState();
  if (ignitionUp) s->setPowerEnabled(true);
  if (ignitionDown) {
    s->setPowerEnabled(false);
    model->setStarted(false, true, gear, VornCarState::ENGINE_SWITCHED_OFF);
  }
  if (starterUp) {
    // A running engine is not started again, but the starter is still marked as on until its
    // falling edge.
    if (!s->isStarted()) model->setStarted(true, true, gear, VornCarState::ENGINE_SWITCHED_OFF);
    s->setStarterOn(true);
  }
  if (starterDown) s->setStarterOn(false);
}

void horn(VornCarModel* model, bool on) {
  VornCarState* s = model->getCarState();
  s->setHornPressed(on);
  VornCarSound* sound = s->getSound();
  if (!sound) return;
  // Takes the horn's level, not its edge: asking what is playing lets a held horn be passed every
  // frame without restarting the sound.
  const bool playing = sound->isSoundStatePlaying("horn_state");
  if (on && !playing) sound->playSoundState("horn_state", true);
  if (!on && playing) sound->stopSoundState("horn_state");
}

void feed(VornCarModel* model, CarPhysicsProfile* profile, int gear, bool starter, double throttle, double brake,
          double clutch, double handBrake, double steering) {
  model->setProfile(profile);
  // -2 means no gear has been read yet, so the car keeps its gear and direction; -1 is reverse.
  if (gear != -2) {
    model->setGearNum(gear);
    model->setBackMove(gear == -1);
  }
  model->setStartedLong(starter, gear);
  model->applyForce(throttle, brake, clutch, handBrake);
  model->turnWheels(steering);
}

void advance(VornCarModel* model, double dt) {
  // A blocked simulation or a step of zero or less leaves the car where it is, even though feed()
  // may have set new controls.
  if (!GlobalCarSimState::instance()->isGlobalBlock() && dt > 0) model->update(dt);
}

}  // namespace cabin
