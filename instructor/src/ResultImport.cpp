#include "ResultImport.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include <instructor/RunStart.h>
#include <kvo/bytes.h>
#include <kvo/clock.h>
#include <kvo/files.h>
#include "ExchangeFiles.h"
#include "ExerciseLog.h"
#include "JournalDb.h"
#include "Messages.h"

namespace tkr {

namespace {
QString fileMissing(const QString& name) {
  return QStringLiteral("ОШИБКА\n\nПрограмма не может открыть для чтения следующий файл:    \n\n") + name;
}
QString fileUnreadable(const QString& name) {
  return QStringLiteral("ОШИБКА\n\nПрограмма не может прочитать следующий файл:    \n\n") + name;
}
QString badStructure(const QString& name) {
  return QStringLiteral("ОШИБКА\n\nСледующий файл имеет неправильную структуру:    \n\n") + name;
}
QString errorCode(int code) {
  return QStringLiteral("Ошибка при выполнении программы. Код ошибки=") + QString::number(code);
}
QString journalInUse(const QString& path) {
  return QStringLiteral("ОШИБКА\n\nБаза данных занята другой программой:      \n\n") + path +
         QStringLiteral("\n\nРезультаты заезда сохранены и будут занесены в журнал при следующем "
                        "запуске программы.");
}

// A trainee or group key of "db1.out": a positive 32-bit number, nothing else.
std::optional<int> journalKey(const std::string& line) {
  size_t b = line.find_first_not_of(" \t");
  size_t e = line.find_last_not_of(" \t");
  if (b == std::string::npos) return std::nullopt;
  const std::string digits = line.substr(b, e - b + 1);
  if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const long long v = std::stoll(digits);
  if (v < 1 || v > 2147483647) return std::nullopt;
  return static_cast<int>(v);
}

// A name for the folder of a set-aside run: its date and time, made unique.
std::string datedFolder(const std::string& parent) {
  const std::tm t = kvo::clockLocal();
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &t);
  std::string path = inDir(parent, stamp);
  for (int n = 2; kvo::fileExists(path); ++n)
    path = inDir(parent, stamp + ("_" + std::to_string(n)));
  return path;
}

// The next whole record of a log; false at its end or before a cut record.
bool readRecord(kvo::ByteReader& in, EventRecord& r) {
  const std::string_view b = in.view(kEventRecordSize);
  if (!in.ok()) return false;
  r = decodeEventRecord(reinterpret_cast<const unsigned char*>(b.data()));
  return true;
}
}  // namespace

std::string cutAtEquals(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? line : line.substr(0, eq);
}

int routeCode(const std::string& dir) {
  auto lines = readLines(inDir(dir, "routevar.txt"), 75, 2);
  if (!lines) return kvo::fileExists(inDir(dir, "usenav.txt")) ? 1 : 0;
  const long long m = lines->size() > 0 ? decimalPrefix((*lines)[0]) : 0;
  const long long f = lines->size() > 1 ? decimalPrefix((*lines)[1]) : 0;
  const int hl = f == 1 ? 1 : 0;
  switch (m) {
    case 1: return 100 + hl;
    case 2: return 200 + hl;
    case 3: return 30 + hl;
    case 4: return 21;
    case 5: return 20;
    default: return 10;
  }
}

MonitorDrive readMonitorDrive(const std::string& dir) {
  MonitorDrive out;
  const QString name = QStringLiteral("__monitor.txt");
  auto lines = readLines(inDir(dir, "__monitor.txt"), 80, 3);
  if (!lines) {
    out.error = fileMissing(name);
  } else if (lines->size() < 3) {
    out.error = fileUnreadable(name);
  } else if (!(*lines)[2].empty() && (*lines)[2][0] == '0') {
    out.drive = 'D';
  } else if (!(*lines)[2].empty() && (*lines)[2][0] == '1') {
    out.drive = 'C';
  } else {
    out.error = badStructure(name);
  }
  return out;
}

ResultImport::ResultImport(std::string dir, std::string journal, int waitMs)
    : dir_(std::move(dir)), journal_(std::move(journal)), waitMs_(waitMs) {}

ResultImport::Outcome ResultImport::fail(const QString& text) {
  messageBox(text, BoxIcon::Exclamation, QString(), true);
  return Outcome::Failed;
}

ResultImport::Outcome ResultImport::setAside(const QString& why) {
  // Moved, not deleted: nothing of a run is lost, and the next run neither
  // overwrites its log nor gets filed with its files.
  const std::string parent = inDir(dir_, kUnfiledRunsFolder);
  const std::string folder = datedFolder(parent);
  bool moved = kvo::makeDirs(folder);
  for (const char* f : kResultFiles) {
    const std::string from = inDir(dir_, f);
    struct stat st;
    if (!moved || ::lstat(from.c_str(), &st) != 0) continue;
    moved = std::rename(from.c_str(), inDir(folder, f).c_str()) == 0;
  }
  // The trainee's identity goes with them, so the run can still be filed.
  const std::string db1 = inDir(dir_, "db1.out");
  if (moved && kvo::fileExists(db1) && !kvo::isDirectory(db1))
    kvo::copyFile(db1, inDir(folder, "db1.out"));
  setAsideFolder_ = folder;
  keepRunFiles_ = !moved;
  const QString qFolder = QString::fromStdString(folder);
  const QString where =
      moved ? QStringLiteral("\n\nЗаезд не занесен в журнал. Файлы заезда перенесены в папку:    \n\n") +
                  qFolder
            : QStringLiteral("\n\nЗаезд не занесен в журнал. Файлы заезда не удалось перенести в "
                             "папку:    \n\n") +
                  qFolder + QStringLiteral("\n\nОни оставлены в рабочей папке.");
  messageBox(why + where, BoxIcon::Exclamation, QString(), true);
  return Outcome::SetAside;
}

ResultImport::Outcome ResultImport::setAsideWithoutTrainee() {
  if (!readLines(inDir(dir_, "db2.out"), 258, 1)) return Outcome::NothingToImport;
  return setAside(QStringLiteral("ОШИБКА\n\nФайл db1.out не содержит данных курсанта, которому "
                                 "принадлежит заезд.    "));
}

void ResultImport::removeRunFiles() {
  // A run already in the journal: its files go. Those that cannot be
  // removed are reported; the next start finds the run stored and files it
  // no second time.
  QStringList left;
  for (const char* f : kResultFiles) {
    const std::string path = inDir(dir_, f);
    if (std::remove(path.c_str()) != 0 && kvo::fileExists(path)) left << QString::fromLatin1(f);
  }
  if (!left.isEmpty())
    messageBox(QStringLiteral("ВНИМАНИЕ\n\nЗаезд занесен в журнал, но программа не может удалить "
                              "следующие файлы заезда:    \n\n") +
                   left.join(QStringLiteral("\n")),
               BoxIcon::Exclamation, QString(), true);
}

// What the import has read of the run, handed from step to step.
struct ResultImport::RunData {
  std::vector<std::string> db2;
  JournalDb::RunRow row;
  int stCount = 0, grCount = 0;
  int kind = 3;  // 1 exam ground, 3 city (2 and 4 are refused)
  std::vector<EventRecord> records;
  bool aborted = false;
  QString beginTime;
  long long dist = 0;
  int route = 0;
  std::string path;  // the journal
  QString qPath;
  JournalDb::EventTable table = JournalDb::EventTable::City;
  std::optional<int> exCount;
};

namespace {
QString notOpen(const QString& qPath) {
  return QStringLiteral("ОШИБКА\n\nПрограмма не может открыть базу данных, размещенную по следующему "
                        "пути:      \n\n") +
         qPath;
}
QString exTableNotOpen() {
  return QStringLiteral("ОШИБКА\n\nПрограмма не может открыть таблицу упражнений в базе данных.      ");
}
}  // namespace

// 1-2. Without a run description there is nothing to import; the
// trainee's keys are asked for only when there is a run to file under
// them. A run without both keys is filed under nobody: it is set aside,
// never stored under key 0 or a wrapped number.
std::optional<ResultImport::Outcome> ResultImport::readKeys(RunData& d) {
  // A line too long is cut, never carried into the next line: not into the
  // run's next column, nor a long name into the trainee's keys.
  auto db2 = readCutLines(inDir(dir_, "db2.out"), 258, 8);
  if (!db2) return Outcome::NothingToImport;
  d.db2 = std::move(*db2);
  auto db1 = readCutLines(inDir(dir_, "db1.out"), 258, 6);
  if (!db1) return setAside(errorCode(5010));
  const std::optional<int> stKey = db1->size() >= 6 ? journalKey((*db1)[4]) : std::nullopt;
  const std::optional<int> grKey = db1->size() >= 6 ? journalKey((*db1)[5]) : std::nullopt;
  if (!stKey || !grKey) return setAside(errorCode(5011));
  d.stCount = *stKey;
  d.grCount = *grKey;
  return std::nullopt;
}

// 3. The run description.
std::optional<ResultImport::Outcome> ResultImport::describeRun(RunData& d) {
  const std::vector<std::string>& db2 = d.db2;
  if (db2.size() < 8) return fail(errorCode(5001 + static_cast<int>(db2.size())));
  JournalDb::RunRow& row = d.row;
  row.grCount = d.grCount;
  row.stCount = d.stCount;
  row.scene = fromFileBytes(db2[0]);
  QString* values[] = {&row.car, &row.rain, &row.coeff, &row.day,
                       &row.traf1, &row.traf2, &row.traf3};
  for (int i = 0; i < 7; ++i) *values[i] = fromFileBytes(cutAtEquals(db2[i + 1]));
  const char first = db2[0].empty() ? '\0' : db2[0][0];
  d.kind = first == '<' ? 1 : first == '>' ? 2 : first == '*' ? 4 : 3;
  // Kinds 2 and 4 name no exercise log and no event table: refused before
  // anything is written, so no run without its events enters the journal.
  if (d.kind == 2 || d.kind == 4) return fail(badStructure(QStringLiteral("db2.out")));
  if (d.kind == 1) row.traf1 = row.traf2 = row.traf3 = QString();
  return std::nullopt;
}

// 4. The exercise log. Without its opening record there is nothing to
// file; a log that ends before its closing record (a refused start, a
// crash, a kill) is an aborted run, filed with the records it holds.
std::optional<ResultImport::Outcome> ResultImport::readExerciseLog(RunData& d) {
  const std::string logName = d.kind == 1 ? "db3a.out" : "db3c.out";
  const QString qLogName = QString::fromStdString(logName);
  const std::string logPath = inDir(dir_, logName);
  std::vector<EventRecord>& records = d.records;
  {
    // Records past the read bound are never reached: a run writes far fewer.
    std::string bytes;
    kvo::ReadFault fault = kvo::ReadFault::None;
    if (!kvo::readFileHead(logPath, bytes, kvo::kReadLimit, &fault))
      return setAside(fault == kvo::ReadFault::Missing ? fileMissing(qLogName) : fileUnreadable(qLogName));
    kvo::ByteReader log(bytes);
    EventRecord r;
    while ((records.empty() || records.back().msg != kLogClosing) && readRecord(log, r))
      records.push_back(r);
  }
  if (records.empty()) return setAside(fileUnreadable(qLogName));
  if (records.front().msg != kLogOpening) return setAside(badStructure(qLogName));
  d.aborted = records.back().msg != kLogClosing;
  d.beginTime = formatEventTime(records.front().time);
  // An exam-ground run without any event: nothing to keep.
  if (d.kind == 1 && (records.size() == 1 || records[1].msg == kLogClosing))
    return Outcome::NothingToImport;
  return std::nullopt;
}

// 5-6. Run time and distance; the route display of the run and the
// general settings kept with it.
std::optional<ResultImport::Outcome> ResultImport::readTimeAndRoute(RunData& d) {
  d.row.dura = QStringLiteral("00:00");
  if (auto db4 = readLines(inDir(dir_, "db4.out"), 258, 1)) {
    if (db4->empty()) return fail(errorCode(5009));
    d.row.dura = fromFileBytes((*db4)[0]);
  }
  if (auto db5 = readLines(inDir(dir_, "db5.out"), 258, 1)) {
    if (db5->empty()) return fail(errorCode(5012));
    d.dist = decimalPrefix((*db5)[0]);
  }
  d.route = routeCode(dir_);
  if (auto cs = readLines(inDir(dir_, "carsettings.txt"), 80, 16); cs && cs->size() >= 16) {
    std::string rzv;
    for (int i = 1; i < 16; i += 2)
      if (!(*cs)[i].empty()) rzv.push_back((*cs)[i][0]);
    d.row.rzv1 = fromFileBytes(rzv);
  }
  return std::nullopt;
}

// Any step may find the journal held by another program: after the one
// bounded wait that is what the box says, and the files stay for the next
// start.
ResultImport::Outcome ResultImport::dbFail(JournalDb& db, const RunData& d, const QString& text) {
  const QString shown = db.busy() ? journalInUse(d.qPath) : text;
  db.rollback();
  return fail(shown);
}

// 7. The journal's path, its folder made.
std::optional<ResultImport::Outcome> ResultImport::findJournal(RunData& d) {
  d.path = journal_;
  if (d.path.empty()) {
    const MonitorDrive md = readMonitorDrive(dir_);
    if (!md.drive) return fail(md.error);
    d.path = journalPath(md.drive);
  }
  d.qPath = QString::fromStdString(d.path);
  const size_t slash = d.path.rfind('/');
  if (slash != std::string::npos && slash > 0) kvo::makeDirs(d.path.substr(0, slash));
  return std::nullopt;
}

// 8. The journal, opened with its tables checked and a transaction begun.
std::optional<ResultImport::Outcome> ResultImport::openJournal(RunData& d, JournalDb& db) {
  const std::string& path = d.path;
  if (!db.open(path, waitMs_)) {
    if (!kvo::fileExists(path))
      return fail(QStringLiteral("ОШИБКА\n\nПрограмма не может найти файл базы данных по следующему пути:      \n\n") + d.qPath);
    return dbFail(db, d, notOpen(d.qPath));
  }
  if (!db.hasTable(QStringLiteral("Excersize")))
    return dbFail(db, d, QStringLiteral("ОШИБКА\n\nПрограмма не может найти таблицу упражнений в базе данных.      "));
  d.table = d.kind == 1 ? JournalDb::EventTable::Exam : JournalDb::EventTable::City;
  if (!db.hasTable(JournalDb::tableName(d.table)))
    return dbFail(db, d, QStringLiteral("ОШИБКА\n\nПрограмма не может найти таблицу для площадки ПЕРАК в базе данных.      "));
  if (!db.hasTable(QStringLiteral("Students")))
    return dbFail(db, d, QStringLiteral("ОШИБКА\n\nПрограмма не может найти таблицу курсантов в базе данных.      "));
  if (!db.begin()) return dbFail(db, d, notOpen(d.qPath));
  return std::nullopt;
}

// A run already stored (its files could not be removed after the import)
// is not stored again.
std::optional<ResultImport::Outcome> ResultImport::skipStoredRun(RunData& d, JournalDb& db) {
  const std::optional<bool> stored = db.hasRun(d.stCount, d.beginTime);
  if (!stored) return dbFail(db, d, exTableNotOpen());
  if (!*stored) return std::nullopt;
  db.rollback();
  db.close();
  removeRunFiles();
  return Outcome::Imported;
}

// 9-12. The run's row and its events, scored on the way; 13. its final
// values. An aborted run completed nothing, whatever its log holds; its
// score says it was aborted.
std::optional<ResultImport::Outcome> ResultImport::storeRun(RunData& d, JournalDb& db) {
  d.row.exNum = db.lastRunNumber(d.stCount).value_or(0) + 1;
  d.exCount = db.addRun(d.row);
  if (!d.exCount) return dbFail(db, d, exTableNotOpen());
  LogScorer scorer(d.kind == 1);
  for (const EventRecord& r : d.records) {
    scorer.score(r);
    JournalDb::EventRow e{QString::number(r.msg), QString::number(r.exs),
                          QString::number(r.start), formatEventTime(r.time),
                          QString::number(r.delta)};
    if (!db.addEvent(d.table, *d.exCount, d.grCount, d.stCount, e))
      return dbFail(db, d, QStringLiteral("ОШИБКА\n\nПрограмма не может открыть таблицу для площадки ПЕРАК в базе данных.      "));
  }
  LogScorer::Result s = scorer.result();
  if (d.aborted) {
    s.ball = QStringLiteral("прерв/") + QString::asprintf("%3d", s.toterr.toInt());
    s.otkaz = QStringLiteral("-1");
  }
  JournalDb::RunResult res{d.beginTime, s.ball, QString::number(d.dist), s.toterr,
                           s.curerr,    s.kstart, QString::number(d.route), s.otkaz};
  if (!db.finishRun(*d.exCount, res)) return dbFail(db, d, exTableNotOpen());
  return std::nullopt;
}

// 14. The trainee's run counter, and the transaction committed.
std::optional<ResultImport::Outcome> ResultImport::countAndCommit(RunData& d, JournalDb& db) {
  if (!db.countRun(d.stCount))
    return dbFail(db, d, QStringLiteral("ОШИБКА\n\nПрограмма не может открыть таблицу курсантов в базе данных.      "));
  if (!db.commit()) return dbFail(db, d, notOpen(d.qPath));
  db.close();
  return std::nullopt;
}

ResultImport::Outcome ResultImport::run() {
  RunData d;
  if (auto o = readKeys(d)) return *o;
  if (auto o = describeRun(d)) return *o;
  if (auto o = readExerciseLog(d)) return *o;
  if (auto o = readTimeAndRoute(d)) return *o;
  if (auto o = findJournal(d)) return *o;
  JournalDb db;
  if (auto o = openJournal(d, db)) return *o;
  if (auto o = skipStoredRun(d, db)) return *o;
  if (auto o = storeRun(d, db)) return *o;
  if (auto o = countAndCommit(d, db)) return *o;
  // 15. The run is in the journal: its files go.
  removeRunFiles();
  return Outcome::Imported;
}

bool importRunResults(const std::string& dir) {
  ResultImport import(dir);
  if (import.run() == ResultImport::Outcome::Failed) {
    endProgram(dir, 3);
    return true;
  }
  return import.keepRunFiles();
}

}  // namespace tkr
