// Prints the type that Qt's MIME database, the one file dialogs and file
// managers of the desktop consult, gives a file named by the argument, with
// the type's comment and icon name, one a line. Run with XDG_DATA_DIRS
// pointing at an installed share folder, it shows what that folder teaches.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) return 2;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromLocal8Bit(argv[1]),
                                                         QMimeDatabase::MatchExtension);
  for (const QString& line : {type.name(), type.comment(), type.iconName()})
    std::printf("%s\n", line.toUtf8().constData());
  return 0;
}
