/*
 * Keeps one named Qt SQL connection and lets all journal statements share a single time budget.
 * open() fixes the deadline; each later statement starts in query(), which shortens SQLite's busy
 * wait to the time left, and a failed one ends in failed(), which stores the text and the busy
 * flag. A run is written in steps: addRun() inserts a row with placeholders and returns its key,
 * addEvent() files log lines under that key, and finishRun() replaces the placeholders. The
 * writing methods open no transaction themselves, so a caller wanting them to succeed or fail
 * together brackets them with begin() and commit().
 */
#include "JournalDb.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <atomic>

#include <kvo/paths.h>
#include "ExchangeFiles.h"

namespace tkr {

std::string journalPath(char drive) {
  return kvo::nativePath(std::string(1, drive) + ":\\dat_qvkvo\\kvo_dbase\\trener\\01\\dbtrener.sqlite");
}

namespace {
// Gives each object its own connection name. Qt replaces a connection when the same name is added
// again, so two objects sharing a name would cut each other off.
std::atomic<int> g_connections{0};

// ExCount in Excersize is the key that the two event tables repeat. No foreign key ties them, so
// deleting a run here would leave its events behind.
const char* const kSchema[] = {
    "CREATE TABLE Students (StCount INTEGER, StKolEx TEXT)",
    "CREATE TABLE Excersize (ExCount INTEGER PRIMARY KEY AUTOINCREMENT, GrCount INTEGER, "
    "StCount INTEGER, ExNum INTEGER, ExScene TEXT, ExDate TEXT, ExDura TEXT, ExBall TEXT, "
    "ExCar TEXT, ExRain TEXT, ExCoeff TEXT, ExDay TEXT, ExTraf1 TEXT, ExTraf2 TEXT, "
    "ExTraf3 TEXT, ExRzv1 TEXT, ExDist TEXT, ExToterr TEXT, ExCurerr TEXT, ExKstart TEXT, "
    "ExOtkaz TEXT, ExCityDop TEXT)",
    "CREATE TABLE E1table (ExCount INTEGER, GrCount INTEGER, StCount INTEGER, E1msgn TEXT, "
    "E1exsn TEXT, E1rein TEXT, E1time TEXT, E1dift TEXT)",
    "CREATE TABLE E3table (ExCount INTEGER, GrCount INTEGER, StCount INTEGER, E3msgn TEXT, "
    "E3exsn TEXT, E3rein TEXT, E3time TEXT, E3dift TEXT)",
};
// Must name the tables of kSchema: open() creates the schema only if none of these is found.
const char* const kTables[] = {"Students", "Excersize", "E1table", "E3table"};
}  // namespace

JournalDb::JournalDb() : conn_(QStringLiteral("tkr_journal_%1").arg(g_connections++)) {}

JournalDb::~JournalDb() { close(); }

// The deadline has to be set before hasTable() runs, because query() reads it. A database holding
// only some of the tables is left as it is.
bool JournalDb::open(const std::string& path, int waitMs) {
  close();
  busy_ = false;
  deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn_);
    db.setDatabaseName(QString::fromStdString(path));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(std::max(0, waitMs)));
    if (!db.open()) {
      error_ = db.lastError().text();
      return false;
    }
  }
  bool any = false;
  for (const char* t : kTables) any = any || hasTable(QString::fromLatin1(t));
  // hasTable() also answers false when the lock blocks it, so without this check a locked journal
  // would look empty and be given a schema.
  if (busy_) return false;
  if (!any && !createSchema()) return false;
  return true;
}

// The false argument keeps Qt from opening the connection as a side effect of the question.
bool JournalDb::isOpen() const {
  return QSqlDatabase::contains(conn_) && QSqlDatabase::database(conn_, false).isOpen();
}

void JournalDb::close() {
  if (!QSqlDatabase::contains(conn_)) return;
  {
    // The handle lives in its own scope because removeDatabase() needs all handles to the
    // connection gone first.
    QSqlDatabase db = QSqlDatabase::database(conn_, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(conn_);
}

QSqlQuery JournalDb::query() {
  QSqlQuery q(QSqlDatabase::database(conn_, false));
  // One wait for the whole import, not one per statement.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline_ - std::chrono::steady_clock::now())
                        .count();
  // With a wait of 10000 ms and 4 s already gone since open(), this statement may wait 6000 ms;
  // after the deadline it gets 0 and fails at once on a lock.
  q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(std::max<long long>(0, left)));
  return q;
}

// Returns false in every case so that callers can write "return failed(q)". A later success does
// not clear busy_ or error_; only open() resets busy_.
bool JournalDb::failed(const QSqlQuery& q) {
  const QSqlError e = q.lastError();
  error_ = e.text();
  // SQLITE_BUSY and SQLITE_LOCKED: another connection holds the lock.
  const QString code = e.nativeErrorCode();
  busy_ = code == QLatin1String("5") || code == QLatin1String("6") ||
          e.databaseText().contains(QLatin1String("locked"));
  return false;
}

// False means either no such table or a failed query; busy() tells a lock apart.
bool JournalDb::hasTable(const QString& name) {
  if (!isOpen()) return false;
  QSqlQuery q = query();
  q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
  q.addBindValue(name);
  if (!q.exec()) return failed(q);
  return q.next();
}

bool JournalDb::exec(const QString& sql, const QVariantList& values) {
  QSqlQuery q = query();
  if (!q.prepare(sql)) return failed(q);
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) return failed(q);
  return true;
}

// One transaction around all statements, so a failure halfway leaves no partial set of tables that
// open() would later take for a complete journal.
bool JournalDb::createSchema() {
  if (!begin()) return false;
  for (const char* sql : kSchema) {
    if (!exec(QString::fromLatin1(sql))) {
      rollback();
      return false;
    }
  }
  return commit();
}

bool JournalDb::begin() { return exec(QStringLiteral("BEGIN IMMEDIATE")); }
bool JournalDb::commit() { return exec(QStringLiteral("COMMIT")); }
void JournalDb::rollback() {
  if (isOpen()) exec(QStringLiteral("ROLLBACK"));
}

// ExCount is an alias of rowid, so the highest rowid is the newest row. A failed query gives
// nothing too, with its text in lastError().
std::optional<int> JournalDb::lastRunNumber(int stCount) {
  QSqlQuery q = query();
  q.prepare(QStringLiteral(
      "SELECT ExNum FROM Excersize WHERE StCount = ? ORDER BY rowid DESC LIMIT 1"));
  q.addBindValue(stCount);
  if (!q.exec()) {
    failed(q);
    return std::nullopt;
  }
  if (!q.next()) return std::nullopt;
  return q.value(0).toInt();
}

// Rows carry '00:00' as their date until finishRun() sets it, so a run still being imported does
// not match its real start date.
std::optional<bool> JournalDb::hasRun(int stCount, const QString& date) {
  QSqlQuery q = query();
  q.prepare(QStringLiteral("SELECT 1 FROM Excersize WHERE StCount = ? AND ExDate = ? LIMIT 1"));
  q.addBindValue(stCount);
  q.addBindValue(date);
  if (!q.exec()) {
    failed(q);
    return std::nullopt;
  }
  return q.next();
}

std::optional<qint64> JournalDb::addRun(const RunRow& r) {
  QSqlQuery q = query();
  q.prepare(QStringLiteral(
      "INSERT INTO Excersize (GrCount, StCount, ExNum, ExScene, ExDate, ExDura, ExBall, ExCar, "
      "ExDay, ExRain, ExCoeff, ExTraf1, ExTraf2, ExTraf3, ExRzv1) "
      "VALUES (?, ?, ?, ?, '00:00', ?, 'none', ?, ?, ?, ?, ?, ?, ?, ?)"));
  // The order must follow the placeholders, not the struct: day comes before rain and coeff here.
  // A missing rzv1 is bound as a null string and stored as NULL.
  for (const QVariant& v :
       QVariantList{r.grCount, r.stCount, r.exNum, r.scene, r.dura, r.car, r.day, r.rain,
                    r.coeff, r.traf1, r.traf2, r.traf3,
                    r.rzv1 ? QVariant(*r.rzv1) : QVariant(QMetaType(QMetaType::QString))})
    q.addBindValue(v);
  if (!q.exec()) {
    failed(q);
    return std::nullopt;
  }
  const QVariant id = q.lastInsertId();
  if (!id.isValid()) return std::nullopt;
  return id.toLongLong();
}

bool JournalDb::addEvent(EventTable t, qint64 exCount, int grCount, int stCount,
                         const EventRow& e) {
  // Names cannot be bound, so they are put into the text from two fixed choices: Exam gives
  // E1table with E1msgn, E1exsn and so on.
  const QString p = t == EventTable::Exam ? QStringLiteral("E1") : QStringLiteral("E3");
  const QString sql = QStringLiteral(
                          "INSERT INTO %1 (ExCount, GrCount, StCount, %2msgn, %2exsn, %2rein, "
                          "%2time, %2dift) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                          .arg(tableName(t), p);
  return exec(sql, {exCount, grCount, stCount, e.msgn, e.exsn, e.rein, e.time, e.dift});
}

// The second update runs only if the first succeeded. A key that matches no row changes nothing
// and still answers true.
bool JournalDb::finishRun(qint64 exCount, const RunResult& r) {
  return exec(QStringLiteral("UPDATE Excersize SET ExDate = ?, ExBall = ? WHERE ExCount = ?"),
              {r.date, r.ball, exCount}) &&
         exec(QStringLiteral("UPDATE Excersize SET ExDist = ?, ExToterr = ?, ExCurerr = ?, "
                             "ExKstart = ?, ExCityDop = ?, ExOtkaz = ? WHERE ExCount = ?"),
              {r.dist, r.toterr, r.curerr, r.kstart, r.cityDop, r.otkaz, exCount});
}

bool JournalDb::countRun(int stCount) {
  QSqlQuery q = query();
  q.prepare(QStringLiteral(
      "SELECT rowid, StKolEx FROM Students WHERE StCount = ? ORDER BY rowid LIMIT 1"));
  q.addBindValue(stCount);
  if (!q.exec()) return failed(q);
  if (!q.next()) return true;
  // Updating by rowid touches just the first row when a trainee has duplicates. The count is read
  // and then written, so another writer could slip in between unless the caller holds the write
  // transaction.
  const qint64 rowid = q.value(0).toLongLong();
  const long long count = decimalPrefix(q.value(1).toString().toStdString()) + 1;
  return exec(QStringLiteral("UPDATE Students SET StKolEx = ? WHERE rowid = ?"),
              {QString::number(count), rowid});
}

}  // namespace tkr
