#include "codec/RecordFiles.h"

namespace kvo1make {

int refusalBox(RecordRefusal r) {
  switch (r) {
    case RecordRefusal::None: return 0;
    case RecordRefusal::Cut: return 5;
    default: return 7;
  }
}

namespace codec {

RecordRefusal checkHead(std::string_view bytes, std::size_t recordSize, std::size_t most,
                  std::size_t& count) {
  // The count against the length first (a file is whole or refused), then
  // against the tables.
  switch (checkRecordHead(bytes, kSceneFileTag, recordSize, count)) {
    case RecordHead::Ok: break;
    case RecordHead::NotFamily: return RecordRefusal::NotFamily;
    case RecordHead::OtherKind: return RecordRefusal::OtherKind;
    default: return RecordRefusal::Cut;
  }
  if (count > most) {
    count = 0;
    return RecordRefusal::TooMany;
  }
  return RecordRefusal::None;
}

}  // namespace codec
}  // namespace kvo1make
