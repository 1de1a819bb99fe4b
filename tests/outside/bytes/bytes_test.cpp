/*
 * Pins down the byte and text helpers: the checked reader and writer, the unchecked loads and
 * stores, line splitting, integer parsing, CP1251 conversion and the 24-byte exercise record. Many
 * tests walk a table of cases, with SCOPED_TRACE naming the row that failed. A reader remembers a
 * failure, so a test can make a run of reads and ask ok() once at the end. Where the layout
 * matters the expected bytes are spelled out, since a round trip alone would miss the same mistake
 * made on both sides.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/cp1251.h>
#include <kvo/exercise_record.h>
#include <kvo/lines.h>

namespace {

// Each byte is its offset plus one, so a value shows where it was read: two bytes from offset 1
// give 0x0302.
const std::string kSample("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

// Each read on a fresh reader over kSample at a start position.
struct PastEndCase {
  const char* name;
  std::size_t start;
  int width;  // bytes the read wants
};

// Widens the result to long long so that one table can cover reads of different types. Any width
// other than 1, 2 or 4 reads eight bytes.
long long readWidth(kvo::ByteReader& r, int width) {
  switch (width) {
    case 1: return r.u8();
    case 2: return r.i16();
    case 4: return r.i32();
    default: return static_cast<long long>(r.i64());
  }
}

TEST(ByteReader, ReadsPastTheEndFailAndAnswerZero) {
  const PastEndCase cases[] = {
      {"u8 at end", 8, 1}, {"i16 one short", 7, 2}, {"i32 three short", 5, 4},
      {"i64 one short", 1, 8}, {"i16 on empty", 8, 2},
  };
  for (const PastEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    kvo::ByteReader r(kSample);
    // Offset 8, just past the last byte, is still a valid position; only 9 is refused, as the next
    // test shows.
    ASSERT_TRUE(r.seek(c.start));
    EXPECT_EQ(readWidth(r, c.width), 0);
    EXPECT_FALSE(r.ok());
    // A failed read gives up the bytes that were left as well: from offset 7 one byte remained,
    // yet the count is 0.
    EXPECT_EQ(r.remaining(), 0u);
    // Once failed, every later read fails too.
    EXPECT_EQ(r.u8(), 0);
    EXPECT_FALSE(r.ok());
  }
}

TEST(ByteReader, FailsOnEveryKindOfOverrun) {
  // The lambdas return true if the overrun yielded anything, so false is the pass. The huge offset
  // guards against wrap-around: it is 3 below zero modulo the size_t range, so adding the 8 bytes
  // of a double gives 5, which a plain offset + width <= size test would accept.
  const std::vector<std::pair<const char*, bool (*)(kvo::ByteReader&)>> cases = {
      {"skip", [](kvo::ByteReader& r) { return r.skip(9); }},
      {"seek", [](kvo::ByteReader& r) { return r.seek(9); }},
      {"view", [](kvo::ByteReader& r) { return !r.view(9).empty(); }},
      {"sub", [](kvo::ByteReader& r) { return r.sub(9).size() != 0; }},
      {"read", [](kvo::ByteReader& r) {
         // Filled with ones so that the zeros found afterwards prove the failed read cleared the
         // whole buffer.
         char out[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
         const bool got = r.read(out, 9);
         for (char c : out) EXPECT_EQ(c, 0);
         return got;
       }},
      {"i32At", [](kvo::ByteReader& r) { return r.i32At(5) != 0; }},
      {"f64At huge offset", [](kvo::ByteReader& r) { return r.f64At(~std::size_t{0} - 2) != 0; }},
  };
  for (const auto& [name, act] : cases) {
    SCOPED_TRACE(name);
    kvo::ByteReader r(kSample);
    EXPECT_FALSE(act(r));
    EXPECT_FALSE(r.ok());
  }
  // A null pointer counts as an empty input whatever length comes with it.
  kvo::ByteReader none(nullptr, 5);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(none.u8(), 0);
  EXPECT_FALSE(none.ok());
}

TEST(ByteReader, ReadsLittleEndianInOrderAndAtOffsets) {
  kvo::ByteReader r(kSample);
  EXPECT_EQ(r.u8(), 0x01);
  EXPECT_EQ(r.u16(), 0x0302);
  EXPECT_EQ(r.u32(), 0x07060504u);
  EXPECT_EQ(r.remaining(), 1u);
  // Reads at an offset leave the position alone: it is still 1 + 2 + 4 = 7 below.
  EXPECT_EQ(r.i16At(6), 0x0807);
  EXPECT_EQ(r.u32At(0), 0x04030201u);
  EXPECT_EQ(r.position(), 7u);
  // Takes the last byte into a reader of its own; using that up exactly fails neither reader.
  kvo::ByteReader rec = r.sub(1);
  EXPECT_EQ(rec.u8(), 0x08);
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(rec.ok());
  const std::string neg("\xFE\xFF\xFF\xFF", 4);
  // The same bytes give -2 at both widths, so the sign must come from the top bit of the width
  // read.
  EXPECT_EQ(kvo::ByteReader(neg).i32(), -2);
  EXPECT_EQ(kvo::ByteReader(neg).i16(), -2);
}

TEST(ByteReader, RunsOfFieldsReadInOrderIntoTheirPlaces) {
  std::string bytes;
  kvo::ByteWriter w(bytes);
  w.f32(1.5f);
  w.f32(-2.0f);
  w.i8(-3);
  w.i8(4);
  w.i16(-300);
  w.i16(7);
  kvo::ByteReader r(bytes);
  // The targets differ on purpose from the stored widths: a 4-byte float goes into a double and a
  // single byte into an int, so the call, not the variable, fixes how much is read.
  double x = 0;
  float y = 0;
  int a = 0;
  std::int8_t b = 0;
  short c = 0, d = 0;
  r.f32s(x, y);
  r.i8s(a, b);
  r.i16s(c, d);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(y, -2.0f);
  EXPECT_EQ(a, -3);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(c, -300);
  EXPECT_EQ(d, 7);
  EXPECT_TRUE(r.ok());
  // A run past the end fills the rest with 0 and fails the reader.
  kvo::ByteReader shortRun(std::string_view(bytes).substr(0, 6));
  // Six bytes hold all of x but only half of y. The 9 shows that y is set to 0 and not left as it
  // was.
  x = y = 9;
  shortRun.f32s(x, y);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(y, 0.0f);
  EXPECT_FALSE(shortRun.ok());
}

TEST(ByteWriter, RoundTripsEveryWidth) {
  // The writer appends to what the string already holds, so the "x" stays at index 0 and the
  // fields start at 1.
  std::string b = "x";
  kvo::ByteWriter w(b);
  w.u8(0xAB);
  w.i16(-3);
  w.u16(0xBEEF);
  w.i32(-123456789);
  w.u32(0xDEADBEEF);
  w.i64(-5000000000LL);
  w.f32(1.5f);
  w.f64(-0.25);
  w.bytes("ok", 2);
  w.zeros(3);
  ASSERT_TRUE(w.ok());
  ASSERT_EQ(b.size(), 1u + 1 + 2 + 2 + 4 + 4 + 8 + 4 + 8 + 2 + 3);
  EXPECT_EQ(b.substr(1, 3), std::string("\xAB\xFD\xFF", 3));

  kvo::ByteReader r(b);
  r.skip(1);
  EXPECT_EQ(r.u8(), 0xAB);
  EXPECT_EQ(r.i16(), -3);
  EXPECT_EQ(r.u16(), 0xBEEF);
  EXPECT_EQ(r.i32(), -123456789);
  EXPECT_EQ(r.u32(), 0xDEADBEEFu);
  EXPECT_EQ(r.i64(), -5000000000LL);
  EXPECT_EQ(r.f32(), 1.5f);
  EXPECT_EQ(r.f64(), -0.25);
  EXPECT_EQ(r.string(2), "ok");
  EXPECT_EQ(r.string(3), std::string(3, '\0'));
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}

// The unchecked fast path puts down the bytes the checked writer puts down,
// at any offset (the cluster's streams are not aligned), and loads them back.
TEST(LittleEndianFastPath, SameBytesAsTheCheckedWriterAtAnyOffset) {
  std::string checked;
  kvo::ByteWriter w(checked);
  w.u8(0);  // every later value off its alignment
  w.i16(-3);
  w.u32(0xDEADBEEF);
  w.i32(-123456789);
  w.i64(-5000000000LL);
  w.f32(1.5f);
  w.f64(-0.25);
  ASSERT_TRUE(w.ok());

  // The zeroed first byte stands for the w.u8(0) above and puts p at an odd offset within the
  // array.
  char fast[1 + 2 + 4 + 4 + 8 + 4 + 8] = {};
  char* p = fast + 1;
  // The argument's type decides how many bytes are stored, hence the braced types. The offsets are
  // running sums of the widths: 2, 6, 10, 18, 22.
  kvo::storeLe(p, std::int16_t{-3});
  kvo::storeLe(p + 2, std::uint32_t{0xDEADBEEF});
  kvo::storeLe(p + 6, std::int32_t{-123456789});
  kvo::storeLe(p + 10, std::int64_t{-5000000000LL});
  kvo::storeLe(p + 18, 1.5f);
  kvo::storeLe(p + 22, -0.25);
  EXPECT_EQ(std::string(fast, sizeof fast), checked);

  EXPECT_EQ(kvo::loadLe<std::int16_t>(p), -3);
  EXPECT_EQ(kvo::loadLe<std::uint32_t>(p + 2), 0xDEADBEEFu);
  EXPECT_EQ(kvo::loadLe<std::int32_t>(p + 6), -123456789);
  EXPECT_EQ(kvo::loadLe<std::int64_t>(p + 10), -5000000000LL);
  EXPECT_EQ(kvo::loadLe<float>(p + 18), 1.5f);
  EXPECT_EQ(kvo::loadLe<double>(p + 22), -0.25);
}

// A device packet's big-endian field reads as its writer put it, and an
// offset past the end fails as every other read does.
TEST(ByteReader, BigEndianFieldAtAnOffset) {
  const std::string packet("\xFF\x12\x34\x00\x2A", 5);
  kvo::ByteReader r(packet);
  EXPECT_EQ(r.u16BeAt(1), 0x1234);
  // 00 2A is 42 with the high byte first; read the other way round it would be 0x2A00.
  EXPECT_EQ(r.u16BeAt(3), 42);
  EXPECT_TRUE(r.ok());
  // Offset 4 lies inside the packet, but only one of the two bytes needed is there.
  EXPECT_EQ(r.u16BeAt(4), 0);
  EXPECT_FALSE(r.ok());
}

TEST(ByteWriter, FixedBufferRefusesWhatDoesNotFitAndPatchesInPlace) {
  unsigned char buf[6] = {9, 9, 9, 9, 9, 9};
  kvo::ByteWriter w(buf, sizeof buf);
  w.i32(0x01020304);
  w.i32(7);  // two bytes short: nothing written
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(buf[3], 0x01);
  // Two bytes were free, and the refused value must not have been put down in part.
  EXPECT_EQ(buf[4], 9);

  std::string s(4, '\0');
  kvo::ByteWriter p(s);
  // Moves back from the end to overwrite: the two bytes at 2 and 3 are replaced, then the next one
  // makes the string five long. Position 6 is therefore beyond the end.
  ASSERT_TRUE(p.seek(2));
  p.u16(0x0A0B);
  p.u8(0x0C);  // a string grows past its end
  EXPECT_EQ(s, std::string("\0\0\x0B\x0A\x0C", 5));
  EXPECT_FALSE(p.seek(6));
}

struct LineCase {
  const char* name;
  std::string text;
  // Counts the terminating NUL as fgets does, so 4 yields pieces of at most three characters.
  std::size_t size;
  std::vector<std::string> lines;
};

TEST(LineReader, ReadsAsFgets) {
  // The byte-order mark is a separate literal because a hex escape swallows all hex digits after
  // it: "\xBF" followed directly by 1 would be read as one longer escape.
  const LineCase cases[] = {
      {"plain", "ab\ncd\n", 80, {"ab\n", "cd\n"}},
      {"long line in pieces", "abcdefg\nh\n", 4, {"abc", "def", "g\n", "h\n"}},
      {"piece ends at the line end", "abc\nd", 4, {"abc", "\n", "d"}},
      {"crlf kept", "a\r\nb\r\n", 80, {"a\r\n", "b\r\n"}},
      {"no final newline", "a\nlast", 80, {"a\n", "last"}},
      {"empty file", "", 80, {}},
      {"blank lines", "\n\n", 80, {"\n", "\n"}},
      {"nul cuts the line, not the file", std::string("ab\0cd\nx\n", 8), 80, {"ab", "x\n"}},
      {"nul at the start", std::string("\0z\n", 3), 80, {""}},
      {"byte-order mark skipped", "\xEF\xBB\xBF" "1\n2\n", 80, {"1\n", "2\n"}},
      {"mark only at the start", "1\n\xEF\xBB\xBF" "2\n", 80, {"1\n", "\xEF\xBB\xBF" "2\n"}},
      {"size below two reads nothing", "abc\n", 1, {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kvo::splitLines(c.text, c.size, 100), c.lines);
  }
  // The last argument caps the number of lines: the third is dropped.
  EXPECT_EQ(kvo::splitLines("a\nb\nc\n", 80, 2), (std::vector<std::string>{"a\n", "b\n"}));
  // Strips a whole run of CR and LF at the end, but no blanks.
  EXPECT_EQ(kvo::stripLineEnd("a b\r\n"), "a b");
  EXPECT_EQ(kvo::stripLineEnd("\r\r\n\n"), "");
  EXPECT_EQ(kvo::stripLineEnd(" x "), " x ");
}

TEST(LineReader, EachReadTakesItsOwnSize) {
  const std::string text = "abcdef\nxy\n\nlast";
  kvo::LineReader in(text);
  std::string s;
  // A size of 3 has room for "xy" only, so its newline comes back as a read of its own, followed
  // by the newline of the blank line.
  const std::pair<std::size_t, const char*> reads[] = {
      {4, "abc"}, {80, "def\n"}, {3, "xy"}, {3, "\n"}, {3, "\n"}, {80, "last"}};
  for (const auto& [size, want] : reads) {
    ASSERT_TRUE(in.next(size, s));
    EXPECT_EQ(s, want);
  }
  // True as soon as the last text is taken, without a failing read first.
  EXPECT_TRUE(in.atEnd());
  EXPECT_FALSE(in.next(80, s));
  EXPECT_EQ(s, "");
}

TEST(LineReader, WholeLinesHoweverLong) {
  const std::string longLine(100000, 'x');
  // The read without a size follows the same rules: the mark is skipped and a NUL cuts its line to
  // "a" while the next line survives.
  const std::string text = "\xEF\xBB\xBF" + longLine + "\r\nshort\n" + std::string("a\0b\n", 4) + "end";
  kvo::LineReader in(text);
  std::string s;
  const std::string want[] = {longLine + "\r\n", "short\n", "a", "end"};
  for (const std::string& w : want) {
    ASSERT_TRUE(in.next(s));
    EXPECT_EQ(s, w);
  }
  EXPECT_FALSE(in.next(s));
  kvo::LineReader empty("");
  EXPECT_FALSE(empty.next(s));
}

TEST(ParseInt, RangeChecksWithoutOverflow) {
  struct Case {
    const char* text;
    int min, max;
    kvo::NumberParse result;
    int value;
    // Characters consumed, with leading white space and sign: "  -7 rest" uses 4. A number out of
    // range is still consumed whole, while no number uses 0.
    std::size_t used;
  };
  // 4294968299 is 2^32 + 1003; cut to 32 bits it would pass as 1003, so the range check has to
  // come before any narrowing.
  const Case cases[] = {
      {"42", 0, 100, kvo::NumberParse::Ok, 42, 2},
      {"  -7 rest", -10, 10, kvo::NumberParse::Ok, -7, 4},
      {"+3\n", 0, 5, kvo::NumberParse::Ok, 3, 2},
      {"\r\n 12", 0, 20, kvo::NumberParse::Ok, 12, 5},
      {"5", 1, 4, kvo::NumberParse::TooLarge, 0, 1},
      {"0", 1, 4, kvo::NumberParse::TooSmall, 0, 1},
      {"2147483648", INT_MIN, INT_MAX, kvo::NumberParse::TooLarge, 0, 10},
      {"-2147483649", INT_MIN, INT_MAX, kvo::NumberParse::TooSmall, 0, 11},
      {"-2147483648", INT_MIN, INT_MAX, kvo::NumberParse::Ok, INT_MIN, 11},
      {"4294968299", INT_MIN, INT_MAX, kvo::NumberParse::TooLarge, 0, 10},
      {"99999999999999999999999999", 0, 9, kvo::NumberParse::TooLarge, 0, 26},
      {"-99999999999999999999999999", 0, 9, kvo::NumberParse::TooSmall, 0, 27},
      {"", 0, 9, kvo::NumberParse::NoNumber, 0, 0},
      {"abc", 0, 9, kvo::NumberParse::NoNumber, 0, 0},
      {" - 1", -9, 9, kvo::NumberParse::NoNumber, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int v = 0;
    // Starts at 99 so that an expected 0 proves it was written.
    std::size_t used = 99;
    EXPECT_EQ(kvo::parseInt(c.text, c.min, c.max, v, &used), c.result);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(used, c.used);
  }
  long long big = 0;
  // The magnitude of LLONG_MIN is one more than LLONG_MAX, so the digits can't be gathered as a
  // positive long long and negated.
  EXPECT_EQ(kvo::parseInt("-9223372036854775808", LLONG_MIN, LLONG_MAX, big), kvo::NumberParse::Ok);
  EXPECT_EQ(big, LLONG_MIN);
  EXPECT_EQ(kvo::parseInt("9223372036854775808", LLONG_MIN, LLONG_MAX, big), kvo::NumberParse::TooLarge);
}

TEST(Cp1251, RoundTripsRussianText) {
  const std::string russian = "Ёжик в тумане, №5 — «ЪЫЬ» ёщё";
  const std::string bytes = kvo::utf8ToCp1251(russian);
  EXPECT_EQ(bytes.size(), 29u);  // one byte a character
  EXPECT_EQ(bytes.substr(0, 4), "\xA8\xE6\xE8\xEA");
  EXPECT_EQ(kvo::cp1251ToUtf8(bytes), russian);

  std::string all;
  // 0x98 is the one byte with no character in CP1251, so it can't make the round trip; it decodes
  // to U+FFFD below.
  for (int b = 0; b < 256; ++b)
    if (b != 0x98) all += static_cast<char>(b);
  EXPECT_EQ(kvo::utf8ToCp1251(kvo::cp1251ToUtf8(all)), all);
  EXPECT_EQ(kvo::cp1251ToUtf8("\x98"), "\xEF\xBF\xBD");
  // One question mark stands for a whole character, be it three or four bytes of UTF-8.
  EXPECT_EQ(kvo::utf8ToCp1251("日 \xF0\x9F\x98\x80"), "? ?");
  EXPECT_EQ(kvo::utf8ToCp1251("a\xD0"), "a?");  // a sequence cut short
}

TEST(ExerciseRecord, EncodesAndDecodesKnownBytes) {
  ExerciseEventRecord r{};
  r.msg_nom = -101;
  r.exs_nom = 0x01020304;
  r.n_start = -2;
  r.padding = 0x7777;  // never written
  r.time = 0x0000000165432100LL;
  r.delta = 3600;
  // The length is given because the record contains NULs. Fields are little-endian with widths 4,
  // 4, 2, 2, 8 and 4; 3600 is 0x0E10 and so ends as 10 0E 00 00.
  const std::string known(
      "\x9B\xFF\xFF\xFF"
      "\x04\x03\x02\x01"
      "\xFE\xFF"
      "\x00\x00"
      "\x00\x21\x43\x65\x01\x00\x00\x00"
      "\x10\x0E\x00\x00",
      24);
  EXPECT_EQ(kvo::encodeExerciseRecord(r), known);

  std::string withPadding = known;
  // Index 10 is the first padding byte, after 4 + 4 + 2. Decoding must ignore it and leave padding
  // at 0.
  withPadding[10] = '\x55';
  kvo::ByteReader in(withPadding);
  ExerciseEventRecord back{};
  ASSERT_TRUE(kvo::decodeExerciseRecord(in, back));
  EXPECT_EQ(back.msg_nom, -101);
  EXPECT_EQ(back.exs_nom, 0x01020304);
  EXPECT_EQ(back.n_start, -2);
  EXPECT_EQ(back.padding, 0);
  EXPECT_EQ(back.time, 0x0000000165432100LL);
  EXPECT_EQ(back.delta, 3600);
  EXPECT_FALSE(kvo::decodeExerciseRecord(in, back));  // nothing left
  kvo::ByteReader shortIn(known.substr(0, 23));
  EXPECT_FALSE(kvo::decodeExerciseRecord(shortIn, back));
}

}  // namespace
