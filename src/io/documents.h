// Files of the program other than the ensemble record itself: the commentary
// beside each ensemble file, and the start file that names the ensemble to
// open at the next start.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/global.h"
#include "io/files.h"

namespace orv {

// The commentary file of an ensemble file: the name without its last four
// characters, then ".txt"; a name of fewer than four characters keeps them
// all. Characters are counted in UTF-8, so no character is cut in half.
std::string CommentaryFileName(const std::string& name);

// A commentary file as read.
struct CommentaryFile {
  enum class Status {
    Missing,  // it cannot be opened (missing, no access, not a regular file)
    TooLong,  // it holds more than MaxTextFileBytes and was not read
    Loaded,
  };
  Status status = Status::Missing;
  // Loaded: the text as UTF-8, its line ends as "\n" and no line end after
  // the last line.
  std::string text;
  // Loaded: the file was no valid UTF-8 and was read as Windows-1251.
  bool singleByte = false;
};

// Reads the commentary that belongs to currentFileName. Throws InOutError
// when reading fails after the open.
CommentaryFile ReadCommentary(const std::string& currentFileName);

// The text of ReadCommentary when it loaded one, else nullopt.
std::optional<std::string> LoadCommentary(const std::string& currentFileName);

// The bytes of a commentary file of these lines: every line followed by
// CR LF, in Windows-1251 when singleByte, else in UTF-8. nullopt when
// singleByte and a line holds a character that Windows-1251 has not.
std::optional<std::string> CommentaryBytes(const std::vector<std::string>& lines, bool singleByte);

// Writes the commentary of currentFileName in UTF-8 (in Windows-1251 when
// singleByte and every character has its byte there).
void SaveCommentary(const std::string& currentFileName, const std::vector<std::string>& lines,
                    bool singleByte = false);

// Where the start file lives: $XDG_CONFIG_HOME/orvanta/Start.-am-, else
// ~/.config/orvanta/Start.-am-.
std::string DefaultStartFilePath();

// The start file names one ensemble file. A name without line ends is the
// whole content, with no line end after it; reading takes the first line
// (of the first MaxTextFileBytes at most), so a start file of several lines
// names the file of its first. A name with a CR or LF in it could not be
// told from a first line, so it is kept escaped: an empty first line, then
// EscapedNameMark and the name with '%', CR and LF as %25, %0D and %0A. A
// reader that takes only the first line finds no name there, rather than
// the wrong file.
inline constexpr std::string_view EscapedNameMark = "escaped name: ";

// The content of a start file that names name, and the name a content names.
std::string StartFileContent(const std::string& name);
std::string NamedInStartFile(std::string_view content);

// Reads the name the start file at s.StartFilePath holds into
// s.StartFileName. False, with nothing changed, when it cannot be opened;
// throws InOutError when reading fails after the open.
bool ReadStartFile(GlobalState& s);

// Replaces the start file's content with the one that names s.StartFileName.
void WriteStartFile(const GlobalState& s);

}  // namespace orv
