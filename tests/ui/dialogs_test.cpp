// The real dialogs: the folder a file dialog starts in, and the caption of
// every dialog.
#include "ui/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "support/temp_folder.h"

using namespace orv;
using orv::test::TempFolder;

namespace {

// Opens a dialog through `ask`; once it shows, `answer` sees it and closes it.
// Returns the folder it started in.
QString StartFolderOf(const std::function<void()>& ask,
                      const std::function<void(QFileDialog*)>& answer) {
  QString folder;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    folder = dialog->directory().absolutePath();
    answer(dialog);
  });
  ask();
  return folder;
}

QString Canonical(const std::string& path) {
  return QDir(QString::fromStdString(path)).canonicalPath();
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void fileDialogsStartNearTheCurrentFile();
  void everyDialogIsCaptionedWithWhatItIs();
};

void DialogsTest::fileDialogsStartNearTheCurrentFile() {
  TempFolder ensembles, pictures;
  std::filesystem::create_directories(pictures / "sub");
  QtDialogs dialogs;
  std::string current = ensembles / "ring.ato";
  dialogs.currentFile = [&] { return current; };
  const FileRequest request{"Taons files (*.ato)", "ato"};
  auto reject = [](QFileDialog* d) { d->reject(); };
  // Where the current file lies, for opening and for saving.
  QCOMPARE(QDir(StartFolderOf([&] { (void)dialogs.OpenFile(nullptr, request); }, reject))
               .canonicalPath(),
           Canonical(ensembles.path()));
  // A file chosen elsewhere: with the current file's folder gone, the next
  // dialog starts where that choice was made.
  const std::string chosen = pictures / "sub/shot.png";
  std::optional<QString> answer;
  (void)StartFolderOf(
      [&] {
        answer = dialogs.SaveFile(nullptr, {"PNG pictures (*.png)", "png"});
      },
      [&](QFileDialog* d) {
        d->selectFile(QString::fromStdString(chosen));
        QMetaObject::invokeMethod(d, "accept");
      });
  QVERIFY(answer.has_value());
  QCOMPARE(QFileInfo(*answer).fileName(), QString("shot.png"));
  current = ensembles / "gone/ring.ato";
  QCOMPARE(QDir(StartFolderOf([&] { (void)dialogs.SaveFile(nullptr, request); }, reject))
               .canonicalPath(),
           Canonical(pictures / "sub"));
  // A save dialog with a suggested name offers it, in its folder.
  FileRequest named = request;
  named.suggestedName = QString::fromStdString(ensembles / "typed.ato");
  answer.reset();
  const QString folder =
      StartFolderOf([&] { answer = dialogs.SaveFile(nullptr, named); },
                    [](QFileDialog* d) { QMetaObject::invokeMethod(d, "accept"); });
  QCOMPARE(QDir(folder).canonicalPath(), Canonical(ensembles.path()));
  QVERIFY(answer.has_value());
  QCOMPARE(QFileInfo(*answer).fileName(), QString("typed.ato"));
  // A relative name is taken from the working folder.
  current = "This is a stabil structur of taons";
  QCOMPARE(QDir(StartFolderOf([&] { (void)dialogs.OpenFile(nullptr, request); }, reject))
               .canonicalPath(),
           QDir::current().canonicalPath());
}

void DialogsTest::everyDialogIsCaptionedWithWhatItIs() {
  QtDialogs dialogs;
  TempFolder folder;
  dialogs.currentFile = [&] { return folder / "ring.ato"; };
  const FileRequest open{"Taons files (*.ato)", "ato", {}, "Open"};
  const FileRequest picture{"PNG pictures (*.png)", "png", {}, "Save Picture"};
  const FileRequest untitled{"Taons files (*.ato)", "ato"};
  struct Ask {
    std::function<void()> ask;
    const char* caption;
  };
  const Ask asks[] = {
      {[&] { (void)dialogs.OpenFile(nullptr, open); }, "Open"},
      {[&] { (void)dialogs.SaveFile(nullptr, picture); }, "Save Picture"},
      {[&] { (void)dialogs.SaveFile(nullptr, untitled); }, "Save As"},
      {[&] { (void)dialogs.OpenFile(nullptr, untitled); }, "Open"},
      {[&] { (void)dialogs.Confirm(nullptr, "Save the commentary?"); }, "Question"},
      {[&] { dialogs.Information(nullptr, "The start File not found."); }, "Information"},
      {[&] { dialogs.Error(nullptr, "'x' is not a valid floating point value"); }, "Error"},
      {[&] { (void)dialogs.AskInteger(nullptr, "Record Trajectory", "K =", 10, 1, 100); },
       "Record Trajectory"},
  };
  for (const Ask& ask : asks) {
    QString caption;
    bool replacesWithoutAsking = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      caption = dialog->windowTitle();
      if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        replacesWithoutAsking = files->testOption(QFileDialog::DontConfirmOverwrite);
      }
      dialog->reject();
    });
    ask.ask();
    QCOMPARE(caption, QString(ask.caption));
    // A save dialog replaces an existing file without asking.
    if (caption.startsWith("Save")) QVERIFY(replacesWithoutAsking);
  }
}

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
