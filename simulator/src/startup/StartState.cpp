/*
 * Turns a drive letter or a configured program name into a native path. Both lookups share one
 * search, which tries the name as given before the name without its .exe ending, and they differ
 * only in the test a candidate must pass.
 */
#include "startup/StartState.h"

#include <sys/stat.h>
#include <unistd.h>

#include <kvo/files.h>
#include <kvo/paths.h>

std::string systemFolder(char drive) {
  std::string p = kvo::nativePath(std::string(1, drive) + ":\\zelvarin");
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

namespace {

// The first of name and name without ".exe", in dir, that passes the test.
template <typename Test>
std::string findIn(const std::string& dir, const std::string& name, Test test) {
  std::string base = dir;
  if (!base.empty() && base.back() != '/') base += '/';
  const std::string withExe = kvo::nativePath(base + name);
  if (test(withExe)) return withExe;
  const std::string ext = ".exe";
  // The size test is strict, so a name that is just .exe is not cut to an empty one; kwb01.exe,
  // nine characters, leaves kwb01.
  if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
    const std::string bare = kvo::nativePath(base + name.substr(0, name.size() - ext.size()));
    if (test(bare)) return bare;
  }
  return "";
}

}  // namespace

std::string findProgram(const std::string& dir, const std::string& name) {
  return findIn(dir, name, [](const std::string& p) { return kvo::fileExists(p); });
}

std::string findExecutable(const std::string& dir, const std::string& name) {
  return findIn(dir, name, [](const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  });
}
