// Files replaced all or none, through a journal that the next start reads
// (the contract: kvo/files.h).
#include <kvo/files.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "temporary.h"

namespace kvo {
namespace {

constexpr char kJournalExtension[] = ".kvoset";
constexpr char kJournalHead[] = "kvo file set 1";
constexpr char kJournalEnd[] = "end";
constexpr std::size_t kJournalLimit = std::size_t{64} << 10;

bool there(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Renames on disk are lasting only once their folder is flushed.
void syncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Whether the folder entry of a target may be replaced, as far as can be
// seen without renaming it: the rename aside decides in the end.
bool replaceable(const std::string& dir, const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  // A link is no regular file: replacing it would drop the link.
  if (!S_ISREG(st.st_mode)) return false;
  struct statx sx;
  const unsigned fixed = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
      (sx.stx_attributes & sx.stx_attributes_mask & fixed) != 0)
    return false;
  struct stat folder;
  if (::stat(dir.c_str(), &folder) != 0) return false;
  // In a sticky folder only the file's or the folder's owner may take the
  // name away (or a privileged process, which the rename aside tells).
  const uid_t me = ::geteuid();
  return (folder.st_mode & S_ISVTX) == 0 || me == 0 || me == st.st_uid || me == folder.st_uid;
}

struct Member {
  bool hadOld = false;
  std::string target, fresh, kept;  // names in the set's folder
};

// A set's journal and the renames it stands for: first every old file
// aside (members that had one, in order), then every new file in place.
class SetJournal {
 public:
  SetJournal(std::string dir, std::string name, const RenameFn& rename)
      : dir_(std::move(dir)), name_(std::move(name)), rename_(rename) {}

  std::vector<Member> members;

  const std::string& name() const { return name_; }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  std::string text() const {
    std::string t = std::string(kJournalHead) + "\n";
    for (const Member& m : members)
      t += (m.hadOld ? "1\t" : "0\t") + m.target + "\t" + m.fresh + "\t" + m.kept + "\n";
    return t + kJournalEnd + "\n";
  }

  bool parse(const std::string& text);

  // Whether the members are the set's first file and then some of the
  // others, in the set's order.
  bool ofSet(const std::vector<std::string>& set) const {
    if (members.empty() || set.empty() || members.front().target != set.front()) return false;
    std::size_t next = 1;
    for (std::size_t i = 1; i < members.size(); ++i) {
      while (next < set.size() && set[next] != members[i].target) ++next;
      if (next++ >= set.size()) return false;
    }
    return true;
  }

  // Whether every new and kept file still there is one the start may act on.
  bool filesOurs() const {
    for (const Member& m : members)
      for (const std::string* n : {&m.fresh, &m.kept})
        if (there(at(*n)) && !ownedFile(at(*n))) return false;
    return true;
  }

  bool write() {
    if (!writeFileAtomic(at(name_), text())) return false;
    syncFolder(dir_);
    return true;
  }

  void removeJournal() {
    std::remove(at(name_).c_str());
    syncFolder(dir_);
  }

  std::size_t steps() const { return asides().size() + members.size(); }

  // Whether step k is done, as the files show it.
  bool done(std::size_t k) const {
    const std::vector<std::size_t> aside = asides();
    if (k < aside.size()) return there(at(members[aside[k]].kept));
    return !there(at(members[k - aside.size()].fresh));
  }

  // The member a step moves.
  std::size_t memberOf(std::size_t k) const {
    const std::vector<std::size_t> aside = asides();
    return k < aside.size() ? aside[k] : k - aside.size();
  }

  // Runs the steps from `from` on; false at the first that fails (its
  // number in `stopped`).
  bool forward(std::size_t from, std::size_t& stopped) {
    for (std::size_t k = from; k < steps(); ++k) {
      const Member& m = members[memberOf(k)];
      const bool ok = isAside(k) ? move(m.target, m.kept) : move(m.fresh, m.target);
      if (!ok) {
        stopped = k;
        return false;
      }
    }
    return true;
  }

  // Undoes the first `done` steps, last first; false when one cannot be
  // undone (the steps before it stay done).
  bool back(std::size_t done) {
    for (std::size_t k = done; k-- > 0;) {
      const Member& m = members[memberOf(k)];
      if (!(isAside(k) ? move(m.kept, m.target) : move(m.target, m.fresh))) return false;
    }
    return true;
  }

  // Every new file in place: the old ones and the journal go.
  void finish() {
    syncFolder(dir_);
    for (const Member& m : members) std::remove(at(m.kept).c_str());
    removeJournal();
  }

  // Every old file back: the journal goes, then the new ones. Once the
  // journal is gone they are plain temporary files the start's cleanup
  // removes, so a kill between the two leaves nothing half known.
  void dropNew() {
    syncFolder(dir_);
    removeJournal();
    for (const Member& m : members) std::remove(at(m.fresh).c_str());
  }

 private:
  std::vector<std::size_t> asides() const {
    std::vector<std::size_t> a;
    for (std::size_t i = 0; i < members.size(); ++i)
      if (members[i].hadOld) a.push_back(i);
    return a;
  }
  bool isAside(std::size_t k) const { return k < asides().size(); }

  bool move(const std::string& from, const std::string& to) {
    const std::string a = at(from), b = at(to);
    return (rename_ ? rename_(a.c_str(), b.c_str()) : ::rename(a.c_str(), b.c_str())) == 0;
  }

  std::string dir_, name_;
  const RenameFn& rename_;
};

bool plainName(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find_first_of("/\t\n") == std::string::npos;
}

std::vector<std::string> fields(const std::string& line, char sep) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == sep) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

bool SetJournal::parse(const std::string& text) {
  std::vector<std::string> lines = fields(text, '\n');
  if (lines.size() < 4 || !lines.back().empty()) return false;
  lines.pop_back();
  if (lines.front() != kJournalHead || lines.back() != kJournalEnd) return false;
  members.clear();
  for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
    const std::vector<std::string> f = fields(lines[k], '\t');
    if (f.size() != 4 || (f[0] != "0" && f[0] != "1") || !plainName(f[1])) return false;
    if (!isTemporaryOf(f[2], f[1]) || !isTemporaryOf(f[3], f[1]) || f[2] == f[3]) return false;
    for (const Member& m : members)
      if (m.target == f[1]) return false;
    members.push_back({f[0] == "1", f[1], f[2], f[3]});
  }
  return true;
}

void split(const std::string& path, std::string& dir, std::string& name) {
  const std::size_t slash = path.rfind('/');
  dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary file holding bytes, flushed to disk; its name, or empty.
std::string writeTemporary(const std::string& path, const std::string& bytes) {
  std::string tmp;
  const int fd = makeTemporary(path, tmp);
  if (fd < 0) return tmp;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(tmp.c_str());
    tmp.clear();
  }
  return tmp;
}

// A free temporary name for an old file to be kept under.
std::string freeTemporaryName(const std::string& path) {
  std::string tmp;
  const int fd = makeTemporary(path, tmp);
  if (fd < 0) return tmp;
  ::close(fd);
  ::unlink(tmp.c_str());
  return tmp;
}

std::string nameOf(const std::string& path) {
  std::string dir, name;
  split(path, dir, name);
  return name;
}

}  // namespace

SetReplace replaceFileSet(const std::vector<FileContent>& files, const RenameFn& rename) {
  SetReplace r;
  if (files.empty()) {
    r.ok = true;
    return r;
  }
  std::string dir, first;
  split(files.front().path, dir, first);
  SetJournal journal(dir, first + kJournalExtension, rename);
  // A journal left by a set the last start could not settle is kept for
  // whoever mends it.
  if (there(journal.at(journal.name()))) {
    r.failed = 0;
    r.blockedBy = journal.name();
    return r;
  }
  const auto fail = [&](std::size_t k) {
    for (const Member& m : journal.members) {
      if (!m.fresh.empty()) std::remove(journal.at(m.fresh).c_str());
    }
    r.failed = k;
    return r;
  };
  for (std::size_t k = 0; k < files.size(); ++k) {
    std::string d, name;
    split(files[k].path, d, name);
    bool clash = false;
    for (const Member& m : journal.members) clash = clash || m.target == name;
    if (d != dir || !plainName(name) || clash || !replaceable(dir, files[k].path)) return fail(k);
    journal.members.push_back({there(files[k].path), name, "", ""});
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    Member& m = journal.members[k];
    m.fresh = nameOf(writeTemporary(files[k].path, files[k].bytes));
    m.kept = nameOf(freeTemporaryName(files[k].path));
    if (m.fresh.empty() || m.kept.empty()) return fail(k);
  }
  // From the journal on, a kill is recovered at the next start.
  if (!journal.write()) return fail(0);
  std::size_t stopped = 0;
  if (journal.forward(0, stopped)) {
    journal.finish();
    r.ok = true;
    return r;
  }
  r.failed = journal.memberOf(stopped);
  r.settled = journal.back(stopped);
  if (r.settled) journal.dropNew();
  return r;
}

namespace {

// Settles one journal of the set, or says why it is left.
bool settle(SetJournal& journal, const std::vector<std::string>& set, SetRecovery& out) {
  const auto leave = [&](JournalLeft why) {
    out.left.push_back({journal.name(), why});
    return false;
  };
  if (set.empty() || journal.name() != set.front() + kJournalExtension) return leave(JournalLeft::OtherSet);
  const std::string path = journal.at(journal.name());
  if (!ownedFile(path)) return leave(JournalLeft::NotOwned);
  std::string text;
  if (!readFile(path, text, kJournalLimit) || !journal.parse(text)) return leave(JournalLeft::Unreadable);
  if (!journal.ofSet(set)) return leave(JournalLeft::OtherSet);
  if (!journal.filesOurs()) return leave(JournalLeft::NotOwned);
  // The steps done, as the files show them: some first ones.
  std::size_t done = 0;
  while (done < journal.steps() && journal.done(done)) ++done;
  bool prefix = true;
  for (std::size_t k = done; k < journal.steps(); ++k) prefix = prefix && !journal.done(k);
  const bool allIn = std::all_of(journal.members.begin(), journal.members.end(),
                                 [&](const Member& m) { return !there(journal.at(m.fresh)); });
  std::size_t stopped = 0;
  if (allIn || (prefix && journal.forward(done, stopped))) {
    journal.finish();
    out.finished.push_back(journal.name());
    return true;
  }
  if (prefix && journal.back(stopped)) {
    journal.dropNew();
    out.undone.push_back(journal.name());
    return true;
  }
  return leave(JournalLeft::Unsettled);
}

}  // namespace

SetRecovery recoverFileSets(const std::string& dir, const std::vector<std::string>& set, const RenameFn& rename) {
  SetRecovery out;
  const std::string folder = dir.empty() ? "." : dir;
  for (const std::string& name : listDirectory(folder, std::string("*") + kJournalExtension, ListKind::Files)) {
    SetJournal journal(folder, name, rename);
    settle(journal, set, out);
  }
  if (out.left.empty()) return out;
  for (const std::string& name : listDirectory(folder, "*", ListKind::Files))
    for (const std::string& target : set)
      if (isTemporaryOf(name, target)) out.held.push_back(name);
  return out;
}

}  // namespace kvo
