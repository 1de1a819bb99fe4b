#pragma once
// File services: sorted directory listings, file copy and whole-file writes.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kvo {

enum class ListKind { All, Files, Dirs };

// Names in dir matching a Windows-style wildcard pattern ('*', '?'),
// compared case-insensitively. "." and ".." are never listed. Sorted
// case-insensitively (ties in byte order), so callers never depend on the
// order the file system happens to keep.
std::vector<std::string> listDirectory(const std::string& dir, const std::string& pattern = "*",
                                       ListKind kind = ListKind::All);

bool wildcardMatch(const std::string& pattern, const std::string& name);

bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
// Creates dir and its parents; true when it exists afterwards.
bool makeDirs(const std::string& dir);

// Copies src to dst through a temporary file: dst is either the old file or
// the whole copy. With overwrite false an existing dst is kept (false).
bool copyFile(const std::string& src, const std::string& dst, bool overwrite = true);

// A file written whole or not at all: writes go to a temporary file beside
// the target, commit() flushes it to disk and renames it over the target.
// Without a successful commit() the target is untouched and the temporary
// file is removed. prepare() does the flush alone, so that several files
// are all on disk before the first of them replaces its target.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& path, bool binary = true);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool ok() const { return (file_ != nullptr || prepared_) && !failed_; }
  std::FILE* file() { return file_; }
  bool write(const void* data, size_t size);
  bool write(const std::string& text) { return write(text.data(), text.size()); }
  // Flushes the temporary file to disk and closes it; no more writes.
  bool prepare();
  bool commit();
  void abandon();

 private:
  std::string path_;
  std::string tmp_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool prepared_ = false;
};

// Whole-file write of data to path; false (old file kept) on any failure.
bool writeFileAtomic(const std::string& path, const std::string& data);

// The temporary names the writers above make beside a target: the target's
// name, ".tmp.kvo" and six letters or digits. No other name is one, so a
// start may remove them without touching "notes.tmpbackup".
bool isTemporaryName(const std::string& name);

// Whether path is a regular file of this process's (effective) user with
// one link, a symbolic link being none: a file found in a folder another
// account may share counts for what a program does only then.
bool ownedFile(const std::string& path);

// Files that belong together (each one's content made for the others),
// replaced all or none, a kill at any point included. All lie in one folder.
//
// 1. Every new content goes to a temporary file on disk; a target that is
//    no regular file, is immutable or append-only, or lies in a sticky
//    folder under another owner is refused. Nothing renamed yet.
// 2. A journal "<first target>.kvoset", written whole, names every target,
//    its new file, the name its old file is kept under, and whether it had
//    one. One still there from a set a start could not settle refuses the
//    replace.
// 3. Every old file is renamed aside to its kept name, then every new file
//    renamed to its target: the rename aside is the final test whether a
//    target may be replaced. The kept files go, then the journal.
// A failure in 3 undoes the renames done, last first, so the old files are
// all back; then the new files and the journal go.
//
// Since 3 runs in a fixed order and is undone in reverse, what a kill
// leaves (during the undo too) is always a first part of that order, which
// the files show: an old file renamed aside is there under its kept name; a
// new one put in place is no longer under its temporary name.
// recoverFileSets, at the next start, settles the one set it is given: the
// journal named "<first of the set>.kvoset" whose members are the set's
// first file followed by some of the others, in the set's order. It acts
// only when the journal and every new and kept file it names is a regular
// file of this (effective) user with one link: another account sharing the
// folder can make it neither replace nor remove a file. Then
// - killed in 1 or 2 there is none; the old files are all in place and the
//   temporary files are left for the start's cleanup;
// - killed in 3 before the last new file was in place, it does the
//   remaining renames (the new files are whole: the journal came after
//   them), or, when one fails, undoes all as above;
// - killed after that, it removes the kept files and the journal.
// Any other journal of the folder, one it cannot read, and one whose files
// show no such state (changed by hand since) is left as it is, with why;
// while one is left, every temporary file of the set's files stays too (in
// the rename phase they may be the only copies there are).
struct FileContent {
  std::string path, bytes;
};
// The rename a set replace uses: the system's when empty, or a test's that
// fails or ends the process at a chosen rename (0, or -1 with errno set).
using RenameFn = std::function<int(const char* from, const char* to)>;
struct SetReplace {
  bool ok = false;
  // On failure: the file the failure concerns (index into the set).
  std::size_t failed = 0;
  // On failure: every old file is in place and nothing of the set is left.
  // False only when an undo failed too: the journal stays for the next
  // start to finish or undo.
  bool settled = true;
  // On failure: the journal of an earlier replace, still there, that
  // refused this one before anything was written (its name in the folder).
  std::string blockedBy;
};
SetReplace replaceFileSet(const std::vector<FileContent>& files, const RenameFn& rename = {});

// Why a start left a journal as it found it.
enum class JournalLeft {
  OtherSet,    // not the set's: another name, or a file outside the set or out of its order
  NotOwned,    // it or a file it names is no regular file of this user with one link
  Unreadable,  // no journal of this format, or cut short
  Unsettled,   // its files show no state a replace leaves, or a rename failed both ways
};
struct LeftJournal {
  std::string name;
  JournalLeft why;
  bool operator==(const LeftJournal& o) const { return name == o.name && why == o.why; }
};
struct SetRecovery {
  std::vector<std::string> finished;  // journals whose set is now all new
  std::vector<std::string> undone;    // ... all old
  std::vector<LeftJournal> left;      // ... left as found (reported by the caller)
  // Every temporary file of the set's files while a journal is left: not
  // the start's to remove.
  std::vector<std::string> held;
};
// set: the names of the set's files in the folder, in the order a replace
// lists them.
SetRecovery recoverFileSets(const std::string& dir, const std::vector<std::string>& set,
                            const RenameFn& rename = {});

// Bounds for readFile by the kind of file: any file, and the text and
// configuration files, which are small.
constexpr std::size_t kReadLimit = std::size_t{64} << 20;
constexpr std::size_t kTextFileLimit = std::size_t{1} << 20;

enum class ReadFault {
  None,
  Missing,     // not there
  NotRegular,  // a device, FIFO, socket or folder: refused unread
  TooLarge,    // more than the bound
  Failed,      // there, but may not be opened (permissions), or a read error
};

// Reads a whole regular file of at most `limit` bytes; false when it cannot
// be opened, is no regular file (a FIFO, device, socket or folder is refused
// before it is opened for reading, so a link to a device cannot exhaust
// memory and a FIFO cannot block), holds more than `limit` bytes, or cannot
// be read. Memory is taken only once the size is known. fault, when given,
// says which. Every reader sets its limit from its format's largest valid
// content.
bool readFile(const std::string& path, std::string& out, std::size_t limit = kReadLimit,
              ReadFault* fault = nullptr);
// As readFile, but a larger regular file gives its first `limit` bytes: for
// formats of which only a first part is ever used.
bool readFileHead(const std::string& path, std::string& out, std::size_t limit, ReadFault* fault = nullptr);
// Opens a regular file for binary reading, for the readers that take a
// stream; null (fault says why) when it is missing or no regular file (a
// FIFO, device, socket or folder is refused before it is opened for
// reading). The stream's reader bounds what it reads by the file's size.
std::FILE* openRegularFile(const std::string& path, ReadFault* fault = nullptr);
// A regular file (links followed): what readFile and the scene-graph
// readers accept.
bool isRegularFile(const std::string& path);
// A few words on a fault, for messages ("is no regular file").
const char* readFaultText(ReadFault f);
// A file that exists but was refused: the reader reports it (message 5).
inline bool refused(ReadFault f) { return f == ReadFault::NotRegular || f == ReadFault::TooLarge || f == ReadFault::Failed; }

// A log written as it goes: a new empty file is made beside path and renamed
// over it, then handed out for writing (text mode). What stood at path is
// never opened, so a second name of a file elsewhere loses nothing; a
// symbolic link, FIFO, device, socket or folder of that name is refused and
// left as it is (null, fault NotRegular). Null with fault Failed when the
// folder takes no new file.
std::FILE* createFreshFile(const std::string& path, ReadFault* fault = nullptr);

}  // namespace kvo
