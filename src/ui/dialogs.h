// Every modal choice of the windows goes through Dialogs, so that window tests
// can answer file dialogs, questions and messages without a person (the
// scripted answers live with the tests, in tests/support).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace orv {

// A file dialog's request: its filter ("Taons files (*.ato)") and the
// extension it appends to a name typed without one ("ato").
struct FileRequest {
  QString filter;
  QString defaultSuffix;
  // The name a save dialog offers at first (a folder in it is where the
  // dialog starts); empty for none.
  QString suggestedName = {};
  // The dialog's caption: what it does ("Open", "Save As"); empty for the
  // toolkit's own.
  QString title = {};
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen file name, or nullopt when the user cancels.
  virtual std::optional<QString> OpenFile(QWidget* parent, const FileRequest& request) = 0;
  virtual std::optional<QString> SaveFile(QWidget* parent, const FileRequest& request) = 0;
  // A Yes/No question; true for Yes.
  virtual bool Confirm(QWidget* parent, const QString& text) = 0;
  // A message with an OK button.
  virtual void Information(QWidget* parent, const QString& text) = 0;
  // A whole number between minimum and maximum, offered at value, in a box
  // captioned title; nullopt when the user cancels.
  virtual std::optional<int> AskInteger(QWidget* parent, const QString& title, const QString& label,
                                        int value, int minimum, int maximum) = 0;
  // The message of an error that ended a handler.
  virtual void Error(QWidget* parent, const QString& text) = 0;
};

// The real dialogs of Qt: a file dialog captioned with what it does, a
// message box with what kind of message it is ("Error", "Question"). A file
// dialog starts in the folder of the current file, where that folder exists,
// else in the folder of the last file chosen, else in the working folder.
class QtDialogs : public Dialogs {
 public:
  // The current file's name (relative names are taken from the working
  // folder); empty when there is none.
  std::function<std::string()> currentFile;

  std::optional<QString> OpenFile(QWidget* parent, const FileRequest& request) override;
  std::optional<QString> SaveFile(QWidget* parent, const FileRequest& request) override;
  bool Confirm(QWidget* parent, const QString& text) override;
  void Information(QWidget* parent, const QString& text) override;
  std::optional<int> AskInteger(QWidget* parent, const QString& title, const QString& label,
                                int value, int minimum, int maximum) override;
  void Error(QWidget* parent, const QString& text) override;

 private:
  std::optional<QString> ChooseFile(QWidget* parent, const FileRequest& request, bool save);
  QString StartFolder() const;
  QString lastFolder_;
};

}  // namespace orv
