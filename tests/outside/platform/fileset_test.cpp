// Three files replaced together: a failed rename of any of them, a kill
// after any rename (in a child, then the next start's recovery) and a
// target the system keeps leave all three old or all three new, and
// nothing of the set behind.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kvo/files.h>
#include "scripted_rename.h"
#include "test_util.h"

using kvotest::RenameScript;
using kvotest::WorkFolder;
using kvotest::readText;
using kvotest::scriptedRename;
using kvotest::writeText;

namespace {

const std::vector<std::string> kSet = {"Scene000.kvo1", "Scene000.kvo4", "Scene000.kvo5"};
const char kMine[] = "notes.tmpbackup";  // the author's own file beside the set

class SetFolder {
 public:
  SetFolder() {
    for (const std::string& n : kSet) writeText(dir / n, "old " + n);
    writeText(dir / kMine, "mine");
  }
  std::vector<kvo::FileContent> fresh() const {
    std::vector<kvo::FileContent> set;
    for (const std::string& n : kSet) set.push_back({dir / n, "new " + n});
    return set;
  }
  // "old" or "new" when all three are, else what each holds.
  std::string state() const {
    std::string all;
    int olds = 0, news = 0;
    for (const std::string& n : kSet) {
      const std::string t = kvo::fileExists(dir / n) ? readText(dir / n) : "missing";
      olds += t == "old " + n;
      news += t == "new " + n;
      all += n + ": " + t + "; ";
    }
    return olds == 3 ? "old" : news == 3 ? "new" : all;
  }
  // Every other name in the folder: what the set left behind.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    for (const std::string& n : kvo::listDirectory(dir.path())) {
      const bool ours = n == kMine || std::find(kSet.begin(), kSet.end(), n) != kSet.end();
      if (!ours) out.push_back(n);
    }
    return out;
  }

  std::vector<std::string> temporary() const {
    std::vector<std::string> out;
    for (const std::string& n : kvo::listDirectory(dir.path()))
      if (kvo::isTemporaryName(n)) out.push_back(n);
    return out;
  }

  WorkFolder dir;
};

// A child replaces the folder's set and is killed after its n-th rename.
bool killedAfterRename(const SetFolder& f, int n) {
  RenameScript s{{}, n};
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    kvo::replaceFileSet(f.fresh(), scriptedRename(s));
    ::_exit(0);
  }
  return kvotest::waitForExit(child) == 128 + SIGKILL;
}

// The renames of a set of three that all had a file: 1-3 put the old files
// aside, 4-6 put the new ones in place; the undo goes back through them.
TEST(FileSet, AFailedRenameOfAnyFileLeavesAllOld) {
  struct Case {
    std::vector<int> failAt;
    std::size_t failed;  // the file named
  } cases[] = {{{1}, 0}, {{2}, 1}, {{3}, 2}, {{4}, 0}, {{5}, 1}, {{6}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rename " + std::to_string(c.failAt.front()) + " fails");
    SetFolder f;
    RenameScript s{c.failAt};
    const kvo::SetReplace r = kvo::replaceFileSet(f.fresh(), scriptedRename(s));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.settled);
    EXPECT_EQ(r.failed, c.failed);
    EXPECT_EQ(f.state(), "old");
    EXPECT_EQ(f.leftovers(), std::vector<std::string>{});
  }
  SetFolder f;
  EXPECT_TRUE(kvo::replaceFileSet(f.fresh()).ok);
  EXPECT_EQ(f.state(), "new");
  EXPECT_EQ(f.leftovers(), std::vector<std::string>{});
  EXPECT_EQ(readText(f.dir / kMine), "mine");
}

// A child replaces the set and is killed at a rename, or fails and is
// killed while it undoes; the next start (recoverFileSets) finishes the
// set or, when a rename fails again, undoes it.
TEST(FileSet, AKillAtAnyRenameIsFinishedOrUndoneAtTheNextStart) {
  struct Case {
    RenameScript live;
    std::vector<int> recoveryFailsAt;
    const char* before;  // after the kill: "old", "new" or "" (half)
    const char* after;
  } cases[] = {
      {{{}, 0}, {}, "old", "new"},  {{{}, 1}, {}, "", "new"},    {{{}, 2}, {}, "", "new"},
      {{{}, 3}, {}, "", "new"},     {{{}, 4}, {}, "", "new"},    {{{}, 5}, {}, "", "new"},
      {{{}, 6}, {}, "new", "new"},  {{{}, 1}, {1}, "", "old"},   {{{}, 4}, {1}, "", "old"},
      {{{}, 5}, {1}, "", "old"},    {{{}, 6}, {1}, "new", "new"},
      // rename 5 failed; killed after the first undo
      {{{5}, 6}, {}, "", "new"},    {{{5}, 6}, {1}, "", "old"},
      // an undo failed too: the journal stays for the start
      {{{5, 7}, -1}, {}, "", "new"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE("kill after rename " + std::to_string(c.live.killAfter) + ", " +
                 std::to_string(c.live.failAt.size()) + " failing, " +
                 std::to_string(c.recoveryFailsAt.size()) + " failing at the start");
    SetFolder f;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const kvo::SetReplace r = kvo::replaceFileSet(f.fresh(), scriptedRename(c.live));
      ::_exit(r.ok ? 0 : r.settled ? 1 : 2);
    }
    const int ended = kvotest::waitForExit(child);
    if (c.live.killAfter >= 0) {
      ASSERT_EQ(ended, 128 + SIGKILL);
    } else {
      ASSERT_EQ(ended, 2) << "an undo failed";
    }
    const std::string before = f.state();
    if (*c.before) EXPECT_EQ(before, c.before);
    else EXPECT_TRUE(before != "old" && before != "new") << before;

    RenameScript again{c.recoveryFailsAt};
    const kvo::SetRecovery r = kvo::recoverFileSets(f.dir.path(), kSet, scriptedRename(again));
    const std::vector<std::string> journal{"Scene000.kvo1.kvoset"};
    EXPECT_EQ(std::string(c.after) == "new" ? r.finished : r.undone, journal);
    EXPECT_TRUE(r.left.empty());
    EXPECT_TRUE(r.held.empty());
    EXPECT_EQ(f.state(), c.after);
    // The temporary files of the set are left only for the start's cleanup
    // when the kill came before the journal; here there are none.
    EXPECT_EQ(f.leftovers(), std::vector<std::string>{});
    EXPECT_EQ(readText(f.dir / kMine), "mine");
  }
}

// Targets the system does not let go: a folder in a file's place, an
// immutable file, and, as in a shared sticky folder, a file of another
// account, which a process privileged only in its own user namespace can
// move no more than any other account (the rename aside finds out).
class KeptTarget : public ::testing::TestWithParam<std::size_t> {};

// Becomes root of a new user namespace that maps only this process's
// account; false when the system allows none.
bool ownNamespace() {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER) != 0) return false;
  const auto put = [](const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ::close(fd);
    return ok;
  };
  put("/proc/self/setgroups", "deny");
  return put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
         put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
}

TEST_P(KeptTarget, IsRefusedAndEveryOldFileStays) {
  const std::size_t k = GetParam();
  const std::string name = kSet[k];
  {
    SCOPED_TRACE("a folder in place of " + name);
    SetFolder f;
    ASSERT_EQ(::remove((f.dir / name).c_str()), 0);
    ASSERT_EQ(::mkdir((f.dir / name).c_str(), 0755), 0);
    const kvo::SetReplace r = kvo::replaceFileSet(f.fresh());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failed, k);
    EXPECT_TRUE(kvo::isDirectory(f.dir / name));
    EXPECT_EQ(f.leftovers(), std::vector<std::string>{});
  }
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes a file immutable or gives it to another account";
  {
    SCOPED_TRACE("an immutable " + name);
    SetFolder f;
    if (kvotest::setImmutable(f.dir / name, true)) {
      const kvo::SetReplace r = kvo::replaceFileSet(f.fresh());
      EXPECT_TRUE(kvotest::setImmutable(f.dir / name, false));
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.failed, k);
      EXPECT_EQ(f.state(), "old");
      EXPECT_EQ(f.leftovers(), std::vector<std::string>{});
    } else {
      std::printf("no immutable files on this file system: case skipped\n");
    }
  }
  {
    SCOPED_TRACE(name + " of another account in a shared sticky folder");
    SetFolder f;
    ASSERT_EQ(::chown(f.dir.path().c_str(), 12346, 12346), 0);
    ASSERT_EQ(::chmod(f.dir.path().c_str(), 01777), 0);
    ASSERT_EQ(::chown((f.dir / name).c_str(), 12345, 12345), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!ownNamespace()) ::_exit(99);
      const kvo::SetReplace r = kvo::replaceFileSet(f.fresh());
      ::_exit(r.ok ? 98 : r.settled ? static_cast<int>(r.failed) : 97);
    }
    const int ended = kvotest::waitForExit(child);
    ASSERT_EQ(::chown(f.dir.path().c_str(), 0, 0), 0);
    ASSERT_TRUE(ended >= 0 && ended < 128) << "not exited: " << ended;
    if (ended == 99) GTEST_SKIP() << "no user namespaces here";
    EXPECT_EQ(ended, static_cast<int>(k));
    EXPECT_EQ(f.state(), "old");
    EXPECT_EQ(f.leftovers(), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(EachFile, KeptTarget, ::testing::Values(0, 1, 2));

// A journal the files do not bear out (the set changed by hand since) or
// that is no journal is left as it is, with every file it names.
TEST(FileSet, AJournalTheFilesDoNotBearOutIsLeftAlone) {
  SetFolder f;
  ASSERT_TRUE(killedAfterRename(f, 5));
  // The new .kvo1 put back by hand under its temporary name, while the
  // new .kvo4 stays in place.
  const std::string journal = readText(f.dir / "Scene000.kvo1.kvoset");
  const std::size_t at = journal.find("Scene000.kvo1.tmp.kvo");
  ASSERT_NE(at, std::string::npos);
  const std::string fresh = journal.substr(at, 21 + 6);
  ASSERT_EQ(::rename((f.dir / "Scene000.kvo1").c_str(), (f.dir / fresh).c_str()), 0);
  writeText(f.dir / "other.kvoset", "kvo file set 1\n1\t../x\t../x.tmp.kvoabcdef\t../x.tmp.kvoabcdeg\nend\n");
  const std::vector<std::string> before = kvo::listDirectory(f.dir.path());

  const kvo::SetRecovery r = kvo::recoverFileSets(f.dir.path(), kSet);
  EXPECT_EQ(r.left, (std::vector<kvo::LeftJournal>{{"other.kvoset", kvo::JournalLeft::OtherSet},
                                                   {"Scene000.kvo1.kvoset", kvo::JournalLeft::Unsettled}}));
  EXPECT_TRUE(r.finished.empty() && r.undone.empty());
  EXPECT_EQ(kvo::listDirectory(f.dir.path()), before) << "nothing touched";
  // Every temporary file of the set stays for whoever mends it: the old
  // files aside and the new ones not in place.
  const std::vector<std::string> temporary = f.temporary();
  EXPECT_EQ(temporary.size(), kSet.size() + 2);
  EXPECT_EQ(r.held, temporary);
}

// What another account sharing the folder can leave, and what a journal
// cut short leaves: no journal the start did not write for this set, of
// files that are not all this user's own, is carried out. Nothing is
// renamed or removed for it, and while it is left, no temporary file of
// the set goes.
TEST(FileSet, AJournalNotWhollyThisSetsAndThisUsersIsLeftAlone) {
  const std::string journal = "Scene000.kvo1.kvoset";
  const std::string line1 = "1\tScene000.kvo1\tScene000.kvo1.tmp.kvoAAAAAA\tScene000.kvo1.tmp.kvoBBBBBB\n";
  const std::string line4 = "1\tScene000.kvo4\tScene000.kvo4.tmp.kvoCCCCCC\tScene000.kvo4.tmp.kvoDDDDDD\n";
  const std::string line5 = "1\tScene000.kvo5\tScene000.kvo5.tmp.kvoGGGGGG\tScene000.kvo5.tmp.kvoHHHHHH\n";
  const std::string lineVibor = "1\tvibor.exe\tvibor.exe.tmp.kvoEEEEEE\tvibor.exe.tmp.kvoFFFFFF\n";
  const auto text = [](const std::string& lines) { return "kvo file set 1\n" + lines + "end\n"; };
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    std::string name, text;
    // Done to the folder after the journal and the new files are in place.
    std::function<bool(const WorkFolder&)> spoil;
    kvo::JournalLeft why;
  };
  const auto none = [](const WorkFolder&) { return true; };
  const auto give = [](const std::string& name) {
    return [name](const WorkFolder& d) { return ::chown((d / name).c_str(), 12345, 12345) == 0; };
  };
  const std::vector<Case> cases = {
      {"a journal of another account", journal, text(line1 + line4), give(journal), kvo::JournalLeft::NotOwned},
      {"a new file of another account", journal, text(line1 + line4), give("Scene000.kvo4.tmp.kvoCCCCCC"),
       kvo::JournalLeft::NotOwned},
      {"a new file with a second link", journal, text(line1 + line4),
       [](const WorkFolder& d) {
         return ::link((d / "Scene000.kvo1.tmp.kvoAAAAAA").c_str(), (d / "elsewhere").c_str()) == 0;
       },
       kvo::JournalLeft::NotOwned},
      {"a journal that is a link", journal, text(line1 + line4),
       [&](const WorkFolder& d) {
         return ::rename((d / journal).c_str(), (d / "real").c_str()) == 0 &&
                ::symlink("real", (d / journal).c_str()) == 0;
       },
       kvo::JournalLeft::NotOwned},
      {"a file outside the set", journal, text(line1 + lineVibor), none, kvo::JournalLeft::OtherSet},
      {"the set out of its order", journal, text(line1 + line5 + line4), none, kvo::JournalLeft::OtherSet},
      {"another set's name", "vibor.exe.kvoset", text(lineVibor), none, kvo::JournalLeft::OtherSet},
      {"a journal cut short", journal, text(line1 + line4).substr(0, text(line1 + line4).size() - 4), none,
       kvo::JournalLeft::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool needsRoot = c.what == std::string("a journal of another account") ||
                           c.what == std::string("a new file of another account");
    if (needsRoot && !root) continue;
    SetFolder f;
    writeText(f.dir / "vibor.exe", "old vibor.exe");
    // The new files the journal names; no step done yet, so a journal
    // carried out would rename every old file aside and put these in place.
    for (const char* n : {"Scene000.kvo1.tmp.kvoAAAAAA", "Scene000.kvo4.tmp.kvoCCCCCC", "vibor.exe.tmp.kvoEEEEEE"})
      writeText(f.dir / n, "planted");
    writeText(f.dir / c.name, c.text);
    ASSERT_TRUE(c.spoil(f.dir));
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& n : kvo::listDirectory(f.dir.path())) before.push_back({n, readText(f.dir / n)});

    const kvo::SetRecovery r = kvo::recoverFileSets(f.dir.path(), kSet);
    EXPECT_EQ(r.left, (std::vector<kvo::LeftJournal>{{c.name, c.why}}));
    EXPECT_TRUE(r.finished.empty() && r.undone.empty());
    std::vector<std::pair<std::string, std::string>> after;
    for (const std::string& n : kvo::listDirectory(f.dir.path())) after.push_back({n, readText(f.dir / n)});
    EXPECT_EQ(after, before) << "nothing renamed or removed";
    EXPECT_EQ(f.state(), "old");
    EXPECT_EQ(r.held, (std::vector<std::string>{"Scene000.kvo1.tmp.kvoAAAAAA", "Scene000.kvo4.tmp.kvoCCCCCC"}));
  }
  // The same journal wholly this user's and this set's is carried out.
  SetFolder f;
  writeText(f.dir / "Scene000.kvo1.tmp.kvoAAAAAA", "new Scene000.kvo1");
  writeText(f.dir / "Scene000.kvo4.tmp.kvoCCCCCC", "new Scene000.kvo4");
  writeText(f.dir / journal, text(line1 + line4));
  const kvo::SetRecovery r = kvo::recoverFileSets(f.dir.path(), kSet);
  EXPECT_EQ(r.finished, std::vector<std::string>{journal});
  EXPECT_TRUE(r.left.empty() && r.held.empty());
  EXPECT_EQ(readText(f.dir / "Scene000.kvo1"), "new Scene000.kvo1");
  EXPECT_EQ(readText(f.dir / "Scene000.kvo4"), "new Scene000.kvo4");
  EXPECT_EQ(f.leftovers(), std::vector<std::string>{});
}

// A journal that lost its last line after a stop in the rename phase: the
// old files are aside and some new ones in place, and the temporary files
// are the only copies of the rest. All of them stay.
TEST(FileSet, AJournalCutAfterAStopInTheRenamesKeepsEveryTemporaryFile) {
  SetFolder f;
  ASSERT_TRUE(killedAfterRename(f, 4));
  const std::string journal = readText(f.dir / "Scene000.kvo1.kvoset");
  writeText(f.dir / "Scene000.kvo1.kvoset", journal.substr(0, journal.size() - 4));
  const std::vector<std::string> temporary = f.temporary();
  ASSERT_EQ(temporary.size(), kSet.size() + 2) << "three old files aside, two new ones not in place";

  const kvo::SetRecovery r = kvo::recoverFileSets(f.dir.path(), kSet);
  EXPECT_EQ(r.left, (std::vector<kvo::LeftJournal>{{"Scene000.kvo1.kvoset", kvo::JournalLeft::Unreadable}}));
  EXPECT_EQ(r.held, temporary);
  for (const std::string& n : temporary) EXPECT_TRUE(kvo::fileExists(f.dir / n)) << n;
}

// A journal left from before refuses a replace, before anything is
// written, and names itself.
TEST(FileSet, ALeftJournalRefusesAReplaceAndIsNamed) {
  SetFolder f;
  writeText(f.dir / "Scene000.kvo1.kvoset", "garbage");
  const kvo::SetReplace r = kvo::replaceFileSet(f.fresh());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.blockedBy, "Scene000.kvo1.kvoset");
  EXPECT_EQ(f.state(), "old");
  EXPECT_EQ(f.leftovers(), std::vector<std::string>{"Scene000.kvo1.kvoset"});
}

// The exact temporary names of the writers: a start removes these, and
// only these.
TEST(FileSet, TemporaryNamesAreOnlyThoseTheWritersMake) {
  WorkFolder dir;
  std::string made;
  {
    kvo::AtomicFile f(dir / "kvo01parm.bin");
    ASSERT_TRUE(f.ok());
    made = kvo::listDirectory(dir.path()).at(0);
  }
  EXPECT_TRUE(kvo::isTemporaryName(made)) << made;
  for (const char* yes : {"Scene000.kvo4.tmp.kvoa1B2c3", "x.tmp.kvoXXXXXX"})
    EXPECT_TRUE(kvo::isTemporaryName(yes)) << yes;
  for (const char* no : {"notes.tmpbackup", "report.tmp2024Q4", "Scene000.kvo4.tmpa1B2c3", ".tmp.kvoabcdef",
                         "a.tmp.kvoabcde", "a.tmp.kvoabcdefg", "a.tmp.kvoabc-ef", "sub/a.tmp.kvoabcdef",
                         "Scene000.kvo1.kvoset"})
    EXPECT_FALSE(kvo::isTemporaryName(no)) << no;
}

}  // namespace
