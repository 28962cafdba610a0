// Run from an installed bin folder, prints where the program's help lookup
// finds each of the three help files, one a line; exits non-zero when one
// is not found. It uses the window program's own lookup, so it finds what
// the installed orvanta finds.
#include <QCoreApplication>
#include <cstdio>

#include "ui/helpviewer.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int missing = 0;
  for (const char* name : {"HelpUK.hlp", "HlpArtRu.hlp", "HlpArtPl.hlp"}) {
    const std::optional<QString> path = orv::FindHelpFile(name, orv::HelpSearchFolders());
    if (path) {
      std::printf("%s\n", path->toLocal8Bit().constData());
    } else {
      std::printf("missing %s\n", name);
      ++missing;
    }
  }
  return missing == 0 ? 0 : 1;
}
