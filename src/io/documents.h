// Files of the program other than the ensemble record itself: the commentary
// beside each ensemble file, and the start file that names the ensemble to
// open at the next start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/global.h"
#include "io/files.h"

namespace orv {

// The commentary file of an ensemble file: the name without its last four
// characters, then ".txt"; a name of fewer than four characters keeps them
// all. Characters are counted in UTF-8, so no character is cut in half.
std::string CommentaryFileName(const std::string& name);

// The text of the commentary that belongs to currentFileName, with its line
// ends as "\n" and no line end after the last line; nullopt when that file
// cannot be opened or holds more than MaxTextFileBytes. Throws InOutError when reading fails after
// the open.
std::optional<std::string> LoadCommentary(const std::string& currentFileName);

// Writes the commentary of currentFileName: every line followed by CR LF.
void SaveCommentary(const std::string& currentFileName, const std::vector<std::string>& lines);

// Where the start file lives: $XDG_CONFIG_HOME/orvanta/Start.-am-, else
// ~/.config/orvanta/Start.-am-.
std::string DefaultStartFilePath();

// Reads the first line of the start file at s.StartFilePath into
// s.StartFileName (of its first MaxTextFileBytes at most). False, with nothing changed, when it
// cannot be opened; throws InOutError when reading fails after the open.
bool ReadStartFile(GlobalState& s);

// Replaces the start file's content with s.StartFileName, no line end after it.
void WriteStartFile(const GlobalState& s);

}  // namespace orv
