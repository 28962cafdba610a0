// Saves one file again and again until killed, the way the window's and the
// module's saves write it: the target of tools/signal-loops.sh's SIGKILL
// during saves, which counts what a kill at a random moment leaves.
//
//   orvanta_save_loop SOURCE TARGET     (TARGET receives SOURCE's bytes)
#include <cstdio>

#include "io/files.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: orvanta_save_loop SOURCE TARGET\n", stderr);
    return 2;
  }
  try {
    const auto bytes = orv::ReadFileStart(argv[1]);
    if (!bytes) {
      std::fprintf(stderr, "orvanta_save_loop: cannot read %s\n", argv[1]);
      return 3;
    }
    for (;;) orv::WriteFileAtomically(argv[2], *bytes);
  } catch (const orv::InOutError& e) {
    std::fprintf(stderr, "orvanta_save_loop: %s: %s\n", e.path().c_str(), e.what());
    return 3;
  }
}
