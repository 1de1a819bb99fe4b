#include <kvo/files.h>
#include <kvo/streams.h>
#include "temporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace kvo {
namespace {

char fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool matchFrom(const char* p, const char* n) {
  // Iterative wildcard match with one backtrack point.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' || (*p && fold(*p) == fold(*n))) {
      ++p;
      ++n;
    } else if (star) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

}  // namespace

bool wildcardMatch(const std::string& pattern, const std::string& name) {
  // "*.*" matches names without a dot too, as on Windows.
  if (pattern == "*.*" || pattern == "*") return true;
  return matchFrom(pattern.c_str(), name.c_str());
}

std::vector<std::string> listDirectory(const std::string& dir, const std::string& pattern,
                                       ListKind kind) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!wildcardMatch(pattern, name)) continue;
    if (kind != ListKind::All) {
      const bool isDir = isDirectory((dir.empty() ? std::string(".") : dir) + "/" + name);
      if ((kind == ListKind::Dirs) != isDir) continue;
    }
    names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const char x = fold(a[i]), y = fold(b[i]);
      if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
  });
  return names;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirs(const std::string& dir) {
  if (dir.empty()) return false;
  std::string cur;
  for (size_t i = 0; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      if (!cur.empty() && !isDirectory(cur) && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    }
    if (i < dir.size()) cur += dir[i];
  }
  return isDirectory(dir);
}

namespace {
constexpr char kTemporaryMark[] = ".tmp.kvo";
constexpr std::size_t kTemporaryLetters = 6;
}  // namespace

int makeTemporary(const std::string& path, std::string& tmp) {
  tmp = path + kTemporaryMark + std::string(kTemporaryLetters, 'X');
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    tmp.clear();
    return -1;
  }
  ::fchmod(fd, 0644);
  return fd;
}

bool isTemporaryName(const std::string& name) {
  const std::size_t mark = sizeof kTemporaryMark - 1;
  if (name.size() <= mark + kTemporaryLetters || name.find('/') != std::string::npos) return false;
  const std::size_t at = name.size() - kTemporaryLetters - mark;
  if (name.compare(at, mark, kTemporaryMark) != 0) return false;
  // mkstemp's letters, whatever the locale.
  for (std::size_t k = at + mark; k < name.size(); ++k) {
    const char c = name[k];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool ownedFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
}

bool isTemporaryOf(const std::string& name, const std::string& target) {
  return isTemporaryName(name) && name.size() == target.size() + sizeof kTemporaryMark - 1 + kTemporaryLetters &&
         name.compare(0, target.size(), target) == 0;
}

AtomicFile::AtomicFile(const std::string& path, bool binary) : path_(path) {
  const int fd = makeTemporary(path, tmp_);
  if (fd < 0) {
    failed_ = true;
    return;
  }
  file_ = ::fdopen(fd, binary ? "wb" : "w");
  if (!file_) {
    ::close(fd);
    ::unlink(tmp_.c_str());
    tmp_.clear();
    failed_ = true;
  }
}

AtomicFile::~AtomicFile() { abandon(); }

bool AtomicFile::write(const void* data, size_t size) {
  if (!ok() || prepared_) return false;
  if (size && std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

bool AtomicFile::prepare() {
  if (prepared_) return !failed_;
  if (!file_) return false;
  // A write through file() that failed leaves the stream's error mark.
  bool good = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_) && ::fsync(::fileno(file_)) == 0;
  good = (std::fclose(file_) == 0) && good;
  file_ = nullptr;
  if (!good) {
    ::unlink(tmp_.c_str());
    tmp_.clear();
    failed_ = true;
    return false;
  }
  prepared_ = true;
  return true;
}

bool AtomicFile::commit() {
  if (!prepare()) return false;
  if (::rename(tmp_.c_str(), path_.c_str()) == 0) {
    tmp_.clear();
    return true;
  }
  ::unlink(tmp_.c_str());
  tmp_.clear();
  failed_ = true;
  return false;
}

void AtomicFile::abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!tmp_.empty()) {
    ::unlink(tmp_.c_str());
    tmp_.clear();
  }
}

bool writeFileAtomic(const std::string& path, const std::string& data) {
  AtomicFile f(path);
  return f.write(data) && f.commit();
}

std::FILE* createFreshFile(const std::string& path, ReadFault* fault) {
  ReadFault why = ReadFault::None;
  std::FILE* out = nullptr;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    why = ReadFault::NotRegular;
  } else {
    std::string tmp;
    const int fd = makeTemporary(path, tmp);
    if (fd < 0) {
      why = ReadFault::Failed;
    } else {
      // The rename replaces whatever regular file stood there; one put in
      // its place since the look above is replaced the same way.
      if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::close(fd);
        ::unlink(tmp.c_str());
        why = ReadFault::Failed;
      } else if (!(out = ::fdopen(fd, "w"))) {
        ::close(fd);
        why = ReadFault::Failed;
      }
    }
  }
  if (fault) *fault = why;
  return out;
}

namespace {

// Why a file could not be looked at or opened: only a name that is not
// there is missing; one that is there but may not be read (no permission,
// a folder on the way that may not be searched, a name loop) is a fault
// its reader reports.
ReadFault absentOr(ReadFault fault) { return errno == ENOENT || errno == ENOTDIR ? ReadFault::Missing : fault; }

// The one bounded read: refuses what is no regular file before opening it
// for reading, allocates once the size is known, and never reads more than
// limit (+1 to see a file that grew) bytes. With head set a larger file
// gives its first limit bytes instead of being refused.
bool boundedRead(const std::string& path, std::string& out, std::size_t limit, bool head, ReadFault& why) {
  why = ReadFault::None;
  out.clear();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    why = absentOr(ReadFault::Failed);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = ReadFault::NotRegular;
    return false;
  }
  if (!head && static_cast<unsigned long long>(st.st_size) > limit) {
    why = ReadFault::TooLarge;
    return false;
  }
  // Non-blocking, and checked again once open: the name may have been
  // replaced by a FIFO or a device between the two looks.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = absentOr(ReadFault::Failed);
    return false;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = ReadFault::NotRegular;
    return false;
  }
  if (!head && static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    why = ReadFault::TooLarge;
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(
      std::min<unsigned long long>(static_cast<unsigned long long>(st.st_size), limit));
  out.reserve(size);
  char buf[65536];
  for (;;) {
    const std::size_t room = head ? limit - out.size() : limit + 1 - out.size();
    if (room == 0) break;
    const ssize_t n = ::read(fd, buf, std::min(room, sizeof buf));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = ReadFault::Failed;
      break;
    }
    if (n == 0) break;
    // The file may have grown since it was measured.
    if (!head && out.size() + static_cast<std::size_t>(n) > limit) {
      why = ReadFault::TooLarge;
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (why != ReadFault::None) {
    std::string().swap(out);
    return false;
  }
  return true;
}

}  // namespace

bool readFile(const std::string& path, std::string& out, std::size_t limit, ReadFault* fault) {
  ReadFault none;
  return boundedRead(path, out, limit, false, fault ? *fault : none);
}

bool readFileHead(const std::string& path, std::string& out, std::size_t limit, ReadFault* fault) {
  ReadFault none;
  return boundedRead(path, out, limit, true, fault ? *fault : none);
}

bool readStream(std::FILE* f, std::size_t n, std::string& out) {
  out.clear();
  if (!f) return n == 0;
  char buf[65536];
  while (out.size() < n) {
    const std::size_t got = std::fread(buf, 1, std::min(n - out.size(), sizeof buf), f);
    if (got == 0) break;
    out.append(buf, got);
  }
  return out.size() == n;
}

bool readRest(std::FILE* f, std::string& out, std::size_t limit) {
  // One byte past the limit tells a larger stream.
  readStream(f, limit + 1, out);
  if (out.size() > limit) {
    out.resize(limit);
    return false;
  }
  return f && !std::ferror(f);
}

std::FILE* openRegularFile(const std::string& path, ReadFault* fault) {
  ReadFault none;
  ReadFault& why = fault ? *fault : none;
  why = ReadFault::None;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    why = absentOr(ReadFault::Failed);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    why = ReadFault::NotRegular;
    return nullptr;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = absentOr(ReadFault::Failed);
    return nullptr;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = ReadFault::NotRegular;
    return nullptr;
  }
  // Reads of a regular file never wait; the flag goes so that the stream
  // behaves as one opened the ordinary way.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    why = ReadFault::Failed;
  }
  return f;
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char* readFaultText(ReadFault f) {
  switch (f) {
    case ReadFault::None: return "read";
    case ReadFault::Missing: return "cannot be opened";
    case ReadFault::NotRegular: return "is no regular file";
    case ReadFault::TooLarge: return "is larger than its format holds";
    case ReadFault::Failed: return "cannot be read";
  }
  return "";
}

bool copyFile(const std::string& src, const std::string& dst, bool overwrite) {
  if (!overwrite && fileExists(dst)) return false;
  // Streamed, so that no read bound limits what can be copied (terrain
  // models run to tens of megabytes).
  const int fd = ::open(src.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  AtomicFile out(dst);
  char buf[65536];
  bool ok = out.ok();
  while (ok) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = out.write(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok && out.commit();
}

}  // namespace kvo
