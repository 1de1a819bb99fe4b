// Writes the trainer password file "tkrdat01.bin" in its salted-hash form,
// so that an installation keeps the password out of the clear.
//   kvo_trainer_password [--iterations N] <file>
// The password (digits, as the trainer types it) is read from standard
// input, without echo on a terminal; it never appears on the command line.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <instructor/TrainerPassword.h>
#include <kvo/files.h>

namespace {
int usage() {
  std::fprintf(stderr, "usage: kvo_trainer_password [--iterations N] <file>\n"
                       "       the password is read from standard input\n"
                       "       N is 1 to %d\n", tkr::kPasswordMaxIterations);
  return 2;
}

std::string readSecret() {
  const bool tty = isatty(STDIN_FILENO);
  termios old{};
  if (tty) {
    std::fprintf(stderr, "Password: ");
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}
}  // namespace

int main(int argc, char** argv) {
  int iterations = tkr::kPasswordDefaultIterations;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
      iterations = std::atoi(argv[++i]);
      if (iterations < 1 || iterations > tkr::kPasswordMaxIterations) return usage();
    } else if (file.empty() && argv[i][0] != '-') {
      file = argv[i];
    } else {
      return usage();
    }
  }
  if (file.empty()) return usage();
  std::string secret = readSecret();
  // The gate compares numbers: a password of zeros or with leading zeros
  // would not be the one the trainer types.
  const std::string refusal = tkr::newPasswordRefusal(secret);
  const long long value = refusal.empty() ? std::atoll(secret.c_str()) : -1;
  std::fill(secret.begin(), secret.end(), '\0');
  if (!refusal.empty()) {
    std::fprintf(stderr, "kvo_trainer_password: %s\n", refusal.c_str());
    return 2;
  }
  const QByteArray bytes = tkr::TrainerPassword::hashedFile(static_cast<std::int32_t>(value), iterations);
  if (!kvo::writeFileAtomic(file, std::string(bytes.constData(), static_cast<size_t>(bytes.size())))) {
    std::fprintf(stderr, "kvo_trainer_password: cannot write %s\n", file.c_str());
    return 1;
  }
  std::fprintf(stderr, "kvo_trainer_password: written %s\n", file.c_str());
  return 0;
}
