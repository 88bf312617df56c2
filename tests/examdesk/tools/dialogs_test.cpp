// The search and replace dialogs of the table browser driven through their controls, and
// pictures of the tools' windows for review: saved as tools_*.png in the folder named by
// EDK_SCREENSHOT_DIR (for example under xvfb-run), else in the test's temporary folder.
#include "common/foundation/RunContext.h"
#include "support/run_context.h"
#include "tools_fixture.h"

#include "examdesk/tools/Window_DATINFO.h"
#include "examdesk/tools/Window_DBTOOLS.h"
#include "examdesk/tools/Window_PLAUSIB.h"
#include "examdesk/tools/Window_STD_DTA.h"
#include "platform/ui/data_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace edk::tools;
using toolstest::kandidat;

namespace
{

// The tests drive the real windows over a small candidate table and find controls by object name.
// Where a test checks what was written, it closes the browser window first and then compares the
// whole column in record order.
class Dialogs : public toolstest::ToolsTest
{
  protected:
    QString table()
    {
        // Two names contain "Berg" and the last does not, so a search for "berg" has hits at
        // positions 0 and 1 and then runs off the end.
        makeCandidates({kandidat("2024SO", "001", {{"NAME", "Anna Berg"}, {"AVNR", "1111"}}),
                        kandidat("2024SO", "002", {{"NAME", "Bert Berg"}, {"AVNR", "2222"}}),
                        kandidat("2024SO", "003", {{"NAME", "Cleo Sand"}, {"AVNR", "3333"}})});
        return dp + "PRUEFUNG.DBF";
    }
    // Setting the index from code does not make Qt emit activated, which is meant for a choice by
    // the user, so it is emitted by hand to reach the dialog's handlers. A text missing from the
    // list gives index -1.
    static void waehle(QComboBox* c, const QString& text)
    {
        c->setCurrentIndex(c->findText(text));
        emit c->activated(c->currentIndex());
    }
    QString ordner() const
    {
        return qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
                   ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
                   : root.path();
    }
    // The image format follows from the suffix of the name, and the folder must already exist
    // because save does not create it. A failed ASSERT leaves only this helper; the calling test
    // goes on with its next picture.
    void bild(QWidget& w, const QString& name)
    {
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        const QImage i = w.grab().toImage();
        ASSERT_FALSE(i.isNull());
        EXPECT_TRUE(i.save(QDir(ordner()).filePath(name)));
    }
};

TEST_F(Dialogs, SearchFindsNextAndReplacesToTheEnd)
{
    STDDATAWINDOW w(testsupport::context(), nullptr, table(), false);
    STDSUCH_WND s(w);
    ASSERT_TRUE(s.SETUP());
    auto* ok = s.findChild<QPushButton*>("PSHOK");
    auto* weiter = s.findChild<QPushButton*>("PSHWEITER");
    auto* ersetz = s.findChild<QPushButton*>("PSHERSETZ");
    EXPECT_FALSE(ok->isEnabled());
    waehle(s.findChild<QComboBox*>("CMB1"), "NAME");
    EXPECT_EQ(s.findChild<QLabel*>("TXT5")->text(), "C");
    s.findChild<QLineEdit*>("SLE1")->setText("   ");
    EXPECT_FALSE(ok->isEnabled()); // blanks only
    s.findChild<QLineEdit*>("SLE1")->setText("berg");
    ASSERT_TRUE(ok->isEnabled());
    // The search ignores case: "berg" finds "Anna Berg" in the first record, position 0.
    ok->click();
    EXPECT_EQ(w.browser().position(), 0);
    ASSERT_TRUE(weiter->isEnabled());
    weiter->click();
    EXPECT_EQ(w.browser().position(), 1); // the next hit, not the same record again
    // "Cleo Sand" is no hit, so the third step ends at the end of the table instead of wrapping
    // round to the first record.
    weiter->click();
    EXPECT_TRUE(w.browser().eof());
    EXPECT_FALSE(w.enabled(1250));

    // Searching again starts from the top and lands on record 1, so the next step reaches record
    // 2.
    ok->click();
    s.findChild<QLineEdit*>("SLE2")->setText("Tal");
    s.findChild<QCheckBox*>("CHK2")->setChecked(true);
    s.findChild<QCheckBox*>("CHK3")->setChecked(true);
    weiter->click(); // record 2, "Ersetzen" now offered
    ASSERT_TRUE(ersetz->isEnabled());
    ersetz->click();
    EXPECT_FALSE(s.findChild<QCheckBox*>("CHK3")->isChecked());
    QTest::keyClick(&s, Qt::Key_Escape);
    EXPECT_TRUE(s.abbruch().requested());
    w.close();
    // One click replaced from the current record to the end. The whole field is overwritten, not
    // just the hit, and record 3 changes although "Cleo Sand" does not match; record 1 lies before
    // the start and keeps its name.
    EXPECT_EQ(column("NAME"), QStringList({"Anna Berg", "Tal", "Tal"}));
}

TEST_F(Dialogs, ReplaceDialogShowsTheFieldAndWritesEveryRecord)
{
    STDDATAWINDOW w(testsupport::context(), nullptr, table(), false);
    REPLACE_WND r(w);
    ASSERT_TRUE(r.SETUP());
    waehle(r.findChild<QComboBox*>("CMB1"), "INNUNG");
    EXPECT_TRUE(ui->shown("", "INNUNG\r\nINNUNG\r\nC"));
    auto* ok = r.findChild<QPushButton*>("PSHOK");
    r.findChild<QLineEdit*>("SLE1")->setText(" ");
    ASSERT_TRUE(ok->isEnabled()); // blanks are a value here
    r.findChild<QLineEdit*>("SLE1")->setText("Mitte");
    ok->click();
    // The dialog was built on w, so it is dismissed before the browser window closes.
    r.PSHCANCEL();
    w.close();
    EXPECT_EQ(column("INNUNG"), QStringList({"Mitte", "Mitte", "Mitte"}));
}

TEST_F(Dialogs, Screenshots)
{
    // Called once and its path reused, because every call creates the candidates again.
    const QString file = table();
    TOOL_WND t(testsupport::context(), groups, nullptr);
    t.SETUP();
    bild(t, "tools_dbtools.png");
    PLAUS_WND p(testsupport::context(), nullptr);
    p.SETUP();
    bild(p, "tools_plausib.png");
    DAT_WND d(testsupport::context(), nullptr);
    d.SETUP(file);
    bild(d, "tools_datinfo.png");
    {
        // The search and replace dialogs refer to w; declared after it in this block, they are
        // destroyed before it.
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        w.resize(900, 400);
        bild(w, "tools_browser_grid.png");
        w.VIEWFORM();
        bild(w, "tools_browser_form.png");
        STDSUCH_WND s(w);
        s.SETUP();
        bild(s, "tools_search.png");
        REPLACE_WND r(w);
        r.SETUP();
        bild(r, "tools_replace.png");
        w.close();
    }
}

} // namespace
