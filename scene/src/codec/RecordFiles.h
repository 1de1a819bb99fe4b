#pragma once
// The run of fixed-size records after the head of a record file, decoded
// and encoded one record at a time by the codec of the kind; and the
// int16 lists with index ranges into them that several files carry.
#include <string>
#include <string_view>
#include <vector>

#include <kvo/bytes.h>
#include <scene/RecordCodec.h>

namespace kvo1make::codec {

// The refusal of a record file's head. On None, count is the number of
// records, every one of them in bytes; on Cut, the number of whole records
// before the cut (none when the head itself is cut). A count beyond most
// is refused (TooMany) whether or not the bytes hold it. tag is the
// family's: the scene files' own, or the object file's.
RecordRefusal checkHead(std::string_view bytes, std::int32_t tag, std::size_t recordSize, std::size_t most,
                        std::size_t& count);

template <class Record, class Read>
ParsedRecords<Record> parseRecords(std::string_view bytes, std::size_t size, std::size_t most, Read read) {
  ParsedRecords<Record> p;
  std::size_t n = 0;
  p.refusal = checkHead(bytes, kSceneFileTag, size, most, n);
  if (!p.taken()) return p;
  kvo::ByteReader in(bytes);
  in.skip(8);
  p.records.resize(n);
  for (Record& r : p.records) {
    kvo::ByteReader rec = in.sub(size);
    read(rec, r);
  }
  return p;
}

// Tag, last index and each record padded with zeros to size bytes.
template <class Record, class Write>
std::string encodeRecords(const std::vector<Record>& records, std::size_t size, Write write) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(kSceneFileTag);
  w.i32(static_cast<std::int32_t>(records.size()) - 1);
  for (const Record& r : records) {
    const std::size_t at = out.size();
    write(w, r);
    w.zeros(at + size - out.size());
  }
  return out;
}

// The ranges (first, last: int16 each), then the int16 list they index.
template <class Range>
void writeRangedList(kvo::ByteWriter& w, const std::vector<Range>& ranges,
                     const std::vector<std::int16_t>& list) {
  for (const Range& r : ranges) {
    w.i16(r.first);
    w.i16(r.last);
  }
  for (std::int16_t e : list) w.i16(e);
}

}  // namespace kvo1make::codec
