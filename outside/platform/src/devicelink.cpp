/*
 * Links processes of one account through record sockets and lock files kept in a private run
 * folder under the install root. Socket and lock paths both come from runFolder, which makes and
 * checks the folder on each call; a refused folder gives an empty path, and the operation that
 * asked fails. One side accepts a single connection under a name, the other connects to that name
 * and checks who listens. From then on whole records pass over the one descriptor that a
 * RecordSocket owns.
 */
#include <kvo/devicelink.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <kvo/paths.h>

extern char** environ;

namespace kvo {

bool privateFolder(const std::string& path, std::string* why) {
  auto refuse = [&](const std::string& reason) {
    if (why) *why = path + ": " + reason;
    return false;
  };
  // A failed mkdir is no refusal yet, as the folder may already exist. Its errno is kept because
  // lstat overwrites errno, and it names the real reason when nothing is there.
  const int made = ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
  struct stat st {};
  // lstat does not follow a symbolic link, so a link to a folder is refused as "not a folder".
  if (::lstat(path.c_str(), &st) != 0)
    return refuse(std::string("cannot be made (") + std::strerror(made != 0 ? made : errno) + ")");
  if (!S_ISDIR(st.st_mode)) return refuse("not a folder");
  if (st.st_uid != ::getuid()) return refuse("belongs to another account (uid " + std::to_string(st.st_uid) + ")");
  // Mode 0755 leaves 0055 under the mask, so the folder is narrowed to 0700; mode 0700 leaves 0
  // and skips the chmod.
  if ((st.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0)
    return refuse(std::string("cannot be closed to other accounts (") + std::strerror(errno) + ")");
  return true;
}

std::string runFolder(std::string* why) {
  std::string dir = installRoot();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  dir += "run";
  return privateFolder(dir, why) ? dir : "";
}

std::string linkSocketPath(const std::string& name) {
  const std::string dir = runFolder();
  return dir.empty() ? "" : dir + "/" + name + ".sock";
}

std::string linkLockPath(const std::string& name) {
  const std::string dir = runFolder();
  return dir.empty() ? "" : dir + "/" + name + ".lock";
}

// The lock lasts as long as the open descriptor, so the kernel drops it even when the holder
// crashes. LOCK_NB makes a second holder fail at once instead of waiting. An object that already
// holds a lock answers true without looking at name.
bool AliveLock::acquire(const std::string& name) {
  if (fd_ >= 0) return true;
  const std::string path = linkLockPath(name);
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

// The file stays on disk: the lock on it, not its presence, shows that a holder is alive.
void AliveLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

pid_t startDeviceProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& logFile) {
  const std::string path = program.find('/') == std::string::npos ? "./" + program : program;
  std::vector<std::string> store{path};
  store.insert(store.end(), args.begin(), args.end());
  // argv points into the strings of store, so store must be complete before this loop and
  // unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order added: stdout must already be the log file when stderr is made a
  // copy of it.
  posix_spawn_file_actions_adddup2(&fa, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

namespace {

bool socketAddress(const std::string& name, sockaddr_un& addr, int& error) {
  const std::string path = linkSocketPath(name);
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty()) {
    error = EACCES;
    return false;
  }
  // The >= keeps one byte for the closing zero that the memcpy below copies too.
  if (path.size() >= sizeof addr.sun_path) {
    error = ENAMETOOLONG;
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A new record socket and the address of the link `name`; -1 (with the
// reason in error) when either cannot be had.
int newSocket(const std::string& name, sockaddr_un& addr, int& error) {
  if (!socketAddress(name, addr, error)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) error = errno;
  return fd;
}

// Waits for fd to become readable; ms < 0 without end. False on timeout.
bool waitReadable(int fd, int ms, int& error) {
  // poll also answers above 0 for a hang-up or an error, so true means only that the next call
  // will not block; that call reports what happened.
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int r = ::poll(&p, 1, ms);
    if (r > 0) return true;
    if (r == 0) {
      error = EAGAIN;
      return false;
    }
    if (errno != EINTR) {
      error = errno;
      return false;
    }
  }
}

}  // namespace

RecordSocket::RecordSocket(RecordSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

RecordSocket& RecordSocket::operator=(RecordSocket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void RecordSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RecordSocket::connect(const std::string& name, pid_t peer, int& error) {
  close();
  sockaddr_un addr;
  const int fd = newSocket(name, addr, error);
  if (fd < 0) return false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    error = errno;
    ::close(fd);
    return false;
  }
  // The kernel supplies these credentials, so the listener cannot choose them. A peer of 0 or less
  // accepts any process of this account.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid() ||
      (peer > 0 && cred.pid != peer)) {
    error = EPERM;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

// Serves one connection. A socket file left by an earlier run is removed first, since bind fails
// on an existing name; the listener and its name go again after the accept or the timeout.
bool RecordSocket::listenAndAccept(const std::string& name, double seconds, int& error) {
  close();
  sockaddr_un addr;
  const int fd = newSocket(name, addr, error);
  if (fd < 0) return false;
  ::unlink(addr.sun_path);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
    error = errno;
    ::close(fd);
    return false;
  }
  const bool ready = waitReadable(fd, seconds < 0 ? -1 : static_cast<int>(seconds * 1000), error);
  const int conn = ready ? ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  if (ready && conn < 0) error = errno;
  ::close(fd);
  ::unlink(addr.sun_path);
  if (conn < 0) return false;
  fd_ = conn;
  return true;
}

long RecordSocket::send(const void* data, std::size_t size, int& error) {
  if (fd_ < 0) {
    error = EBADF;
    return -1;
  }
  for (;;) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE that would end
    // the process.
    const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

long RecordSocket::receive(void* data, std::size_t size, double waitSeconds, int& error) {
  if (fd_ < 0) {
    error = EBADF;
    return -1;
  }
  // Zero seconds skips the poll, and recv then fails with EAGAIN when nothing is queued; a
  // negative value waits without end.
  if (waitSeconds != 0 && !waitReadable(fd_, waitSeconds < 0 ? -1 : static_cast<int>(waitSeconds * 1000), error))
    return -1;
  for (;;) {
    // MSG_TRUNC answers the record's full length: a 100-byte record read into 64 bytes gives 100,
    // so a result above size means that the tail was lost.
    const ssize_t n = ::recv(fd_, data, size, MSG_DONTWAIT | MSG_TRUNC);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

}  // namespace kvo
