// The working folder of a mode-M run in a temporary folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <kvo/files.h>
#include <params/Kvo2ParmClass.h>
#include "world/ModeFiles.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

class ModeFiles : public WorldFolder {
 protected:
  // Reads the traffic record back as integers. A tail of fewer than four bytes is dropped by the
  // division, so the size check in the tests counts whole numbers; an empty file gives an empty
  // list.
  std::vector<std::int32_t> record() {
    const std::string b = get("kwb09.out");
    std::vector<std::int32_t> r(b.size() / 4);
    if (!r.empty()) std::memcpy(r.data(), b.data(), r.size() * 4);
    return r;
  }
  // A scene of the library with its identification file.
  std::string putLibraryScene(int number, std::int32_t tag = 25160) {
    // The files go below drive_d while the path returned begins with D:, so the code under test
    // has to lead the drive letter to that folder. Number 42 gives the folder 00042.
    char dir[64];
    std::snprintf(dir, sizeof dir, "drive_d/dat_qvkvo/kvo_scene/Scenes/%05d/", number);
    put(std::string(dir) + "Scene000.kvo1", "new kvo1");
    put(std::string(dir) + "_FIGDRXY.TXT", "new figure");
    put(std::string(dir) + "ind.bin", "new ind");
    // Begins like ind.bin, so a copy that takes names too loosely would bring it along.
    put(std::string(dir) + "index.bin", "not a scene file");
    std::int32_t sid[2] = {tag, number};
    put("drive_d/sids/Town.sid", std::string(reinterpret_cast<const char*>(sid), 8));
    return "D:\\sids\\Town.sid";
  }
  // The letter case differs from the library's, as in _figdrxy.txt and _FIGDRXY.TXT. Where case
  // counts, the old file would stay beside the new one unless it is removed whatever its case.
  void putWorkingScene() {
    put("Scene000.kvo1", "old kvo1");
    put("scene000.KVO2", "old kvo2");
    put("_figdrxy.txt", "old figure");
    put("other.txt", "stays");
  }
  Kvo2ParmClass parm;
};

}  // namespace

TEST_F(ModeFiles, TheTrafficRecordFromTheInstructorsFiles) {
  // The car index is the second line of tkrmode2.out, or 0 without one. Each line of tkrmode5.out
  // gives the level one higher: 0 becomes 1, 3 becomes 4 and 5 becomes 6. A missing line gives 3,
  // and so do 6 and -1, whose levels would be 7 and 0.
  struct Case {
    const char* mode2;
    const char* mode5;
    std::vector<std::int32_t> record;
  } cases[] = {
      {nullptr, nullptr, {0, 3, 3, 3, 31248}},
      {"x\n4\n", "5\n6\n-1\n", {4, 6, 3, 3, 31248}},
      {"x\n6\n", "0\n", {6, 1, 3, 3, 31248}},
      {"only one line\n", "2\n3\n", {0, 3, 4, 3, 31248}},
  };
  for (const Case& c : cases) {
    clear();
    // clear() has emptied the folder, so this file is put back before the run.
    put("__monitor.txt", "1\n0\n0\n");
    if (c.mode2) put("tkrmode2.out", c.mode2);
    if (c.mode5) put("tkrmode5.out", c.mode5);
    distributeModeFiles(parm);
    EXPECT_EQ(record(), c.record) << (c.mode5 ? c.mode5 : "-");
  }
}

TEST_F(ModeFiles, ACarIndexOutside0To6EndsTheRunBeforeTheRecord) {
  for (const char* index : {"7", "-1"}) {
    put("tkrmode2.out", std::string("x\n") + index + "\n");
    EXPECT_EXIT(distributeModeFiles(parm), ::testing::ExitedWithCode(2), "ucar tip") << index;
    // The child process works in the same folder, so a record written before it ended would show
    // up here.
    EXPECT_FALSE(has("kwb09.out"));
  }
}

TEST_F(ModeFiles, TheChosenSceneIsCopiedIn) {
  // The path keeps its last letter when the line has no line end; a CR
  // line end goes with the LF.
  for (const char* end : {"", "\r\n"}) {
    // Repeated in each pass, so that the second one also has old files to clear and an old
    // Scene000.kvo1 to replace.
    putWorkingScene();
    // In the first pass the path is the whole file; in the second another line follows and must be
    // ignored.
    put("tkr_name.out", putLibraryScene(42) + end + (*end ? "second line\n" : ""));
    distributeModeFiles(parm);
    EXPECT_EQ(get("Scene000.kvo1"), "new kvo1") << end;
    EXPECT_EQ(get("_FIGDRXY.TXT"), "new figure");
    EXPECT_EQ(get("ind.bin"), "new ind");
    EXPECT_FALSE(has("index.bin"));
    EXPECT_FALSE(has("scene000.KVO2")) << "the previous scene's files go";
    EXPECT_FALSE(has("_figdrxy.txt"));
    EXPECT_EQ(get("other.txt"), "stays");
    // The scene's name is that of the identification file without its folder and extension.
    EXPECT_EQ(get("sce_name.txt"), "Town\n");
  }
}

TEST_F(ModeFiles, AnIdentificationThatNamesNoSceneLeavesTheWorkingScene) {
  struct Case {
    const char* name;
    std::int32_t tag;
    bool write;
    const char* message;
  } cases[] = {
      {"wrong tag", 25161, true, "ошибки в структуре файла"},
      {"missing", 25160, false, "не может открыть по чтению"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    put("__monitor.txt", "1\n0\n0\n");
    putWorkingScene();
    // The library scene is there in both rows, so the identification file alone stops the copy.
    // That has to happen before the working scene is cleared, or the trainee would be left with
    // none.
    const std::string sid = putLibraryScene(7, c.tag);
    if (!c.write) std::remove((root() + "/drive_d/sids/Town.sid").c_str());
    put("tkr_name.out", sid + "\n");
    ::testing::internal::CaptureStderr();
    distributeModeFiles(parm);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(record().size(), 5u) << "kwb09.out is written first";
    EXPECT_EQ(get("Scene000.kvo1"), "old kvo1");
    EXPECT_EQ(get("scene000.KVO2"), "old kvo2");
    EXPECT_EQ(get("_figdrxy.txt"), "old figure");
    EXPECT_FALSE(has("sce_name.txt"));
  }
}

TEST_F(ModeFiles, AnEmptySceneFolderIsReported) {
  putWorkingScene();
  std::int32_t sid[2] = {25160, 9};
  put("Empty.sid", std::string(reinterpret_cast<const char*>(sid), 8));
  // Makes the folder exist without a file that belongs to a scene. The identification itself is
  // good, so unlike in the test above the working scene is already gone when the copy finds
  // nothing.
  put("drive_d/dat_qvkvo/kvo_scene/Scenes/00009/readme.txt", "x");
  put("tkr_name.out", "Empty.sid\n");
  ::testing::internal::CaptureStderr();
  distributeModeFiles(parm);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Файлы указанной сцены не найдены"), std::string::npos) << err;
  EXPECT_FALSE(has("Scene000.kvo1")) << "the working scene was cleared before the copy";
  EXPECT_FALSE(has("sce_name.txt"));
}

TEST_F(ModeFiles, RemoveSceneFilesTakesTheWorkFilesOnly) {
  // The mixed letter case shows that names are matched whatever their case. The kept names include
  // near misses: kvo7 beside kvo6, and x06 beside x02.
  const char* removed[] = {"Scene000.kvo0", "SCENE000.KVO6", "Scene000.x02", "Scene000.ive",
                           "aux_file.x01", "tkr_name.out", "Scene000.ist", "scene000.g02"};
  const char* kept[] = {"Scene000.kvo7", "_figdrxy.txt", "kwb09.out", "Scene000.x06"};
  for (const char* n : removed) put(n, "x");
  for (const char* n : kept) put(n, "x");
  removeSceneFiles();
  for (const char* n : removed) EXPECT_FALSE(has(n)) << n;
  for (const char* n : kept) EXPECT_TRUE(has(n)) << n;
}

// The number picks the message, and the name follows after an empty line. Kind 8 speaks of the
// working folder and leaves the name out.
TEST(FileSystemError, TextOfEachKindThenTheName) {
  EXPECT_EQ(fileSystemErrorText("kwb09.out", 1),
            "Программа не может открыть по записи следующий файл:   \n\nkwb09.out");
  EXPECT_EQ(fileSystemErrorText("a.sid", 5),
            "Программа не может открыть сцену из-за ошибки в структуре файла:   \n\na.sid");
  EXPECT_EQ(fileSystemErrorText("x", 8), "Программа не может определить рабочую директорию.   ");
  EXPECT_EQ(fileSystemErrorText("Scene000.kvo1", 9),
            "Программа не может найти следующий файл:   \n\nScene000.kvo1");
}
