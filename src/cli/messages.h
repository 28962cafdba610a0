// The messages of orvanta-run on standard error.
#pragma once

#include <string>
#include <string_view>

namespace orv::cli {

// The text with every control character shown as an escape
// (PrintableText: "\n", "\t", "\x1b", the C1 controls U+0080 to U+009F as
// "\u009b" and a stray byte 0x80 to 0x9F as "\x9b"), so that a file name
// cannot move the cursor, recolour or retitle the terminal it is printed on.
std::string Printable(std::string_view text);

// "orvanta-run: <message>" on standard error, as one line.
void Report(std::string_view message);

// The exit status to give once everything is said: ExitFileError when some
// text did not reach standard error (a closed descriptor or pipe, a full
// disk), else status.
int AfterStandardError(int status);

}  // namespace orv::cli
