// fuzz-libs: _kvo1make kvoBytes kvoPlatform
// The street-network reader must refuse any damaged file with its message
// and never read or write outside its arrays; what it accepts must walk.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <kvo/bytes.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/NetworkCodec.h>
#include <scene/TaggedFile.h>
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty private working folder: no companion files, no dumps.
  fuzzfolder::enter();
  // A tag of the file family other than the network's own ends the process
  // by design; that path has its own test.
  if (size >= 4) {
    const std::int32_t tag = kvo::ByteReader(data, size).i32();
    if (tag != kvo1make::kSceneFileTag && Kvo1MakeClass::KVOchkPref(tag)) return 0;
  }
  std::FILE* f = size ? ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : std::tmpfile();
  if (!f) return 0;
  static Kvo1MakeClass model;
  const int r = model.KVOreadScene(1, "fuzz.kvo1", f);
  std::fclose(f);
  if (r == 0) {
    if (model.l_st < 1 || model.l_st > kvo1make::kSceneNetworkLimits.segments) std::abort();
    for (int i = 1; i <= model.l_st; ++i) {
      model.KVOchkW4last(i, -32768, 32767);
      int a, b;
      if (model.c1st[i] > 0) model.KVOfindUzelPair(1, i, &a, &b);
      model.KVOchk90otr(i, 1);
      model.KVOchk90otr(i, 2);
    }
  } else if (model.l_st != -1) {
    std::abort();  // a refused file leaves nothing behind
  }
  model.KVOfreeSt();
  return 0;
}
