// Text encodings of the program's text files. Commentaries are read as UTF-8
// when they are valid UTF-8, and otherwise as Windows-1251, the single-byte
// Cyrillic code page that older tools of this field write. Every byte has a
// character of its own in that reading, so a text read so is written back
// with the very bytes it was read from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// True when bytes are well-formed UTF-8: no stray continuation byte, no
// truncated or overlong sequence, no surrogate, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The UTF-8 text of Windows-1251 bytes. The one byte the code page leaves
// undefined, 0x98, stands for U+0098, so that no two bytes read alike.
std::string DecodeWindows1251(std::string_view bytes);

// The Windows-1251 bytes of a UTF-8 text; nullopt when it holds a character
// that the code page has not (or is no valid UTF-8).
std::optional<std::string> EncodeWindows1251(std::string_view utf8);

}  // namespace orv
