// fuzz-libs: vornCluster kvoPlatform
// A frame from the network must never crash its decoder or the stream
// readers after it, and what the decoder accepts must encode to the same
// bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <cluster/ClusterFrame.h>
#include <cluster/DataConverter.h>
#include <cluster/VornCluster.h>
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The cluster layer keeps its log in the working folder.
  fuzzfolder::enter();
  vorn::FramePayload f;
  if (!vorn::decodeFrame(data, size, f)) return 0;
  if (vorn::encodeFrame(f) != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
  // Readers take whatever a stream holds; short streams answer zeros.
  for (const std::string& o : f.objects) {
    DataConverter c;
    c.load(o);
    osg::ref_ptr<ClusterAction> a = new ClusterAction;
    a->read(&c);
    c.load(o);
    c.read1();
    c.read2();
    c.readVec3();
    c.readQuat();
    c.readMatrix();
    c.read8();
  }
  for (const vorn::FrameAction& fa : f.actions) {
    osg::ref_ptr<ClusterAction> a =
        new ClusterAction(fa.id, fa.data.data(), static_cast<int>(fa.data.size()));
    if (a->size != static_cast<int>(fa.data.size())) std::abort();
  }
  return 0;
}
