#include "core/numtext.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace orv {
namespace {

constexpr Extended Inf = std::numeric_limits<Extended>::infinity();

// The extended value whose ten bytes hold `significand` and `signExponent`.
Extended FromBits(uint64_t significand, uint16_t signExponent) {
  uint8_t bytes[ExtendedBytes];
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signExponent, 2);
  return LoadExtended(bytes);
}

struct FormatCase {
  Extended value;
  char sep;
  const char* text;
};

TEST(FormatGeneral, WritesFixedOrScientificOnTheRoundedValue) {
  const FormatCase cases[] = {
      {0.0001L, '.', "0.0001"},
      {0.00001L, '.', "1E-5"},
      {1e15L, '.', "1E15"},
      {123456789012345678.0L, '.', "1.23456789012346E17"},
      {0, '.', "0"},
      {-0.0L, '.', "0"},
      // Decided on the rounded value: this rounds up to 0.0001.
      {0.000099999999999999999L, '.', "0.0001"},
      {0.0000999999999999L, '.', "9.99999999999E-5"},
      {999999999999999.6L, '.', "1E15"},
      {999999999999999.4L, '.', "999999999999999"},
      {123456789012345.6L, '.', "123456789012346"},
      {100000000000000.0L, '.', "100000000000000"},
      {1.0L / 3, '.', "0.333333333333333"},
      {2.0L / 3, '.', "0.666666666666667"},
      {-1234.5L, '.', "-1234.5"},
      {100, '.', "100"},
      {0.001L, '.', "0.001"},
      {1e100L, '.', "1E100"},
      {-2.5e-100L, '.', "-2.5E-100"},
      {std::numeric_limits<Extended>::max(), '.', "1.18973149535723E4932"},
      {std::numeric_limits<Extended>::denorm_min(), '.', "3.64519953188247E-4951"},
      {2.5L, ',', "2,5"},
      {-0.00012345L, ',', "-0,00012345"},
      {1.5e-7L, ',', "1,5E-7"},
      {1.25e20L, ',', "1,25E20"},
      {7, ',', "7"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatGeneral(c.value, c.sep), c.text) << "expected " << c.text;
  }
}

TEST(FormatGeneral, EveryValueHasATextAndLeavesNoFlag) {
  struct Special {
    Extended value;
    const char* text;
  };
  const Special cases[] = {
      {Inf, "INF"},
      {-Inf, "-INF"},
      {std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
      {FromBits(0xC000000000001234u, 0x7FFF), "NAN"},  // quiet NaN with payload
      {FromBits(0x8000000000000001u, 0x7FFF), "NAN"},  // signalling NaN
      {FromBits(0x4000000000000000u, 0x3FFF), "NAN"},  // unnormal
      {FromBits(0, 0x7FFF), "NAN"},                    // pseudo-infinity
      {FromBits(0, 0x3FFF), "NAN"},                    // unnormal zero significand
  };
  for (const Special& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(FormatGeneral(c.value), c.text);
    EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << c.text;
  }
  // A pseudo-denormal is a valid operand: it is shown as its value.
  EXPECT_EQ(FormatGeneral(FromBits(0x8000000000000000u, 0)), "3.36210314311209E-4932");
}

struct ParseCase {
  const char* text;
  char sep;
  Extended value;
};

TEST(ParseExtended, ReadsNumbersWithTheGivenSeparator) {
  const ParseCase cases[] = {
      {"1.5", '.', 1.5L},
      {"  1.5 \t", '.', 1.5L},
      {"\t-2,5\t", ',', -2.5L},
      {"+3", '.', 3},
      {"1e3", '.', 1000},
      {"1E-5", '.', 0.00001L},
      {"1,5E+2", ',', 150},
      {".5", '.', 0.5L},
      {"5.", '.', 5},
      {"0.1", '.', 0.1L},
      {"0,000099999999999999999", ',', 0.000099999999999999999L},
      {"1.18973149535723E4932", '.', 1.18973149535723E4932L},
      {"3.64519953188247E-4951", '.', std::numeric_limits<Extended>::denorm_min()},
      {"INF", '.', Inf},
      {"inf", ',', Inf},
      {" -Inf ", '.', -Inf},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseExtended(c.text, c.sep), c.value) << c.text;
  }
  EXPECT_TRUE(std::isnan(ParseExtended("NAN")));
  EXPECT_TRUE(std::isnan(ParseExtended(" nan ", ',')));
  EXPECT_TRUE(std::signbit(ParseExtended("-0")));
}

TEST(ParseExtended, RejectsEveryOtherTextWithItsMessage) {
  const std::pair<const char*, char> cases[] = {
      {"", '.'},     {"   ", '.'},     {"abc", '.'},     {"1e", '.'},   {"1e+", '.'},
      {"e5", '.'},   {"0x10", '.'},    {"1 2", '.'},     {"1..2", '.'}, {"1.2.3", '.'},
      {"--1", '.'},  {"+-1", '.'},     {"1-", '.'},      {"1,5", '.'},  {"1.5", ','},
      {".", '.'},    {"-", '.'},       {"1e5.5", '.'},   {"1.5x", '.'}, {"infinity", '.'},
      {"NaN1", '.'}, {"1E99999", '.'}, {"-1E5000", ','}, {"1\n", '.'},  {"\xd9\xab", ','},
      {"1 e5", '.'}, {"1,2,3", ','},   {"12'000", '.'},
  };
  for (const auto& [text, sep] : cases) {
    try {
      ParseExtended(text, sep);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.kind(), ConvertError::Kind::Float);
      EXPECT_EQ(std::string(e.what()),
                "'" + std::string(text) + "' is not a valid floating point value");
    }
  }
}

TEST(ParseExtended, KeepsTheUntrimmedTextAndTheCallersFlags) {
  try {
    ParseExtended(" 1,5 ");
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "' 1,5 ' is not a valid floating point value");
  }
  // An overflowing text raises no floating-point flag of its own ...
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_THROW(ParseExtended("1E5000"), ConvertError);
  FloatError::Kind kind;
  EXPECT_FALSE(RaisedFloatError(kind));
  // ... and a flag raised before survives the conversion.
  std::feraiseexcept(FE_DIVBYZERO);
  EXPECT_EQ(ParseExtended("2"), 2);
  EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
  std::feclearexcept(FE_ALL_EXCEPT);
}

// Random finite values over the whole range: normals of every exponent and
// denormals.
std::vector<Extended> RandomFiniteValues(int count) {
  std::mt19937_64 random(20240611);
  std::vector<Extended> values;
  for (int i = 0; i < count; ++i) {
    uint64_t significand = random() | (uint64_t{1} << 63);
    uint16_t exponent = static_cast<uint16_t>(1 + random() % 0x7FFE);
    if (i % 10 == 0)
      exponent = static_cast<uint16_t>(0x3FFF + static_cast<int>(random() % 120) - 60);
    if (i % 13 == 0) {
      exponent = 0;
      significand >>= 1 + random() % 63;
    }
    if (random() & 1) exponent |= 0x8000;
    values.push_back(FromBits(significand, exponent));
  }
  return values;
}

TEST(FormatGeneral, RoundTripsThroughTheTextItDenotes) {
  for (const Extended v : RandomFiniteValues(5000)) {
    const std::string text = FormatGeneral(v);
    // The text is v correctly rounded to 15 digits: it denotes the same value
    // as the C library's own 15-digit rendering.
    char reference[64];
    std::snprintf(reference, sizeof reference, "%.14Le", v);
    const Extended denoted = std::strtold(text.c_str(), nullptr);
    ASSERT_EQ(denoted, std::strtold(reference, nullptr)) << text << " vs " << reference;
    ASSERT_EQ(ParseExtended(text), denoted) << text;
    ASSERT_EQ(FormatGeneral(denoted), text);
    // With a comma only the separator changes.
    std::string commaText = text;
    for (char& c : commaText) {
      if (c == '.') c = ',';
    }
    ASSERT_EQ(FormatGeneral(v, ','), commaText);
    ASSERT_EQ(ParseExtended(commaText, ','), denoted);
  }
}

TEST(ParseInteger, ReadsDecimalInt32) {
  const std::pair<const char*, int32_t> cases[] = {
      {"0", 0},
      {" 42 ", 42},
      {"\t-7", -7},
      {"+15", 15},
      {"007", 7},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"2147483647", std::numeric_limits<int32_t>::max()},
      {"000000000000000000000000012", 12},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseInteger(text), value) << text;
}

TEST(ParseInteger, RejectsEveryOtherTextWithItsMessage) {
  const char* cases[] = {"",    "  ",  "2147483648", "-2147483649", "99999999999999999999",
                         "1.0", "1e3", "12a",        "- 1",         "+",
                         "-",   "0x1", "1 000",      "+-1",         "١"};
  for (const char* text : cases) {
    try {
      ParseInteger(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.kind(), ConvertError::Kind::Integer);
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

TEST(FormatInteger, IsPlainDecimal) {
  EXPECT_EQ(FormatInteger(0), "0");
  EXPECT_EQ(FormatInteger(100), "100");
  EXPECT_EQ(FormatInteger(-5), "-5");
  EXPECT_EQ(FormatInteger(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

TEST(NumericKeyFilter, PassesDigitsSeparatorsMinusAndBackspaceOnly) {
  const std::u32string passing = U"0123456789\b,-.";
  for (char32_t key = 0; key < 0x3000; ++key) {
    const bool passes = passing.find(key) != std::u32string::npos;
    ASSERT_EQ(NumericKeyFilter(key), passes ? key : char32_t{27}) << static_cast<uint32_t>(key);
  }
  // Full-width digits and the Arabic decimal separator are not ASCII digits.
  EXPECT_EQ(NumericKeyFilter(U'\uFF11'), char32_t{27});
  EXPECT_EQ(NumericKeyFilter(U'\u066B'), char32_t{27});
}

}  // namespace
}  // namespace orv
