#pragma once
// The small companion files of a street network, parsed from their bytes.
// A parse answers false with the numbered message and text that refuse the
// file, and no records; the scene model's readers show it and end the
// process. A file cut short is refused so too (message 5 and the file's
// name): the road builder never works from a part of it.
#include <cstdint>
#include <string>
#include <vector>

#include <scene/StopCodec.h>

namespace kvo1make {

struct FileFault {
  int box = 0;  // message number, 0 = none
  std::string text;
  // Records a refusal; answers false for the reader to return.
  bool refuse(int b, const char* t) {
    box = b;
    text = t;
    return false;
  }
  // Shows the message of a file another reader takes cut short, when it
  // has one.
  void showCut() const;
};

// "Scene000.tas": stops and courtyard entrances, by its codec.
bool parseTas(const std::string& bytes, std::vector<TasRecord>& out, FileFault& fault);

// "Scene000.cms" by its codec: straight crossing lines across the segments
// 1..segments.
struct CmsLine {
  std::int16_t seg;
  float x1, y1, x2, y2;
};
bool parseCms(const std::string& bytes, int segments, std::vector<CmsLine>& out, FileFault& fault);

// Reads a companion file of the working folder whole; false when it is
// missing. One that is there but no regular file, or too large, ends the
// process with message 5.
bool readCompanionFile(const char* name, std::string& bytes);

// The first line of a text file of the working folder as fgets reads it
// with a buffer of 81 bytes, its line end kept; false when missing (or
// refused, after message 5) or empty.
bool readFirstLine(const char* name, std::string& line);

}  // namespace kvo1make
