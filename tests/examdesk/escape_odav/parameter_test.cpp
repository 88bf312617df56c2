// The piece-code window: defaults, the enable rule of "Speichern", Enter moving on, and the two
// stored settings byte for byte as the settings file holds them.
#include "examdesk/escape_odav/Window_ESCPARA.h"
#include "examdesk/support/groups_fixture.h"
#include "support/run_context.h"
#include "ui_ESCPARA_WND.h"

#include <QLineEdit>
#include <QSettings>
#include <QTest>

using namespace edk;
using namespace edk::escape;

namespace
{

struct Export : QWidget, EscParaBesitzer {
    int gelesen = 0;
    void HOLEESCPARA() override { ++gelesen; }
};

class EscapeParameter : public groupstest::GroupsTest
{
  protected:
    QString gespeichert(const char* name)
    {
        return GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), QString(),
                                 QString::fromLatin1(name), false);
    }
};

TEST_F(EscapeParameter, DefaultsAreStoredOnlyBySave)
{
    Export besitzer;
    ESCPARA_WND w(testsupport::context(), &besitzer);
    ASSERT_TRUE(w.SETUP({}, {}));
    auto& f = w.form();
    EXPECT_FALSE(f.PSHSAVE->isEnabled());
    w.PSHSTANDARD(); // nothing filled: no question
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_TRUE(f.PSHSAVE->isEnabled());
    EXPECT_EQ(gespeichert("Escape1"), ""); // filling stores nothing
    f.SLE13->clear();
    EXPECT_FALSE(f.PSHSAVE->isEnabled());
    f.SLE13->setText("211");
    EXPECT_TRUE(f.PSHSAVE->isEnabled());
    f.SLE2->setText("111"); // equal codes pass without a word
    w.PSHSAVE();
    EXPECT_FALSE(f.PSHSAVE->isEnabled());
    EXPECT_EQ(besitzer.gelesen, 1);
    EXPECT_EQ(gespeichert("Escape1"), "111;111;113;114;115;");
    EXPECT_EQ(gespeichert("Escape2"), "111;112;211;212;221;222;231;232");
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(EscapeParameter, StandardAsksBeforeOverwritingAndEnterMovesOn)
{
    ESCPARA_WND w(testsupport::context(), nullptr);
    // Stored lists: a Teil-1 list with its empty sixth element, a Teil-2 list longer than eight.
    w.SETUP({"1", "2", "", "4", "5", ""}, {"9", "8", "7", "6", "5", "4", "3", "2", "1"});
    auto& f = w.form();
    EXPECT_EQ(f.SLE3->text(), "");
    EXPECT_EQ(f.SLE18->text(), "2");
    EXPECT_FALSE(f.PSHSAVE->isEnabled());

    ui->replies.push_back(ui::Reply::No);
    w.PSHSTANDARD();
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Standard-Vorgaben");
    EXPECT_EQ(ui->boxes[0].text,
              QStringLiteral("12 Felder enthalten Werte !\r\nSollen die Felder "
                             "durch die Standard-Vorgaben überschrieben werden ?"));
    EXPECT_EQ(f.SLE1->text(), "1");
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHSTANDARD();
    EXPECT_EQ(f.SLE1->text(), "111");
    EXPECT_EQ(f.SLE18->text(), "232");

    f.SLE4->setText("123456"); // a sixth digit is refused
    EXPECT_EQ(f.SLE4->text().size(), 5);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    f.SLE1->setFocus();
    QTest::keyClick(f.SLE1, Qt::Key_Return);
    EXPECT_TRUE(f.SLE2->hasFocus());
}

} // namespace
