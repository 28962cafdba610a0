#include "ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace orv {

namespace {

QString Caption() {
  return QApplication::applicationDisplayName();
}

std::optional<QString> RunFileDialog(QWidget* parent, const FileRequest& request,
                                     QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, Caption(), QString(), request.filter);
  dialog.setAcceptMode(mode);
  dialog.setDefaultSuffix(request.defaultSuffix);
  if (mode == QFileDialog::AcceptSave) {
    // The save dialog replaces an existing file without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    // The open dialog takes a name of a file that does not exist; the read
    // that follows reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

}  // namespace

std::optional<QString> QtDialogs::OpenFile(QWidget* parent, const FileRequest& request) {
  return RunFileDialog(parent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogs::SaveFile(QWidget* parent, const FileRequest& request) {
  return RunFileDialog(parent, request, QFileDialog::AcceptSave);
}

bool QtDialogs::Confirm(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, Caption(), text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void QtDialogs::Information(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, Caption(), text, QMessageBox::Ok);
}

std::optional<int> QtDialogs::AskInteger(QWidget* parent, const QString& label, int value,
                                         int minimum, int maximum) {
  bool accepted = false;
  const int answer =
      QInputDialog::getInt(parent, Caption(), label, value, minimum, maximum, 1, &accepted);
  if (!accepted) return std::nullopt;
  return answer;
}

void QtDialogs::Error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, Caption(), text, QMessageBox::Ok);
}

}  // namespace orv
