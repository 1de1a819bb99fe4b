#include "ResultImport.h"

#include <cstdio>
#include <vector>

#include "ExerciseLog.h"
#include "JournalDb.h"
#include "Messages.h"
#include "ExchangeFiles.h"
#include "kvo/files.h"

namespace tkr {

namespace {
const char* const kResultFiles[] = {"db6.out",  "db5.out",  "db4.out",  "db3a.out",
                                    "db3b.out", "db3c.out", "db3d.out", "db2.out"};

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

// Reads whole records from an open log; false at the end or on a short read.
bool readRecord(std::FILE* f, EventRecord& r) {
  unsigned char b[kEventRecordSize];
  if (std::fread(b, 1, sizeof b, f) != sizeof b) return false;
  r = decodeEventRecord(b);
  return true;
}

struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};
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

ResultImport::ResultImport(std::string dir, std::string journal)
    : dir_(std::move(dir)), journal_(std::move(journal)) {}

ResultImport::Outcome ResultImport::fail(const QString& text) {
  messageBox(text, BoxIcon::Exclamation, QString(), true);
  return Outcome::Failed;
}

ResultImport::Outcome ResultImport::run() {
  // 2. Without a run description there is nothing to import; the trainee's
  // keys are asked for only when there is a run to file under them.
  auto db2 = readLines(inDir(dir_, "db2.out"), 258, 8);
  if (!db2) return Outcome::NothingToImport;

  // 1. Trainee and group keys.
  auto db1 = readLines(inDir(dir_, "db1.out"), 258, 6);
  if (!db1) return fail(errorCode(5010));
  if (db1->size() < 6) return fail(errorCode(5011));
  const int stCount = static_cast<int>(decimalPrefix((*db1)[4]));
  const int grCount = static_cast<int>(decimalPrefix((*db1)[5]));

  // 3. The run description.
  if (db2->size() < 8) return fail(errorCode(5001 + static_cast<int>(db2->size())));
  JournalDb::RunRow row;
  row.grCount = grCount;
  row.stCount = stCount;
  row.scene = fromFileBytes((*db2)[0]);
  QString* values[] = {&row.car, &row.rain, &row.coeff, &row.day,
                       &row.traf1, &row.traf2, &row.traf3};
  for (int i = 0; i < 7; ++i) *values[i] = fromFileBytes(cutAtEquals((*db2)[i + 1]));
  const char first = (*db2)[0].empty() ? '\0' : (*db2)[0][0];
  const int kind = first == '<' ? 1 : first == '>' ? 2 : first == '*' ? 4 : 3;
  // Kinds 2 and 4 name no exercise log and no event table: refused before
  // anything is written, so no run without its events enters the journal.
  if (kind == 2 || kind == 4) return fail(badStructure(QStringLiteral("db2.out")));
  if (kind == 1) row.traf1 = row.traf2 = row.traf3 = QString();

  // 4. The exercise log.
  const std::string logName = kind == 1 ? "db3a.out" : "db3c.out";
  const QString qLogName = QString::fromStdString(logName);
  const std::string logPath = inDir(dir_, logName);
  QString beginTime;
  {
    FileCloser log{std::fopen(logPath.c_str(), "rb")};
    if (!log.f) return fail(fileMissing(qLogName));
    EventRecord r;
    if (!readRecord(log.f, r)) return fail(fileUnreadable(qLogName));
    if (r.msg != kLogOpening) return fail(badStructure(qLogName));
    beginTime = formatEventTime(r.time);
    if (!readRecord(log.f, r)) return fail(fileUnreadable(qLogName));
    // An exam-ground run that ended without any event: nothing to keep.
    if (kind == 1 && r.msg == kLogClosing) return Outcome::NothingToImport;
  }

  // 5. Run time and distance.
  row.dura = QStringLiteral("00:00");
  if (auto db4 = readLines(inDir(dir_, "db4.out"), 258, 1)) {
    if (db4->empty()) return fail(errorCode(5009));
    row.dura = fromFileBytes((*db4)[0]);
  }
  long long dist = 0;
  if (auto db5 = readLines(inDir(dir_, "db5.out"), 258, 1)) {
    if (db5->empty()) return fail(errorCode(5012));
    dist = decimalPrefix((*db5)[0]);
  }

  // 6. Route display of the run; the general settings kept with it.
  const int route = routeCode(dir_);
  if (auto cs = readLines(inDir(dir_, "carsettings.txt"), 80, 16); cs && cs->size() >= 16) {
    std::string rzv;
    for (int i = 1; i < 16; i += 2)
      if (!(*cs)[i].empty()) rzv.push_back((*cs)[i][0]);
    row.rzv1 = fromFileBytes(rzv);
  }

  // 7-8. The journal.
  std::string path = journal_;
  if (path.empty()) {
    const MonitorDrive md = readMonitorDrive(dir_);
    if (!md.drive) return fail(md.error);
    path = journalPath(md.drive);
  }
  const QString qPath = QString::fromStdString(path);
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) kvo::makeDirs(path.substr(0, slash));
  JournalDb db;
  if (!db.open(path)) {
    if (!kvo::fileExists(path))
      return fail(QStringLiteral("ОШИБКА\n\nПрограмма не может найти файл базы данных по следующему пути:      \n\n") + qPath);
    return fail(QStringLiteral("ОШИБКА\n\nПрограмма не может открыть базу данных, размещенную по следующему пути:      \n\n") + qPath);
  }
  if (!db.hasTable(QStringLiteral("Excersize")))
    return fail(QStringLiteral("ОШИБКА\n\nПрограмма не может найти таблицу упражнений в базе данных.      "));
  const JournalDb::EventTable table = kind == 1 ? JournalDb::EventTable::Exam : JournalDb::EventTable::City;
  if (!db.hasTable(JournalDb::tableName(table)))
    return fail(QStringLiteral("ОШИБКА\n\nПрограмма не может найти таблицу для площадки ПЕРАК в базе данных.      "));
  if (!db.hasTable(QStringLiteral("Students")))
    return fail(QStringLiteral("ОШИБКА\n\nПрограмма не может найти таблицу курсантов в базе данных.      "));

  if (!db.begin())
    return fail(QStringLiteral("ОШИБКА\n\nПрограмма не может открыть базу данных, размещенную по следующему пути:      \n\n") + qPath);
  auto abort = [&](const QString& text) {
    db.rollback();
    return fail(text);
  };
  const QString exTableNotOpen = QStringLiteral("ОШИБКА\n\nПрограмма не может открыть таблицу упражнений в базе данных.      ");

  // 9-10. The run's row.
  row.exNum = db.lastRunNumber(stCount).value_or(0) + 1;
  const auto exCount = db.addRun(row);
  if (!exCount) return abort(exTableNotOpen);

  // 11-12. The events, scored on the way.
  LogScorer scorer(kind == 1);
  {
    FileCloser log{std::fopen(logPath.c_str(), "rb")};
    if (!log.f) return abort(fileMissing(qLogName));
    EventRecord r;
    while (readRecord(log.f, r)) {
      scorer.score(r);
      JournalDb::EventRow e{QString::number(r.msg), QString::number(r.exs),
                            QString::number(r.start), formatEventTime(r.time),
                            QString::number(r.delta)};
      if (!db.addEvent(table, *exCount, grCount, stCount, e))
        return abort(QStringLiteral("ОШИБКА\n\nПрограмма не может открыть таблицу для площадки ПЕРАК в базе данных.      "));
      if (r.msg == kLogClosing) break;
    }
  }

  // 13. Final values of the run.
  const LogScorer::Result s = scorer.result();
  JournalDb::RunResult res{beginTime, s.ball, QString::number(dist), s.toterr,
                           s.curerr,  s.kstart, QString::number(route), s.otkaz};
  if (!db.finishRun(*exCount, res)) return abort(exTableNotOpen);

  // 14. The trainee's run counter.
  if (!db.countRun(stCount))
    return abort(QStringLiteral("ОШИБКА\n\nПрограмма не может открыть таблицу курсантов в базе данных.      "));

  if (!db.commit())
    return abort(QStringLiteral("ОШИБКА\n\nПрограмма не может открыть базу данных, размещенную по следующему пути:      \n\n") + qPath);
  db.close();

  // 15. The run is in the journal: its files go.
  for (const char* f : kResultFiles) std::remove(inDir(dir_, f).c_str());
  return Outcome::Imported;
}

void importRunResults(const std::string& dir) {
  if (ResultImport(dir).run() == ResultImport::Outcome::Failed) endProgram(dir, 3);
}

}  // namespace tkr
