// Program entry: the application, then the main window (whose creation runs
// the start-up), the editor dialog and the about box, in this order, and the
// event loop until the main window closes.
#include <QStyleFactory>

#include "core/global.h"
#include "io/documents.h"
#include "ui/aboutbox.h"
#include "ui/dialogs.h"
#include "ui/editdlg.h"
#include "ui/errorreport.h"
#include "ui/mainform.h"

int main(int argc, char** argv) {
  orv::ErrorReportApplication app(argc, argv);
  app.setApplicationName("Orvanta");
  app.setApplicationDisplayName("Orvanta");
  // One style everywhere, so the controls show the colours they are given.
  app.setStyle(QStyleFactory::create("Fusion"));
  orv::QtDialogs dialogs;
  app.SetDialogs(&dialogs);

  orv::GlobalState state;
  orv::TMainForm mainForm(state, dialogs, orv::DefaultStartFilePath());
  orv::TEditDlg editDlg(state, dialogs, &mainForm);
  mainForm.SetEditDlg(&editDlg);
  orv::TAboutBox aboutBox(&mainForm);
  mainForm.SetAboutBox(&aboutBox);
  mainForm.show();
  return app.exec();
}
