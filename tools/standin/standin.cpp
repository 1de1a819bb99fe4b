// Stand-in for the outside dialog programs. It acts by the name it is run
// under and answers in the files the simulator reads:
//   vibor.exe  writes "_vibor.out" with $KVO_VIBOR_ANSWER (default "1":
//              go on with the run);
//   kwbNN.exe  keeps the settings as they are and ends with 0.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <kvo/files.h>

int main(int argc, char** argv) {
  std::string name = argc > 0 ? argv[0] : "";
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  if (name.rfind("vibor", 0) == 0) {
    const char* env = std::getenv("KVO_VIBOR_ANSWER");
    const std::string answer = env && *env ? env : "1";
    if (!kvo::writeFileAtomic("_vibor.out", answer + "\n")) {
      std::fprintf(stderr, "vibor: cannot write _vibor.out\n");
      return 2;
    }
    return 0;
  }
  if (name.rfind("kwb", 0) == 0 || name.rfind("kwm", 0) == 0) return 0;
  std::fprintf(stderr, "kvo_standin: no stand-in for '%s'\n", name.c_str());
  return 2;
}
