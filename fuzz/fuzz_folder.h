#pragma once
// A working folder of its own for the file targets, with the program's
// stream output silenced. Standard error stays open: the fuzzer and the
// sanitizers report there (numbered messages print there too).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <kvo/files.h>
#include <kvo/paths.h>

namespace fuzzfolder {

inline const std::string& enter() {
  static const std::string dir = [] {
    static std::ostringstream sink;
    std::cout.rdbuf(sink.rdbuf());
    std::cerr.rdbuf(sink.rdbuf());
    char tmpl[] = "/tmp/kvofuzz.XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    if (!d || ::chdir(d) != 0) std::abort();
    ::setenv("KVO_HOME", d, 1);
    ::setenv("KVO_LOG", "/dev/null", 1);
    kvo::resetPathRoots();
    return std::string(d);
  }();
  return dir;
}

// Writes the bytes as the named file of the folder.
inline void put(const std::string& name, const std::string& bytes) {
  if (!kvo::writeFileAtomic(name, bytes)) std::abort();
}

}  // namespace fuzzfolder
