#pragma once
// Common ground of the set-up program's tests: one application object,
// created on first use (never while the tests are only listed), message
// boxes, process ends, help requests and file choices recorded instead of
// shown, and a fresh working folder with its own drive roots.
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Program.h"
#include "test_util.h"

namespace kvotest {

// Creates the application on the given platform unless one exists.
void ensureQtApp(const char* platform);

class Tkr05Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string work() const { return dir_.path(); }
  void put(const std::string& name, const std::string& text) const;
  std::string get(const std::string& name) const;
  bool has(const std::string& name) const;
  // Makes a folder where a file is expected, so that writing it fails.
  void block(const std::string& name) const;

  std::vector<tkr::Box> boxes;
  std::vector<int> exits;
  std::vector<QUrl> urls;
  std::vector<std::string> chooserRoots;
  std::string nextChoice;  // what the file chooser answers

 private:
  TempDir dir_;
};

}  // namespace kvotest
