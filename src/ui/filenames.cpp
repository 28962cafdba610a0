#include "ui/filenames.h"

#include <QFile>

#include "io/filenames.h"

namespace orv {

QString ShownName(const std::string& bytes) {
  return QString::fromStdString(ReadableName(bytes));
}

std::string FileNameBytes(const QString& chosen) {
  // The entries are compared as the dialog showed them.
  const auto asShown = [](const std::string& entry) {
    return QFile::decodeName(QByteArray::fromStdString(entry)).toStdString();
  };
  return NameOnDisk(chosen.toStdString(), asShown);
}

}  // namespace orv
