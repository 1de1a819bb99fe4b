// Stand-in for the updater programs of an update package. Copied into a
// package as "qv-update.exe" or "qvuser-update.exe"; it records that it ran
// (its name and folder) in "updater_ran.txt" of its working folder.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const char* name = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
  name = name ? name + 1 : (argc > 0 ? argv[0] : "updater");
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) std::strcpy(cwd, ".");
  std::FILE* f = std::fopen("updater_ran.txt", "a");
  if (!f) return 1;
  std::fprintf(f, "%s %s\n", name, cwd);
  std::printf("%s: update done\n", name);
  return std::fclose(f) == 0 ? 0 : 1;
}
