#include "codec/RecordFiles.h"

namespace kvo1make {

int refusalBox(Refusal r) {
  switch (r) {
    case Refusal::None: return 0;
    case Refusal::Cut: return 5;
    default: return 7;
  }
}

namespace codec {

Refusal checkHead(std::string_view bytes, std::size_t recordSize, std::size_t most,
                  std::size_t& count) {
  // The count against the length first (a file is whole or refused), then
  // against the tables.
  switch (checkRecordHead(bytes, kSceneFileTag, recordSize, count)) {
    case RecordHead::Ok: break;
    case RecordHead::NotFamily: return Refusal::NotFamily;
    case RecordHead::OtherKind: return Refusal::OtherKind;
    default: return Refusal::Cut;
  }
  if (count > most) {
    count = 0;
    return Refusal::TooMany;
  }
  return Refusal::None;
}

}  // namespace codec
}  // namespace kvo1make
