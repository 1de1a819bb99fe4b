/*
 * Turns the text or bytes of small settings, calibration and log files into values and verdicts,
 * without opening a file or showing a message. The text parsers step through a LineReader, where a
 * line's position decides its meaning, and convert numbers with cInt and cDouble. Settings parsers
 * answer bad input with a fallback value, while the check functions return a Verdict that the
 * caller has to show. The record and log functions work on binary data through a byte reader or
 * writer instead.
 */
#include "Kvo2ParmFiles.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <kvo/bytes.h>
#include <kvo/lines.h>

namespace kvo2parm {

using kvo::LineReader;

// Saturating keeps later range tests right: 99999999999 becomes INT_MAX, which parseG25 still
// finds above 99.
int cInt(const std::string& s) {
  int v = 0;
  switch (kvo::parseInt(s, INT_MIN, INT_MAX, v)) {
    case kvo::NumberParse::TooLarge: return INT_MAX;
    case kvo::NumberParse::TooSmall: return INT_MIN;
    default: return v;
  }
}

// Conversion stops at the first character that is not part of a number; the decimal sign follows
// the current C locale.
double cDouble(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Three kinds of answer: 2..99 is a valid value, 1 means the file has no line, and -1 means a
// value out of range. A line holding "1" therefore gives -1, not 1.
int parseG25(const std::string& text) {
  LineReader in(text);
  std::string line;
  if (!in.next(3, line)) return 1;
  const int v = cInt(line);
  return (v < 2 || v > 99) ? -1 : v;
}

double parseSwLuft(const std::string& text) {
  LineReader in(text);
  std::string line;
  if (!in.next(80, line)) return 30.0;
  // Only the first two characters count, so "45.7" gives 45 and "120" gives 12. A value outside
  // 1..90 falls back to 30.
  const double v = cDouble(line.substr(0, 2));
  return (v >= 1.0 && v <= 90.0) ? v : 30.0;
}

// Lines are night, lamps, rain and road, in that order. A file of the single line "1" repeats it
// for all four and gives night, lamps on, rain 1 and road 1; an empty file gives zeros throughout.
Conditions parseConds(const std::string& text) {
  LineReader in(text);
  std::string line;
  int v[4] = {0, 0, 0, 0};
  int last = 0;
  for (int i = 0; i < 4; ++i) {
    if (in.next(200, line)) last = cInt(line);
    v[i] = last;  // a missing line repeats the one before
  }
  Conditions c;
  c.night = v[0] == 1;
  c.lamps = v[1] == 1;
  // As unsigned, a negative number becomes a huge one, so one comparison rejects values on both
  // sides of the range.
  c.rain = static_cast<unsigned>(v[2]) <= 1u ? v[2] : 0;
  c.road = static_cast<unsigned>(v[3]) <= 2u ? v[3] : 0;
  // Has to come after the lamps line is applied, because night overrides a 0 there.
  if (c.night) c.lamps = true;  // street lamps burn at night
  return c;
}

int parseWinter(const std::string& text) {
  LineReader in(text);
  std::string line;
  if (!in.next(3, line)) return -1;
  // A blank line counts as summer, not as unanswered: line[0] of an empty string is the null
  // character.
  return line[0] == '1' ? 1 : 0;
}

// Goes by line number up to 25 and stops at the first missing line, so a short file changes only
// the leading settings and out keeps its values for the rest.
void parseTreeFile(const std::string& text, TreeFile& out) {
  LineReader in(text);
  std::string line;
  for (int n = 1; n <= 25; ++n) {
    if (!in.next(80, line)) return;
    const bool on = line[0] == '1';
    if (n <= 4) {
      out.kindOn[n - 1] = on;
    } else if (n <= 8) {
      out.rowB[n - 5] = on;
    } else if (n <= 12) {
      out.rowA[n - 9] = on;
    } else if (n <= 16) {
      out.rowC[n - 13] = on;
    } else if (n == 17) {
      const float v = static_cast<float>(cDouble(line));
      if (v > 0.0f) out.dist = v;
    } else if (n == 18) {
      // Base height and k replace their defaults whatever the number is, unlike the distance
      // above.
      out.baseHeight = static_cast<float>(cDouble(line));
    } else if (n == 19) {
      out.k = static_cast<float>(cDouble(line));
    } else {
      // Narrowed before the tests on the steps: 40000 becomes -25536, so a step of that size keeps
      // its default.
      const std::int16_t v = static_cast<std::int16_t>(cInt(line));
      switch (n) {
        case 20: out.lo2 = v; break;
        case 21: out.hi2 = v; break;
        case 22: if (v > 0) out.step2 = v; break;
        case 23: out.lo1 = v; break;
        case 24: out.hi1 = v; break;
        case 25: if (v > 0) out.step1 = v; break;
      }
    }
  }
}

bool parseKwb09(std::string_view bytes, std::int32_t record[5]) {
  kvo::ByteReader in(bytes);
  // Read into a local copy first, so the caller's record stays as it was when the bytes are too
  // few or the tag is wrong.
  std::int32_t r[5];
  for (std::int32_t& v : r) v = in.i32();
  if (!in.ok() || r[kKwb09TagField] != kKwb09Tag) return false;
  std::copy(r, r + 5, record);
  return true;
}

// Writes the fields as they stand. The caller must have put the tag in the last one, or parseKwb09
// will refuse these bytes.
std::string kwb09Bytes(const std::int32_t record[5]) {
  std::string out;
  kvo::ByteWriter w(out);
  for (int k = 0; k < 5; ++k) w.i32(record[k]);
  return out;
}

bool parseFigdrxy(const std::string& text) {
  LineReader in(text);
  std::string line;
  return in.next(3, line) && line[0] == '1';
}

int parseInfop(const std::string& text) {
  LineReader in(text);
  std::string line;
  if (!in.next(5, line)) return 0;
  // Only the first character counts: "12" gives 1, while "7" or a leading blank gives 0.
  const int d = line[0] - '0';
  return (d >= 0 && d <= 2) ? d : 0;
}

int parseTkrmode1(const std::string& text) {
  LineReader in(text);
  std::string line;
  // The value is on the second line; the first is read only to get past it. A file of one line
  // gives 0.
  if (!in.next(75, line) || !in.next(75, line)) return 0;
  const int v = cInt(line);
  return (v >= 1 && v <= 5) ? v : 0;
}

// A missing line gives box 5 with its number, a wrong third line box 55. After the loop, line
// still holds the third line, which is the one tested.
Verdict checkMonitor(const std::string& text) {
  LineReader in(text);
  std::string line;
  for (int n = 1; n <= 3; ++n) {
    if (!in.next(80, line)) return Verdict{5, "__monitor.txt (line " + std::to_string(n) + ")"};
  }
  // line 3 "0": the scene data lies on drive D:
  if (line[0] != '0') return Verdict{55, "__monitor.txt (line 3 != 0)"};
  return {};
}

namespace {

const char* const kCalib5usFile = "C:\\sys_pemo\\calib5us.out";
const char* const kCalibKppFile = "C:\\sys_pemo\\calibkpp.out";
const char* const kSupportAddress = "support@kvo-trenazher.example";

std::string calibAgain() { return "\nПроведите, пожалуйста, калибровку тренажера заново..."; }
std::string gearAgain() {
  return "\nПроведите, пожалуйста, калибровку коробки передач заново...";
}

}  // namespace

// Ten numbers form five pairs, one per control, the maximum before the minimum. The gas pedal, p =
// 1, has its maximum in v[2] and its minimum in v[3]. Reading stops at the first missing line, and
// the first bad pair decides the message.
Verdict checkCalib5us(const std::string& text) {
  LineReader in(text);
  std::string line;
  std::int16_t v[10];
  for (int i = 0; i < 10; ++i) {
    if (!in.next(80, line)) {
      return Verdict{55, "\nПрограмма не может считать строку №" + std::to_string(i + 1) +
                      " из калибровочного файла  " + kCalib5usFile + calibAgain()};
    }
    v[i] = static_cast<std::int16_t>(cInt(line));
  }
  static const char* const parts[5] = {"РУЛЬ", "ГАЗ", "ТОРМОЗ", "СЦЕПЛЕНИЕ", "РУЧНОЙ ТОРМОЗ"};
  for (int p = 0; p < 5; ++p) {
    // Strict, so equal values are refused too: such a control would have no travel between its
    // ends.
    if (!(v[2 * p + 1] < v[2 * p])) {
      return Verdict{55, std::string("\n") + parts[p] +
                      ": минимальное калибровочное значение превышает или равно максимальному "
                      "значению (ошибка в файле  " +
                      kCalib5usFile + ")\n" + calibAgain()};
    }
  }
  return {};
}

namespace {

// Mean in whole numbers, then 0.5 added and truncated toward zero.
int roundedMean(long sum, long count) {
  // The division already drops the fraction, so the added 0.5 changes only negative means: 403 / 4
  // gives 100 and stays 100, while -403 / 4 gives -100 and becomes -99.
  const long m = sum / count;
  return static_cast<int>(static_cast<double>(m) + 0.5);
}

// Box -1 leads the caller to the message without a number. Used when lever positions stand in the
// wrong order.
Verdict positionFault(const char* rule) {
  return Verdict{-1, std::string("ОШИБКА  ДАННЫХ  КАЛИБРОВКИ (проведите калибровку коробки передач "
                          "заново)\n\n") +
                  rule + "\n\nВозможно при калибровке была указана неправильная радио-кнопка."};
}

// Used when the order is right but a position lies closer than 10 to a threshold; name says which
// threshold.
Verdict structureFault(const char* name) {
  // Names the file that holds the lever data.
  return Verdict{-1, std::string("Калибровочные данные коробки передач имеют неправильную структуру по  ") +
                  name +
                  "  из-за чего программа не сможет работать правильно.\n\nДля устранения ошибки "
                  "просьба переслать файл  " +
                  kCalibKppFile + "  в службу поддержки:\n" + kSupportAddress + "\n"};
}

}  // namespace

// Works in three stages: read the seven X and Y pairs, check how the positions lie relative to
// each other, then compute four thresholds and check the room around them. The first failure
// returns at once, so the order of the tests decides which message is shown.
Verdict checkCalibKpp(const std::string& text, GearThresholds& out) {
  LineReader in(text);
  std::string line;
  int x[7], y[7];  // neutral, gears 1..5, reverse
  for (int i = 0; i < 7; ++i) {
    if (!in.next(80, line)) {
      return Verdict{55, std::string("\nПрограмма не может считать X-строку из калибровочного файла  ") +
                      kCalibKppFile + gearAgain()};
    }
    // Values are cut to 16 bits before use, which keeps the sums below well within a long.
    x[i] = static_cast<std::int16_t>(cInt(line));
    if (!in.next(80, line)) {
      return Verdict{55, std::string("\nПрограмма не может считать Y-строку из калибровочного файла  ") +
                      kCalibKppFile + gearAgain()};
    }
    y[i] = static_cast<std::int16_t>(cInt(line));
  }
  const int XN = x[0], X1 = x[1], X2 = x[2], X3 = x[3], X4 = x[4], X5 = x[5], XR = x[6];
  const int YN = y[0], Y1 = y[1], Y2 = y[2], Y3 = y[3], Y4 = y[4], Y5 = y[5], YR = y[6];
  (void)XN;
  // By Y, gears 1, 2 and 4 must lie above neutral, and 3, 5 and reverse below it. The thresholds
  // yMin and yMax later separate these three levels.
  if (!(YN < Y1 && YN < Y2 && YN < Y4))
    return positionFault(
        "Значение Y нейтральной передачи превышает или равно значению Y передачи 1 или 2 или 4");
  if (!(YN > Y3 && YN > Y5 && YN > YR))
    return positionFault(
        "Значение Y нейтральной передачи меньше или равно значению Y передачи 3 или 5 или "
        "заднего хода");
  if (!(X1 > X2 && X1 > X3 && X1 > X4 && X1 > X5))
    return positionFault("Значение X передачи №1 меньше или равно значению Х передачи 2,3,4 или 5    ");
  if (!(Y1 > Y3 && Y1 > Y5 && Y1 > YN && Y1 > YR))
    return positionFault(
        "Значение Y передачи №1 меньше или равно значению Y передачи 3, 5, нейтралки или заднего "
        "хода    ");
  // By X the gears form three columns: 4 and 5 lowest, 2 and 3 in the middle, 1 and reverse
  // highest. Gears of the same column are not compared with each other by X.
  if (!(X2 > X4 && X2 > X5 && X2 < X1 && X2 < XR))
    return positionFault(
        "Значение X передачи №2 <= Х передачи 4 или 5 или >= Х передачи 1 или заднего хода    ");
  if (!(Y2 > Y3 && Y2 > Y5 && Y2 > YN && Y2 > YR))
    return positionFault(
        "Значение Y передачи №2 меньше или равно значению Y передачи 3, 5, нейтралки или заднего "
        "хода    ");
  if (!(X3 > X4 && X3 > X5 && X3 < X1 && X3 < XR))
    return positionFault(
        "Значение X передачи №3 <= Х передачи 4 или 5 или >= Х передачи 1 или заднего хода    ");
  if (!(Y3 < Y1 && Y3 < Y2 && Y3 < Y4 && Y3 < YN))
    return positionFault(
        "Значение Y передачи №3 больше или равно значению Y передачи 1, 2, 4 или нейтралки    ");
  if (!(X4 < X1 && X4 < X2 && X4 < X3 && X4 < XR))
    return positionFault(
        "Значение X передачи №4 больше или равно значению Х передачи 1,2,3 или заднего хода    ");
  if (!(Y4 > Y3 && Y4 > Y5 && Y4 > YN && Y4 > YR))
    return positionFault(
        "Значение Y передачи №4 меньше или равно значению Y передачи 3, 5, нейтралки или заднего "
        "хода    ");
  if (!(X5 < X1 && X5 < X2 && X5 < X3 && X5 < XR))
    return positionFault(
        "Значение X передачи №5 больше или равно значению Х передачи 1,2,3 или заднего хода    ");
  if (!(Y5 < Y1 && Y5 < Y2 && Y5 < Y4 && Y5 < YN))
    return positionFault(
        "Значение Y передачи №5 больше или равно значению Y передачи 1, 2, 4 или нейтралки    ");
  if (!(XR > X2 && XR > X3 && XR > X4 && XR > X5))
    return positionFault(
        "Значение X заднего хода меньше или равно значению Х передачи 2,3,4 или 5    ");
  if (!(YR < Y1 && YR < Y2 && YR < Y4 && YR < YN))
    return positionFault(
        "Значение Y заднего хода больше или равно значению Y передачи 1, 2, 4 или нейтралки    ");

  // Separates the columns 4, 5 and 2, 3. With X2 = X3 = 200 and X4 = X5 = 100 the sum is 600 and
  // the threshold 150.
  const int xMin = roundedMean(static_cast<long>(X2) + X3 + X4 + X5, 4);
  // Right order alone is not enough, as one far position pulls the mean along. X2 = 300, X3 = 120
  // and X4 = X5 = 100 give 155, and X3 fails because it is below 165.
  if (!(X2 >= xMin + 10 && X3 >= xMin + 10 && X4 <= xMin - 10 && X5 <= xMin - 10))
    return structureFault("Xmin");
  const int xMax = roundedMean(static_cast<long>(X1) + XR + X2 + X3, 4);
  if (!(X1 >= xMax + 10 && XR >= xMax + 10 && X2 <= xMax - 10 && X3 <= xMax - 10))
    return structureFault("Xmax");
  // Neutral counts three times to balance the three gears. With YN = 500 and the gears at 200,
  // (600 + 1500) / 6 = 350 lies halfway; counted once, neutral would give 275.
  const int yMin = roundedMean(static_cast<long>(Y3) + Y5 + YR + 3L * YN, 6);
  if (!(YN >= yMin + 10 && Y3 <= yMin - 10 && Y5 <= yMin - 10 && YR <= yMin - 10))
    return structureFault("Ymin");
  // The same weighting on the upper side: gears at 800 and neutral at 500 give 650.
  const int yMax = roundedMean(static_cast<long>(Y1) + Y2 + Y4 + 3L * YN, 6);
  if (!(Y1 >= yMax + 10 && Y2 >= yMax + 10 && Y4 >= yMax + 10 && YN <= yMax - 10))
    return structureFault("Ymax");
  // Written only after the last check, so a refused file leaves out untouched.
  out.xMin = xMin;
  out.yMin = yMin;
  out.xMax = xMax;
  out.yMax = yMax;
  return {};
}

// At most two records decide it. Off the exam ground one whole record is enough. On it, -101 alone
// or followed by -102 is no run, while -101 followed by another event is one.
bool holdsUnimportedRun(const std::string& bytes, bool examGround) {
  kvo::ByteReader in(bytes);
  ExerciseEventRecord first{}, second{};
  if (!kvo::decodeExerciseRecord(in, first)) return false;
  if (!examGround) return true;
  // An exam-ground log that does not begin with the opening record counts as a run, so it is kept
  // rather than overwritten.
  if (first.msg_nom != -101) return true;
  // A second record that is missing or cut short counts as no event after the opening.
  if (!kvo::decodeExerciseRecord(in, second)) return false;
  return second.msg_nom != -102;
}

}  // namespace kvo2parm
