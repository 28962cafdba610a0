#include "io/documents.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace orv {

std::string CommentaryFileName(const std::string& name) {
  std::size_t cut = name.size();
  int characters = 0;
  while (cut > 0 && characters < 4) {
    --cut;
    const auto byte = static_cast<unsigned char>(name[cut]);
    if ((byte & 0xC0) != 0x80) ++characters;  // not a UTF-8 continuation byte
  }
  if (characters < 4) return name + ".txt";
  return name.substr(0, cut) + ".txt";
}

std::optional<std::string> LoadCommentary(const std::string& currentFileName) {
  // One byte more than the cap tells a commentary that is too long to load.
  const auto bytes = ReadFileStart(CommentaryFileName(currentFileName), MaxTextFileBytes + 1);
  if (!bytes || bytes->size() > MaxTextFileBytes) return std::nullopt;
  // CR LF, a lone CR and a lone LF all end a line.
  std::string text;
  text.reserve(bytes->size());
  for (std::size_t i = 0; i < bytes->size(); ++i) {
    const char c = (*bytes)[i];
    if (c == '\r') {
      text += '\n';
      if (i + 1 < bytes->size() && (*bytes)[i + 1] == '\n') ++i;
    } else {
      text += c;
    }
  }
  // The line end after the last line starts no further line.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void SaveCommentary(const std::string& currentFileName, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  WriteFileAtomically(CommentaryFileName(currentFileName), bytes);
}

std::string DefaultStartFilePath() {
  std::string config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {  // a relative value is to be ignored
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
      const passwd* user = ::getpwuid(::getuid());
      home = user ? user->pw_dir : nullptr;
    }
    config = std::string(home ? home : ".") + "/.config";
  }
  return config + "/orvanta/Start.-am-";
}

bool ReadStartFile(GlobalState& s) {
  const auto bytes = ReadFileStart(s.StartFilePath, MaxTextFileBytes);
  if (!bytes) return false;
  s.StartFileName = bytes->substr(0, bytes->find_first_of("\r\n"));
  return true;
}

void WriteStartFile(const GlobalState& s) {
  WriteFileAtomically(s.StartFilePath, s.StartFileName);
}

}  // namespace orv
