/*
 * Classifies a scene file by the 32-bit tag at its head and works out how many records it can
 * supply. checkRecordHead builds on the tag check, then compares the last index after the tag with
 * the bytes that remain.
 */
#include <scene/TaggedFile.h>

#include <string>

#include <kvo/bytes.h>

namespace kvo1make {

// Compares leading decimal digits, so 351601 and 3516042 both belong, while a negative number
// fails on its sign.
bool isSceneFileTag(std::int32_t tag) { return std::to_string(tag).compare(0, 5, "35160") == 0; }

FileTag checkFileTag(std::int32_t tag, std::int32_t want) {
  if (!isSceneFileTag(tag)) return FileTag::NotFamily;
  return tag == want ? FileTag::Ok : FileTag::OtherKind;
}

FileTag checkFileTag(std::string_view bytes, std::int32_t want) {
  kvo::ByteReader in(bytes);
  const std::int32_t tag = in.i32();
  return in.ok() ? checkFileTag(tag, want) : FileTag::Short;
}

RecordHead checkRecordHead(std::string_view bytes, std::int32_t want, std::size_t recordSize,
                           std::size_t& count) {
  count = 0;
  switch (checkFileTag(bytes, want)) {
    case FileTag::Short: return RecordHead::NoTag;
    case FileTag::NotFamily: return RecordHead::NotFamily;
    case FileTag::OtherKind: return RecordHead::OtherKind;
    case FileTag::Ok: break;
  }
  kvo::ByteReader in(bytes);
  in.skip(4);
  const std::int32_t last = in.i32();
  if (!in.ok()) return RecordHead::NoIndex;
  // A negative last index means no records; 4 means five.
  const std::size_t n = last < 0 ? 0 : static_cast<std::size_t>(last) + 1;
  // Dividing avoids an overflow in n * recordSize. With 25 bytes left and records of 10, an index
  // promising 3 gives Short and a count of 2. A recordSize of 0 skips the check.
  if (recordSize > 0 && n > in.remaining() / recordSize) {
    count = in.remaining() / recordSize;
    return RecordHead::Short;
  }
  count = n;
  return RecordHead::Ok;
}

}  // namespace kvo1make
