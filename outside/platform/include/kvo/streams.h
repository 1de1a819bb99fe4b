#pragma once
// Fixed-size reads from an open stream, for the readers that take one.
#include <cstddef>
#include <cstdio>
#include <string>

namespace kvo {

// Up to n bytes of an open stream from where it stands into out (replacing
// what out held); true when all n came. The stream readers take their
// fixed-size heads and records through this and decode them with
// kvo::ByteReader.
bool readStream(std::FILE* f, std::size_t n, std::string& out);
// The rest of an open stream into out (replacing what out held), for the
// readers handed a stream that parse its whole content: false when it
// holds more than limit bytes (out keeps the first limit) or a read fails.
bool readRest(std::FILE* f, std::string& out, std::size_t limit);

}  // namespace kvo
