#pragma once
// What a hostile user puts where a reader expects a file: a link to a
// device, a FIFO, a folder, or a regular file of a given size. Each reader's
// test runs its table of these; a reader that blocked on one would show as
// the test's timeout.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace kvotest {

enum class NotAFile { DevZero, Fifo, Folder };

inline const char* nameOf(NotAFile k) {
  switch (k) {
    case NotAFile::DevZero: return "a link to /dev/zero";
    case NotAFile::Fifo: return "a FIFO";
    case NotAFile::Folder: return "a folder";
  }
  return "";
}

constexpr NotAFile kNotFiles[] = {NotAFile::DevZero, NotAFile::Fifo, NotAFile::Folder};

// Removes whatever stands at path (file, link, FIFO or folder).
inline void removeAny(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// Replaces path with the thing; false when it could not be made.
inline bool plant(const std::string& path, NotAFile k) {
  removeAny(path);
  switch (k) {
    case NotAFile::DevZero: return ::symlink("/dev/zero", path.c_str()) == 0;
    case NotAFile::Fifo: return ::mkfifo(path.c_str(), 0600) == 0;
    case NotAFile::Folder: return ::mkdir(path.c_str(), 0700) == 0;
  }
  return false;
}

// A regular file of size bytes, each of them fill.
inline bool plantSized(const std::string& path, std::size_t size, char fill = '1') {
  removeAny(path);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::string chunk(4096, fill);
  bool ok = true;
  for (std::size_t done = 0; ok && done < size; done += chunk.size())
    ok = std::fwrite(chunk.data(), 1, std::min(chunk.size(), size - done), f) == std::min(chunk.size(), size - done);
  return std::fclose(f) == 0 && ok;
}

// A hostile settings file: what it is, how it is put in the file's place
// and the numbered message its reader must give.
struct HostileCase {
  const char* what;
  std::function<bool()> plant;
  int message;
};

// The settings files a reader refuses unread with message 5: no regular
// file, or one of twice its size limit.
inline std::vector<HostileCase> unreadableFiles(const std::string& path, std::size_t limit) {
  std::vector<HostileCase> cases;
  for (NotAFile k : kNotFiles) cases.push_back({nameOf(k), [k, path] { return plant(path, k); }, 5});
  cases.push_back({"twice the limit", [path, limit] { return plantSized(path, 2 * limit, '#'); }, 5});
  return cases;
}

// The output holds numbered message n ("message n: ...") naming what.
inline bool saysMessage(const std::string& output, int n, const std::string& what) {
  const std::string head = "message " + std::to_string(n) + ": ";
  for (std::size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
    const std::size_t end = output.find('\n', at);
    if (output.substr(at, end == std::string::npos ? std::string::npos : end - at).find(what) != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace kvotest
