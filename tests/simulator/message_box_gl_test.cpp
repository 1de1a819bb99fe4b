// The programs' message boxes on screen, as an author and an instructor
// meet them: the sign editor's question before it deletes every street
// name and the editor's question before it ends with edits unsaved,
// answered by key (Return keeps the work), the box of a fatal scene error
// at start-up, and what a question takes where nobody can be asked.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <scene/StreetNameCodec.h>

#include "editor_run.h"
#include "saved_scene.h"

namespace {

using kvotest::sleepFor;

const char* const kNamesQuestion = "Автотренажер: сообщение 39";
const char* const kLeaveQuestion = "Автотренажер: сообщение 321";
const char* const kNoEndsQuestion = "Автотренажер";

class MessageBoxRun : public simtest::EditorRun {
 protected:
  void SetUp() override {
    EditorRun::SetUp();
    // Not scripted: the boxes are the user's.
    ::unsetenv("KVO_ANSWERS");
    ::setenv("KVO_TEST_VIEW_LOG", "views.txt", 1);
  }
  void TearDown() override {
    ::unsetenv("KVO_TEST_VIEW_LOG");
    EditorRun::TearDown();
  }

  // The last name index of the street-name file (-1: no names).
  int namesIn(const std::string& path) const {
    const std::string bytes = kvotest::readText(path);
    kvo::ByteReader r(bytes);
    r.skip(4);
    return r.i32();
  }
  // The plan editor saves as an author does: F12, F11 (accepting a street
  // that ends nowhere, the dead end), F9; waits until F9 has written the
  // names anew.
  void save() {
    struct stat before {};
    ::stat(file("Scene000.kvo5").c_str(), &before);
    press("1", 5);
    press("F12", 3);
    pressAnswering("F11", kNoEndsQuestion, "Return");
    editor.key("F9");
    ASSERT_TRUE(kvotest::waitUntil(
        [&] {
          struct stat now {};
          if (::stat(file("Scene000.kvo5").c_str(), &now) == 0 &&
              (now.st_ino != before.st_ino || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec))
            return true;
          sleepFor(0.5);
          return false;
        },
        runEvidence()))
        << "F9 wrote no street names";
    frames(5);
  }
  // Whether the run draws five frames more rather than ending.
  bool goesOn() {
    const long from = lastFrame();
    bool ended = false;
    kvotest::waitUntil(
        [&] {
          if ((ended = ::waitpid(pid, nullptr, WNOHANG) == pid)) return true;
          if (lastFrame() >= from + 5) return true;
          sleepFor(0.2);
          return false;
        },
        runEvidence());
    if (ended) pid = -1;  // reaped
    return !ended && lastFrame() >= from + 5;
  }
  // In the sign editor, with the naming started (F6), Delete asks before
  // the names go: from idle F6 starts it, and in the naming it is asked at
  // once.
  bool askToDeleteNames(const std::string& answer, const std::string& shot = "") {
    press("2", 5);
    return pressAnswering("Delete", kNamesQuestion, answer, shot) ||
           pressAnswering("F6", kNamesQuestion, answer, shot) ||
           pressAnswering("Delete", kNamesQuestion, answer, shot);
  }
};

TEST_F(MessageBoxRun, TheStreetNamesGoOnlyWhenTheAuthorAnswersYes) {
  presetRunMode(3);
  // The dead end (the last segment) without its name: F6 in the sign
  // editor then starts the naming step, whose F6 asks before it deletes.
  const int segments = simtest::segmentCount(kvotest::readText(file("Scene000.kvo1")));
  kvo1make::Parsed<kvo1make::StreetNameFile> town =
      kvo1make::parseStreetNameFile(kvotest::readText(file("Scene000.kvo5")), segments);
  ASSERT_TRUE(town.ok() && segments > 0 && static_cast<int>(town.file.segmentStreet.size()) == segments);
  town.file.segmentStreet[segments - 1] = -1;
  kvotest::writeText(file("Scene000.kvo5"), kvo1make::encodeStreetNameFile(town.file));
  const std::vector<std::string> names = simtest::namesShown(kvotest::readText(file("Scene000.kvo5")), segments);
  ASSERT_GE(namesIn(file("Scene000.kvo5")), 0) << "the demo town has street names";
  ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));

  // An edit no save wrote (F12's crossings): Esc Esc asks, Return keeps
  // the run going.
  press("F12", 3);
  editor.escapeTwice();
  ASSERT_TRUE(answerBox(kLeaveQuestion, "Return", tmp() + "/box-321.png")) << "leaving asked nothing";
  ASSERT_TRUE(goesOn()) << "Return ended the run with its edits unsaved";

  // F6 leaves the naming step asking whether every name goes: Esc and
  // Return keep them through the save.
  press("2", 5);
  for (const std::string answer : {"Escape", "Return"}) {
    press("F6", 3);
    ASSERT_TRUE(pressAnswering("F6", kNamesQuestion, answer, answer == "Return" ? tmp() + "/box-39.png" : ""))
        << "F6 in the naming step asked nothing";
  }
  ASSERT_NO_FATAL_FAILURE(save());
  const std::vector<std::string> kept =
      simtest::namesShown(kvotest::readText(file("Scene000.kvo5")), simtest::segmentCount(kvotest::readText(file("Scene000.kvo1"))));
  ASSERT_EQ(kept.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;
    EXPECT_EQ(kept[i], names[i]) << "segment " << i + 1;
  }

  // Yes: the names go.
  ASSERT_TRUE(askToDeleteNames(kvotest::kBoxYesKeys)) << "no question on screen";
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(namesIn(file("Scene000.kvo5")), -1);

  EXPECT_EQ(endEditing(editor), 0) << kvotest::readText(tmp() + "/stdout.txt");
  const std::string log = logText();
  EXPECT_NE(log.find("message 321: "), std::string::npos) << log;
  EXPECT_NE(log.find("message 39: "), std::string::npos) << log;
  EXPECT_NE(log.find("answer 0"), std::string::npos) << log;
  EXPECT_NE(log.find("answer 1"), std::string::npos) << log;
}

TEST_F(MessageBoxRun, WithoutAnyoneToAskTheQuestionTakesItsSafeAnswer) {
  // The program from a folder without the box program: no presenter, no
  // answers file. The names stay; F11's question (the town's dead end) is
  // refused too, so nothing is written over the scene. The traffic lights
  // F12 made are then an edit no save wrote: the way out asks, and its
  // safe answer keeps the run going.
  const std::string alone = tmp() + "/alone";
  ASSERT_TRUE(kvo::makeDirs(alone));
  ASSERT_TRUE(kvo::copyFile(simtest::binDir() + "/_kvo01con", alone + "/_kvo01con"));
  ASSERT_EQ(::chmod((alone + "/_kvo01con").c_str(), 0755), 0);
  presetRunMode(3);
  const std::string names = kvotest::readText(file("Scene000.kvo5"));
  const std::string network = kvotest::readText(file("Scene000.kvo1"));
  ASSERT_TRUE(launch(alone + "/_kvo01con", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
  press("2", 5);
  press("F6", 3);
  press("Delete", 3);
  press("1", 5);
  press("F12", 3);
  press("F11", 3);
  press("F9", 3);
  editor.escapeTwice();
  EXPECT_TRUE(kvotest::waitUntil(
      [&] {
        if (logText().find("message 321: ") != std::string::npos) return true;
        sleepFor(0.3);
        return false;
      },
      runEvidence()))
      << "the way out did not ask";
  frames(5);
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the run ended with edits unsaved";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
  const std::string log = logText();
  EXPECT_NE(log.find("message 39: "), std::string::npos) << log;
  EXPECT_NE(log.find("answer 0 (the box could not be shown: the safe answer)"), std::string::npos) << log;
  EXPECT_EQ(log.find("answer 1"), std::string::npos) << log;
  EXPECT_EQ(kvotest::readText(file("Scene000.kvo5")), names);
  EXPECT_EQ(kvotest::readText(file("Scene000.kvo1")), network);
}

TEST_F(MessageBoxRun, AMalformedStreetNetworkShowsItsBoxBeforeTheRunEnds) {
  presetRunMode(1);
  kvotest::writeText(file("Scene000.kvo1"), std::string("\x01\x02\x03 not a street network", 24));
  ASSERT_TRUE(launch("_kvo01con"));
  ASSERT_TRUE(answerBox("Автотренажер: сообщение 7", "Return", tmp() + "/box-kvo1.png"))
      << kvotest::readText(tmp() + "/stdout.txt") << logText();
  EXPECT_EQ(kvotest::waitForExit(pid, runEvidence()), 2);
  pid = -1;
}

TEST_F(MessageBoxRun, TheStopPlacementShowsTheStopPrompt) {
  presetRunMode(3);
  ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
  // '2' the sign editor; F7 the buildings and streets, F2 the routes, F8
  // the stops, F5 a stop of the third kind.
  press("2", 5);
  press("F7", 3);
  press("F2", 3);
  press("F8", 3);
  press("F5", 5);
  const std::string shot = tmp() + "/stop-prompt.png";
  ASSERT_TRUE(editor.picture(shot));
  if (const char* dir = std::getenv("KVO_TEST_SHOTS")) kvo::copyFile(shot, std::string(dir) + "/stop-prompt.png");
  // The title line at the top left carries the prompt's words.
  EXPECT_GT(kvotest::pictureMean(shot, {"-crop", "60%x5%+0+0", "+repage"}), 0.01);
  EXPECT_EQ(endEditing(editor), 0);
}

}  // namespace
