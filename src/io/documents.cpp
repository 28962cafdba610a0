/*
 * Turns the bytes of commentary and start files into the strings the program works with, and back.
 * Reading a commentary derives its file name, caps its size, settles its encoding and reduces its
 * line ends to LF; saving takes separate lines and writes to the same derived name. The singleByte
 * flag that reading reports is the one saving accepts, so passing it back keeps the file's
 * encoding. Reading and writing the start file share StartFilePath and StartFileName in
 * GlobalState, so the path must be set before either.
 */
#include "io/documents.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "io/encoding.h"

namespace orv {

// Walks back over whole characters by counting only bytes that start one: "lat.ato" is cut at 3
// and gives "lat.txt". A name of exactly four characters, such as ".ato", leaves just ".txt".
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

namespace {

// CR LF, a lone CR and a lone LF all end a line; the line end after the last
// line starts no further line.
std::string WithLineFeeds(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      text += '\n';
      // Without this skip "a\r\nb" would gain an empty line between a and b.
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += c;
    }
  }
  // Takes off one line end only, so a last line that is empty survives: "a\n\n" becomes "a\n".
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

CommentaryFile ReadCommentary(const std::string& currentFileName) {
  CommentaryFile file;
  // One byte more than the cap tells a commentary that is too long to load.
  const auto bytes = ReadFileStart(CommentaryFileName(currentFileName), MaxTextFileBytes + 1);
  if (!bytes) return file;
  if (bytes->size() > MaxTextFileBytes) {
    file.status = CommentaryFile::Status::TooLong;
    return file;
  }
  file.status = CommentaryFile::Status::Loaded;
  // The size check has to come first: a text cut at the cap could end inside a character and be
  // taken for Windows-1251. Plain ASCII counts as UTF-8 here.
  file.singleByte = !IsValidUtf8(*bytes);
  file.text = WithLineFeeds(file.singleByte ? DecodeWindows1251(*bytes) : *bytes);
  return file;
}

std::optional<std::string> LoadCommentary(const std::string& currentFileName) {
  CommentaryFile file = ReadCommentary(currentFileName);
  if (file.status != CommentaryFile::Status::Loaded) return std::nullopt;
  return std::move(file.text);
}

std::optional<std::string> CommentaryBytes(const std::vector<std::string>& lines, bool singleByte) {
  std::string bytes;
  // The lines "a" and "" become "a\r\n\r\n", which ReadCommentary turns back into "a\n". No lines
  // at all give an empty file.
  for (const auto& line : lines) bytes += line + "\r\n";
  if (!singleByte) return bytes;
  return EncodeWindows1251(bytes);
}

void SaveCommentary(const std::string& currentFileName, const std::vector<std::string>& lines,
                    bool singleByte) {
  auto bytes = CommentaryBytes(lines, singleByte);
  // One character without a Windows-1251 byte moves the whole file to UTF-8, so the two encodings
  // never mix. This second call always yields a value, which the dereference below relies on.
  if (!bytes) bytes = CommentaryBytes(lines, false);
  WriteFileAtomically(CommentaryFileName(currentFileName), *bytes);
}

std::string DefaultStartFilePath() {
  std::string config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {  // a relative value is to be ignored
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
      // With HOME unset or empty the user database is asked; if that has no entry either, the path
      // starts at the working folder.
      const passwd* user = ::getpwuid(::getuid());
      home = user ? user->pw_dir : nullptr;
    }
    config = std::string(home ? home : ".") + "/.config";
  }
  return config + "/orvanta/Start.-am-";
}

std::string StartFileContent(const std::string& name) {
  if (name.find_first_of("\r\n") == std::string::npos) return name;
  std::string content = "\n" + std::string(EscapedNameMark);
  for (const char c : name) {
    // '%' is escaped too, so that a name holding the text "%0A" is not read back with a line feed:
    // "a\nb%" is stored as "a%0Ab%25".
    if (c == '%') {
      content += "%25";
    } else if (c == '\r') {
      content += "%0D";
    } else if (c == '\n') {
      content += "%0A";
    } else {
      content += c;
    }
  }
  return content;
}

std::string NamedInStartFile(std::string_view content) {
  const std::string_view firstLine = content.substr(0, content.find_first_of("\r\n"));
  const std::string mark = "\n" + std::string(EscapedNameMark);
  if (!content.starts_with(mark)) return std::string(firstLine);
  std::string_view escaped = content.substr(mark.size());
  escaped = escaped.substr(0, escaped.find_first_of("\r\n"));
  auto hexDigit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string name;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    // Both digits must lie inside the text, so a '%' among the last two characters is copied as it
    // is.
    const bool pair = escaped[i] == '%' && i + 2 < escaped.size();
    const int high = pair ? hexDigit(escaped[i + 1]) : -1;
    const int low = pair ? hexDigit(escaped[i + 2]) : -1;
    if (high >= 0 && low >= 0) {
      name += static_cast<char>(high * 16 + low);
      // Stepping past both digits keeps the result from being decoded twice: "%250A" gives the
      // text "%0A", not a line feed.
      i += 2;
    } else {
      name += escaped[i];  // a '%' without two hex digits stands for itself
    }
  }
  return name;
}

bool ReadStartFile(GlobalState& s) {
  // No extra byte is asked for, unlike in ReadCommentary: a longer file is simply cut at the cap.
  // An empty file counts as read and sets an empty name.
  const auto bytes = ReadFileStart(s.StartFilePath, MaxTextFileBytes);
  if (!bytes) return false;
  s.StartFileName = NamedInStartFile(*bytes);
  return true;
}

void WriteStartFile(const GlobalState& s) {
  WriteFileAtomically(s.StartFilePath, StartFileContent(s.StartFileName));
}

}  // namespace orv
