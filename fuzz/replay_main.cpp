// Replays a fuzz corpus without libFuzzer: every file named on the command
// line (or found in a folder named there) goes through the target once.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Turns the paths on the command line into calls of the linked target: main expands a folder one
// level deep, and runFile loads a file whole and makes the call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
int runFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot open %s\n", path.c_str());
    return 1;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The return value is ignored: a failed check in a target aborts, which ends the whole replay at
  // that file.
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  int files = 0, failures = 0;
  for (int i = 1; i < argc; ++i) {
    struct stat st;
    if (::stat(argv[i], &st) != 0) {
      std::fprintf(stderr, "replay: no such input %s\n", argv[i]);
      // A missing path stops the replay at once, while a file that cannot be opened is only
      // counted and the rest still run.
      return 1;
    }
    if (S_ISDIR(st.st_mode)) {
      if (DIR* d = ::opendir(argv[i])) {
        while (dirent* e = ::readdir(d)) {
          const std::string name = e->d_name;
          if (name == "." || name == "..") continue;
          failures += runFile(std::string(argv[i]) + "/" + name);
          ++files;
        }
        ::closedir(d);
      }
    } else {
      failures += runFile(argv[i]);
      ++files;
    }
  }
  std::printf("replayed %d inputs\n", files);
  return failures ? 1 : 0;
}
