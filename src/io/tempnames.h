// The names of the temporary files that the writers put beside a target for
// the moment before a rename, and the clearing of those that a killed process
// left behind. A name tells which process of which machine made it:
// ".orvanta-HOST-NS-PID-N.tmp" (a named temporary file) or
// ".orvanta-HOST-NS-PID-link-N.tmp" (an unnamed file's name for the rename),
// where NS tells the process-id namespace apart on one host.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// "HOST-NS-PID" of the given process of this machine: the host name with
// every character other than a letter, digit, '.' or '-' made '_', at most 64.
std::string TemporaryTag(pid_t pid);

// The next temporary name of this process; link picks the "-link-" form.
std::string NextTemporaryName(bool link);

// Who made a temporary file, read from its name.
struct TemporaryOwner {
  std::string machine;  // "HOST-NS"
  pid_t pid = 0;
};

// The owner named by a temporary file name, or nullopt for any other name
// (including the names of earlier versions, which had no host in them).
std::optional<TemporaryOwner> OwnerOfTemporary(std::string_view name);

// Removes, from the folder open as folderFd, each temporary file that a
// process of this machine left and that no longer runs. A temporary file of
// another machine (a folder shared over the network) or of a live process is
// never touched. A folder that cannot be listed is left as it is.
void RemoveStaleTemporaries(int folderFd);

}  // namespace orv
