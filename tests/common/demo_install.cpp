/*
 * Makes one shared demo installation and gives tests private copies of it. The first caller builds
 * it under a file lock, in a side folder that is renamed into place when complete; later callers
 * find the folder and return at once. Copies share the large files through hard links, and the
 * terrain can then be removed from a copy.
 */
#include "demo_install.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace kvotest {
namespace {

constexpr std::uintmax_t kLinkFrom = 1u << 20;

// True only when the program exits normally with code 0. If it cannot be started, the child leaves
// with 127, which counts as failure.
bool runMakeDemo(const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    ::execl(KVO_TEST_MAKE_DEMO, KVO_TEST_MAKE_DEMO, dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Holds an exclusive lock on a file while it lives: parallel test
// programs make the installation once.
class FileLock {
 public:
  explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  // Closing the descriptor releases the lock. The lock file itself stays, so that later callers
  // lock the same one.
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string demoInstallation() {
  const std::string dir = KVO_TEST_DEMO_DIR;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return dir;
  fs::create_directories(fs::path(dir).parent_path(), ec);
  FileLock lock(dir + ".lock");
  // Asked again because another process may have finished the installation while this one waited
  // for the lock.
  if (fs::is_directory(dir, ec)) return dir;
  // Made aside and renamed: a half-made installation is never used.
  const std::string part = dir + ".part";
  // Clears what an interrupted run may have left behind.
  fs::remove_all(part, ec);
  if (!runMakeDemo(part)) {
    fs::remove_all(part, ec);
    return {};
  }
  fs::rename(part, dir, ec);
  return ec ? std::string() : dir;
}

// The target should hold none of these files yet, since linking or copying onto an existing one
// fails. Hard links also need both folders on one file system.
bool copyDemoInstallation(const std::string& dir) {
  const std::string from = demoInstallation();
  std::error_code ec;
  if (from.empty()) return false;
  fs::create_directories(dir, ec);
  if (ec) return false;
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path to = fs::path(dir) / fs::relative(it->path(), from);
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return false;
    // Links are tested first and copied as links, not followed. Of the plain files, one of 1048576
    // bytes is linked and one of 1048575 is copied.
    if (fs::is_symlink(st))
      fs::copy_symlink(it->path(), to, ec);
    else if (fs::is_directory(st))
      fs::create_directory(to, ec);
    else if (it->file_size(ec) >= kLinkFrom)
      fs::create_hard_link(it->path(), to, ec);
    else
      fs::copy_file(it->path(), to, ec);
    if (ec) return false;
  }
  return !ec;
}

void dropTerrain(const std::string& dir) {
  std::error_code ec;
  // Removes only this copy's name for the file; a hard-linked original keeps its data.
  fs::remove(fs::path(dir) / "Scene000.ive", ec);
  // The scenes a run copies into the working folder hold one too.
  const fs::path scenes = fs::path(dir) / "drive_d/dat_qvkvo/kvo_scene/Scenes";
  for (fs::directory_iterator it(scenes, ec), end; !ec && it != end; it.increment(ec)) {
    // Has its own error code, so a failed removal does not end the loop over the other scenes.
    std::error_code gone;
    fs::remove(it->path() / "Scene000.ive", gone);
  }
}

}  // namespace kvotest
