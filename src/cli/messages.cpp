#include "cli/messages.h"

#include <cstdio>

#include "cli/status.h"

namespace orv::cli {

namespace {

std::string Escape(unsigned code, bool unicode) {
  char text[8];
  std::snprintf(text, sizeof text, unicode ? "\\u%04x" : "\\x%02x", code);
  return text;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      shown += Escape(c, false);
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      shown += Escape(next, true);  // a C1 control in UTF-8
      ++i;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

void Report(std::string_view message) {
  const std::string line = "orvanta-run: " + Printable(message) + "\n";
  std::fputs(line.c_str(), stderr);
}

int AfterStandardError(int status) {
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) return ExitFileError;
  return status;
}

}  // namespace orv::cli
