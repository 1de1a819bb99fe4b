// The lawn and tree files of the three sets: for each kind, tagged (sets 1
// and 2) and not (set 3), a table of byte cases with the records taken
// and the message, and the round trip of what the codec writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <scene/AttachmentCodec.h>
#include <scene/TaggedFile.h>

namespace attachcodectest {

namespace k = kvo1make;

// A 20 x 5 lawn from x0 with its switch and fence flags.
k::LawnZone zone(float x0, std::int16_t lawn, std::int32_t end, std::int32_t fences, std::int32_t start) {
  return {lawn, 0, end, fences, start, {x0 + 20, x0 + 20, x0, x0}, {0, 5, 5, 0}};
}

k::TreeRow row(int trees, int kind) {
  k::TreeRow r;
  r.kindOn[kind] = 1;
  r.kindSw1[kind] = r.kindSw3[kind] = 1;
  r.kindSize1[kind] = 7.5f;
  r.kindSize2[kind] = 1.25f;
  for (int p = 0; p < 6; ++p) r.kindPct[p][kind] = static_cast<std::int16_t>(10 * p + kind);
  for (int i = 0; i < trees; ++i) r.trees.push_back({1.5f + 3 * i, -2.0f - kind});
  return r;
}

// One kind of the pair: its two-record file, the size of its last record,
// and its parse written back ("" when nothing is taken).
struct Kind {
  const char* name;
  std::string good;
  std::size_t lastRecord;
  std::function<k::Refusal(const std::string&, std::string&)> parse;
};

std::vector<Kind> kinds(bool tagged) {
  const k::LawnZoneFile lawns{{zone(0, 2, 1, 1, 1), zone(50, 0, 0, 0, 0)}};
  const k::TreeRowFile trees{{row(3, 1), row(2, 3)}};
  return {
      {"lawn zones", k::encodeLawnZones(lawns, tagged), k::LawnZone::kSize,
       [tagged](const std::string& bytes, std::string& back) {
         const k::Parsed<k::LawnZoneFile> p = k::parseLawnZones(bytes, tagged);
         back = p.taken() ? k::encodeLawnZones(p.file, tagged) : "";
         return p.refusal;
       }},
      {"tree rows", k::encodeTreeRows(trees, tagged), k::TreeRow::kHeadSize + 2 * k::TreeRow::kPointSize,
       [tagged](const std::string& bytes, std::string& back) {
         const k::Parsed<k::TreeRowFile> p = k::parseTreeRows(bytes, tagged);
         back = p.taken() ? k::encodeTreeRows(p.file, tagged) : "";
         return p.refusal;
       }},
  };
}

std::string retagged(const std::string& good, std::int32_t tag) {
  std::string b = good;
  kvo::ByteWriter(&b[0], 4).i32(tag);
  return b;
}

TEST(AttachmentCodec, CutFilesGiveTheirWholeRecordsForeignTagsNothing) {
  for (bool tagged : {true, false}) {
    const std::size_t head = tagged ? 4 : 0;
    const std::string tagAlone = tagged ? k::encodeLawnZones({}, true) : "";
    for (const Kind& kind : kinds(tagged)) {
      const std::string& good = kind.good;
      const std::string first = good.substr(0, good.size() - kind.lastRecord);
      const k::Refusal none{}, cut{5, "", true};
      struct Case {
        const char* name;
        std::string bytes;
        k::Refusal refusal;
        std::string taken;
      };
      std::vector<Case> cases = {
          {"good", good, none, good},
          {"cut inside the last record", good.substr(0, good.size() - 1), cut, first},
          {"cut after a record's first bytes", first + good.substr(first.size(), 3), cut, first},
          {"cut inside the first record", good.substr(0, head + 10), cut, tagAlone},
      };
      if (tagged) {
        cases.push_back({"the tag alone", tagAlone, none, tagAlone});
        cases.push_back({"tag cut short", good.substr(0, 3), cut, tagAlone});
        cases.push_back({"no bytes", "", cut, tagAlone});
        cases.push_back({"tag of another file", retagged(good, k::kSignFileTag), {112, ""}, ""});
        cases.push_back({"no tag of the scene", retagged(good, 1234567), {7, ""}, ""});
      } else {
        // Its writers never leave a file of set 3 without a record.
        cases.push_back({"no bytes", "", cut, ""});
      }
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kind.name) + (tagged ? ", tagged: " : ", set 3: ") + c.name);
        std::string back;
        EXPECT_EQ(kind.parse(c.bytes, back), c.refusal);
        EXPECT_EQ(back, c.taken);
      }
    }
  }
}

TEST(AttachmentCodec, TreeRowsAreCountedAgainstTheirBytes) {
  const k::TreeRow a = row(3, 0), b = row(2, 2);
  const std::string two = k::encodeTreeRows({{a, b}}, false);
  std::string counted = two;
  kvo::ByteWriter w(&counted[0], counted.size());
  const struct {
    const char* name;
    std::int32_t firstCount;
    std::size_t rows;
    bool cut;
  } cases[] = {
      {"as written", 3, 2, false},
      // The second head is then read from the first row's last tree, and
      // counts what no file holds.
      {"a count below the trees written", 2, 1, true},
      {"a count past the file's end", 0x7fffffff, 0, true},
      {"a count the bytes do not hold", 3 + 2 + 13, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    w.seek(0);
    w.i32(c.firstCount);
    const k::Parsed<k::TreeRowFile> p = k::parseTreeRows(counted, false);
    EXPECT_EQ(p.file.rows.size(), c.rows);
    EXPECT_EQ(p.cut(), c.cut);
  }
  // A row counting no trees, or fewer than none, holds none; the next head
  // follows it, and the count is written back as it was.
  for (std::int32_t none : {0, -1, -70000}) {
    SCOPED_TRACE(none);
    std::string bytes = k::encodeTreeRows({{row(0, 1)}}, false);
    kvo::ByteWriter(&bytes[0], 4).i32(none);
    bytes += k::encodeTreeRows({{b}}, false);
    const k::Parsed<k::TreeRowFile> p = k::parseTreeRows(bytes, false);
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(p.file.rows.size(), 2u);
    EXPECT_TRUE(p.file.rows[0].trees.empty());
    EXPECT_EQ(p.file.rows[1], b);
    EXPECT_EQ(k::encodeTreeRows(p.file, false), bytes);
  }
}

TEST(AttachmentCodec, ParseReadsBackWhatEncodeWrote) {
  k::LawnZone z = zone(-7.25f, -3, 2, -1, 0x7fffffff);
  z.spare = -2;
  z.y[3] = -0.0f;
  k::TreeRow r = row(1, 3);
  r.kindOn[0] = 255;
  r.kindPct[5][0] = -32768;
  r.kindSize2[2] = -0.0f;
  for (bool tagged : {true, false}) {
    SCOPED_TRACE(tagged);
    const k::Parsed<k::LawnZoneFile> lawns = k::parseLawnZones(k::encodeLawnZones({{z, {}}}, tagged), tagged);
    ASSERT_TRUE(lawns.ok());
    EXPECT_EQ(lawns.file.zones, (std::vector<k::LawnZone>{z, {}}));
    const k::Parsed<k::TreeRowFile> trees = k::parseTreeRows(k::encodeTreeRows({{r, {}, r}}, tagged), tagged);
    ASSERT_TRUE(trees.ok());
    EXPECT_EQ(trees.file.rows, (std::vector<k::TreeRow>{r, {}, r}));
  }
  EXPECT_EQ(k::encodeLawnZones({{z}}, true).size(), 4 + k::LawnZone::kSize);
  EXPECT_EQ(k::encodeTreeRows({{r}}, false).size(), k::TreeRow::kHeadSize + k::TreeRow::kPointSize);
}

}  // namespace attachcodectest
