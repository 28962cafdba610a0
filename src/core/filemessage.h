// A message about a file, as the user sees it: the file's full name, a colon
// and the message ("/home/ann/ring.ato: Read beyond end of file").
#pragma once

#include <string>

#include "core/extended.h"

namespace orv {

// text after path made absolute; text alone when path is empty.
std::string FileMessage(const std::string& path, const std::string& text);

// The error's message after the full name of the file it concerns.
std::string FileMessage(const InOutError& e);

}  // namespace orv
