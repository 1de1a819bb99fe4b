#pragma once
// A rename for the file-set replace and its recovery that fails at the
// calls named and ends its own process with SIGKILL after a call: a kill at
// any step of a replace, met in a forked child.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <kvo/files.h>

namespace kvotest {

// Calls are numbered from 1; killAfter 0 kills before the first, -1 never.
struct RenameScript {
  std::vector<int> failAt;  // these fail with EIO, renaming nothing
  int killAfter = -1;
  int calls = 0;
};

// The rename the script plays; s must outlive it.
inline kvo::RenameFn scriptedRename(RenameScript& s) {
  return [&s](const char* from, const char* to) {
    if (s.killAfter == 0) ::kill(::getpid(), SIGKILL);
    const int n = ++s.calls;
    if (std::find(s.failAt.begin(), s.failAt.end(), n) != s.failAt.end()) {
      errno = EIO;
      return -1;
    }
    const int r = std::rename(from, to);
    if (n == s.killAfter) ::kill(::getpid(), SIGKILL);
    return r;
  };
}

}  // namespace kvotest
