// fuzz-libs: vornMake
// The crossing-file reader and the light heads built from any record: no
// crash and no read beyond the records, whatever their bytes.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include <roadnet/TrafficLightModels.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::ostringstream sink;
  // The initializer of a static runs once, so the stream is redirected only on the first input.
  static bool quiet = [] {
    std::cout.rdbuf(sink.rdbuf());
    return true;
  }();
  (void)quiet;
  sink.str(std::string());

  std::FILE* f = std::tmpfile();
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::rewind(f);
  const std::vector<CrossingRecord> records = readCrossingRecords(f);
  std::fclose(f);
  // The division drops a partial record at the end, and the reader must do the same.
  if (records.size() != size / CrossingRecord::kSize) __builtin_trap();

  // Any model name gives a new empty group, so no model files are needed.
  ModelLoader load = [](const std::string&) -> osg::Node* { return new osg::Group; };
  for (size_t k = 0; k < records.size() && k < 8; ++k) {
    ApproachFacts facts;
    // The facts come from the record's own byte 255, one bit each, so the input steers them too:
    // 37 is 1 + 4 + 32 and sets direction, hasLeft and rightRed.
    const std::uint8_t b = records[k].u8(255);
    facts.direction = b & 1;
    facts.hasPaired = b & 2;
    facts.hasLeft = b & 4;
    facts.hasIsland = b & 8;
    facts.arrows.leftGreen = b & 16;
    facts.arrows.rightRed = b & 32;
    osg::ref_ptr<osg::Group> corner = new osg::Group;
    buildApproachHeads(records[k], facts, LightLodSettings(), load, corner.get(), ApproachHeadHooks());
  }
  return 0;
}
