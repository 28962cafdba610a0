// The help viewer: a text browser that shows one of the program's help files
// at its contents page. The files are looked up beside the program and then
// in the installed data folder, never in the current folder.
#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>

class QTextBrowser;

namespace orv {

// The folders searched for help files, in order: "help" beside the program,
// the data folder relative to the program (share/orvanta/help beside bin/),
// and the data folder the program was built for.
QStringList HelpSearchFolders();

// The full path of the help file `name` in the first of `folders` that holds
// it, or nullopt.
std::optional<QString> FindHelpFile(const QString& name, const QStringList& folders);

// A window of its own, tied to no other: the main window can come in front
// of it, and it stays open beside the main window.
class HelpViewer : public QWidget {
  Q_OBJECT
 public:
  HelpViewer();

  // Shows the help file `name` from the first of `folders` that holds it.
  // Throws std::runtime_error naming the file and the folders when none does.
  void ShowHelpFile(const QString& name, const QStringList& folders = HelpSearchFolders());

  QTextBrowser* browser() const { return browser_; }
  // The file shown last, or empty.
  QString shownFile() const { return shownFile_; }

 private:
  QTextBrowser* browser_;
  QString shownFile_;
};

}  // namespace orv
