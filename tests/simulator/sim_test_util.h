#pragma once
// A working folder per test: the readers open their files relative to the
// current folder and the drive roots point inside it.
#include <string>

#include <gtest/gtest.h>

#include "test_util.h"

namespace simtest {

class WorkFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file below the working folder, creating its folders.
  void put(const std::string& rel, const std::string& text);
  std::string get(const std::string& rel) const { return dir_.read(rel); }
  bool has(const std::string& rel) const { return dir_.has(rel); }
  // Removes everything below the working folder.
  void clear() const { dir_.clear(); }
  // An executable script below the working folder.
  void putScript(const std::string& rel, const std::string& body);
  const std::string& root() const { return dir_.path(); }

 private:
  kvotest::WorkFolder dir_;
};

// A ten-line cluster file with the given mode (line 2), screen-table flag
// (line 7), slave count (line 8) and panel flag (line 10).
std::string pcluster(const std::string& mode, const std::string& l7, const std::string& l8,
                     const std::string& l10);

}  // namespace simtest
