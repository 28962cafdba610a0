#include "ui/helpviewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <stdexcept>

namespace orv {

QStringList HelpSearchFolders() {
  const QString programFolder = QCoreApplication::applicationDirPath();
  QStringList folders;
  folders << QDir(programFolder).filePath("help");
  folders << QDir::cleanPath(programFolder + "/../share/orvanta/help");
  folders << QDir(QStringLiteral(ORVANTA_DATA_DIR)).filePath("help");
  folders.removeDuplicates();
  return folders;
}

std::optional<QString> FindHelpFile(const QString& name, const QStringList& folders) {
  for (const QString& folder : folders) {
    // A relative folder would mean the current folder, which is never searched.
    if (QDir::isRelativePath(folder)) continue;
    QFileInfo candidate(QDir(folder).filePath(name));
    if (candidate.isFile() && candidate.isReadable()) return candidate.absoluteFilePath();
  }
  return std::nullopt;
}

HelpViewer::HelpViewer() : QWidget(nullptr, Qt::Window), browser_(new QTextBrowser(this)) {
  setObjectName("HelpViewer");
  setWindowTitle("Orvanta Help");
  browser_->setObjectName("HelpBrowser");
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(640, 560);
}

void HelpViewer::ShowHelpFile(const QString& name, const QStringList& folders) {
  std::optional<QString> path = FindHelpFile(name, folders);
  if (!path) {
    throw std::runtime_error(QString("The help file \"%1\" was not found in %2.")
                                 .arg(name, folders.join(", "))
                                 .toStdString());
  }
  browser_->setSource(QUrl::fromLocalFile(*path), QTextDocument::HtmlResource);
  shownFile_ = *path;
  setWindowTitle(QString("Orvanta Help - %1").arg(name));
  show();
  raise();
  activateWindow();
}

}  // namespace orv
