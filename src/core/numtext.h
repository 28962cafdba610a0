// Numbers as text: the one place where reals and integers become the text of
// a field, a listing cell or a report, and where such text becomes a number
// again. The decimal separator is a parameter; the window passes the locale's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/extended.h"

namespace orv {

// General format: rounded to 15 significant digits, trailing zeros removed,
// fixed notation for a rounded magnitude in [0.0001, 1e15), else scientific
// ("1E-5", "1.23456789012346E17"). Zero of either sign is "0"; infinities and
// NaNs are "INF", "-INF" and "NAN", so every value has a text.
std::string FormatGeneral(Extended v, char sep = '.');

// Reads a real: blanks around, optional sign, digits with at most one `sep`,
// optional exponent. Also takes the texts "INF", "-INF" and "NAN" in any case.
// Throws ConvertError(Float, text) for anything else, and for a number beyond
// the range of Extended.
Extended ParseExtended(std::string_view text, char sep = '.');

// Reads a 32-bit integer: blanks around, optional sign, decimal digits.
// Throws ConvertError(Integer, text) otherwise.
int32_t ParseInteger(std::string_view text);

// Plain decimal text of an integer.
std::string FormatInteger(int64_t v);

// The key rule of the numeric fields: digits, backspace, comma, minus and
// full stop pass unchanged; any other key becomes Escape (27), which a field
// ignores.
char32_t NumericKeyFilter(char32_t key);

}  // namespace orv
