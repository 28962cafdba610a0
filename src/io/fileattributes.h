// What a replaced file hands on to the file that replaces it besides its
// content: owner, group, permission bits, extended attributes and with them
// the ACLs, as a careful editor keeps them.
#pragma once

#include <sys/types.h>

namespace orv {

// The owner, group and permission bits of the file being replaced.
struct FileOwnership {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;  // 07777 bits
};

// Gives the new file open as fd the owner and group of the old file where
// this process may (root always; another user the group only when it is one
// of theirs), then its permission bits, then every extended attribute of the
// old file open as oldFd (O_PATH will do) that may be set, the ACLs among
// them. What the process may not hand on is left as the new file has it;
// returns the errno of a failed chmod, else 0.
int HandOnAttributes(int fd, int oldFd, const FileOwnership& old);

}  // namespace orv
