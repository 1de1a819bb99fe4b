// The trainee journal: runs of the exam ground and of the city, with their
// routes, imported into SQLite and checked with the sqlite3 client and
// through Qt; failures roll back and keep the run files.
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

#include <instructor/MainPanelDlg.h>
#include <instructor/Program.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/process.h>
#include "ExerciseLog.h"
#include "JournalDb.h"
#include "Messages.h"
#include "ResultImport.h"
#include "test_util.h"
#include "tkr_fixture.h"

using kvotest::readText;
using kvotest::writeText;

namespace {

// Every record time is this value plus the sum of the steps before it, so the dates expected in
// the tests can be worked out by hand.
constexpr std::int64_t kT0 = 1700000000;  // 14.11.23 22:13:20 UTC

// One log record in short form. dt is the number of seconds since the record before it, not an
// offset from the start of the run.
struct Rec {
  int msg, exs, start, dt;
};

// Gives each test its own work folder with a valid trainee file and monitor file, and records
// message boxes instead of showing them. The helpers write run files, and the tests then read the
// journal back from outside the importer. Members are public because the spoil functions of the
// refusal cases reach them through a reference.
class ImportTest : public ::testing::Test {
 public:
  void SetUp() override {
    kvotest::ensureQtApp("offscreen");
    // Stored dates are local time, so the zone is pinned before anything is formatted. On a
    // machine in another zone the expected 22:13:20 would not match.
    setenv("TZ", "UTC", 1);
    tzset();
    kvotest::useDriveRoots(tmp.path());
    tkr::resetUiHooks();
    // The text is kept apart as UTF-8 for plain string searches, while the whole box stays
    // available for checks of caption, icon and topmost.
    tkr::uiHooks().showBox = [this](QWidget*, const tkr::Box& b) {
      boxes.push_back(b.text.toStdString());
      shown.push_back(b);
    };
    // The process would end here: note the code the launcher would read.
    tkr::uiHooks().endProcess = [this](int status) {
      // The exit status stays 0 even for a refusal. The real result travels in tkr_out.txt, which
      // must therefore be written before this hook is called.
      EXPECT_EQ(status, 0);
      endCode = std::atoi(readText(tmp / "tkr_out.txt").c_str());
    };
    // Three lines are required: a file with two is reported as unreadable, and a 2 on the third
    // line as having a wrong structure (see refusals()).
    writeText(tmp / "__monitor.txt", "1024\n768\n0\n");
    writeText(tmp / "db1.out", "Иванов Иван\n7\nА-12\nx\n42\n3\n");
  }
  void TearDown() override {
    // The hooks hold a pointer to this fixture, so they have to go before it is destroyed.
    tkr::resetUiHooks();
    kvotest::dropDriveRoots();
  }

  std::string journal() const { return tkr::journalPath('D'); }

  // Writes the records back to back in their binary form and replaces any log of that name. Tests
  // use this to call examRun() or cityRun() first and then swap in another log.
  void writeLog(const std::string& name, const std::vector<Rec>& recs) {
    std::string bytes;
    std::int64_t t = kT0;
    for (const Rec& r : recs) {
      // The steps add up: 0, 5, 7 and 2 from examRun() give 22:13:20, :25, :32 and :34.
      t += r.dt;
      tkr::EventRecord e;
      e.msg = r.msg;
      e.exs = r.exs;
      e.start = static_cast<std::int16_t>(r.start);
      e.time = t;
      e.delta = r.dt;
      bytes += tkr::encodeEventRecord(e);
    }
    // A fatal assertion in a helper leaves only the helper. The calling test goes on, with the
    // failure recorded.
    ASSERT_TRUE(kvo::writeFileAtomic(tmp / name, bytes));
  }

  // A complete exam ground run. The leading < of the first line marks its kind, and its events
  // belong in db3a.out. There is no db5.out, which is accepted for this kind of run.
  void examRun() {
    writeText(tmp / "db2.out",
              "<10100\n3=car model\n0=weather\n0=koeff\n0=daytime\n0=comp_car\n0=park_car\n0=pedestrians\n");
    writeLog("db3a.out", {{-101, 0, 1, 0}, {13, 1, 1, 5}, {-1, 1, 1, 7}, {-102, 0, 1, 2}});
    writeText(tmp / "db4.out", "03:25\n");
  }
  // A complete city run. Its events belong in db3c.out, and db5.out adds the distance. Events 3
  // and 8 are worth 5 and 1 points, so the run scores 6.
  void cityRun() {
    writeText(tmp / "db2.out",
              "town\n1=car model\n1=weather\n1=koeff\n2=daytime\n4=comp_car\n3=park_car\n2=pedestrians\n");
    writeLog("db3c.out", {{-101, 0, 0, 0}, {3, 0, 0, 10}, {8, 0, 0, 20}, {-102, 0, 0, 30}});
    writeText(tmp / "db4.out", "12:01\n");
    writeText(tmp / "db5.out", "1234.560000\n");
  }
  // Names and values alternate, one to a line, so 18 lines make nine whole settings and an odd
  // count ends on a name without its value.
  void carSettings(int lines) {
    const char* all[18] = {"SafetyBelt", "1", "CheckSpeed", "0", "CheckLights", "1",
                           "ShowAutoTransmissionIndicator", "1", "ShowGearNumIndicator", "0",
                           "YellowLightDuration", "3", "BipedOnRoadProbability", "7",
                           "ExamMode", "1", "HasBipedTrafficLightStep", "1"};
    std::string text;
    for (int i = 0; i < lines; ++i) text += std::string(all[i]) + "\n";
    writeText(tmp / "carsettings.txt", text);
  }

  // One query through the sqlite3 client, started with an argument vector.
  std::string sql(const std::string& query) {
    // No shell is involved, so quotes, semicolons and the | separator in a query reach the client
    // unchanged.
    kvo::ProcessOptions o;
    o.stdoutFile = tmp / "sql.out";
    // A failing query is reported with its text, but the test carries on. The client ends each row
    // with a newline and prints NULL as nothing, which is why some queries ask for IS NULL
    // instead.
    EXPECT_EQ(kvo::runProcess("sqlite3", {"-separator", "|", journal(), query}, o), 0) << query;
    return readText(tmp / "sql.out");
  }

  // A fresh importer for each call stands for a new start of the program: whatever carries over
  // must lie in the journal or in the work folder.
  tkr::ResultImport::Outcome import() { return tkr::ResultImport(tmp.path()).run(); }

  // The dated folders that runs were set aside into.
  std::vector<std::string> setAside() const {
    return kvo::listDirectory(tmp / tkr::kUnfiledRunsFolder, "*", kvo::ListKind::Dirs);
  }
  // Gives a path only when exactly one dated folder exists, otherwise an empty string. Tests that
  // loop over cases must remove the parent folder before each case.
  std::string asideFile(const std::string& name) const {
    const auto dirs = setAside();
    return dirs.size() == 1 ? tmp / (std::string(tkr::kUnfiledRunsFolder) + "/" + dirs[0] + "/" + name)
                            : std::string();
  }

 public:

  // True as soon as one of the four is left. A false result thus proves all four gone, while a
  // true one does not prove that all were kept. db5.out is not looked at, so tests that care check
  // it themselves.
  bool runFilesPresent() {
    return kvo::fileExists(tmp / "db2.out") || kvo::fileExists(tmp / "db3a.out") ||
           kvo::fileExists(tmp / "db3c.out") || kvo::fileExists(tmp / "db4.out");
  }

  kvotest::WorkFolder tmp;
  std::vector<std::string> boxes;
  std::vector<tkr::Box> shown;
  // Stays -1 as long as the endProcess hook has not been called, which is how tests tell that the
  // program went on running.
  int endCode = -1;
};

TEST_F(ImportTest, ExamGroundRunWithRouteIsStoredAndScored) {
  examRun();
  // The last line has no newline on purpose: it must still be read as 0, giving route code 100 in
  // ExCityDop.
  writeText(tmp / "routevar.txt", "1\n0");
  carSettings(18);
  ASSERT_EQ(import(), tkr::ResultImport::Outcome::Imported) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_TRUE(boxes.empty());
  // The closing record -1 gives the 3 points; event 13 adds none. The three traffic columns stay
  // empty for an exam ground run although db2.out has values for them. ExRzv1 strings the setting
  // values together as digits.
  EXPECT_EQ(sql("SELECT ExCount, GrCount, StCount, ExNum, ExScene, ExDate, ExDura, ExBall, ExCar, "
                "ExRain, ExCoeff, ExDay, ExTraf1, ExTraf2, ExTraf3, ExRzv1, ExDist, ExToterr, "
                "ExCurerr, ExKstart, ExOtkaz, ExCityDop FROM Excersize"),
            "1|3|42|1|<10100|14.11.23 22:13:20|03:25| 3/  3|3|0|0|0||||10110371|0|3|3|0|1|100\n");
  // Each row repeats the run, group and trainee keys, and ORDER BY rowid checks that events are
  // stored in log order.
  EXPECT_EQ(sql("SELECT ExCount, GrCount, StCount, E1msgn, E1exsn, E1rein, E1time, E1dift "
                "FROM E1table ORDER BY rowid"),
            "1|3|42|-101|0|1|14.11.23 22:13:20|0\n"
            "1|3|42|13|1|1|14.11.23 22:13:25|5\n"
            "1|3|42|-1|1|1|14.11.23 22:13:32|7\n"
            "1|3|42|-102|0|1|14.11.23 22:13:34|2\n");
  // Exam ground events go to E1table and city events to E3table; neither kind may leak into the
  // other table.
  EXPECT_EQ(sql("SELECT count(*) FROM E3table"), "0\n");
  EXPECT_FALSE(runFilesPresent());
}

TEST_F(ImportTest, CityRunWithRouteIsStoredAndScored) {
  cityRun();
  writeText(tmp / "routevar.txt", "3\n1\n");
  {
    tkr::JournalDb db;  // a journal that exists, with the trainee in it
    // The folder has to exist before SQLite can create the journal file in it. Opening then
    // creates the tables, and the closing brace ends the connection before the client writes.
    kvo::makeDirs(tmp / "drive_d/dat_qvkvo/kvo_dbase/trener/01");
    ASSERT_TRUE(db.open(journal()));
  }
  // Trainee 42 is entered twice to show which row is counted up: only the first goes from 5 to 6,
  // while 9 and the row of trainee 41 stay.
  sql("INSERT INTO Students (StCount, StKolEx) VALUES (41, '2'), (42, '5'), (42, '9')");
  ASSERT_EQ(import(), tkr::ResultImport::Outcome::Imported);
  EXPECT_EQ(sql("SELECT ExScene, ExDura, ExBall, ExCar, ExRain, ExCoeff, ExDay, ExTraf1, ExTraf2, "
                "ExTraf3, ExRzv1 IS NULL, ExDist, ExToterr, ExCurerr, ExKstart, ExOtkaz, ExCityDop "
                "FROM Excersize"),
            "town|12:01| 6/  6|1|1|1|2|4|3|2|1|1234|6|6|0|-1|31\n");
  EXPECT_EQ(sql("SELECT E3msgn, E3dift FROM E3table ORDER BY rowid"), "-101|0\n3|10\n8|20\n-102|30\n");
  // The first row of the trainee counts the run.
  EXPECT_EQ(sql("SELECT StCount, StKolEx FROM Students ORDER BY rowid"), "41|2\n42|6\n42|9\n");

  // The same rows through Qt.
  QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
  q.setDatabaseName(QString::fromStdString(journal()));
  ASSERT_TRUE(q.open());
  {
    // The query lives in its own block because it must be gone before the connection is removed
    // below.
    QSqlQuery r(q);
    ASSERT_TRUE(r.exec(QStringLiteral("SELECT ExBall, ExCityDop, StCount FROM Excersize")));
    ASSERT_TRUE(r.next());
    // The leading space is part of the stored value: scores are padded text, not numbers.
    EXPECT_EQ(r.value(0).toString(), QStringLiteral(" 6/  6"));
    EXPECT_EQ(r.value(1).toString(), QStringLiteral("31"));
    EXPECT_EQ(r.value(2).toInt(), 42);
  }
  q.close();
  // This handle still refers to the connection. Without letting go of it, Qt would warn that the
  // connection is in use when it is removed.
  q = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

TEST_F(ImportTest, RunNumberFollowsTheTraineesLastRowInTableOrder) {
  cityRun();
  kvo::makeDirs(tmp / "drive_d/dat_qvkvo/kvo_dbase/trener/01");
  { tkr::JournalDb db; ASSERT_TRUE(db.open(journal())); }
  // Four rows take the keys 1 to 4, so the run gets key 5. The last row of trainee 42 holds 3, so
  // the new number is 4: not 6 from the highest number, and not 10 from the row of trainee 7.
  sql("INSERT INTO Excersize (StCount, ExNum) VALUES (42, 1), (42, 5), (7, 9), (42, 3)");
  ASSERT_EQ(import(), tkr::ResultImport::Outcome::Imported);
  EXPECT_EQ(sql("SELECT ExCount, ExNum FROM Excersize WHERE StCount = 42 ORDER BY rowid DESC LIMIT 1"),
            "5|4\n");
  // The event rows carry the key the database gave the run.
  EXPECT_EQ(sql("SELECT DISTINCT ExCount FROM E3table"), "5\n");
}

// The trigger lets two events through and refuses the third, so the failure comes in the middle of
// the writing. Run row, events and the trainee's counter must all return to their former state,
// and the files stay in place for another try.
TEST_F(ImportTest, AFailureInsideTheImportRollsBackAndKeepsTheFiles) {
  cityRun();
  kvo::makeDirs(tmp / "drive_d/dat_qvkvo/kvo_dbase/trener/01");
  { tkr::JournalDb db; ASSERT_TRUE(db.open(journal())); }
  sql("INSERT INTO Students (StCount, StKolEx) VALUES (42, '5')");
  // The third event cannot be stored.
  sql("CREATE TRIGGER refuse BEFORE INSERT ON E3table WHEN NEW.E3msgn = '8' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ASSERT_EQ(import(), tkr::ResultImport::Outcome::Failed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("таблицу для площадки ПЕРАК"), std::string::npos);
  EXPECT_EQ(sql("SELECT count(*) FROM Excersize"), "0\n");
  EXPECT_EQ(sql("SELECT count(*) FROM E3table"), "0\n");
  EXPECT_EQ(sql("SELECT StKolEx FROM Students"), "5\n");
  EXPECT_TRUE(kvo::fileExists(tmp / "db2.out"));
  EXPECT_TRUE(kvo::fileExists(tmp / "db3c.out"));
  EXPECT_TRUE(kvo::fileExists(tmp / "db5.out"));

  // Next start: the same run goes in once.
  sql("DROP TRIGGER refuse");
  ASSERT_EQ(import(), tkr::ResultImport::Outcome::Imported);
  // Number 1 shows that the failed attempt used up no run number.
  EXPECT_EQ(sql("SELECT count(*), min(ExNum) FROM Excersize"), "1|1\n");
  EXPECT_EQ(sql("SELECT count(*) FROM E3table"), "4\n");
  EXPECT_EQ(sql("SELECT StKolEx FROM Students"), "6\n");
  EXPECT_FALSE(runFilesPresent());
  // The import removed the run files, so a further start has nothing to file.
  EXPECT_EQ(import(), tkr::ResultImport::Outcome::NothingToImport);
}

// The first line would close a string literal and drop a table if it were pasted into a statement.
// It must come back letter for letter. As it does not start with <, the run counts as a city run
// and its log is db3c.out.
TEST_F(ImportTest, ValuesFromRunFilesAreStoredAsTextNotAsSql) {
  writeText(tmp / "db2.out",
            "x'); DROP TABLE Students; --\n1=car model\n0=weather\n0=koeff\n0=daytime\n"
            "0=comp_car\n0=park_car\n0=pedestrians\n");
  writeLog("db3c.out", {{-101, 0, 0, 0}, {-102, 0, 0, 1}});
  ASSERT_EQ(import(), tkr::ResultImport::Outcome::Imported);
  EXPECT_EQ(sql("SELECT ExScene FROM Excersize"), "x'); DROP TABLE Students; --\n");
  EXPECT_EQ(sql("SELECT count(*) FROM sqlite_master WHERE name = 'Students'"), "1\n");
}

// A line of the run description longer than its buffer is cut to what the
// buffer holds (256 characters), the rest of it skipped: it never spills
// into the next column of the run's row.
TEST_F(ImportTest, ALongRunDescriptionLineStaysInItsColumn) {
  // The car line is cut after 256 characters, before its = sign is reached, so the value is the 4
  // and 255 spaces. The lines after it must still land in their own columns.
  const std::string scene(300, 's'), car = "4" + std::string(400, ' ') + "=car model";
  writeText(tmp / "db2.out", scene + "\n" + car + "\n1=weather\n2=koeff\n1=daytime\n3=comp_car\n2=park_car\n"
                             "5=pedestrians\n");
  writeLog("db3c.out", {{-101, 0, 0, 0}, {-102, 0, 0, 1}});
  ASSERT_EQ(import(), tkr::ResultImport::Outcome::Imported) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(sql("SELECT ExScene, ExCar, ExRain, ExCoeff, ExDay, ExTraf1, ExTraf2, ExTraf3 FROM Excersize"),
            std::string(256, 's') + "|4" + std::string(255, ' ') + "|1|2|1|3|2|5\n");
}

// The trainee's lines are cut at their length as the run description's
// are: a long name or a long key line never pushes the keys onto other
// lines, so the run is filed under the trainee's own keys (lines 5 and 6).
TEST_F(ImportTest, ALongTraineeLineLeavesTheKeysOnTheirLines) {
  const struct {
    const char* name;
    std::string db1;
  } cases[] = {
      // Split into pieces, the name would put "17" and "3" on lines 5 and 6.
      {"an 800-byte name", std::string(800, '\xC8') + "\n17\n3\n\n1\n1\n"},
      {"a long key line", "Ivanov\n7\nA\n\n1" + std::string(300, ' ') + "\n1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a journal, so the query must return exactly one row.
    std::remove(journal().c_str());
    cityRun();
    writeText(tmp / "db1.out", c.db1);
    ASSERT_EQ(import(), tkr::ResultImport::Outcome::Imported) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(sql("SELECT StCount, GrCount FROM Excersize"), "1|1\n");
    EXPECT_EQ(sql("SELECT DISTINCT StCount, GrCount FROM E3table"), "1|1\n");
  }
}

TEST_F(ImportTest, AShortGeneralSettingsFileKeepsNoSettings) {
  cityRun();
  // Fifteen lines end on the name of the eighth setting, without its value. The seven whole
  // settings before it are not stored either: the column stays NULL.
  carSettings(15);
  ASSERT_EQ(import(), tkr::ResultImport::Outcome::Imported);
  EXPECT_EQ(sql("SELECT ExRzv1 IS NULL FROM Excersize"), "1\n");
}

// Without db4.out, db5.out and a route file the run is still filed, with 00:00, distance 0 and
// route code 0 in their place.
TEST_F(ImportTest, ACityLogWithOnlyItsEndsIsImported) {
  writeText(tmp / "db2.out", "town\n0=car model\n0=weather\n0=koeff\n0=daytime\n0=comp_car\n0=park_car\n0=pedestrians\n");
  writeLog("db3c.out", {{-101, 0, 0, 0}, {-102, 0, 0, 1}});
  ASSERT_EQ(import(), tkr::ResultImport::Outcome::Imported);
  EXPECT_EQ(sql("SELECT ExDura, ExBall, ExDist, ExCityDop FROM Excersize"), "00:00| 0/  0|0|0\n");
}

TEST_F(ImportTest, AnExamGroundRunWithoutEventsImportsNothingAndKeepsItsFiles) {
  examRun();
  // Replaces the log from examRun() with one holding just its opening and closing records. A city
  // log like this is filed, but an exam ground log is not, and no journal is created for it.
  writeLog("db3a.out", {{-101, 0, 1, 0}, {-102, 0, 1, 3}});
  EXPECT_EQ(import(), tkr::ResultImport::Outcome::NothingToImport);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(kvo::fileExists(tmp / "db3a.out"));
  EXPECT_TRUE(kvo::fileExists(tmp / "db2.out"));
  EXPECT_FALSE(kvo::fileExists(journal()));
}

TEST_F(ImportTest, NoRunDescriptionMeansNothingToImport) {
  EXPECT_EQ(import(), tkr::ResultImport::Outcome::NothingToImport);
  EXPECT_TRUE(boxes.empty());
}

// One way to break a valid exam ground run, with a piece of the text that the box must then show.
struct Refusal {
  const char* name;
  std::function<void(ImportTest&)> spoil;
  const char* box;  // part of the box text
};

class ImportRefusalTest : public ImportTest, public ::testing::WithParamInterface<int> {};

// The list is built on the first call, so it is ready when the suite below asks for its size
// during registration.
const std::vector<Refusal>& refusals() {
  static const std::vector<Refusal> r = {
      {"db2 seven lines",
       [](ImportTest& t) { writeText(t.tmp / "db2.out", "<10000\n1=a\n2=b\n3=c\n4=d\n5=e\n6=f\n"); },
       "Код ошибки=5008"},
      {"db4 empty", [](ImportTest& t) { writeText(t.tmp / "db4.out", ""); }, "Код ошибки=5009"},
      {"db5 empty", [](ImportTest& t) { writeText(t.tmp / "db5.out", ""); }, "Код ошибки=5012"},
      {"monitor drive 2", [](ImportTest& t) { writeText(t.tmp / "__monitor.txt", "1\n2\n2\n"); },
       "неправильную структуру:    \n\n__monitor.txt"},
      {"monitor missing", [](ImportTest& t) { std::remove((t.tmp / "__monitor.txt").c_str()); },
       "для чтения следующий файл:    \n\n__monitor.txt"},
      {"monitor two lines", [](ImportTest& t) { writeText(t.tmp / "__monitor.txt", "1\n2\n"); },
       "не может прочитать следующий файл:    \n\n__monitor.txt"},
      {"run kind 2",
       [](ImportTest& t) {
         // All eight lines are there, so the line count passes and only the leading > can cause
         // the refusal.
         writeText(t.tmp / "db2.out", ">x\n1=a\n2=b\n3=c\n4=d\n5=e\n6=f\n7=g\n");
       },
       "неправильную структуру:    \n\ndb2.out"},
      {"journal tables foreign",
       [](ImportTest& t) {
         // Puts a journal in place whose Students table lacks the columns the importer works with,
         // so the refusal comes from the database and not from a run file.
         kvo::makeDirs(t.tmp / "drive_d/dat_qvkvo/kvo_dbase/trener/01");
         kvo::ProcessOptions o;
         o.stdoutToNull = true;
         kvo::runProcess("sqlite3", {t.journal(), "CREATE TABLE Students (StCount INTEGER)"}, o);
       },
       "таблицу упражнений"},
  };
  return r;
}

// Goes through importRunResults() and not import(), because the box, the code in tkr_out.txt and
// the end of the process are all under test.
TEST_P(ImportRefusalTest, RefusesWithItsBoxAndCodeThreeWritingNothing) {
  const Refusal& r = refusals()[GetParam()];
  SCOPED_TRACE(r.name);
  // The run is valid before it is spoiled, so the single box can only come from the one change
  // made.
  examRun();
  r.spoil(*this);
  tkr::importRunResults(tmp.path());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(r.box), std::string::npos) << boxes[0];
  EXPECT_EQ(shown[0].caption, QStringLiteral("Сообщение программы \"Зельварин\""));
  EXPECT_EQ(shown[0].icon, tkr::BoxIcon::Exclamation);
  EXPECT_TRUE(shown[0].topmost);
  EXPECT_EQ(endCode, 3);
  EXPECT_EQ(readText(tmp / "tkr_out.txt"), "3");
  EXPECT_TRUE(kvo::fileExists(tmp / "db2.out"));
  // Refused before the journal was touched (the foreign journal stays as it was).
  if (std::string(r.name) != "journal tables foreign") {
    EXPECT_FALSE(kvo::fileExists(journal()));
  }
}

// The range runs from 0 up to but not including the size, so a case added to refusals() is picked
// up without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, ImportRefusalTest,
                         ::testing::Range(0, static_cast<int>(refusals().size())));

TEST_F(ImportTest, AnotherProgramHoldingTheJournalIsWaitedFor) {
  cityRun();
  kvo::makeDirs(tmp / "drive_d/dat_qvkvo/kvo_dbase/trener/01");
  { tkr::JournalDb db; ASSERT_TRUE(db.open(journal())); }
  // A second connection holds the write lock for a moment.
  std::atomic<bool> locked{false};
  // The connection is opened, used and closed inside this thread, since Qt allows a database
  // connection only in the thread that created it.
  std::thread other([&] {
    tkr::JournalDb db;
    ASSERT_TRUE(db.open(journal()));
    ASSERT_TRUE(db.begin());
    // Set only once the transaction is open. The main thread waits for it, so the import is sure
    // to meet the lock.
    locked = true;
    // Has to stay shorter than the importer's default wait, or the import would fail instead of
    // waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    db.commit();
  });
  while (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(import(), tkr::ResultImport::Outcome::Imported);
  other.join();
  EXPECT_EQ(sql("SELECT count(*) FROM E3table"), "4\n");
}

// The panel of a trainee's run imports the run before it shows.
TEST_F(ImportTest, ThePanelImportsTheRunAsItOpens) {
  cityRun();
  {
    // The constructor itself runs the import, so the results can be checked without showing the
    // panel.
    tkr::MainPanelDlg panel(tmp.path());
    EXPECT_TRUE(tkr::programState().traineeRun);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(endCode, -1);
  }
  EXPECT_EQ(sql("SELECT StCount, GrCount, ExScene FROM Excersize"), "42|3|town\n");
  EXPECT_FALSE(runFilesPresent());
  // Opened again: nothing left to import.
  tkr::MainPanelDlg again(tmp.path());
  EXPECT_EQ(sql("SELECT count(*) FROM Excersize"), "1\n");
}

TEST_F(ImportTest, ThePanelEndsWithCodeThreeWhenTheImportFails) {
  cityRun();
  writeText(tmp / "__monitor.txt", "1\n2\n");
  // The hook only notes the end of the process, so the constructor returns here, and the box and
  // code can be checked afterwards.
  tkr::MainPanelDlg panel(tmp.path());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(endCode, 3);
  EXPECT_TRUE(kvo::fileExists(tmp / "db2.out"));
}

// A run whose log ends before its closing record (a refused start, a crash,
// a kill) is filed as an aborted run with what its log holds.
TEST_F(ImportTest, AnInterruptedRunIsFiledAsAborted) {
  // In the expected score the word replaces the points of the run, while the total after the slash
  // still counts what was logged: events 3 and 8 give 6, event 3 alone gives 5.
  struct Case {
    const char* name;
    bool exam;
    std::vector<Rec> recs;
    std::string tail;  // bytes after the whole records
    const char *ball, *events;
  } cases[] = {
      {"city, refused start", false, {{-101, 0, 0, 0}}, "", "прерв/  0", "-101\n"},
      {"city, killed", false, {{-101, 0, 0, 0}, {3, 0, 0, 10}, {8, 0, 0, 20}}, "", "прерв/  6",
       "-101\n3\n8\n"},
      {"city, killed while writing", false, {{-101, 0, 0, 0}, {3, 0, 0, 10}},
       std::string(10, '\x01'), "прерв/  5", "-101\n3\n"},
      {"exam ground, killed after an exercise", true, {{-101, 0, 1, 0}, {13, 1, 1, 5}, {-1, 1, 1, 7}},
       "", "прерв/  3", "-101\n13\n-1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(journal().c_str());
    boxes.clear();
    if (c.exam) {
      examRun();
      writeLog("db3a.out", c.recs);
    } else {
      cityRun();
      writeLog("db3c.out", c.recs);
      // The distance and duration files are taken away as well, as an interrupted run would not
      // have them. The duration is then filed as 00:00.
      std::remove((tmp / "db5.out").c_str());
    }
    std::remove((tmp / "db4.out").c_str());
    const std::string log = tmp / (c.exam ? "db3a.out" : "db3c.out");
    // Appends the raw bytes to the log. Ten bytes are less than one 24-byte record, so they must
    // be dropped and the whole records before them kept.
    writeText(log, readText(log) + c.tail);
    ASSERT_EQ(import(), tkr::ResultImport::Outcome::Imported) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_TRUE(boxes.empty());
    // ExOtkaz is -1 even for the exam ground log with a finished exercise, where the same log with
    // its closing record gives 1.
    EXPECT_EQ(sql("SELECT StCount, ExDate, ExDura, ExBall, ExOtkaz FROM Excersize"),
              std::string("42|14.11.23 22:13:20|00:00|") + c.ball + "|-1\n");
    EXPECT_EQ(sql(std::string("SELECT ") + (c.exam ? "E1msgn FROM E1table" : "E3msgn FROM E3table") +
                  " ORDER BY rowid"),
              c.events);
    EXPECT_FALSE(runFilesPresent());
  }
}

// A run files nothing usable (no log, an empty one, a folder, no opening
// record): the instructor is told, the files are moved into a dated folder,
// and the panel opens, now and at every later start.
TEST_F(ImportTest, ARunWithoutAUsableLogIsSetAsideAndThePanelOpens) {
  struct Case {
    const char* name;
    std::function<void(ImportTest&)> spoil;
    const char* box;
  } cases[] = {
      {"missing", [](ImportTest& t) { std::remove((t.tmp / "db3c.out").c_str()); },
       "для чтения следующий файл:    \n\ndb3c.out"},
      {"empty", [](ImportTest& t) { writeText(t.tmp / "db3c.out", ""); },
       "не может прочитать следующий файл:    \n\ndb3c.out"},
      {"folder",
       [](ImportTest& t) {
         // The log file has to go first, since a folder cannot be created under a name that is
         // taken.
         std::remove((t.tmp / "db3c.out").c_str());
         kvo::makeDirs(t.tmp / "db3c.out");
       },
       "не может прочитать следующий файл:    \n\ndb3c.out"},
      {"short first record", [](ImportTest& t) { writeText(t.tmp / "db3c.out", std::string(23, 'x')); },
       "не может прочитать следующий файл:    \n\ndb3c.out"},
      {"no opening record",
       [](ImportTest& t) { t.writeLog("db3c.out", {{3, 0, 0, 0}, {-102, 0, 0, 1}}); },
       "неправильную структуру:    \n\ndb3c.out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // asideFile() needs exactly one dated folder, so the one from the case before is removed.
    std::filesystem::remove_all(tmp / tkr::kUnfiledRunsFolder);
    boxes.clear();
    cityRun();
    c.spoil(*this);
    // Read before the panel opens, because the panel moves the file away.
    const std::string db2 = readText(tmp / "db2.out");
    {
      tkr::MainPanelDlg panel(tmp.path());
      // Unlike a refusal with code 3, this must not end the program: one box is shown and the
      // panel stays usable.
      EXPECT_EQ(endCode, -1);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
      ASSERT_EQ(setAside().size(), 1u);
      EXPECT_NE(boxes[0].find("Файлы заезда перенесены в папку:    \n\n" + tmp / tkr::kUnfiledRunsFolder + "/" +
                              setAside()[0]),
                std::string::npos)
          << boxes[0];
      // Leaving the panel deletes nothing of the run.
      panel.findChild<QPushButton*>("1000")->click();
    }
    // Leaving by this button writes 0, while button 1001 in the next test writes 1.
    EXPECT_EQ(readText(tmp / "tkr_out.txt"), "0");
    EXPECT_FALSE(runFilesPresent());
    EXPECT_EQ(readText(asideFile("db2.out")), db2);
    EXPECT_EQ(readText(asideFile("db4.out")), "12:01\n");
    // db1.out is copied, not moved: the same text is expected in the dated folder and still in the
    // work folder.
    EXPECT_EQ(readText(asideFile("db1.out")), readText(tmp / "db1.out"));
    // Whatever stood under the log's name is moved along, even a folder. Only the case without a
    // log has nothing to move.
    EXPECT_EQ(kvo::fileExists(asideFile("db3c.out")), std::string(c.name) != "missing");
    EXPECT_FALSE(kvo::fileExists(journal()));
    // The next start finds nothing to file.
    boxes.clear();
    tkr::MainPanelDlg again(tmp.path());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(endCode, -1);
  }
}

// Without a trainee in db1.out the run cannot be filed: said, and its files
// are kept (set aside), never deleted by leaving the panel.
TEST_F(ImportTest, ARunWithoutItsTraineeIsKeptNotDeleted) {
  const char* const identities[] = {nullptr, "", "Ivanov\n7\n"};
  for (const char* db1 : identities) {
    SCOPED_TRACE(db1 ? db1 : "no db1.out");
    std::filesystem::remove_all(tmp / tkr::kUnfiledRunsFolder);
    boxes.clear();
    cityRun();
    std::remove((tmp / "db1.out").c_str());
    if (db1) writeText(tmp / "db1.out", db1);
    {
      tkr::MainPanelDlg panel(tmp.path());
      // Without a usable trainee the panel opens as if started outside a trainee's run.
      EXPECT_FALSE(tkr::programState().traineeRun);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find("db1.out"), std::string::npos) << boxes[0];
      EXPECT_NE(boxes[0].find("Заезд не занесен в журнал"), std::string::npos) << boxes[0];
      panel.findChild<QPushButton*>("1001")->click();
    }
    EXPECT_EQ(readText(tmp / "tkr_out.txt"), "1");
    EXPECT_FALSE(runFilesPresent());
    for (const char* f : {"db2.out", "db3c.out", "db4.out", "db5.out"})
      EXPECT_TRUE(kvo::fileExists(asideFile(f))) << f;
    EXPECT_FALSE(kvo::fileExists(journal()));
  }
}

// A trainee or group key that is no positive 32-bit number is refused with
// code 5011, never filed under key 0 or a wrapped number.
TEST_F(ImportTest, BadTraineeKeysAreRefusedWithCode5011) {
  // 4294967338 is 2^32 + 42. Cut to 32 bits it would become 42 and file the run under a real
  // trainee.
  const std::pair<const char*, const char*> keys[] = {
      {"abc", "3"}, {"42", "x7"}, {"0", "3"}, {"-42", "3"}, {"4294967338", "3"}, {"42", ""}};
  for (const auto& [st, gr] : keys) {
    SCOPED_TRACE(std::string(st) + "/" + gr);
    std::filesystem::remove_all(tmp / tkr::kUnfiledRunsFolder);
    boxes.clear();
    cityRun();
    writeText(tmp / "db1.out", std::string("Ivanov\n7\nA\n\n") + st + "\n" + gr + "\n");
    EXPECT_EQ(import(), tkr::ResultImport::Outcome::SetAside);
    ASSERT_EQ(boxes.size(), 1u);
    // A search from the back limited to position 0 tests for a prefix: the code has to open the
    // message.
    EXPECT_EQ(boxes[0].rfind("Ошибка при выполнении программы. Код ошибки=5011\n\n", 0), 0u) << boxes[0];
    EXPECT_FALSE(kvo::fileExists(journal()));
    EXPECT_FALSE(runFilesPresent());
    EXPECT_TRUE(kvo::fileExists(asideFile("db3c.out")));
  }
  // Too few lines: the same refusal.
  boxes.clear();
  cityRun();
  // Five lines hold the trainee key but no group key.
  writeText(tmp / "db1.out", "a\nb\nc\nd\n42\n");
  std::filesystem::remove_all(tmp / tkr::kUnfiledRunsFolder);
  EXPECT_EQ(import(), tkr::ResultImport::Outcome::SetAside);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Код ошибки=5011"), std::string::npos);
}

// Makes a folder read-only, for root too (there through the immutable flag,
// as plain permissions do not hold); false when that cannot be done here.
bool setImmutable(const std::string& dir, bool on) {
  // Opening for reading is enough, as the flags are changed by ioctl and not by writing.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  // The present flags are read first so that only the immutable bit changes. File systems without
  // such flags fail here, and setting the bit needs a privilege, so callers must check the result.
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

// Keeps a folder read-only for the lifetime of the object. Permissions are tried first and tested
// by creating a file. If that still works, as it does for root, the immutable flag is used. Check
// ok() before relying on it.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string dir) : dir_(std::move(dir)) {
    ::chmod(dir_.c_str(), 0555);
    const std::string probe = dir_ + "/.probe";
    std::FILE* f = std::fopen(probe.c_str(), "w");
    if (!f) {
      // The probe could not be created, so the permissions hold and the flag is not needed.
      ok_ = true;
      return;
    }
    std::fclose(f);
    std::remove(probe.c_str());
    ok_ = immutable_ = setImmutable(dir_, true);
  }
  ~ReadOnlyFolder() {
    // The flag comes off first: while it is set, the permissions cannot be changed back.
    if (immutable_) setImmutable(dir_, false);
    ::chmod(dir_.c_str(), 0755);
  }
  bool ok() const { return ok_; }

 private:
  std::string dir_;
  bool ok_ = false, immutable_ = false;
};

// Run files that cannot be removed after the import (a read-only working
// folder) are reported, and the run is not filed again at the next start.
TEST_F(ImportTest, ARunAlreadyFiledIsNotFiledAgain) {
  cityRun();
  kvo::makeDirs(tmp / "drive_d/dat_qvkvo/kvo_dbase/trener/01");
  { tkr::JournalDb db; ASSERT_TRUE(db.open(journal())); }
  sql("INSERT INTO Students (StCount, StKolEx) VALUES (42, '5')");
  {
    // Only the entries of the work folder itself are frozen. The journal lies in a subfolder and
    // can still be written, so the import succeeds and just the removal fails.
    ReadOnlyFolder readOnly(tmp.path());
    if (!readOnly.ok()) GTEST_SKIP() << "a folder cannot be made read-only here";
    // The second start meets the same files again. It reports the same outcome and the same box,
    // but must add nothing.
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start);
      boxes.clear();
      ASSERT_EQ(import(), tkr::ResultImport::Outcome::Imported);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0],
                "ВНИМАНИЕ\n\nЗаезд занесен в журнал, но программа не может удалить следующие "
                "файлы заезда:    \n\ndb5.out\ndb4.out\ndb3c.out\ndb2.out");
      EXPECT_TRUE(runFilesPresent());
    }
  }
  // Queried after the block because sql() writes its output into the work folder, which must be
  // writable again. One run, number 1, and a counter raised once from 5 to 6 show that the second
  // start filed nothing.
  EXPECT_EQ(sql("SELECT count(*), max(ExNum) FROM Excersize"), "1|1\n");
  EXPECT_EQ(sql("SELECT count(*) FROM E3table"), "4\n");
  EXPECT_EQ(sql("SELECT StKolEx FROM Students"), "6\n");
}

// Another program holding the journal: one bounded wait, then a box that
// says so; the run files stay for the next start.
TEST_F(ImportTest, AJournalHeldByAnotherProgramIsReportedAfterOneWait) {
  cityRun();
  kvo::makeDirs(tmp / "drive_d/dat_qvkvo/kvo_dbase/trener/01");
  { tkr::JournalDb db; ASSERT_TRUE(db.open(journal())); }
  // The first lock still lets others read, so the import is stopped when it wants to write. The
  // second, outside WAL mode, keeps readers out too, so even looking into the journal has to wait.
  for (const char* lock : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
    SCOPED_TRACE(lock);
    boxes.clear();
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
    other.setDatabaseName(QString::fromStdString(journal()));
    ASSERT_TRUE(other.open());
    QSqlQuery(other).exec(QString::fromLatin1(lock));
    const auto t0 = std::chrono::steady_clock::now();
    // The last argument limits the wait to 1000 ms, which keeps the test short.
    EXPECT_EQ(tkr::ResultImport(tmp.path(), {}, 1000).run(), tkr::ResultImport::Outcome::Failed);
    const auto waited = std::chrono::steady_clock::now() - t0;
    QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // One wait, not one per statement.
    EXPECT_LT(waited, std::chrono::milliseconds(4000));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ОШИБКА\n\nБаза данных занята другой программой:      \n\n" + journal() +
                            "\n\nРезультаты заезда сохранены и будут занесены в журнал при следующем "
                            "запуске программы.");
    EXPECT_TRUE(runFilesPresent());
    EXPECT_TRUE(kvo::fileExists(tmp / "db5.out"));
  }
  EXPECT_EQ(sql("SELECT count(*) FROM Excersize"), "0\n");
  // Once the journal is free the run goes in.
  EXPECT_EQ(import(), tkr::ResultImport::Outcome::Imported);
  EXPECT_EQ(sql("SELECT count(*) FROM Excersize"), "1\n");
}

// For the values 1, 2 and 3 on the first line the second line is added to 100, 200 or 30, so 2 and
// 1 give 201. A second line that is not there counts as 0. With no route file, the mere presence
// of usenav.txt gives 1.
TEST(RouteCode, FollowsTheRouteFiles) {
  kvotest::WorkFolder tmp;
  struct Case {
    const char* routevar;  // nullptr: no file
    bool usenav;
    int code;
  } cases[] = {{"1\n0\n", false, 100}, {"1\n1\n", false, 101}, {"2\n1\n", false, 201},
               {"2\n0\n", false, 200}, {"3\n1\n", false, 31},  {"3\n0\n", false, 30},
               {"4\n1\n", false, 21},  {"5\n1\n", false, 20},  {"7\n1\n", false, 10},
               {"1\n", false, 100},    {nullptr, true, 1},     {nullptr, false, 0}};
  for (const Case& c : cases) {
    // Files left from the case before would decide the code of this one.
    std::remove((tmp / "routevar.txt").c_str());
    std::remove((tmp / "usenav.txt").c_str());
    if (c.routevar) writeText(tmp / "routevar.txt", c.routevar);
    if (c.usenav) writeText(tmp / "usenav.txt", "");
    EXPECT_EQ(tkr::routeCode(tmp.path()), c.code) << (c.routevar ? c.routevar : "none");
  }
}


// Scoring of the exercise log.
struct ScoreCase {
  const char* name;
  bool exam;
  std::vector<Rec> recs;
  const char *ball, *toterr, *curerr, *kstart, *otkaz;
};

class ScoringTest : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoringTest, GivesTheJournalValues) {
  const ScoreCase& c = GetParam();
  // The flag chooses between exam ground and city scoring; the same event numbers are worth
  // different points in each.
  tkr::LogScorer s(c.exam);
  for (const Rec& r : c.recs) {
    tkr::EventRecord e;
    // Time and step are not set, as the score must follow from message, exercise and start alone.
    e.msg = r.msg;
    e.exs = r.exs;
    e.start = static_cast<std::int16_t>(r.start);
    s.score(e);
  }
  const auto res = s.result();
  EXPECT_EQ(res.ball.toStdString(), c.ball);
  EXPECT_EQ(res.toterr.toStdString(), c.toterr);
  EXPECT_EQ(res.curerr.toStdString(), c.curerr);
  EXPECT_EQ(res.kstart.toStdString(), c.kstart);
  EXPECT_EQ(res.otkaz.toStdString(), c.otkaz);
}

// The score shows the counted start before the slash and the sum of all starts after it. In
// cityRestart, event 41 gives 3 and event 9 after the restart gives 5, hence 5 and 8. On the exam
// ground the best start counts, the earlier one in a tie, and the last value is its number, or -1
// if none was completed.
INSTANTIATE_TEST_SUITE_P(
    Logs, ScoringTest,
    ::testing::Values(
        ScoreCase{"exam13thenEnd", true, {{-101, 0, 1, 0}, {13, 1, 1, 0}, {-1, 1, 1, 0}, {-102, 0, 1, 0}},
                  " 3/  3", "3", "3", "0", "1"},
        ScoreCase{"examEndOnly", true, {{-101, 0, 1, 0}, {-1, 1, 1, 0}, {-102, 0, 1, 0}},
                  " 3/  3", "3", "3", "0", "1"},
        ScoreCase{"examNotCompleted", true, {{-101, 0, 1, 0}, {0, 1, 1, 0}, {-102, 0, 1, 0}},
                  "отк/  5", "5", "5", "0", "-1"},
        ScoreCase{"examTwoStartsBestSecond", true,
                  {{-101, 0, 1, 0}, {14, 2, 1, 0}, {-2, 2, 1, 0}, {35, 2, 2, 0}, {-102, 0, 2, 0}},
                  " 0/  3", "3", "0", "1", "2"},
        ScoreCase{"examTieKeepsEarlier", true,
                  {{-101, 0, 1, 0}, {-3, 3, 1, 0}, {-3, 3, 2, 0}, {-102, 0, 2, 0}},
                  " 3/  6", "6", "3", "1", "1"},
        ScoreCase{"examHeavyFaultCountsFive", true,
                  {{-101, 0, 1, 0}, {17, 1, 1, 0}, {24, 1, 1, 0}, {21, 1, 1, 0}, {-4, 1, 1, 0}},
                  "13/ 13", "13", "13", "0", "1"},
        ScoreCase{"examOutsideTables", true,
                  {{-101, 0, 1, 0}, {50, 1, 1, 0}, {4000, 1, 1, 0}, {-9, 1, 1, 0}, {-102, 0, 1, 0}},
                  "отк/  0", "0", "0", "0", "-1"},
        ScoreCase{"city3and8", false, {{-101, 0, 0, 0}, {3, 0, 0, 0}, {8, 0, 0, 0}, {-102, 0, 0, 0}},
                  " 6/  6", "6", "6", "0", "-1"},
        ScoreCase{"cityOutsideTables", false,
                  {{-101, 0, 0, 0}, {49, 0, 0, 0}, {50, 0, 0, 0}, {-5, 0, 0, 0}, {120, 0, 0, 0}},
                  " 0/  0", "0", "0", "0", "-1"},
        ScoreCase{"cityRestart", false,
                  {{-101, 0, 0, 0}, {41, 0, 0, 0}, {9, 0, 1, 0}, {-102, 0, 1, 0}},
                  " 5/  8", "8", "5", "1", "-1"}),
    [](const ::testing::TestParamInfo<ScoreCase>& i) { return std::string(i.param.name); });

TEST(PointTables, MatchTheirDefinition) {
  const int city5[] = {3, 9, 13, 15, 16, 17, 19, 20, 21, 22, 23, 25, 26, 27, 28, 40, 42, 43, 44, 45};
  const int city3[] = {5, 6, 7, 33, 34, 41};
  const int city1[] = {8, 10, 11, 12, 14, 18, 24, 30, 32, 35, 36};
  int sum = 0;
  for (int m = 0; m < 50; ++m) sum += tkr::cityPoints(m);
  // 100 + 18 + 11 = 129. Together with the loops below, this shows that the messages not listed
  // add nothing to the sum.
  EXPECT_EQ(sum, 5 * 20 + 3 * 6 + 11);
  for (int m : city5) EXPECT_EQ(tkr::cityPoints(m), 5) << m;
  for (int m : city3) EXPECT_EQ(tkr::cityPoints(m), 3) << m;
  for (int m : city1) EXPECT_EQ(tkr::cityPoints(m), 1) << m;
  // Large negative weights are markers, not points: event 0 has -2000 here, yet a start that holds
  // only this event scores 5 in examNotCompleted.
  EXPECT_EQ(tkr::examGroundWeight(0), -2000);
  EXPECT_EQ(tkr::examGroundWeight(22), -3000);
  EXPECT_EQ(tkr::examGroundWeight(23), 3);
  EXPECT_EQ(tkr::examGroundWeight(26), -1000);
  EXPECT_EQ(tkr::examGroundWeight(27), 0);
  // 50 and -1 lie just outside the table and must give 0 rather than read past its ends.
  EXPECT_EQ(tkr::examGroundWeight(50), 0);
  EXPECT_EQ(tkr::examGroundWeight(-1), 0);
}

// The negative message and start check that signs survive the trip through bytes.
TEST(EventRecord, RoundTripsItsBytes) {
  tkr::EventRecord r;
  r.msg = -101;
  r.exs = 7;
  r.start = -2;
  // Needs 33 bits, so a time cut to 32 bits would be noticed.
  r.time = 0x123456789LL;
  r.delta = 99;
  const std::string b = tkr::encodeEventRecord(r);
  // The size is part of the log format: whole records are told from a torn one by it, as in the
  // 23-byte log above.
  ASSERT_EQ(b.size(), 24u);
  const auto d = tkr::decodeEventRecord(reinterpret_cast<const unsigned char*>(b.data()));
  EXPECT_EQ(d.msg, -101);
  EXPECT_EQ(d.exs, 7);
  EXPECT_EQ(d.start, -2);
  EXPECT_EQ(d.time, 0x123456789LL);
  EXPECT_EQ(d.delta, 99);
}

}  // namespace
