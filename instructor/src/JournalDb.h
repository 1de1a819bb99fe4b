#pragma once
// The trainee journal: an SQLite database with the tables the journal
// screens share (`Students`, `Excersize`, `E1table`, `E3table`). Every value
// goes in as a bound parameter; table names come only from this class.
#include <QString>
#include <QVariant>

#include <chrono>
#include <optional>
#include <string>

class QSqlQuery;

namespace tkr {

// The journal's path for the installation's data drive ('C' or 'D').
std::string journalPath(char drive);

class JournalDb {
 public:
  enum class EventTable { Exam, City };  // E1table, E3table

  JournalDb();
  ~JournalDb();
  JournalDb(const JournalDb&) = delete;
  JournalDb& operator=(const JournalDb&) = delete;

  // Opens the database at path, creating it with the journal's tables when it
  // is new (or holds none of them). Other programs may have it open: every
  // statement from here on waits for them, but all of them together at most
  // waitMs. False when it cannot be opened.
  bool open(const std::string& path, int waitMs = 10000);
  bool isOpen() const;
  void close();
  bool hasTable(const QString& name);
  QString lastError() const { return error_; }
  // The last failure was another program holding the journal past the wait.
  bool busy() const { return busy_; }

  // One write transaction (taken at once, so two importers queue up).
  bool begin();
  bool commit();
  void rollback();

  // `ExNum` of the trainee's last row in table order; nothing without rows.
  std::optional<int> lastRunNumber(int stCount);
  // Whether the trainee has a run that began at date (`ExDate`); nothing
  // when the table cannot be read.
  std::optional<bool> hasRun(int stCount, const QString& date);

  struct RunRow {
    int grCount = 0, stCount = 0, exNum = 0;
    QString scene, dura, car, rain, coeff, day, traf1, traf2, traf3;
    std::optional<QString> rzv1;
  };
  // Adds the run's row; answers its key `ExCount`.
  std::optional<qint64> addRun(const RunRow& row);

  struct EventRow {
    QString msgn, exsn, rein, time, dift;
  };
  bool addEvent(EventTable table, qint64 exCount, int grCount, int stCount, const EventRow& row);

  struct RunResult {
    QString date, ball, dist, toterr, curerr, kstart, cityDop, otkaz;
  };
  bool finishRun(qint64 exCount, const RunResult& r);

  // Raises `StKolEx` of the trainee's first row by one; a trainee without a
  // row is no error.
  bool countRun(int stCount);

  static QString tableName(EventTable t) {
    return t == EventTable::Exam ? QStringLiteral("E1table") : QStringLiteral("E3table");
  }

 private:
  bool exec(const QString& sql, const QVariantList& values = {});
  // A query on the connection, the busy wait cut to what is left of it.
  QSqlQuery query();
  bool failed(const QSqlQuery& q);
  bool createSchema();
  QString conn_;
  QString error_;
  bool busy_ = false;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace tkr
