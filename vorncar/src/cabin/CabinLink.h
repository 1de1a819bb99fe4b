#pragma once
// What the cabin drivers share: the diagnostic log, the link to the device
// program (alive lock, child start, record socket, ready byte), the
// calibration of the raw controls and the record field helpers.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <kvo/devicelink.h>

class VornCarModel;
class CarPhysicsProfile;

namespace cabin {

// The waits on the device program, in seconds at a time scale of 1; each
// is stretched by the time scale of a loaded machine (kvo::timeScale()).
// A frame's read waits this long at most for the device's record; a frame
// that gets none goes on with the last record.
constexpr double kReadWait = 0.5;
// The ready byte comes once the device program has opened the cabin's
// hardware, which may take a real program several seconds after it has
// made its socket. With the five connection attempts it stays well inside
// the slaves' 30 s wait for the primary's next frame (scaled alike).
constexpr double kReadyWait = 20.0;
// A device that has owed an answer this long without sending any record
// has lost its cabin.
constexpr double kSilenceLimit = 5.0;
// One of the waits above, scaled.
double scaled(double seconds);

// One driver's device: program, files, names and messages.
struct Binding {
  const char* program;
  const char* childLog;
  const char* socket;
  const char* lock;
  const char* mutexFailed;
  const char* processFailed;
  const char* attemptFailed;  // %d: the system error
  const char* noSocket;
  const char* readyFailed;    // %d: the system error
};

// The diagnostic lines: on standard output, and into "device_log.txt" when
// that file existed at start.
class Log {
 public:
  Log() = default;
  ~Log() { close(); }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void open();
  void close();
  bool on() const { return file_ != nullptr; }
  // Console and log; text without a line end gets one in the log.
  void say(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The last line said, without its line end.
  const std::string& last() const { return last_; }
  void console(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logOnly(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::FILE* file_ = nullptr;
  std::string last_;
};

// The link to one device program.
class Link {
 public:
  explicit Link(Log& log) : log_(log) {}
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Takes the alive lock, starts the program, connects to its socket (five
  // attempts a pause apart) and reads the ready byte. Answers false when a
  // step failed (its message said); readyByte() then tells what came.
  bool start(const Binding& b, const std::vector<std::string>& args);
  void stop();

  // The ready byte, -1 when none was read.
  int readyByte() const { return ready_; }
  pid_t child() const { return child_; }
  bool connected() const { return socket_.isOpen(); }

  bool send(const void* data, std::size_t size, int& error);
  // One record of exactly size bytes within wait seconds (0: none waiting
  // gives false at once). A record of another size is refused whole
  // (error EMSGSIZE); a device that has gone gives EPIPE, none in time
  // EAGAIN.
  bool receive(void* data, std::size_t size, double wait, int& error);
  // Takes every waiting record; data keeps the newest whole one. True when
  // one came; error is EPIPE when the device has gone.
  bool receiveNewest(void* data, std::size_t size, int& error);

  // The device's answer to the record just sent, within wait seconds. The
  // answers still owed from frames that got none come first, so the link
  // stays one answer per record sent. Answers 1 when a record came (data
  // holds the newest), 0 when none came in time, -1 when a record of the
  // wrong size came or the device has gone (error says which).
  int answer(void* data, std::size_t size, double wait, int& error);
  // Seconds the device has owed an answer without sending any record (0
  // while it owes none).
  double waiting() const;
  // True when the device program has closed its end.
  bool peerGone() const;
  // One record, at most size bytes kept: its whole length, 0 when the
  // device has gone, -1 on failure or none in time.
  long receiveRaw(void* data, std::size_t size, double wait, int& error) {
    return socket_.receive(data, size, wait, error);
  }
  int fd() const { return socket_.fd(); }

  // The pause after a failed connection attempt (tests shorten it).
  unsigned attemptPauseMs = 1000;

 private:
  Log& log_;
  kvo::AliveLock lock_;
  kvo::RecordSocket socket_;
  pid_t child_ = -1;
  int ready_ = -1;
  int owed_ = 0;           // records sent and not yet answered
  double owedSince_ = 0;  // steady-clock seconds: the device's last progress
};

// The run's loss of its cabin, told once: a numbered message (standard
// error and the process's log), a mark in the exercise log, and a line on
// the head-up display as soon as the run has one. The cabin never comes
// back within the run, so the line stays.
class LostCabin {
 public:
  // The exercise-log mark and the display line's name.
  static constexpr int kLogMark = -103;
  static constexpr int kMessage = 302;
  static constexpr const char* kHudName = "cabinLost";

  // Called every frame with the link's state; why names the fault.
  void watch(bool down, const std::string& why);
  bool lost() const { return lost_; }

 private:
  void tell(const std::string& why);
  void show();

  bool lost_ = false;
  bool shown_ = false;
};

// The calibration: maximum and minimum of wheel, gas, brake, clutch and
// hand brake, in the file's order.
enum Control { Wheel = 0, Gas = 1, Brake = 2, Clutch = 3, HandBrake = 4 };
struct Calibration {
  double max[5];
  double min[5];
  void set(const double values[10]);
};

// How a driver checks the ten lines: where '-' is allowed and the limit of
// each line (0: none), compared without sign.
struct CalibrationRules {
  bool minus[10];
  unsigned long limit[10];
};

// The trainer cabins' rules and defaults; the car and truck cabins of the
// other maker allow '-' and have wider limits.
extern const CalibrationRules kTrenerRules;
extern const double kTrenerDefaults[10];
extern const CalibrationRules kDalskRules;
extern const CalibrationRules kDalskVodezRules;

// Reads the calibration file into values (ten numbers, line order), each
// kept as it passes. Answers -1 when the file is missing or read whole,
// else the warning code: 1 line 1 unreadable, 2 a bad character on line 1,
// 3 line 1 over its limit, 0 any fault on lines 2 to 10.
int readCalibration(const std::string& path, const CalibrationRules& rules, double values[10]);
// The warning box for a code.
void warnCalibration(int code);
// Reads "C:\sys_pemo\calib5us.out" over defaults and warns on a fault.
Calibration loadCalibration(const CalibrationRules& rules, const double defaults[10]);
// The same from the file at path. A pair whose minimum is not below its
// maximum (a file of zeros) would leave its control dead: it keeps the
// defaults, and the warning says so with code 4 and the controls' names.
Calibration loadCalibration(const std::string& path, const CalibrationRules& rules, const double defaults[10]);

// A pedal or the hand brake: 0..1; a pair with maximum equal to minimum
// gives the released value 0.
double pedal(double raw, const Calibration& c, Control k);
// The wheel: -1..1, the minimum steering +1; mirrored turns it round.
double wheel(double raw, const Calibration& c, bool mirrored);

// Little-endian record fields.
float getF32(const std::uint8_t* r, std::size_t at);
std::int32_t getI32(const std::uint8_t* r, std::size_t at);
std::int16_t getI16(const std::uint8_t* r, std::size_t at);
void putF32(std::uint8_t* r, std::size_t at, float v);
void putI16(std::uint8_t* r, std::size_t at, std::int16_t v);
// A float field that is not finite keeps the value of the previous record.
void keepFiniteF32(std::uint8_t* r, const std::uint8_t* previous, std::size_t at);

// Edges of a switch byte between two records.
inline bool rising(const std::uint8_t* now, const std::uint8_t* before, std::size_t at) {
  return now[at] != 0 && before[at] == 0;
}
inline bool falling(const std::uint8_t* now, const std::uint8_t* before, std::size_t at) {
  return now[at] == 0 && before[at] != 0;
}

// Ignition and starter edges on the car (both trainer and Dalsk cabins).
void ignitionAndStarter(VornCarModel* model, bool ignitionUp, bool ignitionDown, bool starterUp, bool starterDown,
                        int gear);
// Horn held or released, with its sound state.
void horn(VornCarModel* model, bool on);
// Feeds the car: profile, gear, starter, pedals and wheel.
void feed(VornCarModel* model, CarPhysicsProfile* profile, int gear, bool starter, double throttle, double brake,
          double clutch, double handBrake, double steering);
// Advances the car when nothing blocks it.
void advance(VornCarModel* model, double dt);

}  // namespace cabin
