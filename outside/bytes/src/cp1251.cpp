/*
 * Converts text between UTF-8 and Windows-1251 through one table, kHigh, read forwards by index
 * and backwards by search. Bytes below 0x80 are the same in both encodings and bypass the table.
 * Neither direction fails: what cannot be converted becomes a replacement character.
 */
#include <kvo/cp1251.h>

namespace kvo {
namespace {

// Code points of the bytes 0x80..0xFF.
const char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Three bytes are enough, as the table holds 16-bit values. 0x0416 becomes D0 96.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char toByte(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  // U+FFFD fills the table slot of byte 0x98, so without this test the search would find it and
  // write that byte.
  if (c == 0xFFFD) return '?';
  // The index gives the byte: 0x0410 stands at index 64 and becomes 0xC0.
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::string cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char b : bytes) {
    const unsigned char u = static_cast<unsigned char>(b);
    appendUtf8(out, u < 0x80 ? char32_t(u) : char32_t(kHigh[u - 0x80]));
  }
  return out;
}

std::string utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // Number of bytes that follow the lead byte, told by its top bits; -1 marks a byte that cannot
    // start a character.
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    bool whole = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes.
    char32_t cp = extra <= 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; whole && k <= extra; ++k) {
      const unsigned char t = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((t >> 6) != 2) whole = false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if (!whole) {
      out += '?';
      // Only one byte is passed over, so the next is tried as a new start: D0 followed by 'A'
      // gives "?A".
      ++i;
      continue;
    }
    out += toByte(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace kvo
