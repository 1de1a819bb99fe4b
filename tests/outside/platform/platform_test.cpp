#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <tuple>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <kvo/clock.h>
#include <kvo/dumps.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/process.h>
#include <kvo/rand15.h>
#include <kvo/streams.h>
#include "hostile_files.h"
#include "test_util.h"

using kvotest::WorkFolder;
using kvotest::readText;
using kvotest::writeText;

namespace {

class PathLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KVO_HOME", home.path().c_str(), 1);
    ::setenv("KVO_DRIVE_D", (home / "dd").c_str(), 1);
    ::unsetenv("KVO_DRIVE_C");
    kvo::resetPathRoots();
    kvo::makeDirs(home / "dd/dat_qvkvo/KVO_dat05");
    writeText(home / "dd/dat_qvkvo/KVO_dat05/1_1BTM00.dnz", "x");
    kvo::makeDirs(home / "drive_c/sys_pemo");
    writeText(home / "drive_c/sys_pemo/calib5us.out", "x");
  }
  void TearDown() override {
    ::unsetenv("KVO_HOME");
    ::unsetenv("KVO_DRIVE_D");
    kvo::resetPathRoots();
  }
  WorkFolder home;
};

TEST_F(PathLayer, MapsDrivesAndFindsNamesCaseInsensitively) {
  const std::string d = home / "dd";
  const std::string c = home / "drive_c";
  const std::vector<std::pair<std::string, std::string>> cases = {
      // configured root, components matched whatever their case
      {"D:\\dat_qvkvo\\kvo_dat05\\1_1btm00.dnz", d + "/dat_qvkvo/KVO_dat05/1_1BTM00.dnz"},
      {"d:/DAT_QVKVO/kvo_DAT05/", d + "/dat_qvkvo/KVO_dat05/"},
      // default root inside the installation folder
      {"C:\\sys_pemo\\CALIB5US.OUT", c + "/sys_pemo/calib5us.out"},
      // a file that does not exist yet keeps the spelling given
      {"C:\\sys_pemo\\calibkpp.out", c + "/sys_pemo/calibkpp.out"},
      {"D:\\new_dir\\File.TXT", d + "/new_dir/File.TXT"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(kvo::nativePath(in), want) << in;
}

TEST_F(PathLayer, RelativeNamesResolveInTheWorkingFolder) {
  writeText(home / "Scene000.kvo0", "x");
  ASSERT_TRUE(home.enter());
  EXPECT_EQ(kvo::nativePath("scene000.KVO0"), "Scene000.kvo0");
  ASSERT_TRUE(home.leave());
}

TEST_F(PathLayer, ContentNamesStayInsideTheirRoot) {
  kvo::makeDirs(home / "dd/scenes/Town");
  writeText(home / "dd/scenes/Town/Town.sid", "1");
  EXPECT_EQ(kvo::contentPath("D:\\scenes", "town\\TOWN.SID").value_or("-"),
            home / "dd/scenes/Town/Town.sid");
  for (const char* bad : {"", "/etc/passwd", "\\etc\\passwd", "C:\\x.txt", "c:x.txt", "..",
                          "..\\secret", "a/../../b", "town/..", "a\\..\\b"}) {
    EXPECT_FALSE(kvo::contentPath("D:\\scenes", bad).has_value()) << bad;
  }
}

TEST(Rand15, FirstValuesAfterSeeding) {
  const std::vector<std::tuple<unsigned, std::vector<int>>> cases = {
      {0u, {38, 7719, 21238, 2437, 8855}},
      {1u, {41, 18467, 6334, 26500, 19169}},
  };
  for (const auto& [seed, want] : cases) {
    kvo::srand15(seed);
    std::vector<int> got;
    for (size_t i = 0; i < want.size(); ++i) got.push_back(kvo::rand15());
    EXPECT_EQ(got, want) << "seed " << seed;
  }
}

TEST(Rand15, StaysInFifteenBitsAndRepeatsAfterReseed) {
  kvo::srand15(12345);
  std::vector<int> first;
  for (int i = 0; i < 10000; ++i) {
    const int v = kvo::rand15();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, kvo::RAND15_MAX);
    first.push_back(v);
  }
  kvo::srand15(12345);
  for (int v : first) ASSERT_EQ(kvo::rand15(), v);
}

TEST(AtomicFile, FailedWriteLeavesTheOldFileWhole) {
  WorkFolder dir;
  const std::string target = dir / "db4.out";
  writeText(target, "old contents\n");
  {
    kvo::AtomicFile f(target);
    ASSERT_TRUE(f.ok());
    f.write(std::string("half of the new"));
    // no commit: the writer failed half-way
  }
  EXPECT_EQ(readText(target), "old contents\n");
  EXPECT_EQ(kvo::listDirectory(dir.path()), std::vector<std::string>{"db4.out"});

  // rename over a folder fails: the folder stays and nothing is left behind
  kvo::makeDirs(dir / "folder");
  EXPECT_FALSE(kvo::writeFileAtomic(dir / "folder", "x"));
  EXPECT_TRUE(kvo::isDirectory(dir / "folder"));
  // a folder that does not exist
  EXPECT_FALSE(kvo::writeFileAtomic(dir / "missing/x.txt", "x"));
  EXPECT_EQ(kvo::listDirectory(dir.path()), (std::vector<std::string>{"db4.out", "folder"}));

  EXPECT_TRUE(kvo::writeFileAtomic(target, "new\n"));
  EXPECT_EQ(readText(target), "new\n");
}

TEST(Files, CopyKeepsOrReplacesTheTarget) {
  WorkFolder dir;
  writeText(dir / "a", "AAA");
  writeText(dir / "b", "BBB");
  EXPECT_FALSE(kvo::copyFile(dir / "a", dir / "b", false));
  EXPECT_EQ(readText(dir / "b"), "BBB");
  EXPECT_TRUE(kvo::copyFile(dir / "a", dir / "b"));
  EXPECT_EQ(readText(dir / "b"), "AAA");
  EXPECT_FALSE(kvo::copyFile(dir / "none", dir / "b"));
  EXPECT_EQ(readText(dir / "b"), "AAA");
  // A folder is no file to copy.
  EXPECT_FALSE(kvo::copyFile(dir.path(), dir / "b"));
  EXPECT_EQ(readText(dir / "b"), "AAA");
}

// The read bound is for files read into memory; a copy of a larger file
// (a terrain model) is whole.
TEST(Files, CopyIsNotLimitedByTheReadBound) {
  WorkFolder dir;
  {
    std::ofstream big(dir / "big", std::ios::binary);
    std::string block(1 << 20, 'x');
    for (std::size_t i = 0; i <= kvo::kReadLimit >> 20; ++i) {
      block[0] = static_cast<char>('a' + i % 26);
      big << block;
    }
  }
  ASSERT_TRUE(kvo::copyFile(dir / "big", dir / "copy"));
  EXPECT_EQ(std::filesystem::file_size(dir / "copy"), kvo::kReadLimit + (1u << 20));
  std::ifstream copy(dir / "copy", std::ios::binary);
  copy.seekg(static_cast<std::streamoff>(kvo::kReadLimit));
  EXPECT_EQ(copy.get(), 'a' + (kvo::kReadLimit >> 20) % 26);
}

// Only regular files within the bound are read; the rest are refused
// unread, so a link to a device cannot exhaust memory and a FIFO without a
// writer cannot hang the reader.
TEST(Files, ReadFileRefusesWhatIsNoBoundedRegularFile) {
  WorkFolder dir;
  writeText(dir / "small", "0123456789");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "small").c_str(), (dir / "link").c_str()), 0);
  ::mkdir((dir / "folder").c_str(), 0755);
  struct Case {
    const char* name;
    std::size_t limit;
    bool read;
    kvo::ReadFault fault;
  } cases[] = {
      {"small", 10, true, kvo::ReadFault::None},
      {"link", kvo::kReadLimit, true, kvo::ReadFault::None},
      {"small", 9, false, kvo::ReadFault::TooLarge},
      {"fifo", kvo::kReadLimit, false, kvo::ReadFault::NotRegular},
      {"zero", kvo::kReadLimit, false, kvo::ReadFault::NotRegular},
      {"folder", kvo::kReadLimit, false, kvo::ReadFault::NotRegular},
      {"none", kvo::kReadLimit, false, kvo::ReadFault::Missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "old";
    kvo::ReadFault fault = kvo::ReadFault::Failed;
    EXPECT_EQ(kvo::readFile(dir / c.name, out, c.limit, &fault), c.read);
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(out, c.read ? "0123456789" : "");
    EXPECT_EQ(kvo::refused(fault), !c.read && c.fault != kvo::ReadFault::Missing);
  }
}

// A file that is there but may not be read (mode 000 for an ordinary
// user) is a fault its reader reports, never a missing file: its caller
// would take it for a scene without it and write an empty one over it.
// Root reads any file: the reads run in a child that is an ordinary user.
TEST(Files, AFileThatMayNotBeReadIsAFaultNotMissing) {
  WorkFolder dir;
  writeText(dir / "secret", "0123456789");
  ASSERT_EQ(::chmod((dir / "secret").c_str(), 0), 0);
  ASSERT_EQ(::chmod((dir / ".").c_str(), 0755), 0);  // the folder may be searched
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    std::string out;
    kvo::ReadFault read = kvo::ReadFault::None, head = read, open = read;
    const bool got = kvo::readFile(dir / "secret", out, kvo::kReadLimit, &read) ||
                     kvo::readFileHead(dir / "secret", out, 4, &head) ||
                     kvo::openRegularFile(dir / "secret", &open) != nullptr;
    const bool faults = read == kvo::ReadFault::Failed && head == kvo::ReadFault::Failed &&
                        open == kvo::ReadFault::Failed && kvo::refused(read);
    kvo::ReadFault none = kvo::ReadFault::None;
    kvo::readFile(dir / "none", out, kvo::kReadLimit, &none);
    ::_exit(got ? 1 : !faults ? 2 : none != kvo::ReadFault::Missing ? 4 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 read, 2 not a fault, 3 no ordinary user, 4 a missing file not missing";
}

// A debug dump is written only where its regular file was left; nothing
// else switches it on, and nothing is created or opened otherwise.
TEST(Files, DumpsAreWrittenOnlyOverTheirOwnFile) {
  WorkFolder dir;
  writeText(dir / "asked", "");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ::mkdir((dir / "folder").c_str(), 0755);
  ASSERT_EQ(::symlink("/dev/null", (dir / "device").c_str()), 0);
  struct Case {
    const char* name;
    kvo::DumpWrite result;
  } cases[] = {{"asked", kvo::DumpWrite::Written}, {"none", kvo::DumpWrite::Off},
               {"fifo", kvo::DumpWrite::Off},      {"folder", kvo::DumpWrite::Off},
               {"device", kvo::DumpWrite::Off}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kvo::writeDump(dir / c.name, "dump\n"), c.result);
  }
  EXPECT_EQ(readText(dir / "asked"), "dump\n");
  EXPECT_FALSE(kvo::fileExists(dir / "none"));
  struct stat st;
  ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat((dir / "device").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A log made afresh replaces a regular file of its name (another name of
// that file keeps its bytes) and refuses, untouched and unopened, a link, a
// FIFO or a folder: nothing outside its folder is written, nothing blocks.
TEST(Files, AFreshFileNeverOpensWhatStoodAtItsName) {
  WorkFolder dir, outside;
  writeText(outside / "precious", "keep");
  writeText(dir / "old", "old");
  ASSERT_EQ(::link((outside / "precious").c_str(), (dir / "second").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "precious").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir / "device").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ::mkdir((dir / "folder").c_str(), 0755);
  struct Case {
    const char* name;
    kvo::ReadFault fault;
  } cases[] = {{"new", kvo::ReadFault::None},         {"old", kvo::ReadFault::None},
               {"second", kvo::ReadFault::None},      {"link", kvo::ReadFault::NotRegular},
               {"device", kvo::ReadFault::NotRegular}, {"fifo", kvo::ReadFault::NotRegular},
               {"folder", kvo::ReadFault::NotRegular}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvo::ReadFault fault = kvo::ReadFault::Missing;
    std::FILE* f = kvo::createFreshFile(dir / c.name, &fault);
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(f != nullptr, c.fault == kvo::ReadFault::None);
    if (f) {
      std::fputs("log\n", f);
      std::fclose(f);
      EXPECT_EQ(readText(dir / c.name), "log\n");
    }
  }
  EXPECT_EQ(readText(outside / "precious"), "keep");
  struct stat st;
  ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(kvo::listDirectory(dir.path(), "*.tmp*").size(), 0u) << "no temporary file is left";
  kvo::ReadFault fault = kvo::ReadFault::None;
  EXPECT_EQ(kvo::createFreshFile(dir / "no/such/folder/log", &fault), nullptr);
  EXPECT_EQ(fault, kvo::ReadFault::Failed);
}

// The head read takes the first bytes of a larger regular file and refuses
// the same things unread; the stream opener hands out only regular files.
TEST(Files, HeadReadAndStreamOpenTakeOnlyRegularFiles) {
  WorkFolder dir;
  writeText(dir / "small", "0123456789");
  std::string out;
  kvo::ReadFault fault = kvo::ReadFault::Failed;
  EXPECT_TRUE(kvo::readFileHead(dir / "small", out, 4, &fault));
  EXPECT_EQ(out, "0123");
  EXPECT_EQ(fault, kvo::ReadFault::None);
  EXPECT_TRUE(kvo::readFileHead(dir / "small", out, 100, &fault));
  EXPECT_EQ(out, "0123456789");
  EXPECT_TRUE(kvo::readFileHead(dir / "small", out, 0, &fault));
  EXPECT_EQ(out, "");
  std::FILE* f = kvo::openRegularFile(dir / "small", &fault);
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 10u);
  std::fclose(f);
  EXPECT_TRUE(kvo::isRegularFile(dir / "small"));

  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant(dir / "odd", k));
    out = "old";
    EXPECT_FALSE(kvo::readFileHead(dir / "odd", out, 10, &fault));
    EXPECT_EQ(fault, kvo::ReadFault::NotRegular);
    EXPECT_EQ(out, "");
    EXPECT_EQ(kvo::openRegularFile(dir / "odd", &fault), nullptr);
    EXPECT_EQ(fault, kvo::ReadFault::NotRegular);
    EXPECT_FALSE(kvo::isRegularFile(dir / "odd"));
    EXPECT_TRUE(kvo::fileExists(dir / "odd"));
  }
  EXPECT_EQ(kvo::openRegularFile(dir / "none", &fault), nullptr);
  EXPECT_EQ(fault, kvo::ReadFault::Missing);
  EXPECT_FALSE(kvo::readFileHead(dir / "none", out, 10, &fault));
  EXPECT_EQ(fault, kvo::ReadFault::Missing);
}

// The rest of an open stream from where it stands, bounded: a stream with
// more than the bound gives its first bytes and false.
TEST(Files, RestOfAStreamIsBounded) {
  WorkFolder dir;
  writeText(dir / "small", "0123456789");
  const struct {
    long from;
    std::size_t limit;
    const char* rest;
    bool whole;
  } cases[] = {{0, 100, "0123456789", true}, {4, 6, "456789", true}, {4, 5, "45678", false},
               {10, 0, "", true}, {0, 0, "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.limit));
    std::FILE* f = kvo::openRegularFile(dir / "small");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, c.from, SEEK_SET), 0);
    std::string out = "old";
    EXPECT_EQ(kvo::readRest(f, out, c.limit), c.whole);
    EXPECT_EQ(out, c.rest);
    std::fclose(f);
  }
  std::string out = "old";
  EXPECT_FALSE(kvo::readRest(nullptr, out, 10));
  EXPECT_EQ(out, "");
}

TEST(Files, ListingIsSortedFilteredAndHasNoDotEntries) {
  WorkFolder dir;
  for (const char* n : {"b.sid", "A.SID", "c.txt", "a.sid0", "Zeta.sid", ".hidden.sid"})
    writeText(dir / n, "");
  kvo::makeDirs(dir / "sub.sid");
  EXPECT_EQ(kvo::listDirectory(dir.path(), "*.sid", kvo::ListKind::Files),
            (std::vector<std::string>{".hidden.sid", "A.SID", "b.sid", "Zeta.sid"}));
  EXPECT_EQ(kvo::listDirectory(dir.path(), "*.sid", kvo::ListKind::Dirs),
            std::vector<std::string>{"sub.sid"});
  const auto all = kvo::listDirectory(dir.path(), "*.*");
  EXPECT_EQ(all, (std::vector<std::string>{".hidden.sid", "A.SID", "a.sid0", "b.sid", "c.txt",
                                           "sub.sid", "Zeta.sid"}));
  EXPECT_TRUE(kvo::listDirectory(dir / "none").empty());
}

TEST(Process, ArgumentsReachTheChildVerbatimWithoutAShell) {
  WorkFolder dir;
  kvo::ProcessOptions opts;
  opts.workDir = dir.path();
  opts.stdoutFile = dir / "out.txt";
  EXPECT_EQ(kvo::runProcess("printf", {"%s|", "a b", "$(touch pwned)", "*;exit 7"}, opts), 0);
  EXPECT_EQ(readText(dir / "out.txt"), "a b|$(touch pwned)|*;exit 7|");
  EXPECT_FALSE(kvo::fileExists(dir / "pwned"));

  opts.stdoutFile = dir / "pwd.txt";
  EXPECT_EQ(kvo::runProcess("pwd", {}, opts), 0);
  EXPECT_EQ(readText(dir / "pwd.txt"), dir.path() + "\n");

  EXPECT_EQ(kvo::runProcess("false", {}), 1);
  EXPECT_EQ(kvo::startProcess(dir / "no-such-program", {}), -1);
}

TEST(Process, ABoundedWaitStopsAChildThatOutlastsIt) {
  EXPECT_EQ(kvo::waitProcessFor(kvo::startProcess("sh", {"-c", "exit 3"}), 30), 3);
  const pid_t slow = kvo::startProcess("sleep", {"30"});
  ASSERT_GT(slow, 0);
  EXPECT_EQ(kvo::waitProcessFor(slow, 0.1), kvo::kProcessTimedOut);
  EXPECT_EQ(kvo::waitProcess(slow), -1);  // killed and reaped: no child left
  EXPECT_EQ(kvo::waitProcessFor(slow, 0.1), -1);
}

// Dialog programs of the working folder: found there by name alone, run
// without a shell, and never answered by a file an earlier run left.
TEST(Process, ADialogRunsFromTheWorkingFolderOnlyAndAnswersAfresh) {
  WorkFolder dir;
  ASSERT_TRUE(dir.enter());
  // Writes its arguments as its answer, and fails when an old answer is
  // still there when it starts.
  const std::string script = "#!/bin/sh\n[ -e kwb99.out ] && exit 9\nprintf '%s|' \"$@\" > kwb99.out\n";
  writeText(dir / "kwb99.exe", script);
  writeText(dir / "kwb98", script);  // installed without the extension
  writeText(dir / "kwb97.exe", script);  // not executable
  ::chmod((dir / "kwb99.exe").c_str(), 0755);
  ::chmod((dir / "kwb98").c_str(), 0755);
  writeText(dir / "fails.exe", "#!/bin/sh\nexit 3\n");
  ::chmod((dir / "fails.exe").c_str(), 0755);
  // Answers, then crashes; and one that only looks like a signal.
  writeText(dir / "crashes.exe", "#!/bin/sh\nprintf x > kwb99.out\nkill -SEGV $$\n");
  ::chmod((dir / "crashes.exe").c_str(), 0755);
  writeText(dir / "code139.exe", "#!/bin/sh\nexit 139\n");
  ::chmod((dir / "code139.exe").c_str(), 0755);
  kvo::makeDirs(dir / "sub");
  writeText(dir / "sub/kwb99.exe", script);
  ::chmod((dir / "sub/kwb99.exe").c_str(), 0755);
  using R = kvo::DialogRun;
  const struct {
    const char* name;
    R::Outcome outcome;
    int status;
    int signal;
    const char* answer;
  } cases[] = {
      {"kwb99.exe", R::Ran, 0, 0, "a b|$(touch pwned)|*;exit 7|"},
      {"KWB99.EXE", R::Ran, 0, 0, "a b|$(touch pwned)|*;exit 7|"},  // names as Windows compares them
      {"kwb98.exe", R::Ran, 0, 0, "a b|$(touch pwned)|*;exit 7|"},
      {"fails.exe", R::Ran, 3, 0, ""},
      {"crashes.exe", R::Ran, 128 + 11, 11, "x"},
      {"code139.exe", R::Ran, 139, 0, ""},
      {"kwb97.exe", R::Missing, -1, 0, ""},
      {"kwb96.exe", R::Missing, -1, 0, ""},
      {"sh", R::Missing, -1, 0, ""},  // the search path is never looked at
      {"sub/kwb99.exe", R::BadName, -1, 0, ""},
      {"sub\\kwb99.exe", R::BadName, -1, 0, ""},
      {"./kwb99.exe", R::BadName, -1, 0, ""},
      {"/bin/sh", R::BadName, -1, 0, ""},
      {"d:kwb99.exe", R::BadName, -1, 0, ""},
      {"..", R::BadName, -1, 0, ""},
      {"", R::BadName, -1, 0, ""},
  };
  for (const auto& c : cases) {
    writeText(dir / "kwb99.out", "old answer");
    const R run = kvo::runDialog(c.name, {"a b", "$(touch pwned)", "*;exit 7"}, "kwb99.out");
    EXPECT_EQ(run.outcome, c.outcome) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.signal, c.signal) << c.name << ": a crash, told apart from an exit code";
    EXPECT_EQ(run.ok(), c.outcome == R::Ran && c.status == 0) << c.name;
    // The old answer is gone whatever came of the run.
    EXPECT_EQ(readText(dir / "kwb99.out"), c.answer) << c.name;
    std::remove((dir / "kwb99.out").c_str());
  }
  EXPECT_FALSE(kvo::fileExists(dir / "pwned"));
  // Without an answer file nothing is removed.
  writeText(dir / "keep.out", "x");
  EXPECT_TRUE(kvo::runDialog("fails.exe").outcome == R::Ran);
  EXPECT_TRUE(kvo::fileExists(dir / "keep.out"));
  ASSERT_TRUE(dir.leave());
}

TEST(Clock, TestsCanFixTheClock) {
  kvo::setClockForTest(std::time_t{86400 * 365});
  EXPECT_EQ(kvo::clockNow(), std::time_t{86400 * 365});
  kvo::setClockForTest(std::nullopt);
  EXPECT_NEAR(static_cast<double>(kvo::clockNow()), static_cast<double>(std::time(nullptr)), 5.0);
}

}  // namespace
