#include "core/filemessage.h"

#include <filesystem>
#include <system_error>

namespace orv {

std::string FileMessage(const std::string& path, const std::string& text) {
  if (path.empty()) return text;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  const std::string shown = ec ? path : full.lexically_normal().string();
  return shown + ": " + text;
}

std::string FileMessage(const InOutError& e) {
  return FileMessage(e.path(), e.what());
}

}  // namespace orv
