// fuzz-libs: _kvo01man kvoPlatform
// The RAC and suspended-sign dialogs' answers ("kwb12.out", "kwb11.out"):
// any bytes give a lane and a model type of one digit and a plain flag, so
// the lane with its flag still fits the record's byte; a file short of three
// lines or without digits where they belong is refused, stays, and changes
// nothing; a read one is removed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <kvo/files.h>
#include <manipulators/SignRac.h>
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace signedit;
  fuzzfolder::enter();
  const char* name = size > 0 && (data[0] & 1) ? "kwb11.out" : "kwb12.out";
  fuzzfolder::put(name, std::string(reinterpret_cast<const char*>(data), size));
  SignAnswer a;
  a.lane = -5;
  a.flag = 9;
  a.model = -5;
  switch (znReadSignAnswer(name, a)) {
    case SignAnswerRead::Done:
      if (a.lane < 0 || a.lane > 9 || a.model < 0 || a.model > 9 || a.flag > 1) std::abort();
      if (a.lane + 100 * a.flag > 127) std::abort();
      if (kvo::fileExists(name)) std::abort();
      break;
    case SignAnswerRead::Refused:
      if (a.lane != -5 || a.flag != 9 || a.model != -5) std::abort();
      if (!kvo::fileExists(name)) std::abort();
      std::remove(name);
      break;
    case SignAnswerRead::Missing: std::abort();
  }
  return 0;
}
