// Stand-in for the cabins' device programs. It acts by the name it is run
// under (vuvezaVazezo.exe: the serial trainer, which only reports;
// vuvezaVazezo2.exe: the USB trainer; dalskDevice.exe and
// dalskDeviceVodez.exe: the car and truck cabins; these three answer each
// panel record; Simulator.exe: the Halvet cabin, which sends its identity
// after the ready byte and stays one control packet ahead; it cannot follow
// the link scrambling, whose keys are never sent, so after three check-byte
// mismatches both sides run plain),
// serves the cabin's record socket, sends the ready byte, plays the
// controls of "cabinstandin.txt" and logs every record on its output.
// It ends when it gets the alive lock (the simulator has gone) or the
// simulator hangs up.
//
// Script lines ('#' starts a comment):
//   ready N             the ready byte (default 1)
//   slow S              send the ready byte S seconds after the simulator
//                       has connected (a program slow to open its cabin)
//   late S              open the socket only after S seconds
//   frame N field=value ...   from record N on (counted from 0), the fields
//   at S field=value ...      from S seconds after the clock's start on; a
//                       drive by the clock covers the same road whatever
//                       the simulator's frame rate
//   clock N             the clock starts at record N (default 0); the
//                       simulator's first frame may wait long for its world
//   fault N kind        record N misbehaves: short, long (oversized), nan
//                       (wheel not a number), badgear (gear 99), silent
//                       (no more records), hangup (close and end), late
//                       (sent only when the next panel record has come,
//                       just before that one's answer)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/devicelink.h>
#include <kvo/files.h>
#include <kvo/lines.h>

namespace {

struct Field {
  const char* name;
  std::size_t at;
  char type;  // 'f' float32, 'i' int32, 'h' int16, 'b' byte, 'm' bits of a byte
  std::uint8_t mask = 0;
};

struct Cabin {
  const char* program;
  const char* socket;
  std::size_t inSize;   // panel record from the simulator, 0: none
  std::size_t outSize;  // control record to the simulator
  std::vector<Field> fields;
  const char* lock = "DeviceIsAliveMutex";
};

const Cabin kCabins[] = {
    {"vuvezavazezo.exe",
     "VuvezaVazezoPipe",
     0,
     32,
     {{"clutch", 0, 'f'},
      {"brake", 4, 'f'},
      {"gas", 8, 'f'},
      {"gear", 12, 'i'},
      {"wheel", 16, 'f'},
      {"handbrake", 20, 'f'},
      {"ignition", 24, 'b'},
      {"starter", 25, 'b'},
      {"left", 26, 'b'},
      {"right", 27, 'b'},
      {"lightsoff", 28, 'b'},
      {"main", 29, 'b'},
      {"belt", 30, 'b'}}},
    {"vuvezavazezo2.exe",
     "VuvezaVazezoPipe",
     16,
     40,
     {{"clutch", 0, 'f'},
      {"brake", 4, 'f'},
      {"gas", 8, 'f'},
      {"gear", 12, 'i'},
      {"wheel", 16, 'f'},
      {"handbrake", 20, 'f'},
      {"ignition", 28, 'b'},
      {"starter", 29, 'b'},
      {"left", 30, 'b'},
      {"right", 31, 'b'},
      {"lightsoff", 32, 'b'},
      {"main", 33, 'b'},
      {"wiperslow", 36, 'b'},
      {"wiperfast", 37, 'b'},
      {"belt", 38, 'b'},
      {"horn", 39, 'b'}}},
    {"dalskdevice.exe",
     "DalskDevicePipe",
     12,
     32,
     {{"id", 0, 'i'},
      {"gas", 4, 'h'},
      {"wheel", 6, 'h'},
      {"brake", 8, 'h'},
      {"clutch", 10, 'h'},
      {"handbrake", 12, 'h'},
      {"dipped", 15, 'b'},
      {"left", 16, 'b'},
      {"right", 17, 'b'},
      {"main", 18, 'b'},
      {"ignition", 19, 'b'},
      {"starter", 20, 'b'},
      {"gear", 24, 'i'},
      {"horn", 28, 'b'},
      {"belt", 29, 'b'},
      {"wiper", 30, 'b'}}},
    {"dalskdevicevodez.exe",
     "DalskDevicePipe",
     16,
     36,
     {{"id", 0, 'i'},
      {"gas", 4, 'h'},
      {"wheel", 6, 'h'},
      {"brake", 8, 'h'},
      {"clutch", 10, 'h'},
      {"handbrake", 12, 'h'},
      {"dipped", 15, 'b'},
      {"main", 16, 'b'},
      {"left", 17, 'b'},
      {"right", 18, 'b'},
      {"ignition", 19, 'b'},
      {"starter", 20, 'b'},
      {"leverx", 24, 'h'},
      {"levery", 26, 'h'},
      {"horn", 28, 'b'},
      {"belt", 29, 'b'},
      {"wiper", 30, 'b'},
      {"enginestop", 31, 'b'}}},
    {"simulator.exe",
     "SimulatorPipe",
     14,
     10,
     {{"gas", 0, 'b'},
      {"wheel", 1, 'h'},
      {"brake", 3, 'b'},
      {"clutch", 4, 'b'},
      {"dipped", 5, 'm', 0x02},
      {"right", 5, 'm', 0x04},
      {"left", 5, 'm', 0x08},
      {"main", 5, 'm', 0x10},
      {"ignition", 5, 'm', 0x20},
      {"starter", 5, 'm', 0x40},
      {"gearcode", 6, 'm', 0x07},
      {"horn", 6, 'm', 0x08},
      {"belt", 6, 'm', 0x10},
      {"wiper", 6, 'm', 0xC0},
      {"handbrake", 7, 'b'},
      {"check", 9, 'b'}},
     "SimulatorIsAliveMutex"},
};

bool isHalvet(const Cabin& c) { return c.inSize == 14; }

// The Halvet identity: bytes 0 and 1 turn the scrambler's table, byte 2 is
// the key of bytes 3 to 9 (the device id little-endian, the protocol and
// board versions). The table's initial order and operations are the
// simulator's, entry by entry.
std::vector<std::uint8_t> halvetIdentity() {
  using Op = std::uint8_t (*)(std::uint8_t, std::uint8_t);
  const Op ops[6] = {
      [](std::uint8_t v, std::uint8_t k) { return static_cast<std::uint8_t>(v ^ k); },
      [](std::uint8_t v, std::uint8_t k) { return static_cast<std::uint8_t>(v + k); },
      [](std::uint8_t v, std::uint8_t k) {
        const int r = k & 7;
        return static_cast<std::uint8_t>((v << r) | (v >> ((8 - r) & 7)));
      },
      [](std::uint8_t v, std::uint8_t k) { return static_cast<std::uint8_t>(v ^ (1u << (k & 7))); },
      [](std::uint8_t v, std::uint8_t k) { return static_cast<std::uint8_t>(v - k); },
      [](std::uint8_t v, std::uint8_t k) {
        const int r = k & 7;
        return static_cast<std::uint8_t>((v >> r) | (v << ((8 - r) & 7)));
      },
  };
  std::vector<std::uint8_t> p = {1, 2, 0x35, 0x34, 0x12, 3, 2, 0, 0, 0};
  const Op entry5 = ops[(p[0] + p[1] + 5) % 6];
  for (std::size_t i = 3; i < p.size(); ++i) p[i] = entry5(p[i], p[2]);
  return p;
}

struct Script {
  int ready = 1;
  double slow = 0;
  double late = 0;
  std::multimap<long, std::pair<std::string, double>> sets;     // record -> field, value
  std::multimap<double, std::pair<std::string, double>> timed;  // seconds -> field, value
  long clock = 0;                                               // the record that starts the clock
  std::map<long, std::string> faults;
};

// A script of a few dozen lines; a larger one is refused unread.
constexpr std::size_t kScriptLimit = std::size_t{64} << 10;
// The socket opens at most this late: a longer wait would outlast every
// run that starts the stand-in.
constexpr double kLatestOpen = 600.0;

// A script line that names a number which is none, or one out of its range,
// is skipped with a line on standard error.
void badLine(int n, const std::string& line) {
  std::fprintf(stderr, "cabinstandin.txt line %d refused: %s\n", n, line.c_str());
}

Script readScript(const char* path) {
  Script s;
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFile(path, text, kScriptLimit, &fault)) {
    if (kvo::refused(fault)) std::fprintf(stderr, "%s %s: no script\n", path, kvo::readFaultText(fault));
    return s;
  }
  kvo::LineReader lines(text);
  std::string line;
  int n = 0;
  auto finite = [](double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; };
  while (lines.next(line)) {
    ++n;
    line = kvo::stripLineEnd(line);
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "ready") {
      int v = 0;
      if (!(words >> v) || v < 0 || v > 255) badLine(n, line);
      else s.ready = v;
    } else if (word == "clock") {
      long v = 0;
      if (!(words >> v) || v < 0) badLine(n, line);
      else s.clock = v;
    } else if (word == "late") {
      double v = 0;
      if (!(words >> v) || !finite(v, 0, kLatestOpen)) badLine(n, line);
      else s.late = v;
    } else if (word == "slow") {
      double v = 0;
      if (!(words >> v) || !finite(v, 0, kLatestOpen)) badLine(n, line);
      else s.slow = v;
    } else if (word == "frame" || word == "at") {
      double when = 0;
      if (!(words >> when) || !finite(when, 0, 1e9)) {
        badLine(n, line);
        continue;
      }
      std::string set;
      while (words >> set) {
        const std::size_t eq = set.find('=');
        if (eq == std::string::npos) continue;
        const double value = std::atof(set.c_str() + eq + 1);
        if (!std::isfinite(value)) {
          badLine(n, line);
          continue;
        }
        auto fieldValue = std::make_pair(set.substr(0, eq), value);
        if (word == "at")
          s.timed.emplace(when, fieldValue);
        else
          s.sets.emplace(static_cast<long>(when), fieldValue);
      }
    } else if (word == "fault") {
      long v = 0;
      std::string kind;
      if (!(words >> v >> kind) || v < 0) badLine(n, line);
      else s.faults[v] = kind;
    }
  }
  return s;
}

void put(std::vector<std::uint8_t>& r, const Field& f, double v) {
  kvo::ByteWriter w(r.data(), r.size());
  w.seek(f.at);
  if (f.type == 'f') {
    w.f32(static_cast<float>(v));
  } else if (f.type == 'i') {
    w.i32(static_cast<std::int32_t>(v));
  } else if (f.type == 'h') {
    w.i16(static_cast<std::int16_t>(v));
  } else if (f.type == 'm') {
    int shift = 0;
    while (!((f.mask >> shift) & 1)) ++shift;
    const unsigned bits = (static_cast<unsigned>(v) << shift) & f.mask;
    r[f.at] = static_cast<std::uint8_t>((r[f.at] & ~f.mask) | bits);
  } else {
    r[f.at] = static_cast<std::uint8_t>(v);
  }
}

std::string describe(const std::vector<std::uint8_t>& r, const Cabin& c) {
  std::string out;
  char buf[64];
  kvo::ByteReader in(r.data(), r.size());
  for (const Field& f : c.fields) {
    if (f.type == 'f') {
      std::snprintf(buf, sizeof buf, " %s=%g", f.name, in.f32At(f.at));
    } else if (f.type == 'i') {
      std::snprintf(buf, sizeof buf, " %s=%d", f.name, in.i32At(f.at));
    } else if (f.type == 'h') {
      std::snprintf(buf, sizeof buf, " %s=%d", f.name, in.i16At(f.at));
    } else if (f.type == 'm') {
      int shift = 0;
      while (!((f.mask >> shift) & 1)) ++shift;
      std::snprintf(buf, sizeof buf, " %s=%d", f.name, (r[f.at] & f.mask) >> shift);
    } else {
      std::snprintf(buf, sizeof buf, " %s=%d", f.name, r[f.at]);
    }
    out += buf;
  }
  return out;
}

// A panel record, field by field.
void logPanel(long n, const std::uint8_t* p, long size, const Cabin& c) {
  if (isHalvet(c)) {
    if (size != 14) {
      std::printf("panel %ld size=%ld\n", n, size);
      return;
    }
    // Tacho and speed are the packet's two big-endian fields.
    kvo::ByteReader in(p, static_cast<std::size_t>(size));
    std::printf("panel %ld start=%d tacho=%d speed=%d fuel=%d temp=%d lamps=%d rest=%d,%d,%d,%d,%d end=%d\n", n, p[0],
                in.u16BeAt(1), in.u16BeAt(3), p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13]);
    return;
  }
  if (c.inSize == 12 || (c.inSize == 16 && c.socket[0] == 'D')) {
    if (size != static_cast<long>(c.inSize)) {
      std::printf("panel %ld size=%ld\n", n, size);
      return;
    }
    kvo::ByteReader in(p, static_cast<std::size_t>(size));
    const std::int16_t force = in.i16At(0);
    const float speed = in.f32At(4), rpm = in.f32At(8);
    std::printf("panel %ld force=%d strength=%d clutch=%d speed=%.2f rpm=%.0f", n, force, p[2], p[3], speed, rpm);
    if (c.inSize == 16) std::printf(" motion1=%d motion2=%d motion3=%d", p[12], p[13], p[14]);
    std::printf("\n");
    return;
  }
  if (size != 16) {
    std::printf("panel %ld size=%ld\n", n, size);
    return;
  }
  kvo::ByteReader in(p, static_cast<std::size_t>(size));
  const float speed = in.f32At(0), rpm = in.f32At(4);
  std::printf("panel %ld speed=%.2f rpm=%.0f left=%d right=%d dipped=%d main=%d ignition=%d handbrake=%d "
              "warning=%d warning2=%d\n",
              n, speed, rpm, p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
}

// True once the simulator has let go of its alive lock.
bool simulatorGone(const char* name) {
  kvo::AliveLock lock;
  return lock.acquire(name);
}

// The socket closed: the simulator is going (it lets go of its lock just
// after) or has dropped the link.
int linkEnded(const char* lock) {
  for (int i = 0; i < 25; ++i) {
    if (simulatorGone(lock)) {
      std::printf("simulator gone\n");
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::printf("hung up\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = argc > 0 ? argv[0] : "";
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const Cabin* cabin = nullptr;
  for (const Cabin& c : kCabins)
    if (name == c.program) cabin = &c;
  if (!cabin) {
    std::fprintf(stderr, "kvo_cabinstandin: no cabin for '%s'\n", name.c_str());
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc > 1) {
    std::printf("args");
    for (int i = 1; i < argc; ++i) std::printf(" %s", argv[i]);
    std::printf("\n");
  }
  const Script script = readScript("cabinstandin.txt");
  if (script.late > 0) std::this_thread::sleep_for(std::chrono::duration<double>(script.late));

  kvo::RecordSocket link;
  int error = 0;
  if (!link.listenAndAccept(cabin->socket, 30, error)) {
    std::printf("no simulator: %s\n", std::strerror(error));
    return 1;
  }
  std::printf("connected\n");
  if (script.slow > 0) std::this_thread::sleep_for(std::chrono::duration<double>(script.slow));
  const std::uint8_t ready = static_cast<std::uint8_t>(script.ready);
  link.send(&ready, 1, error);
  std::printf("ready %d\n", script.ready);

  std::vector<std::uint8_t> record(cabin->outSize, 0);
  // Centred wheel (the calibration's defaults), headlights off.
  const double centre = cabin->socket[0] == 'D' ? 512 : (isHalvet(*cabin) ? 512 : 438);
  for (const Field& f : cabin->fields)
    if (std::strcmp(f.name, "wheel") == 0) put(record, f, centre);
  for (const Field& f : cabin->fields)
    if (std::strcmp(f.name, "lightsoff") == 0) put(record, f, 1);
  bool silent = false;
  auto setField = [&](const std::pair<std::string, double>& set) {
    for (const Field& f : cabin->fields)
      if (set.first == f.name) put(record, f, set.second);
  };
  std::chrono::steady_clock::time_point first;
  auto nextTimed = script.timed.begin();
  std::vector<std::uint8_t> held;  // a late record, sent before the next one
  // Sends control record r; false when the script ends the link.
  auto answer = [&](long r) {
    if (!held.empty()) {
      std::printf("late record sent\n");
      if (link.send(held.data(), held.size(), error) < 0) {
        linkEnded(cabin->lock);
        return false;
      }
      held.clear();
    }
    if (r == script.clock) first = std::chrono::steady_clock::now();
    if (r >= script.clock) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
      for (; nextTimed != script.timed.end() && nextTimed->first <= elapsed; ++nextTimed) setField(nextTimed->second);
    }
    auto range = script.sets.equal_range(r);
    for (auto it = range.first; it != range.second; ++it) setField(it->second);
    for (const Field& f : cabin->fields)
      if (std::strcmp(f.name, "id") == 0) put(record, f, static_cast<double>(r));
    std::vector<std::uint8_t> out = record;
    const auto fault = script.faults.find(r);
    const std::string kind = fault == script.faults.end() ? "" : fault->second;
    if (kind == "hangup") {
      std::printf("fault %ld hangup\n", r);
      return false;
    }
    if (kind == "silent") {
      std::printf("fault %ld silent\n", r);
      silent = true;
    }
    if (silent) return true;
    if (kind == "short") out.resize(isHalvet(*cabin) ? 5 : out.size() - 1);
    if (kind == "long") out.resize(out.size() + 4, 0xEE);
    if (kind == "nan")
      for (const Field& f : cabin->fields)
        if (std::strcmp(f.name, "wheel") == 0) put(out, f, std::numeric_limits<double>::quiet_NaN());
    if (kind == "badgear")
      for (const Field& f : cabin->fields)
        if (std::strcmp(f.name, "gear") == 0 || std::strcmp(f.name, "gearcode") == 0) put(out, f, 99);
    if (!kind.empty()) std::printf("fault %ld %s\n", r, kind.c_str());
    std::printf("record %ld size=%zu%s\n", r, out.size(), describe(out, *cabin).c_str());
    if (kind == "late") {
      held = out;
      return true;
    }
    if (link.send(out.data(), out.size(), error) < 0) {
      std::printf("send failed: %s\n", std::strerror(error));
      linkEnded(cabin->lock);
      return false;
    }
    return true;
  };
  // The Halvet cabin's identity and first control record wait before the
  // simulator's first packet; each packet then gets the next record.
  const long ahead = isHalvet(*cabin) ? 1 : 0;
  if (ahead) {
    const std::vector<std::uint8_t> id = halvetIdentity();
    link.send(id.data(), id.size(), error);
    std::printf("identity sent\n");
    if (!answer(0)) return 0;
  }
  for (long n = 0;; ++n) {
    // Panels still waiting are logged before the lock is looked at.
    if (!cabin->inSize && simulatorGone(cabin->lock)) {
      std::printf("simulator gone\n");
      return 0;
    }
    if (cabin->inSize) {
      std::uint8_t panel[64];
      const long got = link.receive(panel, sizeof panel, 0.2, error);
      if (got == 0) return linkEnded(cabin->lock);
      if (got < 0) {
        if (simulatorGone(cabin->lock)) {
          std::printf("simulator gone\n");
          return 0;
        }
        --n;
        continue;
      }
      logPanel(n, panel, got, *cabin);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!answer(n + ahead)) return 0;
  }
}
