// The number fields in a locale whose decimal separator is a comma (the test
// runs with LC_ALL=de_DE.UTF-8): they show commas and read commas, and a full
// stop, as files and the command line write numbers, is read too.
#include <QLineEdit>
#include <QPushButton>

#include "core/numtext.h"
#include "ui/editdlg.h"
#include "ui/listingcells.h"
#include "ui/ui_test_support.h"

using namespace orv;
using orv::test::TestDialogs;
using orv::test::WindowFixture;

class MainFormLocaleTest : public QObject {
  Q_OBJECT

 private slots:
  void fieldsShowCommasAndReadBothSeparators();
  void editorReadsAFullStopToo();
};

void MainFormLocaleTest::fieldsShowCommasAndReadBothSeparators() {
  QCOMPARE(LocaleDecimalSeparator(), ',');
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  f.state().RunParameters.dt = 0.0025L;
  f.ShowRunParameters();
  QCOMPARE(f.EditDT->text(), QString("0,0025"));
  const struct {
    const char* typed;
    Extended value;
  } good[] = {{"0.5", 0.5L}, {"0,25", 0.25L}, {" -1.5E-3 ", -1.5e-3L}, {"7", 7}};
  for (const auto& c : good) {
    f.EditDT->setFocus();
    f.EditDT->setText(c.typed);
    f.GroupEdits[1][3]->setFocus();
    QVERIFY2(TestDialogs().errors.isEmpty(), c.typed);
    QCOMPARE(f.state().RunParameters.dt, c.value);
  }
  // Two separators of either kind stay wrong, and the message shows the text
  // as typed.
  for (const char* bad : {"1.2.3", "1,5.3", "1.5,3"}) {
    TestDialogs().errors.clear();
    f.EditDT->setFocus();
    f.EditDT->setText(bad);
    f.GroupEdits[1][3]->setFocus();
    QCOMPARE(TestDialogs().errors,
             QStringList(QString("'%1' is not a valid floating point value").arg(bad)));
    QCOMPARE(f.state().RunParameters.dt, 7.0L);
  }
  TestDialogs().errors.clear();
  // The group fields read the same way.
  f.GroupEdits[2][4]->setFocus();
  f.GroupEdits[2][4]->setText("2.75");
  f.EditDT->setFocus();
  QCOMPARE(f.state().RunParameters.F3, 2.75L);
}

void MainFormLocaleTest::editorReadsAFullStopToo() {
  WindowFixture w;
  TMainForm& f = w.OpenTaonView();
  TEditDlg d(f.state(), TestDialogs(), &f);
  d.show();
  d.NumberOfTaon->setText("3");
  d.EditX->setText("1.5");
  d.EditY->setText("-2,25");
  d.Submit->click();
  QVERIFY2(TestDialogs().errors.isEmpty(), qPrintable(TestDialogs().errors.join(";")));
  QCOMPARE(f.state().TaonX[3], 1.5L);
  QCOMPARE(f.state().TaonY[3], -2.25L);
}

ORV_UI_TEST_MAIN(MainFormLocaleTest)

#include "mainform_locale_test.moc"
