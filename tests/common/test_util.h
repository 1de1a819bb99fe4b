#pragma once
// A fresh temporary folder per test, removed afterwards.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace kvotest {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/kvotest.XXXXXX";
    const char* p = ::mkdtemp(tmpl);
    path_ = p ? p : "";
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);

}  // namespace kvotest
