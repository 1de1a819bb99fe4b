// fuzz-libs: _kvo01man kvoPlatform
// The label dialog's answer ("kwb07.out"): any bytes leave the two label
// switches exclusive and the width limit a plain flag; a file short of a
// whole answer is removed and changes nothing, a whole one stays.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <kvo/files.h>
#include <manipulators/SignNameChains.h>
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace signedit;
  fuzzfolder::enter();
  fuzzfolder::put("kwb07.out", std::string(reinterpret_cast<const char*>(data), size));
  SignEditorState s;
  const SignEditorState before = s;
  znReadKwb07Result(s);
  const bool whole = size >= 24;
  if (kvo::fileExists("kwb07.out") != whole) std::abort();
  if (s.znLabelEverySegment + s.znLabelAlternate != 1) std::abort();
  if (s.znLabelLimitByWidth > 1) std::abort();
  if (!whole && (s.znLabelMinSize != before.znLabelMinSize || s.znLabelMaxSize != before.znLabelMaxSize ||
                 s.znLabelEverySegment != before.znLabelEverySegment ||
                 s.znLabelLimitByWidth != before.znLabelLimitByWidth ||
                 s.znLabelColourScheme != before.znLabelColourScheme))
    std::abort();
  return 0;
}
