// File names as bytes. On Linux a name is any string of bytes without NUL; it
// need not be valid UTF-8. The program keeps names as the bytes the system
// gives and turns them into text only to show them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orv {

// A name (or a message that holds one) as readable UTF-8: valid UTF-8 as it
// is, and every byte that is not part of a character as \xHH (lat\xE9.ato).
std::string ReadableName(std::string_view bytes);

// name made absolute from the working folder, with "." and ".." parts
// resolved by their text.
std::string FullPath(const std::string& name);

// The bytes of the file that a toolkit shows as `shown`. A toolkit that holds
// names as Unicode text shows a name that is no valid UTF-8 with replacement
// characters, which name no file. Each part of the path that names nothing is
// looked up among the entries of its folder: the one entry that `show` turns
// into that part stands for it. A part that names nothing and matches no
// entry, or several, is kept as shown (a new file's name, for example).
std::string NameOnDisk(const std::string& shown,
                       const std::function<std::string(const std::string&)>& show);

}  // namespace orv
