// Fuzz target: numbers as text.
//
// The bytes are read as the text of a field, with either decimal separator:
// each reading gives a value or the conversion error, never anything else.
// Every ten bytes are also taken as an extended real and written in the
// general format: the text must read back as the value it shows, write again
// as the same text, and show the value rounded to 15 significant digits in
// the notation its magnitude calls for.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "core/numtext.h"
#include "fuzz_target.h"
#include "odd_records.h"
#include "state_bits.h"

namespace orv::fuzz {
namespace {

constexpr int ValuesPerInput = 8;

// The message as the user sees it, which ends at a NUL byte of the text.
bool SameMessage(const std::exception& e, const std::string& expected) {
  return std::strcmp(e.what(), expected.c_str()) == 0;
}

void ReadReal(const std::string& text, char sep) {
  try {
    const Extended v = ParseExtended(text, sep);
    // What was read writes as a text that reads back as the same value.
    const std::string t = FormatGeneral(v, sep);
    if (!std::isnan(v)) FUZZ_CHECK(FormatGeneral(ParseExtended(t, sep), sep) == t, "unstable text");
  } catch (const ConvertError& e) {
    FUZZ_CHECK(e.kind() == ConvertError::Kind::Float, "a real gave the integer error");
    FUZZ_CHECK(SameMessage(e, "'" + text + "' is not a valid floating point value"),
               "the conversion error does not quote the text");
  }
}

void ReadInteger(const std::string& text) {
  try {
    const int32_t n = ParseInteger(text);
    FUZZ_CHECK(ParseInteger(FormatInteger(n)) == n, "an integer does not read back");
  } catch (const ConvertError& e) {
    FUZZ_CHECK(e.kind() == ConvertError::Kind::Integer, "an integer gave the real error");
    FUZZ_CHECK(SameMessage(e, "'" + text + "' is not a valid integer value"),
               "the conversion error does not quote the text");
  }
}

// strtold in the C locale of the program's own text, separator made '.'.
Extended CRead(std::string t, char sep) {
  for (char& c : t) {
    if (c == sep) c = '.';
  }
  return std::strtold(t.c_str(), nullptr);
}

// |v| rounded to 15 significant digits by the C library, read back.
Extended RoundedBySprintf(Extended v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14Le", std::fabs(v));
  return std::strtold(buf, nullptr);
}

// The shape of a finite text: no trailing zeros in the digits, an exponent
// without plus sign or leading zeros, scientific notation exactly outside
// [0.0001, 1e15).
void CheckShape(const std::string& t, char sep, Extended magnitude) {
  const size_t e = t.find('E');
  const std::string mantissa = t.substr(0, e);
  if (mantissa.find(sep) != std::string::npos) {
    FUZZ_CHECK(mantissa.back() != '0', "trailing zero after the separator");
  }
  const bool scientific = e != std::string::npos;
  if (scientific) {
    const size_t first = t[e + 1] == '-' ? e + 2 : e + 1;
    FUZZ_CHECK(first < t.size() && t[first] >= '1' && t[first] <= '9', "exponent form");
  }
  const bool fixedRange = magnitude == 0 || (magnitude >= 0.0001L && magnitude < 1e15L);
  FUZZ_CHECK(scientific != fixedRange, "notation does not match the magnitude");
}

void WriteValue(Extended v, char sep) {
  std::string t;
  FUZZ_CHECK(LeavesNoErrorFlag([&] { t = FormatGeneral(v, sep); }),
             "writing a value left a float flag");
  if (t == "NAN" || t == "INF" || t == "-INF") {
    const Extended back = ParseExtended(t, sep);
    FUZZ_CHECK(t == "NAN" ? std::isnan(back) : std::isinf(back) && (back < 0) == (t[0] == '-'),
               "a special text does not read back");
    return;
  }
  FUZZ_CHECK(t.find(sep == '.' ? ',' : '.') == std::string::npos, "the other separator");
  const Extended back = ParseExtended(t, sep);
  FUZZ_CHECK(SameBits(back, CRead(t, sep)), "the text reads back as another value");
  FUZZ_CHECK(FormatGeneral(back, sep) == t, "writing the value read back changes the text");
  const Extended rounded = RoundedBySprintf(v);
  FUZZ_CHECK(SameBits(std::fabs(back), rounded), "the text is not v to 15 digits");
  CheckShape(t, sep, rounded);
}

std::string ValueBytes(Extended v) {
  uint8_t bytes[ExtendedBytes];
  StoreExtended(v, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), ExtendedBytes);
}

}  // namespace

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds = {"0",
                                    "-0",
                                    "1.5",
                                    "1,5",
                                    " 12.5e-3 ",
                                    "\t-7\t",
                                    "1E15",
                                    "1e-5",
                                    "0.0001",
                                    "1E-5",
                                    "999999999999999.5",
                                    "INF",
                                    "-inf",
                                    "NaN",
                                    "+INF",
                                    "1e5000",
                                    "1e-5000",
                                    "",
                                    " ",
                                    "-",
                                    ".",
                                    "1.",
                                    ".5",
                                    "+7",
                                    "1e",
                                    "1e+",
                                    "1e+07",
                                    "0x1p3",
                                    "1 2",
                                    "1..2",
                                    "1,2,3",
                                    "2147483647",
                                    "-2147483648",
                                    "2147483648",
                                    "-2147483649",
                                    "00012",
                                    "99999999999999999999",
                                    "1.18973149535723176502e+4932",
                                    "3.64519953188247460253e-4951",
                                    std::string("1\0", 2)};
  using Limits = std::numeric_limits<Extended>;
  const Extended values[] = {0.1L,
                             1e15L,
                             std::nextafter(999999999999999.5L, 0.0L),
                             0.0001L,
                             std::nextafter(0.0001L, 0.0L),
                             0.00009999999999999995L,
                             123456789012345678.0L,
                             -2.5L,
                             Limits::denorm_min(),
                             Limits::min(),
                             Limits::max(),
                             -Limits::max()};
  for (Extended v : values) seeds.push_back(ValueBytes(v));
  // Encodings arithmetic never makes: unnormal, pseudo-denormal, pseudo-NaN.
  seeds.push_back(ExtendedBytesOf(0x3FFF, uint64_t{1} << 62));
  seeds.push_back(ExtendedBytesOf(0x0000, (uint64_t{1} << 63) | 5));
  seeds.push_back(ExtendedBytesOf(0x7FFF, 3));
  return seeds;
}

}  // namespace orv::fuzz

using namespace orv;
using namespace orv::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (char sep : {'.', ','}) ReadReal(text, sep);
  ReadInteger(text);
  for (size_t i = 0; i < ValuesPerInput && (i + 1) * ExtendedBytes <= size; ++i) {
    const Extended v = LoadExtended(data + i * ExtendedBytes);
    for (char sep : {'.', ','}) WriteValue(v, sep);
  }
  return 0;
}
