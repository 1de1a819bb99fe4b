// fuzz-libs: _kvo01man kvoPlatform
// The answers of the billboard, lane and drawn-line dialogs ("kwb15.out",
// "kwb13.out", "kwb13obn.out", "kwb14.out", "kwb16.out"), the first byte
// choosing which: any bytes give values within the ranges the keys store,
// or a refusal that changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <manipulators/SignDrawnLines.h>
#include <manipulators/SignStepKeys.h>
#include "fuzz_folder.h"

// Runs one of five answer readers per input. Each case presets the output with marker values,
// calls the reader, then checks the result on success or the untouched markers on refusal. The
// first three readers take the text from memory; the last two read it from a file put in the
// working folder first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace signedit;
  // The choice needs data[0], and with size 0 the length size - 1 would wrap to a huge value.
  if (size == 0) return 0;
  fuzzfolder::enter();
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      Kwb15Answer a;
      a.number = -77;
      // An empty return means the answer was accepted; znParseKwb13 reports the same way.
      if (znParseKwb15(text, a).empty()) {
        if (a.type != 'a' && a.type != 't' && a.type != 'g') std::abort();
        if (a.number < -1000000000LL || a.number > 1000000000LL) std::abort();
      } else if (a.number != -77) {
        std::abort();
      }
      break;
    }
    case 1: {
      Kwb13Answer a;
      a.code = 555;
      if (znParseKwb13(text, a).empty()) {
        if (!(a.code == -1 || (a.code >= 0 && a.code <= 3) || (a.code >= 98 && a.code <= 125))) std::abort();
        if (!(a.lawnByte == -1 || (a.lawnByte >= 0 && a.lawnByte <= 114))) std::abort();
        if (!(a.lawnCode == -1 || (a.lawnCode >= 951 && a.lawnCode <= 989))) std::abort();
      } else if (a.code != 555) {
        std::abort();
      }
      break;
    }
    case 2: {
      // The marker lies outside the 16-bit range checked below, so a success that leaves code
      // unset aborts too.
      int code = 12345678;
      if (znParseKwb13Obn(text, code)) {
        if (code < -32768 || code > 32767) std::abort();
      } else if (code != 12345678) {
        std::abort();
      }
      break;
    }
    case 3: {
      fuzzfolder::put("kwb14.out", text);
      DrawnLineState s;
      s.drwKind = -9;
      // Starts nonzero so that an accepted answer must be seen to clear it to 0.
      s.drwToLd2 = 7;
      if (znReadKwb14Result(s, "kwb14.out")) {
        if (s.drwKind < 1 || s.drwKind > 6 || s.drwToLd2 != 0) std::abort();
      } else if (s.drwKind != -9 || s.drwToLd2 != 7) {
        std::abort();
      }
      break;
    }
    default: {
      fuzzfolder::put("kwb16.out", text);
      short v[6] = {-3, -3, -3, -3, -3, -3};
      // Only a refusal is checked here: all six values must still be -3.
      if (!znReadKwb16Result(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], "kwb16.out"))
        for (short x : v)
          if (x != -3) std::abort();
      break;
    }
  }
  return 0;
}
