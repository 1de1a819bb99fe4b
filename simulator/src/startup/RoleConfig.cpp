#include "startup/RoleConfig.h"

#include <cstdlib>
#include <cstring>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include "startup/StartFiles.h"
#include "startup/TextLines.h"

namespace {

// The length test comes first because the subtraction would wrap round for a tail longer than the
// text.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Both readers of line 8 for the front slave need all ten lines.
void checkFrontSlave(const char* text) {
  const auto lines = readTextLines("pcluster.txt", 200, 10);
  if (!lines) TukSysClass::fatal(1, "pcluster.txt");
  if (lines->size() < 10) TukSysClass::fatal(5, "pcluster.txt");
  // Both callers come here only with the F flag set, which a count of exactly one slave
  // contradicts.
  if (digitOf(*lines, 7) == 1) TukSysClass::fatal(55, text);
}

// A monitor count of a text line, for a caller that refuses what lies
// outside 1..4: no number reads as 0, and a number of any size lands on the
// side it lies (0 below, 5 above), never wrapped into the range.
int monitorNumber(const std::string& line) {
  int v = 0;
  switch (kvo::parseInt(line, 1, 4, v)) {
    case kvo::NumberParse::Ok: return v;
    case kvo::NumberParse::TooLarge: return 5;
    default: return 0;
  }
}

// '0'..'3' count the monitors directly; any other text is a number.
int monitorsOfLine8(const std::string& line) {
  const char c = line.empty() ? '\0' : line[0];
  if (c >= '0' && c <= '3') return c - '0' + 1;
  return monitorNumber(line);
}

void rewriteSlaveCount(int monitors) {
  // The backup is taken before anything is changed, so a failure further down leaves the former
  // content in pcluster.old.
  if (!kvo::copyFile(kvo::nativePath("pcluster.txt"), kvo::nativePath("pcluster.old")))
    TukSysClass::fatal(153, "LEMT_CON1: pcluster.txt");
  // Rewritten whole, so read whole: a cluster file larger than a text
  // file can be is refused, never cut short.
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFile(kvo::nativePath("pcluster.txt"), text, kvo::kTextFileLimit, &fault))
    TukSysClass::fatal(kvo::refused(fault) ? 5 : 1, kvo::refused(fault) ? "LEMT_CON1: pcluster.txt"
                                                                        : "LEMT_CON1 (2): pcluster.txt");
  const std::vector<std::string> lines = kvo::splitLines(text, 258, text.size() + 1);
  if (lines.empty()) TukSysClass::fatal(5, "LEMT_CON1: pcluster.txt");
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i)
    out += i == 7 ? std::to_string(monitors - 1) + "\n" : lines[i];
  const std::string mod = kvo::nativePath("pcluster.mod");
  {
    // The new text is completed and committed under another name first, so a failed write ends the
    // process with pcluster.txt untouched. The inner block closes the file object before the copy
    // reads it.
    kvo::AtomicFile f(mod, false);
    if (!f.ok()) TukSysClass::fatal(3, "LEMT_CON1: pcluster.mod (write)");
    if (!f.write(out) || !f.commit()) TukSysClass::fatal(4, "LEMT_CON1: pcluster.mod");
  }
  if (!kvo::copyFile(mod, kvo::nativePath("pcluster.txt")))
    TukSysClass::fatal(153, "LEMT_CON1: pcluster.mod");
  std::remove(mod.c_str());
}

}  // namespace

std::string roleConfigDir(const std::string& argv0) {
  // The ".exe" form is searched in the whole of argv0, the bare ending only in the file name.
  // "bin/sim_l" gives "../slave_l/". A name without a role gives an empty prefix, which leaves
  // file names relative to the working folder.
  const size_t slash = argv0.find_last_of('/');
  const std::string base = slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
  for (const char* role : {"r", "l", "f"}) {
    const std::string tail = std::string("_") + role;
    if (argv0.find(tail + ".exe") != std::string::npos || endsWith(base, tail))
      return std::string("../slave_") + role + "/";
  }
  return "";
}

void tukGetNetSettings(StartState& s, char drive) {
  // These defaults stand when there is no role file. net_read stays false then, which lets
  // tukMonCfg tell an F that was really configured from this default.
  s.isit_m = s.isit_r = s.isit_l = s.isit_f = true;
  s.net_read = false;
  const auto lines = readTextLines(systemFolder(drive) + "net_settings.dat", 3, 1);
  if (!lines) return;  // no role file: every role takes part
  s.isit_m = s.isit_r = s.isit_l = s.isit_f = false;
  const std::string first = lines->empty() ? "" : (*lines)[0];
  // Only the first two characters of the first line count: "RL" selects R and L, while a third
  // letter is ignored. Unknown characters are passed over, and a line that selects no role ends
  // the process below.
  for (size_t i = 0; i < first.size() && i < 2; ++i) {
    switch (first[i]) {
      case 'M': case 'm': s.isit_m = true; break;
      case 'R': case 'r': s.isit_r = true; break;
      case 'L': case 'l': s.isit_l = true; break;
      case 'F': case 'f': s.isit_f = true; break;
      default: break;
    }
  }
  if (!s.isit_m && !s.isit_r && !s.isit_l && !s.isit_f)
    TukSysClass::fatal(55, "Ошибка в структуре файла <net_settings.dat>");
  s.net_read = true;
  if (s.isit_f)
    checkFrontSlave(
        "lemt_con1(tukGetNetSettings): в файле <net_settings.dat> стоит опция F, но слейв "
        "один.    ");
}

void tukMonCfg(StartState& s, const std::function<int()>& monitorWidth) {
  if (kvo::fileExists(kvo::nativePath("_____our.txt"))) return;

  const auto head = readTextLines("pcluster.txt", 80, 8);
  if (!head) TukSysClass::fatal(1, "LEMT_CON1: pcluster.txt");
  // Two lines are enough to learn the mode. The full eight are demanded only once the mode is M,
  // so a shorter file of another mode is no error here.
  if (head->size() < 2) TukSysClass::fatal(7, "LEMT_CON1: pcluster.txt");
  const char mode = firstChar(*head, 1);
  if (mode != 'M' && mode != 'm') return;  // only a mode-M cluster is configured here
  if (head->size() < 8) TukSysClass::fatal(7, "LEMT_CON1: pcluster.txt");
  const int configured = monitorsOfLine8((*head)[7]);

  // The width is asked only if the marker file is absent and a width source was given. Answer 1
  // creates the marker, so later starts skip the question; an answer other than 0 or 1 goes on
  // without it.
  if (!kvo::fileExists(kvo::nativePath("__1280.txt")) && monitorWidth && monitorWidth() > 1280) {
    const int answer = TukSysClass::tukBox(209, 2, 3, "");
    if (answer == 0) {
      // The user declined the resolution: an ordinary end, not a failure.
      std::fflush(nullptr);
      std::exit(0);
    }
    if (answer == 1)
      kvo::writeFileAtomic(kvo::nativePath("__1280.txt"),
                           "Чтобы восстановить проверку разрешающей способности монитора, "
                           "просто удалите этот файл.\n");
  }
  if (configured < 1) TukSysClass::fatal(7, "LEMT_CON1: pcluster.txt (line 8 < 1)");
  if (configured > 4) TukSysClass::fatal(7, "LEMT_CON1: pcluster.txt (line 8 > 4)");

  const auto mon = readTextLines("__monitor.txt", 80, 3);
  if (!mon) TukSysClass::fatal(1, "__monitor.txt");
  // The first missing line ends the process, so this loop reports one line number at most.
  for (size_t i = mon->size(); i < 3; ++i) {
    const std::string text = "__monitor.txt, line " + std::to_string(i + 1) + " ";
    TukSysClass::fatal(5, text.c_str());
  }
  const char variant = firstChar(*mon, 1);
  if (variant != '0' && variant != '1') TukSysClass::fatal(7, "__monitor.txt, line 2 ");
  const char third = firstChar(*mon, 2);
  if (third != '0' && third != '1') TukSysClass::fatal(7, "__monitor.txt, line 3 ");
  const char c1 = firstChar(*mon, 0);
  // A leading '1'..'4' decides alone, so "12" counts as 1. Other text goes through monitorNumber:
  // "7" becomes 5 and text without a number 0, and the two checks below refuse both.
  const int monitors =
      (c1 >= '1' && c1 <= '4') ? c1 - '0' : monitorNumber((*mon)[0]);
  if (monitors < 1) TukSysClass::fatal(7, "LEMT_CON1: __monitor.txt (line 1 < 1)");
  if (monitors > 4) TukSysClass::fatal(7, "LEMT_CON1: __monitor.txt (line 1 > 4)");

  // Two, three and four monitors share the "m3" files. Three monitors with variant '1' give "m3p",
  // so data_m3p.txt is copied over data.txt in each car folder.
  const std::string kind =
      std::string(monitors == 1 ? "m1" : "m3") + (variant == '0' ? "n" : "p");
  for (const char* car :
       {"mini__01/", "v2107blu/", "mini__02/", "vw____01/", "vw____02/", "6mazda01/", "6mazda02/"}) {
    const std::string dir = std::string("vornData/vornCarData/usercars/") + car;
    const std::string src = dir + "data_" + kind + ".txt";
    if (!kvo::copyFile(kvo::nativePath(src), kvo::nativePath(dir + "data.txt")))
      TukSysClass::fatal(153, src.c_str());
  }

  // Runs after the car files are in place, so a failed copy ends the process with the cluster file
  // still holding its old count.
  if (monitors != configured) rewriteSlaveCount(monitors);

  if (s.isit_f && s.net_read)
    checkFrontSlave(
        "lemt_con1(tukMonCfg): в файле <net_settings.dat> стоит опция F, но слейв один.    ");
}

// The file's presence is the whole setting; its content is not read.
void readReliefFlag(StartState& s) { s.is_relief = canOpen("_relief.txt"); }

void readPerakFlag(StartState& s) { s.is_perak = canOpen("_perak0.txt"); }

void checkClusterFile(const StartState& s) {
  if (!canOpen(s.config_dir + "pcluster.txt"))
    TukSysClass::fatal0("Кластер не найден. Программа будет закрыта.");
}

bool hasCalibrationProgram() {
  static const char* const names[] = {
      "CalibM01.exe", "CalibM02.exe", "CalibM03.exe", "CalibM04.exe", "CalibM05.exe",
      "CalibF01.exe", "CalibF02.exe", "CalibF03.exe", "CalibF04.exe", "CalibF05.exe",
      "CalibUSB.exe", "CalibU4M.exe", "CalibCOM.exe"};
  // One program found is enough, so the search stops at the first hit.
  for (const char* name : names)
    if (!findProgram(".", name).empty()) return true;
  return false;
}
