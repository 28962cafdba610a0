#include "core/printable.h"

#include <cstdio>

namespace orv {

namespace {

std::string Escape(unsigned code, bool unicode) {
  char text[8];
  std::snprintf(text, sizeof text, unicode ? "\\u%04x" : "\\x%02x", code);
  return text;
}

bool Continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong forms
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!Continuation(static_cast<unsigned char>(text[k]))) return 0;
  }
  return length;
}

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string PrintableText(std::string_view text, bool everyStrayByte) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = Utf8SequenceLength(text.substr(i));
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c < 0x20 || c == 0x7F) {  // NOLINT(bugprone-branch-clone): the C1 case differs
      shown += Escape(c, false);
    } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      shown += Escape(static_cast<unsigned char>(text[i + 1]), true);  // a C1 control
    } else if (length == 0 && ((c >= 0x80 && c <= 0x9F) || everyStrayByte)) {
      shown += Escape(c, false);  // a raw C1 byte is a control to an 8-bit terminal
    } else {
      shown.append(text, i, length == 0 ? 1 : length);
    }
    i += length == 0 ? 1 : length;
  }
  return shown;
}

}  // namespace orv
