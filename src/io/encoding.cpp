/*
 * Checks UTF-8 and converts between it and Windows-1251. Both directions use the one mapping in
 * CharacterOf1251: decoding applies it to each byte, and encoding searches it for the byte that
 * gives the wanted character, so a change to the mapping reaches both. DecodeOne alone judges
 * whether a sequence is well formed, for validation as well as for encoding. No state is kept
 * between calls.
 */
#include "io/encoding.h"

#include <array>
#include <cstdint>

namespace orv {

namespace {

// The characters of the bytes 0x80..0xFF; 0x00..0x7F are ASCII.
constexpr std::array<char16_t, 64> Upper1251Low = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// 0xC0..0xFF are the 64 letters U+0410..U+044F in order.
char32_t CharacterOf1251(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte < 0xC0) return Upper1251Low[byte - 0x80];
  // For example 0xE9 gives 0x0410 + 0x29 = U+0439.
  return 0x0410 + (byte - 0xC0);
}

// Writes at most three bytes, which covers what CharacterOf1251 returns; a character above U+FFFF
// would need a fourth. U+0439 becomes 0xC0 | 0x10 and 0x80 | 0x39, the bytes D0 B9.
void AppendUtf8(std::string& out, char32_t c) {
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

// The character that starts at bytes[i] and its length; length 0 when the
// bytes there are no well-formed UTF-8.
struct Decoded {
  char32_t c;
  std::size_t length;
};

// The caller must pass an i below bytes.size(), since the lead byte is read unchecked.
Decoded DecodeOne(std::string_view bytes, std::size_t i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;  // the smallest character of that length: shorter is overlong
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return {0, 0};
  }
  // Must precede the loop, which reads up to bytes[i + length - 1].
  if (i + length > bytes.size()) return {0, 0};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[i + k]);
    if ((next & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (next & 0x3F);
  }
  // The bytes C0 80 carry the value 0, below the least of 0x80 for two bytes, and are refused as
  // overlong.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, length};
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded d = DecodeOne(bytes, i);
    if (d.length == 0) return false;
    // The length is at least 1 here, so the loop always advances; an empty text is valid.
    i += d.length;
  }
  return true;
}

std::string DecodeWindows1251(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char b : bytes) AppendUtf8(text, CharacterOf1251(static_cast<unsigned char>(b)));
  return text;
}

std::optional<std::string> EncodeWindows1251(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Decoded d = DecodeOne(utf8, i);
    if (d.length == 0) return std::nullopt;
    i += d.length;
    if (d.c < 0x80) {
      bytes += static_cast<char>(d.c);
      continue;
    }
    int found = -1;
    // ASCII is done with above, so the search starts at 0x80. The counter is an int because an
    // unsigned char would wrap after 0xFF and never end the loop.
    for (int b = 0x80; b <= 0xFF && found < 0; ++b) {
      if (CharacterOf1251(static_cast<unsigned char>(b)) == d.c) found = b;
    }
    // A single character without a byte gives up the whole text; no partial result is returned.
    if (found < 0) return std::nullopt;
    bytes += static_cast<char>(found);
  }
  return bytes;
}

}  // namespace orv
