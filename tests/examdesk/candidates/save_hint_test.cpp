// "Neu" in the candidate window (F7): while "Speichern" is grey because a field a save needs is
// empty, the window says beside the button which ones; the words go when the save is possible,
// and a loaded candidate that has them all shows none. With no record on show nothing can be saved.
#include "examdesk/support/candidates_fixture.h"

#include "common/foundation/Datumsfeld.h"
#include "examdesk/candidates/Window_PRUEFLING.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace edk::candidates;

namespace
{

class SaveHint : public candtest::CandidatesTest
{
};

TEST_F(SaveHint, NewRecordSaysWhichFieldsTheSaveStillNeeds)
{
    add("PRUEFUNG", {kandidat("1001", "Adler, Anna")});
    SUCH_WND w(context(), neighbours(), nullptr);
    ASSERT_TRUE(w.SETUP(true));
    auto* hinweis = w.control<QLabel>("TXT_FEHLT");
    auto* speichern = w.control<QPushButton>("PSHSAVE");
    ASSERT_TRUE(hinweis && speichern);
    EXPECT_TRUE(hinweis->text().isEmpty());
    w.control<QPushButton>("PSHNEU")->click();
    const struct {
        const char* field;
        const char* text;
        const char* hint;
    } steps[] = {
        {nullptr, nullptr, "Zum Speichern fehlen: AVNr., Name, Prüf-Nr. Teil 1"},
        {"SLE1", "2002", "Zum Speichern fehlen: Name, Prüf-Nr. Teil 1"},
        {"SLE2", "Berg, Bernd", "Zum Speichern fehlt: Prüf-Nr. Teil 1"},
        {"SLE9", "7", ""},
        {"SLE1", nullptr, "Zum Speichern fehlt: AVNr."},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.hint);
        if (s.field) {
            auto* e = w.control<QLineEdit>(QLatin1String(s.field));
            if (s.text) {
                e->setFocus();
                QTest::keyClicks(e, QString::fromUtf8(s.text));
            } else {
                e->clear();
            }
        }
        EXPECT_EQ(hinweis->text(), QString::fromUtf8(s.hint));
        EXPECT_EQ(speichern->isEnabled(), *s.hint == '\0');
        // The words fit their place beside the buttons.
        EXPECT_LE(hinweis->heightForWidth(hinweis->width()), hinweis->height());
    }
    // Cancelling the new record takes the words away.
    ui->replies = {ui::Reply::Yes};
    w.PSHCANCEL();
    EXPECT_TRUE(hinweis->text().isEmpty());
}

// A list year without candidates empties the list and the fields: "Speichern" is grey, since no
// record is on show that a save could write, and "Löschen" finds none either.
TEST_F(SaveHint, AListYearWithoutCandidatesLeavesNothingToSave)
{
    add("PRUEFUNG", {kandidat("1001", "Adler, Anna", "2024SO")});
    SUCH_WND w(context(), neighbours(), nullptr);
    ASSERT_TRUE(w.SETUP(true, 2, "2024SO", false));
    w.show();
    auto* lv = w.control<QTreeWidget>("LISTVIEW1");
    ASSERT_GE(lv->topLevelItemCount(), 1);
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {},
                      lv->visualItemRect(lv->topLevelItem(0)).center());
    ASSERT_NE(w.recordNumber(), 0u);
    auto* jahr = w.control<edk::Datumsfeld>("DTP3");
    jahr->setFocus();
    QTest::keyClicks(jahr, QStringLiteral("2030"));
    QTest::keyClick(jahr, Qt::Key_Return);
    ASSERT_EQ(jahr->date().year(), 2030);
    EXPECT_EQ(w.control<QLabel>("TXT101")->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.control<QLineEdit>("SLE2")->text().isEmpty());
    EXPECT_EQ(w.recordNumber(), 0u);
    EXPECT_FALSE(w.control<QPushButton>("PSHSAVE")->isEnabled());
    EXPECT_FALSE(w.control<QPushButton>("PSHDEL")->isEnabled());
}

} // namespace
