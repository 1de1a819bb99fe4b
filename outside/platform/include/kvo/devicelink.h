#pragma once
// Links to local device programs: a record socket, an alive lock and the
// start of the program. The socket is a Unix-domain SOCK_SEQPACKET socket
// in the installation's private run folder, so every send is one record and
// a record of the wrong size is seen whole, never mixed into the next. The
// alive lock is an exclusive flock on a lock file of the same folder: the
// simulator holds it while it runs, a device program that gets it knows the
// simulator has gone. Every descriptor is close-on-exec and no write raises
// SIGPIPE.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kvo {

// A folder at path that only this account may enter, made with mode 0700
// when missing. False, with the reason in why, when it cannot be made, is
// no folder (a link is none), belongs to another account or cannot be
// closed to the others.
bool privateFolder(const std::string& path, std::string* why = nullptr);
// "<installRoot>/run" as privateFolder makes it; "" (the reason in why)
// when it is no such folder.
std::string runFolder(std::string* why = nullptr);
// The socket and lock file of a link name in the run folder ("" without one).
std::string linkSocketPath(const std::string& name);
std::string linkLockPath(const std::string& name);

// Exclusive lock on the lock file of a name, never waiting.
class AliveLock {
 public:
  AliveLock() = default;
  ~AliveLock() { release(); }
  AliveLock(const AliveLock&) = delete;
  AliveLock& operator=(const AliveLock&) = delete;

  // True when this object now holds the lock; false when another holder
  // has it or the file cannot be made.
  bool acquire(const std::string& name);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Starts a device program from its path in the working folder (never
// searched on PATH, never through a shell), standard input from /dev/null,
// output and errors to logFile (created anew). Answers the pid or -1.
pid_t startDeviceProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& logFile);

// One end of a record socket.
class RecordSocket {
 public:
  RecordSocket() = default;
  ~RecordSocket() { close(); }
  RecordSocket(const RecordSocket&) = delete;
  RecordSocket& operator=(const RecordSocket&) = delete;
  RecordSocket(RecordSocket&& other) noexcept;
  RecordSocket& operator=(RecordSocket&& other) noexcept;

  // Driver side: connects to the socket of name and keeps the connection
  // only when its listener is process peer (peer <= 0: any process of ours).
  // On failure answers false with errno's value in error.
  bool connect(const std::string& name, pid_t peer, int& error);
  // Device side: listens under name (replacing a stale socket) and takes
  // the first connection within seconds.
  bool listenAndAccept(const std::string& name, double seconds, int& error);

  // Sends one record; answers its size or -1 (error set).
  long send(const void* data, std::size_t size, int& error);
  // Takes one record into data (at most size bytes are kept). waitSeconds
  // 0 does not wait, below 0 waits without end. Answers the record's whole
  // length (above size for an oversized one), 0 when the other end has
  // gone, -1 on failure or when nothing came in time (error EAGAIN).
  long receive(void* data, std::size_t size, double waitSeconds, int& error);

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void close();

 private:
  int fd_ = -1;
};

}  // namespace kvo
