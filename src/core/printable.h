// Text from files and command lines made safe to show on a terminal: every
// control character becomes an escape, so that a name cannot move the
// cursor, recolour or retitle the terminal it is printed on.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// The text with "\n", "\t", the other C0 controls and DEL as "\x1b", the C1
// controls U+0080 to U+009F of valid UTF-8 as "\u009b", and every byte
// 0x80 to 0x9F that is not part of valid UTF-8 as "\x9b" (a terminal of 8
// bits reads it as a control). Other text, valid UTF-8 or not, as it is;
// with everyStrayByte, every byte that is not part of valid UTF-8 as "\xff"
// too, so that the result is valid UTF-8 (for a message that becomes a
// Python string).
std::string PrintableText(std::string_view text, bool everyStrayByte = false);

// The length of the valid UTF-8 sequence at the start of text, or 0 when it
// does not start with one (a stray or overlong byte, a surrogate, a sequence
// cut short).
std::size_t Utf8SequenceLength(std::string_view text);

// True when the whole text is valid UTF-8.
bool IsUtf8(std::string_view text);

}  // namespace orv
