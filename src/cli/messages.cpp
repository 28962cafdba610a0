#include "cli/messages.h"

#include <cstdio>

#include "cli/status.h"
#include "core/printable.h"

namespace orv::cli {

std::string Printable(std::string_view text) {
  return PrintableText(text);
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
