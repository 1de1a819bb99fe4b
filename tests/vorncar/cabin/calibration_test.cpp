// The calibration file's lines, warning codes and partial values, and the
// mapping of raw controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cabin/CabinLink.h"
#include "hostile_files.h"
#include "test_util.h"

namespace {

struct CalibrationCase {
  const char* name;
  const cabin::CalibrationRules* rules;
  std::string text;
  int code;
  int kept;  // lines taken from the file; the rest keep the defaults
  double line1;
};

// Ends every value with a line end, the last one too; the case without a final line end has to cut
// it off itself.
std::string lines(std::initializer_list<const char*> values) {
  std::string s;
  for (const char* v : values) s += std::string(v) + "\n";
  return s;
}

TEST(CabinCalibration, LinesCodesAndPartialValues) {
  const std::string good = lines({"700", "90", "600", "40", "500", "10", "600", "40", "1500", "5"});
  const CalibrationCase cases[] = {
      {"whole file", &cabin::kTrenerRules, good, -1, 10, 700},
      {"letter on line 1", &cabin::kTrenerRules, lines({"7a0", "90"}), 2, 0, 796},
      {"empty file", &cabin::kTrenerRules, "", 1, 0, 796},
      {"line 1 over its limit", &cabin::kTrenerRules, lines({"1001", "90"}), 3, 0, 796},
      {"no line 5", &cabin::kTrenerRules, lines({"700", "90", "600", "40"}), 0, 4, 700},
      {"1001 on line 3", &cabin::kTrenerRules, lines({"700", "90", "1001", "40"}), 0, 2, 700},
      {"1001 on line 9", &cabin::kTrenerRules,
       lines({"700", "90", "600", "40", "500", "10", "600", "40", "1001", "5"}), -1, 10, 700},
      {"last line without its end", &cabin::kTrenerRules, good.substr(0, good.size() - 1), -1, 10, 700},
      {"line of a line end only", &cabin::kTrenerRules, "\n" + good.substr(4), -1, 10, 0},
      {"-5 on line 1 (Dalsk)", &cabin::kDalskRules,
       lines({"-5", "90", "600", "40", "500", "10", "600", "40", "1000", "5"}), -1, 10, -5},
      {"-5 on line 4 (Dalsk)", &cabin::kDalskRules, lines({"700", "90", "600", "-5", "500"}), 0, 3, 700},
      {"-5 on line 4 (truck)", &cabin::kDalskVodezRules,
       lines({"700", "90", "600", "-5", "500", "10", "600", "40", "5000", "5"}), -1, 10, 700},
  };
  for (const CalibrationCase& c : cases) {
    SCOPED_TRACE(c.name);
    kvotest::WorkFolder dir;
    kvotest::writeText(dir / "calib5us.out", c.text);
    double values[10];
    // The Trener defaults serve as a known background under the other rules too: whatever the
    // reader does not take must still show them.
    std::memcpy(values, cabin::kTrenerDefaults, sizeof values);
    EXPECT_EQ(cabin::readCalibration(dir / "calib5us.out", *c.rules, values), c.code);
    EXPECT_EQ(values[0], c.line1);
    for (int i = c.kept; i < 10; ++i) EXPECT_EQ(values[i], cabin::kTrenerDefaults[i]) << "line " << i + 1;
    if (c.kept > 1) { EXPECT_EQ(values[1], 90); }
  }
  double values[10] = {};
  // A missing file gives the same -1 as a complete one, so the code alone does not tell whether
  // any value was read.
  EXPECT_EQ(cabin::readCalibration("/nonexistent/calib5us.out", cabin::kTrenerRules, values), -1);
}

// The calibration file in hostile hands: no regular file is said with
// message 5 and read as missing (-1, the defaults); a longer file is read
// as far as its ten lines go; numbers that are none or too large stop the
// reading with their code.
TEST(CabinCalibration, HostileFilesAreRefusedOrReadAsTheFormatSays) {
  kvotest::WorkFolder dir;
  const std::string path = dir / "calib5us.out";
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    // Stops the test if the object could not be put in place, since the checks below would then
    // say nothing about it.
    ASSERT_TRUE(kvotest::plant(path, k));
    double values[10];
    std::memcpy(values, cabin::kTrenerDefaults, sizeof values);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cabin::readCalibration(path, cabin::kTrenerRules, values), -1);
    EXPECT_TRUE(kvotest::saysMessage(testing::internal::GetCapturedStderr(), 5, "calib5us.out"));
    EXPECT_EQ(values[0], cabin::kTrenerDefaults[0]);
  }
  // 400 lines where ten are wanted: the surplus must neither raise a code nor disturb the values.
  std::string twice;
  for (int i = 0; i < 400; ++i) twice += "5\n";
  const struct {
    const char* what;
    std::string text;
    int code;
    double line1;
  } cases[] = {
      {"twice the limit", twice, -1, 5},
      {"one byte short of line 1", "", 1, 796},
      {"negative", lines({"-700", "90"}), 2, 796},
      {"not a number", lines({"nan", "90"}), 2, 796},
      {"huge", lines({"99999999999999999999", "90"}), 3, 796},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The loop above leaves its last planted object at this path, so it has to go before a plain
    // file can be written there.
    kvotest::removeAny(path);
    kvotest::writeText(path, c.text);
    double values[10];
    std::memcpy(values, cabin::kTrenerDefaults, sizeof values);
    EXPECT_EQ(cabin::readCalibration(path, cabin::kTrenerRules, values), c.code);
    EXPECT_EQ(values[0], c.line1);
  }
}

// A calibration whose pair does not span (a file of zeros, a minimum above
// its maximum) would leave the control dead without a word: the pair keeps
// the driver's defaults and the warning names it with code 4.
TEST(CabinCalibration, APairThatDoesNotSpanKeepsItsDefaultsWithAWarning) {
  kvotest::WorkFolder dir;
  const std::string path = dir / "calib5us.out";
  const struct {
    const char* what;
    std::string text;
    const char* named;  // nullptr: no warning
    double wheelMax, gasMax, brakeMin;
  } cases[] = {
      {"all zeros", lines({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}),
       "РУЛЬ, ГАЗ, ТОРМОЗ, СЦЕПЛЕНИЕ, РУЧНОЙ ТОРМОЗ", 796, 663, 7},
      {"brake upside down", lines({"700", "90", "600", "40", "10", "500", "600", "40", "1500", "5"}), "ТОРМОЗ", 700,
       600, 7},
      {"sound", lines({"700", "90", "600", "40", "500", "10", "600", "40", "1500", "5"}), nullptr, 700, 600, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kvotest::writeText(path, c.text);
    testing::internal::CaptureStderr();
    const cabin::Calibration cal = cabin::loadCalibration(path, cabin::kTrenerRules, cabin::kTrenerDefaults);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.named) {
      EXPECT_NE(err.find("код ошибки=4"), std::string::npos) << err;
      // The bracket and the colon enclose the whole list, so a warning that named a further
      // control would not match.
      EXPECT_NE(err.find(std::string("(") + c.named + ":"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err.find("код ошибки"), std::string::npos) << err;
    }
    EXPECT_EQ(cal.max[cabin::Wheel], c.wheelMax);
    EXPECT_EQ(cal.max[cabin::Gas], c.gasMax);
    EXPECT_EQ(cal.min[cabin::Brake], c.brakeMin);
    // Holds for every case: whether a pair came from the file or from the defaults, it must span.
    for (int k = 0; k < 5; ++k) EXPECT_LT(cal.min[k], cal.max[k]) << "control " << k;
  }
}

TEST(CabinCalibration, PedalsAndWheelMapping) {
  cabin::Calibration c{};
  // Pairs of maximum and minimum: wheel 800 and 0, gas 600 and 100, brake 100 and 100. Gas at 350
  // gives (350 - 100) / (600 - 100) = 0.5, and readings outside the pair are held at 0 or 1.
  const double v[10] = {800, 0, 600, 100, 100, 100, 1, 0, 1, 0};
  c.set(v);
  EXPECT_DOUBLE_EQ(cabin::pedal(350, c, cabin::Gas), 0.5);
  EXPECT_DOUBLE_EQ(cabin::pedal(50, c, cabin::Gas), 0.0);
  EXPECT_DOUBLE_EQ(cabin::pedal(900, c, cabin::Gas), 1.0);
  // Maximum equal to minimum: released, not a division by zero.
  EXPECT_DOUBLE_EQ(cabin::pedal(100, c, cabin::Brake), 0.0);
  // A reading far above a pair without span still counts as released, not as fully pressed.
  EXPECT_DOUBLE_EQ(cabin::pedal(500, c, cabin::Brake), 0.0);
  EXPECT_DOUBLE_EQ(cabin::wheel(0, c, false), 1.0);
  EXPECT_DOUBLE_EQ(cabin::wheel(800, c, false), -1.0);
  // The wheel runs from 1 at its minimum to -1 at its maximum: 1 - 2 * 200 / 800 = 0.5. The last
  // argument set to true flips the sign.
  EXPECT_DOUBLE_EQ(cabin::wheel(200, c, false), 0.5);
  EXPECT_DOUBLE_EQ(cabin::wheel(200, c, true), -0.5);
  EXPECT_DOUBLE_EQ(cabin::wheel(5000, c, false), -1.0);
  // For the wheel a pair without span must give the centre, 0, and not one of the ends.
  const double flat[10] = {300, 300, 1, 0, 1, 0, 1, 0, 1, 0};
  c.set(flat);
  EXPECT_DOUBLE_EQ(cabin::wheel(300, c, false), 0.0);
}

}  // namespace
