#include "codec/RecordFiles.h"

#include <kvo/bytes.h>

namespace kvo1make {

int refusalBox(RecordRefusal r) {
  switch (r) {
    case RecordRefusal::None: return 0;
    case RecordRefusal::Cut: return 5;
    default: return 7;
  }
}

namespace codec {

RecordRefusal checkHead(std::string_view bytes, std::int32_t tag, std::size_t recordSize, std::size_t most,
                        std::size_t& count) {
  const RecordHead head = checkRecordHead(bytes, tag, recordSize, count);
  switch (head) {
    case RecordHead::Ok:
    case RecordHead::Short: break;
    case RecordHead::NotFamily: return RecordRefusal::NotFamily;
    case RecordHead::OtherKind: return RecordRefusal::OtherKind;
    default: count = 0; return RecordRefusal::Cut;  // the head itself is cut
  }
  // The count against the tables first: a count no table holds is no file
  // an editor wrote, cut or not.
  const std::int32_t last = kvo::ByteReader(bytes).i32At(4);
  if (last >= 0 && static_cast<std::size_t>(last) >= most) {
    count = 0;
    return RecordRefusal::TooMany;
  }
  return head == RecordHead::Short ? RecordRefusal::Cut : RecordRefusal::None;
}

}  // namespace codec
}  // namespace kvo1make
