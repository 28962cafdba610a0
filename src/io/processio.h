// What every program of the system sets up before it writes anything.
#pragma once

namespace orv {

// Ignores SIGPIPE and SIGXFSZ, so that a write into a closed pipe or beyond
// the file size limit (ulimit -f) fails with EPIPE or EFBIG and is reported
// as the write error it is, instead of ending the process with nothing
// written and nothing said.
void IgnoreWriteSignals();

// Makes sure descriptors 0, 1 and 2 are open, so that no file the program
// opens later takes one of them and receives what is meant for standard
// output or error. A closed one is given /dev/null opened the other way
// round (standard input for writing, output and error for reading), so that
// its use still fails with EBADF, as on the closed descriptor.
void KeepStandardDescriptors();

}  // namespace orv
