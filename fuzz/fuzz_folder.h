#pragma once
// A working folder of its own for the file targets, with the program's
// stream output silenced. Standard error stays open: the fuzzer and the
// sanitizers report there (numbered messages print there too).
//
// The folder lies in the temporary folder ($TMPDIR, else /tmp) and goes
// with the process: at exit, and on an abort before the fuzzer's own report
// (the input that failed is the fuzzer's to keep; the folder only holds a
// copy of it).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include <kvo/files.h>
#include <kvo/paths.h>

namespace fuzzfolder {

namespace detail {

// Removes everything below the open folder dir. Raw directory reads and
// unlinkat only, so that the abort handler may call it.
inline void removeBelow(int dir, int depth = 0) {
  if (depth > 16) return;
  alignas(8) char buf[4096];
  // Pass after pass from the start, until one finds nothing it can remove:
  // entries removed while reading never hide the ones after them.
  for (bool removed = true; removed;) {
    removed = false;
    if (::lseek(dir, 0, SEEK_SET) != 0) return;
    for (ssize_t n; (n = ::getdents64(dir, buf, sizeof buf)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
        at += e->d_reclen;
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (::unlinkat(dir, name, 0) == 0) {
          removed = true;
          continue;
        }
        // A folder: emptied first.
        const int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        removeBelow(sub, depth + 1);
        ::close(sub);
        if (::unlinkat(dir, name, AT_REMOVEDIR) == 0) removed = true;
      }
  }
}

class Folder {
 public:
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvofuzz.XXXXXX";
    if (!::mkdtemp(&tmpl[0]) || ::chdir(tmpl.c_str()) != 0) std::abort();
    path_ = tmpl;
    std::snprintf(parent_, sizeof parent_, "%s", path_.substr(0, path_.rfind('/')).c_str());
    std::snprintf(name_, sizeof name_, "%s", path_.substr(path_.rfind('/') + 1).c_str());
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) std::abort();
    active() = this;
    struct sigaction on {};
    on.sa_handler = &onAbort;
    sigemptyset(&on.sa_mask);
    ::sigaction(SIGABRT, &on, &previous());
  }
  ~Folder() {
    remove();
    active() = nullptr;
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& path() const { return path_; }

 private:
  void remove() {
    if (fd_ < 0) return;
    removeBelow(fd_);
    ::close(fd_);
    fd_ = -1;
    ::rmdir(path_.c_str());
  }
  // Removes the folder, then hands the signal to whoever had it before
  // (the fuzzer's crash report, or the default: the process ends).
  static void onAbort(int) {
    if (Folder* f = active()) {
      removeBelow(f->fd_);
      const int parent = ::open(f->parent_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (parent >= 0) {
        ::unlinkat(parent, f->name_, AT_REMOVEDIR);
        ::close(parent);
      }
    }
    ::sigaction(SIGABRT, &previous(), nullptr);
    ::raise(SIGABRT);
  }
  static Folder*& active() {
    static Folder* f = nullptr;
    return f;
  }
  static struct sigaction& previous() {
    static struct sigaction s {};
    return s;
  }

  std::string path_;
  // The same path for the abort handler, which may not allocate.
  char parent_[4096] = {}, name_[64] = {};
  int fd_ = -1;
};

}  // namespace detail

inline const std::string& enter() {
  static const detail::Folder folder;
  static const bool silenced = [] {
    static std::ostringstream sink;
    std::cout.rdbuf(sink.rdbuf());
    std::cerr.rdbuf(sink.rdbuf());
    ::setenv("KVO_HOME", folder.path().c_str(), 1);
    ::setenv("KVO_LOG", "/dev/null", 1);
    kvo::resetPathRoots();
    return true;
  }();
  (void)silenced;
  return folder.path();
}

// Writes the bytes as the named file of the folder.
inline void put(const std::string& name, const std::string& bytes) {
  if (!kvo::writeFileAtomic(name, bytes)) std::abort();
}

}  // namespace fuzzfolder
