// fuzz-libs: kvoTrainerPassword
// Any bytes as the trainer password file: refused or read, never a crash;
// a file that reads compares a typed number without trouble.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <instructor/TrainerPassword.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const tkr::TrainerPassword p = tkr::TrainerPassword::parse(bytes);
  if (p.status() == tkr::TrainerPassword::Status::Ok && p.iterations() <= 1000) {
    p.matches(QStringLiteral("0"));
    p.matches(QStringLiteral("0123456789"));
  }
  if (p.status() != tkr::TrainerPassword::Status::Ok && p.matches(QString())) std::abort();
  return 0;
}
