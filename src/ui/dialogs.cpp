#include "ui/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace orv {

QString QtDialogs::StartFolder() const {
  const std::string file = currentFile ? currentFile() : std::string();
  if (!file.empty()) {
    const QDir folder = QFileInfo(QString::fromStdString(file)).absoluteDir();
    if (folder.exists()) return folder.absolutePath();
  }
  if (!lastFolder_.isEmpty() && QDir(lastFolder_).exists()) return lastFolder_;
  return QDir::currentPath();
}

std::optional<QString> QtDialogs::ChooseFile(QWidget* parent, const FileRequest& request,
                                             bool save) {
  const QString title = !request.title.isEmpty() ? request.title : save ? "Save As" : "Open";
  QFileDialog dialog(parent, title, StartFolder(), request.filter);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix(request.defaultSuffix);
  if (save) {
    // The save dialog replaces an existing file without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.suggestedName.isEmpty()) dialog.selectFile(request.suggestedName);
  } else {
    // The open dialog takes a name of a file that does not exist; the read
    // that follows reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().front();
  lastFolder_ = QFileInfo(chosen).absolutePath();
  return chosen;
}

std::optional<QString> QtDialogs::OpenFile(QWidget* parent, const FileRequest& request) {
  return ChooseFile(parent, request, false);
}

std::optional<QString> QtDialogs::SaveFile(QWidget* parent, const FileRequest& request) {
  return ChooseFile(parent, request, true);
}

bool QtDialogs::Confirm(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, "Question", text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void QtDialogs::Information(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, "Information", text, QMessageBox::Ok);
}

std::optional<int> QtDialogs::AskInteger(QWidget* parent, const QString& title,
                                         const QString& label, int value, int minimum,
                                         int maximum) {
  bool accepted = false;
  const int answer =
      QInputDialog::getInt(parent, title, label, value, minimum, maximum, 1, &accepted);
  if (!accepted) return std::nullopt;
  return answer;
}

void QtDialogs::Error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, "Error", text, QMessageBox::Ok);
}

}  // namespace orv
