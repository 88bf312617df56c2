// The candidate window's record form and its unsaved input, offscreen: the form writes back only
// what the user typed or changed (a stored birth date or period its fields cannot show, or an
// empty one, stays byte for byte; a birth date typed outside the window's rule is refused), an
// empty capture date is stored empty, a dropped new candidate leaves no text behind (Escape on
// the question drops nothing), kept edits survive what would otherwise empty the form (a
// filter, a refused exam number), and a record shown ends a date field's refusal; PRUEFUNG is
// read back by dbfread.
#include "examdesk/support/candidates_fixture.h"

#include "common/foundation/Datumsfeld.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/candidates/Pruefling_Speichern.h"
#include "examdesk/candidates/Window_PRUEFLING.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace edk::candidates;
using ui::Reply;

namespace
{

class CandidateForm : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        CandidatesTest::SetUp();
        auto with = [](candtest::Fields f, const char* datum) {
            if (*datum)
                f["DATUM"] = datum;
            return f;
        };
        add("PRUEFUNG", {with(kandidat("1001", "Adler, Anna", "2024SO", "05"), "20240301"),
                         with(kandidat("1002", "Berg, Bernd", "2024SO", "06"), ""),
                         with(kandidat("1003", "Cramer, Carl", "2024SO", "07"), "")});
    }
    // The window in normal mode over the Teil-1 list of every period, shown.
    std::unique_ptr<SUCH_WND> open()
    {
        auto w = std::make_unique<SUCH_WND>(context(), neighbours(), nullptr);
        w->setAttribute(Qt::WA_DontShowOnScreen);
        EXPECT_TRUE(w->SETUP(true, 1, {}, false));
        w->show();
        return w;
    }
    // Shows record `recno` by a click on its row.
    static void show(SUCH_WND& w, uint32_t recno)
    {
        const std::vector<ListenZeile>& rows = w.rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].value(kRecno - 1).toUInt() == recno)
                w.listClick(int(i));
        ASSERT_EQ(w.recordNumber(), recno);
    }
    // A click on the box of a check box or radio button.
    static void click(QAbstractButton* b)
    {
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    static void save(SUCH_WND& w)
    {
        ASSERT_TRUE(w.control<QPushButton>("PSHSAVE")->isEnabled());
        w.control<QPushButton>("PSHSAVE")->click();
    }
    // Every field of every record of PRUEFUNG as its stored bytes, read raw by dbfread (Latin-1
    // for the transport).
    QJsonArray roh()
    {
        const QString script =
            QStringLiteral("import sys, json, dbfread\n"
                           "t = dbfread.DBF(sys.argv[1], raw=True, load=True)\n"
                           "print(json.dumps([{k: v.decode('latin-1') for k, v in r.items()} "
                           "for r in t.records]))\n");
        QString out;
        const int rc = testsupport::runProgram(
            testsupport::systemPython(), {QStringLiteral("-c"), script, dp + "PRUEFUNG.DBF"}, &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return QJsonDocument::fromJson(out.toUtf8()).array();
    }
};

} // namespace

// An empty capture date shows blank and is stored empty, also after a record with a date was
// shown; a stored date stays as it was.
TEST_F(CandidateForm, AnEmptyCaptureDateStaysEmpty)
{
    struct Case {
        std::vector<uint32_t> shown; // records shown in this order; the last one is saved
        const char* datum;           // DATUM after the save
    } const cases[] = {{{2}, ""}, {{1, 3}, ""}, {{3, 1}, "2024-03-01"}};
    for (const Case& c : cases) {
        auto w = open();
        for (uint32_t n : c.shown)
            show(*w, n);
        const uint32_t n = c.shown.back();
        EXPECT_EQ(w->control<QDateEdit>("DTP2")->text().trimmed().isEmpty(), !*c.datum) << n;
        w->control<QLineEdit>("SLE3")->setText("Neuer Weg 1");
        save(*w);
        EXPECT_EQ(val(records(), int(n) - 1, "STRASSE"), "Neuer Weg 1") << n;
        EXPECT_EQ(val(records(), int(n) - 1, "DATUM"), c.datum) << n;
    }
}

// A half-typed new candidate dropped with "Ende": its AVNR and name do not stay in the locked
// form.
TEST_F(CandidateForm, ADroppedNewCandidateLeavesNoTextBehind)
{
    auto w = open();
    w->control<QPushButton>("PSHNEU")->click();
    QTest::keyClicks(w->control<QLineEdit>("SLE1"), "2000");
    QTest::keyClicks(w->control<QLineEdit>("SLE2"), "Neu, Nina");
    ui->replies = {Reply::Yes};
    w->control<QPushButton>("PSHCANCEL")->click();
    EXPECT_TRUE(ui->shown("Neuer Datensatz", "Möchten Sie die Eingaben verwerfen ?"));
    EXPECT_FALSE(w->newRecord());
    EXPECT_TRUE(w->isVisible());
    for (int n = 1; n <= 11; ++n) {
        auto* f = w->control<QLineEdit>(QStringLiteral("SLE%1").arg(n));
        EXPECT_TRUE(f->text().isEmpty()) << n;
        EXPECT_TRUE(f->isReadOnly()) << n;
    }
    EXPECT_FALSE(w->control<QPushButton>("PSHSAVE")->isEnabled());
    EXPECT_EQ(records().size(), 3);
}

// "Neu": a birth date on show while "Eingabe" is ticked counts as entered (the default date too),
// ticking "Eingabe" enables "Speichern", and a save refused for a missing birth date leaves
// "Speichern" at hand for the next try.
TEST_F(CandidateForm, ABirthDateOnShowCountsAsEntered)
{
    for (const bool erstOhne : {false, true}) {
        SCOPED_TRACE(erstOhne ? "first saved without Eingabe" : "Eingabe ticked first");
        const qsizetype vorher = records().size();
        auto w = open();
        w->control<QPushButton>("PSHNEU")->click();
        QTest::keyClicks(w->control<QLineEdit>("SLE1"), erstOhne ? "2001" : "2000");
        QTest::keyClicks(w->control<QLineEdit>("SLE2"), erstOhne ? "Neu, Nora" : "Neu, Nina");
        QTest::keyClicks(w->control<QLineEdit>("SLE9"), erstOhne ? "45" : "44");
        auto* speichern = w->control<QPushButton>("PSHSAVE");
        if (erstOhne) {
            ui->boxes.clear();
            save(*w);
            EXPECT_TRUE(ui->shown("Fehler", "Das Geburtsdatum des Prüflings muss erfasst sein"));
            EXPECT_TRUE(speichern->isEnabled());
            EXPECT_EQ(records().size(), vorher);
        }
        speichern->setEnabled(false);
        click(w->control<QCheckBox>("CHK1"));
        ASSERT_TRUE(w->control<QCheckBox>("CHK1")->isChecked());
        EXPECT_EQ(w->control<QDateEdit>("DTP1")->date(), gebDefault());
        EXPECT_TRUE(speichern->isEnabled());
        ui->boxes.clear();
        ui->replies = {Reply::Yes, Reply::Yes, Reply::Yes};
        save(*w);
        EXPECT_FALSE(ui->shown("Fehler", "Geburtsdatum")) << ui->log().join('\n').toStdString();
        const QJsonArray r = records();
        ASSERT_EQ(r.size(), vorher + 1);
        EXPECT_EQ(val(r, r.size() - 1, "GEBDATUM"), gebDefault().toString("yyyy-MM-dd"));
    }
}

// Escape on the question before a half-typed new candidate is dropped answers nothing: the
// question stays, and "Nein" after it keeps the new candidate's input in the window.
TEST_F(CandidateForm, EscapeOnTheQuestionKeepsANewCandidate)
{
    auto w = open();
    w->control<QPushButton>("PSHNEU")->click();
    QTest::keyClicks(w->control<QLineEdit>("SLE1"), "2000");
    QTest::keyClicks(w->control<QLineEdit>("SLE2"), "Neu, Nina");
    ui->replies = {ui::kEscape, Reply::No};
    w->control<QPushButton>("PSHCANCEL")->click();
    ASSERT_TRUE(ui->shown("Neuer Datensatz", "Möchten Sie die Eingaben verwerfen ?"));
    EXPECT_EQ(ui->boxes.back().buttons, ui::Buttons::YesNoOnly);
    EXPECT_EQ(ui->escapesIgnored, 1);
    EXPECT_TRUE(w->newRecord());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->control<QLineEdit>("SLE2")->text(), "Neu, Nina");
    EXPECT_EQ(records().size(), 3);
}

// Edits of a shown record survive a filter click answered "Nein" (the filter goes back to what
// the list shows) and a refused exam number; only a deliberate drop loses them.
TEST_F(CandidateForm, KeptEditsSurviveFiltersAndARefusedNumber)
{
    auto w = open();
    show(*w, 1);
    auto* strasse = w->control<QLineEdit>("SLE3");
    strasse->setText("Neuer Weg 1");
    ASSERT_TRUE(w->changed());

    struct Case {
        const char* control;
        std::function<bool()> back; // the filter shows the list's state again
    } const cases[] = {
        {"CHK9", [&] { return !w->control<QCheckBox>("CHK9")->isChecked(); }},
        {"RB3", [&] { return w->control<QRadioButton>("RB1")->isChecked(); }},
        {"CHK8", [&] { return !w->control<QCheckBox>("CHK8")->isChecked(); }},
        {"CHK14", [&] { return !w->control<QCheckBox>("CHK14")->isChecked(); }},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        ui->replies = {Reply::No};
        click(w->findChild<QAbstractButton*>(c.control));
        EXPECT_TRUE(ui->shown("Hinweis", "Möchten Sie die Eingaben verwerfen")) << c.control;
        EXPECT_TRUE(c.back()) << c.control;
        EXPECT_EQ(w->recordNumber(), 1u) << c.control;
        EXPECT_EQ(strasse->text(), "Neuer Weg 1") << c.control;
        EXPECT_EQ(w->rows().size(), 3u) << c.control;
        EXPECT_TRUE(w->changed()) << c.control;
    }

    // Another record's exam number, refused: the number goes back, the other edit stays unsaved.
    w->control<QLineEdit>("SLE9")->setText("06");
    ui->replies = {Reply::No};
    save(*w);
    EXPECT_TRUE(ui->shown("Suche im Index GP1", "trotzdem dem aktuell gewählten Prüfling"));
    EXPECT_EQ(w->control<QLineEdit>("SLE9")->text(), "05");
    EXPECT_EQ(val(records(), 0, "STRASSE"), "");
    EXPECT_TRUE(w->changed());
    ui->boxes.clear();
    ui->replies = {Reply::No};
    w->control<QPushButton>("PSHCANCEL")->click();
    EXPECT_TRUE(ui->shown("Hinweis", "Möchten Sie die Eingaben verwerfen"));
    EXPECT_TRUE(w->isVisible());

    // Dropped, the filter rebuilds the list and the form is empty.
    ui->replies = {Reply::Yes};
    click(w->control<QCheckBox>("CHK9"));
    EXPECT_TRUE(w->control<QCheckBox>("CHK9")->isChecked());
    EXPECT_TRUE(strasse->text().isEmpty());
    EXPECT_TRUE(strasse->isReadOnly());
    EXPECT_FALSE(w->changed());
    EXPECT_EQ(val(records(), 0, "STRASSE"), "");
}

// A date field that refused its text and then shows a record's date, of the same record shown
// again or of another: the refusal ends with the content it was about, so no save or print is
// stopped for a field that shows the record's date.
TEST_F(CandidateForm, ARecordShownEndsTheRefusalOfADateField)
{
    candtest::Fields vierter = kandidat("1004", "Dorn, Dora", "2023SO", "08", "2024WI", "09");
    vierter["GEBDATUM"] = "20010203";
    vierter["DATUM"] = "20240401";
    add("PRUEFUNG", {vierter});
    for (const char* name : {"DTP1", "DTP2", "DTP5", "DTP6"}) {
        for (const uint32_t danach : {1u, 4u}) {
            SCOPED_TRACE(std::string(name) + " then record " + std::to_string(danach));
            auto w = open();
            show(*w, 1);
            auto* feld = w->control<edk::Datumsfeld>(name);
            ASSERT_TRUE(feld && feld->isEnabled());
            const bool jahr = feld->displayFormat() == QLatin1String("yyyy");
            feld->setFocus();
            QTest::keyClicks(feld, jahr ? QStringLiteral("208") : QStringLiteral("31022004"));
            QTest::keyClick(feld, Qt::Key_Tab);
            ASSERT_FALSE(feld->abgelehnt().isEmpty());
            ui->replies = {Reply::Yes}; // the edits dropped, when asked
            show(*w, danach);
            EXPECT_TRUE(feld->abgelehnt().isEmpty()) << feld->abgelehnt().toStdString();
            ui->boxes.clear();
            EXPECT_TRUE(edk::datumsfelderGenommen(*w, ui.get()));
            EXPECT_TRUE(ui->boxes.empty()) << ui->log().join('\n').toStdString();
        }
    }
}

// Return on the warning that another candidate holds the typed exam number (Teil 1 and Teil 2):
// "Ja" would give the number a second time, so Return answers "Nein", the stored number comes
// back and nothing is written.
TEST_F(CandidateForm, ReturnOnANumberHeldElsewhereGivesItNoSecondTime)
{
    add("PRUEFUNG", {kandidat("1004", "Dorn, Dora", "2024SO", "08", "2025WI", "09")});
    struct Case {
        const char* control;
        const char* typed; // another candidate's number
        const char* caption;
        const char* field;
        const char* stored;
    } const cases[] = {{"SLE9", "06", "Suche im Index GP1", "PNR", "05"},
                       {"SLE11", "09", "Suche im Index GP2", "PNR_G", "01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const QJsonArray before = records();
        auto w = open();
        show(*w, 1);
        w->control<QLineEdit>(c.control)->setText(QString::fromLatin1(c.typed));
        ui->boxes.clear();
        ui->replies.clear(); // Return
        save(*w);
        ASSERT_TRUE(ui->shown(QString::fromLatin1(c.caption), "trotzdem dem aktuell gewählten"))
            << ui->log().join("\n").toStdString();
        EXPECT_EQ(ui->boxes.back().defaultReply, Reply::No);
        EXPECT_EQ(w->control<QLineEdit>(c.control)->text(), QString::fromLatin1(c.stored));
        EXPECT_EQ(records(), before);
        EXPECT_EQ(val(records(), 0, c.field), QString::fromLatin1(c.stored));
    }
}

// A birthday typed as people type it, after ticking "Eingabe", is stored as typed: with its
// dots, with a one-digit month, or without dots; "Speichern" lights up as soon as it is typed.
TEST_F(CandidateForm, ATypedBirthdayIsStoredAsTyped)
{
    const char* const getippt[] = {"10.06.2004", "10.6.2004", "10062004"};
    int nr = 0;
    for (const char* text : getippt) {
        SCOPED_TRACE(text);
        const qsizetype vorher = records().size();
        auto w = open();
        w->activateWindow();
        w->control<QPushButton>("PSHNEU")->click();
        QTest::keyClicks(w->control<QLineEdit>("SLE1"), QStringLiteral("300%1").arg(nr));
        QTest::keyClicks(w->control<QLineEdit>("SLE2"), QStringLiteral("Neu, Nr%1").arg(nr));
        QTest::keyClicks(w->control<QLineEdit>("SLE9"), QStringLiteral("5%1").arg(nr));
        ++nr;
        click(w->control<QCheckBox>("CHK1"));
        auto* geburt = w->control<QDateEdit>("DTP1");
        ASSERT_TRUE(geburt->isEnabled());
        geburt->setFocus();
        QTest::keyClicks(geburt, QString::fromLatin1(text));
        // "Speichern" can be clicked while the user still stands in the field.
        EXPECT_TRUE(w->control<QPushButton>("PSHSAVE")->isEnabled());
        QTest::keyClick(geburt, Qt::Key_Tab);
        EXPECT_EQ(geburt->date(), QDate(2004, 6, 10));
        ui->boxes.clear();
        ui->replies = {Reply::Yes, Reply::Yes, Reply::Yes};
        save(*w);
        const QJsonArray r = records();
        ASSERT_EQ(r.size(), vorher + 1) << ui->log().join('\n').toStdString();
        EXPECT_EQ(val(r, r.size() - 1, "GEBDATUM"), "2004-06-10");
    }
}

// A stored birth date or period outside the field's own limits, or an empty one: the field shows
// it as it is (or blank), and a save after a change of "Ort" alone writes "Ort" and leaves every
// other field byte for byte.
TEST_F(CandidateForm, ASaveKeepsWhatTheFormCannotShow)
{
    const struct {
        const char* field;
        const char* stored;
        const char* dtp;   // the field that shows it
        const char* shown; // its text (trimmed)
    } cases[] = {
        {"GEBDATUM", "19050610", "DTP1", "10.06.1905"},
        {"GEBDATUM", "22060610", "DTP1", "10.06.2206"},
        {"GEBDATUM", "", "DTP1", ""},
        {"GEBDATUM", "09990610", "DTP1", "10.06.0999"},
        {"GEBDATUM", "00040610", "DTP1", ""},
        {"JAHR_G", "", "DTP6", ""},
        {"JAHR", "1995WI", "DTP5", "1995"},
        {"JAHR_G", "2100SO", "DTP6", "2100"},
    };
    std::vector<candtest::Fields> saetze;
    int n = 0;
    for (const auto& c : cases) {
        candtest::Fields f =
            kandidat(QString::number(5001 + n), "Satz, Nr" + QString::number(n), "2024SO",
                     QString::number(10 + n), "2025WI", QString::number(10 + n));
        f["GEBDATUM"] = "20000101";
        f[QString::fromLatin1(c.field)] = QString::fromLatin1(c.stored);
        saetze.push_back(f);
        ++n;
    }
    add("PRUEFUNG", saetze);
    n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.stored);
        const uint32_t recno = uint32_t(3 + ++n); // after the fixture's three
        const QJsonArray vorher = roh();
        auto w = open();
        w->activateWindow();
        ui->replies = {Reply::Yes, Reply::Yes, Reply::Yes};
        show(*w, recno);
        EXPECT_EQ(w->control<QDateEdit>(c.dtp)->text().trimmed(), QString::fromLatin1(c.shown));
        w->control<QLineEdit>("SLE5")->setText("Neuer Ort");
        ASSERT_TRUE(w->control<QPushButton>("PSHSAVE")->isEnabled());
        ui->boxes.clear();
        w->control<QPushButton>("PSHSAVE")->click();
        const QJsonArray nachher = roh();
        ASSERT_EQ(nachher.size(), vorher.size());
        QJsonObject erwartet = vorher[int(recno) - 1].toObject();
        const QJsonObject ist = nachher[int(recno) - 1].toObject();
        EXPECT_EQ(ist["ORT"].toString().trimmed(), "Neuer Ort")
            << ui->log().join('\n').toStdString();
        erwartet["ORT"] = ist["ORT"];
        for (auto it = erwartet.begin(); it != erwartet.end(); ++it)
            EXPECT_EQ(ist[it.key()].toString(), it.value().toString()) << it.key().toStdString();
    }
}

// A birth date typed outside the rule the window's notice states (born before 1900, or less
// than 14 years before today's year) is refused and nothing is written; one within it is stored.
// A record whose stored date lies beyond the rule widens the field to show it, and a date typed
// there is still held to the rule.
TEST_F(CandidateForm, ATypedBirthDateOutsideTheRuleIsRefused)
{
    candtest::Fields a = kandidat("6001", "Geburt, Gerd", "2024SO", "31", "2025WI", "31");
    a["GEBDATUM"] = "20000101";
    candtest::Fields b = kandidat("6002", "Geburt, Gina", "2024SO", "32", "2025WI", "32");
    b["GEBDATUM"] = "22060610";
    add("PRUEFUNG", {a, b});
    const struct {
        uint32_t recno;
        const char* typed;
        const char* stored; // GEBDATUM afterwards as dbfread gives it
    } cases[] = {
        // Records 4 and 5, after the fixture's three.
        {4, "10.06.2022", "20000101"}, {4, "01.01.2010", "20000101"}, {4, "31.12.1899", "20000101"},
        {4, "10.06.2206", "20000101"}, {5, "10.06.2100", "22060610"}, {5, "01.01.2010", "22060610"},
        {4, "31.12.2009", "20091231"}, {4, "01.01.1900", "19000101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.recno) + ": " + c.typed);
        auto w = open();
        w->activateWindow();
        ui->replies = {Reply::Yes, Reply::Yes, Reply::Yes};
        show(*w, c.recno);
        w->control<QLineEdit>("SLE5")->setText("Ort " + QString::fromLatin1(c.typed));
        auto* geburt = w->control<QDateEdit>("DTP1");
        ASSERT_TRUE(geburt->isEnabled());
        geburt->setFocus();
        QTest::keyClicks(geburt, QString::fromLatin1(c.typed));
        QTest::keyClick(geburt, Qt::Key_Tab);
        ui->boxes.clear();
        ASSERT_TRUE(w->control<QPushButton>("PSHSAVE")->isEnabled());
        w->control<QPushButton>("PSHSAVE")->click();
        const QJsonObject satz = roh()[int(c.recno) - 1].toObject();
        EXPECT_EQ(satz["GEBDATUM"].toString(), QString::fromLatin1(c.stored))
            << ui->log().join('\n').toStdString();
        const bool genommen =
            QString::fromLatin1(c.stored).startsWith(QString::fromLatin1(c.typed).right(4));
        EXPECT_EQ(satz["ORT"].toString().trimmed() == "Ort " + QString::fromLatin1(c.typed),
                  genommen);
        if (!genommen) {
            EXPECT_TRUE(ui->shown("Hinweis", "erlaubt: 01.01.1900 bis 31.12.2009") ||
                        ui->shown("Fehler", "erlaubt: 01.01.1900 bis 31.12.2009"))
                << ui->log().join('\n').toStdString();
        }
    }
}
