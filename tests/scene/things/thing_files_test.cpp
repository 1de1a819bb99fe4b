// The rules the object, roadside-object and drawn-line builders share:
// two-integer decimals, row stations, model lookup by index, bbi paths and
// the parsers of the three files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SceneGen.h"
#include "things/ThingFiles.h"

namespace k = kvo1make;

TEST(ThingFiles, TwoIntegerDecimals) {
  struct Case {
    int a, b;
    double joined;
  } cases[] = {{2, 5, 2.5}, {2, 50, 2.5}, {0, 5, 0.5}, {10, 0, 10.0}, {0, 0, 0.0}, {-2, 5, -2.5}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(k::joinedDecimal(c.a, c.b), c.joined) << c.a << "." << c.b;
  EXPECT_DOUBLE_EQ(k::fractionDigits(5, 0), 0.5);
  EXPECT_DOUBLE_EQ(k::fractionDigits(0, 5), 0.05);
  EXPECT_DOUBLE_EQ(k::fractionDigits(1, 25), 0.125);
}

TEST(ThingFiles, RowStationsStopAQuarterStepBeforeTheEnd) {
  EXPECT_EQ(k::rowStations(10, 2.5), (std::vector<double>{0, 2.5, 5, 7.5}));
  EXPECT_EQ(k::rowStations(10.7, 2.5), (std::vector<double>{0, 2.5, 5, 7.5, 10}));
  // The first object stands even when the step is longer than the row.
  EXPECT_EQ(k::rowStations(3, 20), (std::vector<double>{0}));
  // A step of 0 or less never advances; a row beyond the limit is refused.
  EXPECT_TRUE(k::rowStations(10, 0).empty());
  EXPECT_TRUE(k::rowStations(10, -2.5).empty());
  EXPECT_TRUE(k::rowStations(1e9, 0.1).empty());
  EXPECT_EQ(k::rowStations(99, 1, 100).size(), 99u);
  EXPECT_EQ(k::rowStations(100, 1, 100).size(), 100u);
  EXPECT_TRUE(k::rowStations(101, 1, 100).empty());
}

TEST(ThingFiles, ModelFileByFiveDigitPrefix) {
  struct Case {
    int index;
    std::vector<std::string> names;
    std::vector<std::string> found;
  } cases[] = {
      {12, {"00012.ive", "00013.ive"}, {"00012.ive"}},
      // A texture with the same digits makes the index ambiguous.
      {12, {"00012.ive", "00012.png"}, {"00012.ive", "00012.png"}},
      // Four digits never match; more than five match by the first five.
      {1234, {"1234.ive", "01234a.ive"}, {"01234a.ive"}},
      {12345, {"123456x.ive"}, {"123456x.ive"}},
      // Hidden entries are skipped; the index compares as a 16-bit value.
      {12, {".00012.ive", "65548.ive"}, {"65548.ive"}},
      {7, {"0000x.ive", "abcde00007.ive", "00007"}, {"00007"}},
  };
  for (const Case& c : cases) EXPECT_EQ(k::nobMatches(c.index, c.names), c.found) << c.index;
}

TEST(ThingFiles, BbiPathsBySeasonAndTime) {
  struct Case {
    char kind;
    int range, group, model;
    bool winter, night;
    const char* path;  // or the message
  } cases[] = {
      {'t', 0, 20, 7, false, true, "_kvo_data/bbi/n/t/20/007.ive"},
      {'a', 1, 30, 12, false, false, "_kvo_data/bbi/d/a/30/012.ive"},
      {'g', 0, 40, 123, true, false, "_kvo_data/bbz/d/g/40/123.ive"},
      {'a', 0, 20, 0, true, true, "_kvo_data/bbz/n/a/20/000.ive"},
      {'a', 0, 20, 1234, false, false, "kvomake04(KVOreadBBI): wrong a_t value"},
      {'a', 0, 20, -5, false, false, "kvomake04(KVOreadBBI): wrong a_t value"},
      {'x', 0, 20, 1, false, false, "kvomake04(KVOreadBBI): wrong abbi_c value"},
      {'a', 3, 20, 1, false, false, "kvomake04(KVOreadBBI): wrong abbi_d=3"},
      {'a', 200, 20, 1, false, false, "kvomake04(KVOreadBBI): wrong abbi_d=-56"},
  };
  for (const Case& c : cases) {
    k::BbiRecord r;
    r.kind = c.kind;
    r.range = static_cast<std::uint8_t>(c.range);
    r.group = static_cast<std::int8_t>(c.group);
    r.model = static_cast<std::int16_t>(c.model);
    std::string path;
    k::FileFault fault;
    if (k::bbiModelPath(r, c.winter, c.night, path, fault)) {
      EXPECT_EQ(path, c.path);
    } else {
      EXPECT_EQ(fault.box, 55);
      EXPECT_EQ(fault.text, c.path);
    }
  }
}

TEST(ThingFiles, BbiFileIsReadWholeOrRefused) {
  scenegen::RoadsideObject o;
  o.kind = 't';
  o.group = 30;
  o.model = 4;
  o.x = 5;
  o.heading = 1.5f;
  o.scale = 0.8f;
  std::vector<k::BbiRecord> out;
  k::FileFault fault;
  ASSERT_TRUE(k::parseBbi(scenegen::bbiFile({o, o}), out, fault));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].kind, 't');
  EXPECT_EQ(out[1].group, 30);
  EXPECT_EQ(out[1].model, 4);
  EXPECT_FLOAT_EQ(out[1].heading, 1.5f);
  EXPECT_FLOAT_EQ(out[1].scale, 0.8f);
  ASSERT_TRUE(k::parseBbi(scenegen::bbiFile({}), out, fault));
  EXPECT_TRUE(out.empty());

  std::string other = scenegen::bbiFile({o});
  other[0] = 0x23;
  const std::string full = scenegen::bbiFile({o, o});
  // Refused whole, no record given: a foreign tag (7), or a file cut short
  // anywhere (5).
  struct Case {
    std::string bytes;
    int box;
  } cases[] = {{"", 5}, {"\x01\x02", 5}, {other, 7}, {full.substr(0, 6), 5}, {full.substr(0, full.size() - 1), 5}};
  for (const Case& c : cases) {
    fault = k::FileFault();
    EXPECT_FALSE(k::parseBbi(c.bytes, out, fault)) << c.bytes.size();
    EXPECT_EQ(fault.box, c.box) << c.bytes.size();
    EXPECT_TRUE(out.empty()) << c.bytes.size();
  }
}

TEST(ThingFiles, ObjectFileIsReadWholeCutOrRefused) {
  scenegen::SceneObject o;
  o.folder = -3;
  o.x = 1;
  o.heading = 90;
  o.scale = 2;
  o.range = 150;
  o.object = 12;
  o.model = 45;
  const std::string bytes = scenegen::objectFile({o, o, o});
  const k::ParsedRecords<k::ObjectRecord> f = k::parseObjects(bytes);
  ASSERT_TRUE(f.ok());
  ASSERT_EQ(f.records.size(), 3u);
  EXPECT_EQ(f.records[2].folder, -3);
  EXPECT_FLOAT_EQ(f.records[2].range, 150);
  EXPECT_EQ(f.records[2].object, 12);
  EXPECT_EQ(f.records[2].model, 45);
  // A file cut short anywhere gives the whole records before the cut, with
  // message 96.
  for (const auto& [cut, records] : std::vector<std::pair<std::string, std::size_t>>{
           {bytes.substr(0, bytes.size() - 1), 2}, {std::string("abc"), 0}, {bytes.substr(0, 6), 0}}) {
    const k::ParsedRecords<k::ObjectRecord> c = k::parseObjects(cut);
    EXPECT_EQ(k::objectRefusalBox(c.refusal), 96) << cut.size();
    EXPECT_TRUE(c.cut()) << cut.size();
    EXPECT_EQ(c.records.size(), records) << cut.size();
  }
  // The older tag only on a file of no objects.
  EXPECT_TRUE(k::parseObjects(scenegen::objectFile({}, k::kObjectOlderFileTag)).ok());
  EXPECT_EQ(k::objectRefusalBox(k::parseObjects(scenegen::objectFile({o}, k::kObjectOlderFileTag)).refusal), 112);
  EXPECT_EQ(k::objectRefusalBox(k::parseObjects(scenegen::objectFile({o}, 42)).refusal), 7);
}

TEST(ThingFiles, DrawnLinesUpToTheLastWholeRecord) {
  scenegen::DrawnLine l;
  l.type = 9;
  l.a = 2;
  l.b = 5;
  l.c = 1;
  l.d = 300;
  l.e = 4;
  l.x2 = 10;
  std::string two = scenegen::drawnLineFile({l, l}, true);
  std::vector<k::DrawnLine> out = k::parseDrawnLines(two + "xyz", true);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].d, 300);
  EXPECT_EQ(out[1].e, 4);
  EXPECT_FLOAT_EQ(out[1].x2, 10);
  // The first file keeps no values a..e.
  out = k::parseDrawnLines(scenegen::drawnLineFile({l}, false), false);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, 9);
  EXPECT_EQ(out[0].a, 0);
  EXPECT_FLOAT_EQ(out[0].x2, 10);
}
