// kvo_launcher: stands in for the launcher outside the system. It starts the
// instructor's set-up program tkr05 in the simulator's working folder, reads
// the code it leaves in "tkr_out.txt" and acts on it:
//
//   0    leave                      the launcher ends (status 0)
//   1    back                       the launcher ends (status 1)
//   3    leave after an error       the launcher ends (status 3)
//   101  start a city run           runs _kvo01con, then tkr05 again
//   102  start an exam-ground run   runs perak_1, then tkr05 again
//
//   kvo_launcher [working-folder]
//
// The programs are looked for in $KVO_BIN, else beside the launcher. Its
// own failures (a program missing, a code it does not know) end it with
// status 2.
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/process.h>

namespace {

std::string programDir() {
  if (const char* env = std::getenv("KVO_BIN"); env && *env) return env;
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string self(buf, static_cast<size_t>(n));
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

std::string workingFolder(int argc, char** argv) {
  if (argc >= 2) return argv[1];
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? buf : ".";
}

bool runnable(const std::string& path) {
  return !kvo::isDirectory(path) && ::access(path.c_str(), X_OK) == 0;
}

// The code in "tkr_out.txt": one decimal number. -1 when the file is
// missing, -2 when it holds anything else.
int readCode(const std::string& file) {
  std::string text;
  if (!kvo::readFile(file, text)) return -1;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (text.empty() || text.size() > 6) return -2;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -2;
  return std::atoi(text.c_str());
}

int fail(const std::string& text) {
  std::fprintf(stderr, "kvo_launcher: %s\n", text.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: kvo_launcher [working-folder]\n");
    return 2;
  }
  const std::string work = workingFolder(argc, argv);
  if (!kvo::isDirectory(work)) return fail("the working folder " + work + " does not exist");
  const std::string bin = programDir();
  const std::string setup = bin + "/tkr05";
  kvo::ProcessOptions in;
  in.workDir = work;

  for (;;) {
    if (!runnable(setup)) return fail("the set-up program is missing: " + setup);
    // An answer left from an earlier start must never count as this one's.
    const std::string codeFile = kvo::findCaseInsensitive(work + "/tkr_out.txt");
    if (kvo::fileExists(codeFile) && std::remove(codeFile.c_str()) != 0)
      return fail("cannot remove the old " + codeFile);

    std::printf("kvo_launcher: starting %s in %s\n", setup.c_str(), work.c_str());
    std::fflush(stdout);
    const int status = kvo::runProcess(setup, {}, in);
    if (status < 0) return fail("cannot start " + setup);
    if (status != 0) {
      std::fprintf(stderr, "kvo_launcher: tkr05 ended with status %d; leaving after an error\n",
                   status);
      return 3;
    }

    const int code = readCode(kvo::findCaseInsensitive(work + "/tkr_out.txt"));
    const char* program = nullptr;
    switch (code) {
      case -1:
        std::printf("kvo_launcher: tkr05 closed without an answer; leaving\n");
        return 0;
      case 0:
        std::printf("kvo_launcher: leave\n");
        return 0;
      case 1:
        std::printf("kvo_launcher: back\n");
        return 1;
      case 3:
        std::fprintf(stderr, "kvo_launcher: tkr05 ended after an error; leaving\n");
        return 3;
      case 101:
        program = "_kvo01con";
        break;
      case 102:
        program = "perak_1";
        break;
      default:
        return fail("tkr_out.txt holds no code the launcher knows");
    }

    const std::string simulator = bin + "/" + program;
    if (!runnable(simulator))
      return fail(std::string("code ") + std::to_string(code) + " asks for the simulator program " +
                  program + ", which is missing: " + simulator);
    std::printf("kvo_launcher: starting %s in %s\n", simulator.c_str(), work.c_str());
    std::fflush(stdout);
    const int simStatus = kvo::runProcess(simulator, {}, in);
    if (simStatus < 0) return fail("cannot start " + simulator);
    if (simStatus != 0)
      std::fprintf(stderr, "kvo_launcher: %s ended with status %d\n", program, simStatus);
    // Back to the panel, which takes in the results of the run.
  }
}
