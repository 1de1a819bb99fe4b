#pragma once
// The head of the editor's tagged files and the run of fixed-size records
// after it, parsed before any table changes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <kvo/bytes.h>
#include <scene/TaggedFile.h>

namespace planedit {

// What a tag says for a file whose tag is want: 0 accepted, else the
// message that refuses it (notFamily, or otherKind for a tag of another
// scene file).
inline int tagRefusal(std::int32_t tag, std::int32_t want, int notFamily, int otherKind) {
  switch (kvo1make::checkFileTag(tag, want)) {
    case kvo1make::FileTag::Ok: return 0;
    case kvo1make::FileTag::OtherKind: return otherKind;
    default: return notFamily;
  }
}

// A run of count records of size bytes from in: how many of them are whole
// (all, unless the bytes end first).
inline std::size_t wholeRecords(const kvo::ByteReader& in, std::int64_t count, std::size_t size) {
  if (count <= 0) return 0;
  const std::size_t held = in.remaining() / size;
  return static_cast<std::uint64_t>(count) < held ? static_cast<std::size_t>(count) : held;
}

// Records whose state byte is not kDeleted, for the writers' counts.
template <class Entries, class Live>
int liveCount(const Entries& e, int last, Live live) {
  int n = 0;
  for (int i = 0; i <= last; ++i)
    if (live(e[i])) ++n;
  return n;
}

}  // namespace planedit
