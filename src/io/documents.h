// Files of the program other than the ensemble record itself: the safe way
// every file is written and read, the commentary beside each ensemble file,
// and the start file that names the ensemble to open at the next start.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/global.h"

namespace orv {

// Replaces the file at path with bytes, never leaving it half written: the
// bytes go to a temporary file in the same folder, which is flushed to disk
// and then renamed over the target. A symbolic link is followed, so the file
// it points to is replaced. An existing file that may not be written is left
// alone ("File access denied"). Every failure throws InOutError, leaves the
// former file exactly as it was and no temporary file behind.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// Up to maxBytes from the start of the file at path, or nullopt when the file
// cannot be opened for reading (missing, no access, a folder); openError then
// receives the reason as an errno value. A failure after the file was opened
// throws InOutError.
std::optional<std::string> ReadFileStart(
    const std::string& path, std::size_t maxBytes = std::numeric_limits<std::size_t>::max(),
    int* openError = nullptr);

// Creates the folder at path and every missing folder above it.
// Throws InOutError when one cannot be created.
void MakeFolders(const std::string& path);

// The folder part of path ("" when path has no slash).
std::string FolderOf(const std::string& path);

// The commentary file of an ensemble file: the name without its last four
// characters, then ".txt"; a name of fewer than four characters keeps them
// all. Characters are counted in UTF-8, so no character is cut in half.
std::string CommentaryFileName(const std::string& name);

// The text of the commentary that belongs to currentFileName, with its line
// ends as "\n" and no line end after the last line; nullopt when that file
// cannot be opened. Throws InOutError when reading fails after the open.
std::optional<std::string> LoadCommentary(const std::string& currentFileName);

// Writes the commentary of currentFileName: every line followed by CR LF.
void SaveCommentary(const std::string& currentFileName, const std::vector<std::string>& lines);

// Where the start file lives: $XDG_CONFIG_HOME/orvanta/Start.-am-, else
// ~/.config/orvanta/Start.-am-.
std::string DefaultStartFilePath();

// Reads the first line of the start file at s.StartFilePath into
// s.StartFileName. False, with nothing changed, when it cannot be opened;
// throws InOutError when reading fails after the open.
bool ReadStartFile(GlobalState& s);

// Replaces the start file's content with s.StartFileName, no line end after it.
void WriteStartFile(const GlobalState& s);

}  // namespace orv
