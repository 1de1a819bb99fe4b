/*
 * Turns Windows-style paths into ones this system can open. A path has its backslashes turned to
 * slashes, its drive letter swapped for a folder and, when the result does not exist as spelled,
 * each part looked up without regard to case. Content names pass a containment check first and are
 * then joined to their root. The install folder and the drive folders are worked out on first use
 * and kept under one mutex until resetPathRoots forgets them.
 */
#include <kvo/paths.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace kvo {
namespace {

std::mutex g_mutex;
std::string g_install;
std::map<char, std::string> g_drives;

bool exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

bool equalsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Empty parts are kept: "/a/b" gives "", "a", "b", and the empty first part is how
// findCaseInsensitive knows an absolute path.
std::vector<std::string> splitSlash(const std::string& p) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : p) {
    if (c == '/') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

std::string slashes(std::string p) {
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

bool hasDrive(const std::string& p) {
  return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

}  // namespace

// The answer is cached, so a later change of KVO_HOME or of the working folder shows only after
// resetPathRoots. Trailing slashes are cut, but a lone "/" stays.
std::string installRoot() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_install.empty()) {
    const char* env = std::getenv("KVO_HOME");
    if (env && *env) {
      g_install = env;
    } else {
      char buf[4096];
      g_install = ::getcwd(buf, sizeof buf) ? buf : ".";
    }
    while (g_install.size() > 1 && g_install.back() == '/') g_install.pop_back();
  }
  return g_install;
}

std::string driveRoot(char letter) {
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  {
    // The lock ends with this block because installRoot below takes the same mutex, which is not
    // recursive: holding it across that call would deadlock.
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_drives.find(up);
    if (it != g_drives.end()) return it->second;
  }
  std::string root;
  const std::string var = std::string("KVO_DRIVE_") + up;
  const char* env = std::getenv(var.c_str());
  if (env && *env) {
    root = env;
  } else {
    root = installRoot() + "/drive_" +
           static_cast<char>(std::tolower(static_cast<unsigned char>(up)));
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::lock_guard<std::mutex> lock(g_mutex);
  g_drives[up] = root;
  return root;
}

void resetPathRoots() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_install.clear();
  g_drives.clear();
}

// Always returns a path, whether or not it exists. From the first part that matches nothing, the
// rest is appended as given, so a file about to be created still lands in the existing folders.
std::string findCaseInsensitive(const std::string& path) {
  if (path.empty() || exists(path)) return path;
  const std::vector<std::string> parts = splitSlash(path);
  std::string out;
  size_t i = 0;
  if (!parts.empty() && parts[0].empty()) {  // absolute
    out = "/";
    i = 1;
  }
  bool found = true;  // every component so far exists
  for (; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string candidate = part;
    // Empty, "." and ".." parts are copied without a lookup.
    if (found && !part.empty() && part != "." && part != "..") {
      const std::string dir = out.empty() ? "." : out;
      const std::string exact = (out.empty() || out.back() == '/') ? out + part : out + "/" + part;
      if (!exists(exact)) {
        found = false;
        if (DIR* d = ::opendir(dir.c_str())) {
          std::vector<std::string> matches;
          while (dirent* e = ::readdir(d))
            if (equalsNoCase(e->d_name, part)) matches.push_back(e->d_name);
          ::closedir(d);
          if (!matches.empty()) {
            // Several spellings of one name: take the first in byte order,
            // so the answer never depends on the directory's order.
            std::string best = matches[0];
            for (const auto& m : matches)
              if (m < best) best = m;
            candidate = best;
            found = true;
          }
        }
      }
    }
    if (!out.empty() && out.back() != '/') out += '/';
    out += candidate;
  }
  return out;
}

// With the install root "/opt/k" and no KVO_DRIVE_C set, "C:\Data\x.txt" becomes
// "/opt/k/drive_c/Data/x.txt", with case then matched to the disk.
std::string nativePath(const std::string& path) {
  std::string p = slashes(path);
  if (hasDrive(p)) {
    std::string rest = p.substr(2);
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    p = driveRoot(p[0]) + "/" + rest;
  }
  return findCaseInsensitive(p);
}

// Judged from the text alone: "a/../b" is refused although it would stay inside, while "..x"
// passes because only a whole part ".." counts.
bool isContainedName(const std::string& name) {
  if (name.empty()) return false;
  const std::string p = slashes(name);
  if (p[0] == '/' || hasDrive(p) || p.find(':') != std::string::npos) return false;
  for (const std::string& part : splitSlash(p))
    if (part == "..") return false;
  return true;
}

std::optional<std::string> contentPath(const std::string& root, const std::string& name) {
  if (!isContainedName(name)) return std::nullopt;
  std::string r = slashes(root);
  if (!r.empty() && r.back() != '/') r += '/';
  // The joined path is converted as one, so the root itself may carry a drive letter. An empty
  // root leaves the name relative to the working folder.
  return nativePath(r + slashes(name));
}

}  // namespace kvo
