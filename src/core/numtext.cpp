#include "core/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

// strtold_l and newlocale (glibc): reading must not depend on the process
// locale, which the window sets from the user's environment.
#include <locale.h>

namespace orv {

namespace {

constexpr int SignificantDigits = 15;
// Smallest and largest decimal exponent of a value written in fixed notation.
constexpr int FixedMinExponent = -4;
constexpr int FixedMaxExponent = 14;

enum class Shape { Zero, Number, Infinite, NotANumber };

// What v is, read from its bits: the FPU's own tests raise the invalid
// operation flag for signalling NaNs and the invalid encodings a file may
// hold, and every value must have a text without leaving a flag behind.
// Unnormals, pseudo-infinities and pseudo-NaNs behave as NaN in arithmetic.
Shape ShapeOf(Extended v) {
  uint64_t significand = 0;
  uint16_t signExponent = 0;
  std::memcpy(&significand, &v, sizeof significand);
  std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&v) + 8, sizeof signExponent);
  const unsigned exponent = signExponent & 0x7FFFu;
  const bool integerBit = (significand >> 63) != 0;
  if (exponent == 0x7FFF) {
    return integerBit && (significand << 1) == 0 ? Shape::Infinite : Shape::NotANumber;
  }
  if (exponent != 0 && !integerBit) return Shape::NotANumber;
  if (exponent == 0 && significand == 0) return Shape::Zero;
  return Shape::Number;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view upper) {
  if (a.size() != upper.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char c = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (c != upper[i]) return false;
  }
  return true;
}

// The digits of |v| rounded to 15 significant digits, trailing zeros
// removed, and the decimal exponent of the first digit. v is finite, non-zero.
void RoundedDigits(Extended v, std::string& digits, int& exponent) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific,
                                 SignificantDigits - 1);
  const std::string_view t(buf, static_cast<size_t>(res.ptr - buf));  // d.ddde[+-]xx
  const size_t e = t.find('e');
  digits.assign(1, t[0]);
  if (e > 2) digits.append(t.substr(2, e - 2));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const char* first = t.data() + e + 1;
  if (*first == '+') ++first;
  std::from_chars(first, t.data() + t.size(), exponent);
}

std::string FixedText(const std::string& digits, int exponent, char sep) {
  if (exponent < 0) {
    return "0" + std::string(1, sep) + std::string(static_cast<size_t>(-exponent - 1), '0') +
           digits;
  }
  const size_t whole = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= whole) return digits + std::string(whole - digits.size(), '0');
  return digits.substr(0, whole) + sep + digits.substr(whole);
}

std::string ScientificText(const std::string& digits, int exponent, char sep) {
  std::string out(1, digits[0]);
  if (digits.size() > 1) out += sep + digits.substr(1);
  return out + "E" + std::to_string(exponent);
}

bool SpecialValue(std::string_view t, Extended& v) {
  if (EqualsIgnoringCase(t, "INF")) {
    v = std::numeric_limits<Extended>::infinity();
  } else if (EqualsIgnoringCase(t, "-INF")) {
    v = -std::numeric_limits<Extended>::infinity();
  } else if (EqualsIgnoringCase(t, "NAN")) {
    v = std::numeric_limits<Extended>::quiet_NaN();
  } else {
    return false;
  }
  return true;
}

// Moves i past the digits that start at t[i]; returns how many there were.
size_t SkipDigits(std::string_view t, size_t& i) {
  const size_t start = i;
  while (i < t.size() && IsDigit(t[i])) ++i;
  return i - start;
}

// Checks the strict number syntax of t (already trimmed) and writes it in the
// C form that strtold reads: the separator becomes '.'.
bool PlainNumber(std::string_view t, char sep, std::string& plain) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t mantissaDigits = SkipDigits(t, i);
  if (i < t.size() && t[i] == sep) {
    ++i;
    mantissaDigits += SkipDigits(t, i);
  }
  if (mantissaDigits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (SkipDigits(t, i) == 0) return false;
  }
  if (i != t.size()) return false;
  plain.assign(t);
  for (char& c : plain) {
    if (c == sep) c = '.';
  }
  return true;
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

std::string FormatGeneral(Extended v, char sep) {
  switch (ShapeOf(v)) {
    case Shape::NotANumber:
      return "NAN";
    case Shape::Infinite:
      return std::signbit(v) ? "-INF" : "INF";
    case Shape::Zero:
      return "0";
    case Shape::Number:
      break;
  }
  std::string digits;
  int exponent = 0;
  RoundedDigits(v, digits, exponent);
  const std::string sign = std::signbit(v) ? "-" : "";
  if (exponent >= FixedMinExponent && exponent <= FixedMaxExponent) {
    return sign + FixedText(digits, exponent, sep);
  }
  return sign + ScientificText(digits, exponent, sep);
}

Extended ParseExtended(std::string_view text, char sep) {
  const std::string_view t = TrimBlanks(text);
  Extended v = 0;
  if (SpecialValue(t, v)) return v;
  std::string plain;
  if (!PlainNumber(t, sep, plain)) throw ConvertError(ConvertError::Kind::Float, std::string(text));
  {
    // strtold raises overflow for a text beyond the range; that is a
    // conversion error, not a flag for the caller's next check.
    const KeepFloatFlags keep;
    char* end = nullptr;
    v = strtold_l(plain.c_str(), &end, CLocale());
    if (end != plain.c_str() + plain.size()) {
      throw ConvertError(ConvertError::Kind::Float, std::string(text));
    }
  }
  // Beyond the range of Extended the text names no value we can hold.
  if (std::isinf(v)) throw ConvertError(ConvertError::Kind::Float, std::string(text));
  return v;
}

int32_t ParseInteger(std::string_view text) {
  const std::string_view t = TrimBlanks(text);
  size_t i = 0;
  const bool negative = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) ++i;
  const size_t digitsStart = i;
  // One past the largest magnitude that fits, so that overflow is caught early.
  constexpr int64_t Limit = int64_t{std::numeric_limits<int32_t>::max()} + 2;
  int64_t magnitude = 0;
  for (; i < t.size() && IsDigit(t[i]) && magnitude < Limit; ++i) {
    magnitude = magnitude * 10 + (t[i] - '0');
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (i == digitsStart || i != t.size() || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max()) {
    throw ConvertError(ConvertError::Kind::Integer, std::string(text));
  }
  return static_cast<int32_t>(value);
}

std::string FormatInteger(int64_t v) {
  return std::to_string(v);
}

char32_t NumericKeyFilter(char32_t key) {
  constexpr char32_t Backspace = 8, Escape = 27;
  const bool passes =
      (key >= U'0' && key <= U'9') || key == Backspace || key == U',' || key == U'-' || key == U'.';
  return passes ? key : Escape;
}

}  // namespace orv
