/*
 * Reads and writes the BbiRecord files through the shared record helpers, which are handed the
 * record size and a callback for the fields of one record. The two callbacks must name the same
 * fields in the same order and widths.
 */
#include <scene/BbiCodec.h>

#include "codec/RecordFiles.h"

namespace kvo1make {

bool BbiRecord::operator==(const BbiRecord& o) const {
  return kind == o.kind && range == o.range && group == o.group && model == o.model && x == o.x && y == o.y &&
         heading == o.heading && scale == o.scale;
}

ParsedRecords<BbiRecord> parseBbi(std::string_view bytes) {
  return codec::parseRecords<BbiRecord>(bytes, BbiRecord::kSize, BbiRecord::kMost,
                                        [](kvo::ByteReader& in, BbiRecord& r) {
                                          r.kind = static_cast<char>(in.u8());
                                          r.range = in.u8();
                                          r.group = in.i8();
                                          // This byte and the two after model are filler that
                                          // brings model to offset 4 and the floats to offset 8.
                                          // Their values are not kept; encodeBbi writes zeros
                                          // there.
                                          in.skip(1);
                                          r.model = in.i16();
                                          in.skip(2);
                                          in.f32s(r.x, r.y, r.heading, r.scale);
                                        });
}

std::string encodeBbi(const std::vector<BbiRecord>& records) {
  return codec::encodeRecords(records, BbiRecord::kSize, [](kvo::ByteWriter& w, const BbiRecord& r) {
    w.u8(static_cast<std::uint8_t>(r.kind));
    w.u8(r.range);
    w.i8(r.group);
    w.zeros(1);
    w.i16(r.model);
    w.zeros(2);
    for (float v : {r.x, r.y, r.heading, r.scale}) w.f32(v);
  });
}

}  // namespace kvo1make
