// fuzz-libs: vornMake
// The record-file reader: any bytes are read without a crash or a read
// beyond them, and what was read writes back to bytes that read the same.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <roadnet/StateRecorder.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::ostringstream sink;
  static bool quiet = [] {
    std::cout.rdbuf(sink.rdbuf());
    std::cerr.rdbuf(sink.rdbuf());
    return true;
  }();
  (void)quiet;
  sink.str(std::string());

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  osg::ref_ptr<StateRecorder> r = new StateRecorder();
  StateRecorder::FrameList frames;
  if (!r->parse(bytes, "fuzz.b", frames)) return 0;
  const std::string once = r->serialize(frames);

  osg::ref_ptr<StateRecorder> again = new StateRecorder();
  StateRecorder::FrameList frames2;
  if (!again->parse(once, "fuzz.b", frames2) || again->serialize(frames2) != once) std::abort();
  return 0;
}
