// The note window and the additional data: what is stored (read back by dbfread), the owner's
// marker, the link that opens only after a question, and the refused writes that keep the input.
#include "examdesk/support/candidates_fixture.h"

#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/candidates/Window_MEMO.h"
#include "examdesk/candidates/Window_PRZU.h"
#include "examdesk/support/stoer_engine.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

using namespace edk::candidates;
using ui::Reply;

namespace
{

// Stands in for the window that opens the note window. It collects each number handed to MACHROT,
// so a test can check both the value and how often the marker was set; an empty list means that it
// was never touched.
struct Owner : QWidget, HasMachrot {
    QList<int> marks;
    void MACHROT(int n) override { marks << n; }
};

class SideWindows : public candtest::CandidatesTest
{
  protected:
    // The links handed over for opening, in order. The function from record() fills it through the
    // captured fixture pointer, so windows holding that function must not outlive the fixture.
    QStringList opened;
    // Hands a linked file to the test instead of the desktop.
    edk::candidates::OpenFile record()
    {
        return [this](QWidget*, const QString& f) { opened << f; };
    }
    // Record 1 carries a stored link and points in G4_G, record 2 a PERSNR with two underscores.
    // The windows count records from 1 while records() is indexed from 0: SETUP(2) belongs to
    // val(records(), 1, ...).
    void SetUp() override
    {
        CandidatesTest::SetUp();
        auto a = kandidat("4711", "Müller, Hans");
        a["DATEI"] = "/daten/alt.pdf";
        a["G4_G"] = "  45,00 WISO";
        auto b = kandidat("4712", "Berg, Bernd");
        b["PERSNR"] = "A_B_C";
        add("PRUEFUNG", {a, b});
    }
};

// Follows one note from loading through undo to the save, then checks the stored field, the
// owner's marker and the disabled save button.
TEST_F(SideWindows, NoteIsStoredAndTheOwnersMarkerFollows)
{
    Owner owner;
    MEMO_WND w(context(), &owner, record());
    ASSERT_TRUE(w.SETUP(1));
    EXPECT_EQ(w.windowTitle(), "Notiz-Fenster  * Name: Müller, Hans");
    auto* mle = w.control<QPlainTextEdit>("MLE1");
    mle->setPlainText("Erste Zeile");
    // Two edits are needed here: an undo of a single step would bring back "Erste Zeile" instead
    // of the empty text that was loaded.
    mle->setPlainText("Zweite Änderung");
    w.PSHUNDO();
    EXPECT_EQ(mle->toPlainText(), ""); // as loaded, not as after the first edit
    // The three trailing blanks are there to be dropped by the save; the line break inside the
    // note has to survive.
    mle->setPlainText("Prüfung verschoben\nwegen Krankheit   ");
    ASSERT_TRUE(w.PSHSAVE());
    EXPECT_EQ(val(records(), 0, "NOTIZ"), "Prüfung verschoben\nwegen Krankheit");
    // The marker number is the length of the stored note plus that of the link: 18 + 1 + 15 = 34
    // characters of trimmed text and 14 of the path give 48. The list has one entry, so the save
    // reports to the owner exactly once.
    EXPECT_EQ(owner.marks, (QList<int>{int(QString("Prüfung verschoben\nwegen Krankheit").size() +
                                           QString("/daten/alt.pdf").size())}));
    EXPECT_FALSE(w.control<QPushButton>("PSHSAVE")->isEnabled());
}

TEST_F(SideWindows, FileChoiceCancelledKeepsTheOldLinkAndLongLinksAreNotStored)
{
    Owner owner;
    MEMO_WND w(context(), &owner, record());
    ASSERT_TRUE(w.SETUP(1));
    // replies holds the answers the faked dialogs give, in order. No entry in paths means that the
    // file choice returns nothing.
    ui->replies = {Reply::No};
    w.PSHWAHL(); // cancelled, "No": the old link comes back and is stored with the note
    EXPECT_EQ(w.control<QLabel>("TXT1")->text(), "/daten/alt.pdf");
    EXPECT_FALSE(w.control<QPushButton>("PSHOK")->isEnabled());
    EXPECT_EQ(val(records(), 0, "DATEI"), "/daten/alt.pdf");

    // The slash and 100 letters make 101 characters, which is too long for the link. PSHWAHL saves
    // the note as well, so the test expects "Notiz" to be stored while the old link stays in the
    // record.
    ui->paths = {"/" + QString(100, 'x')};
    w.control<QPlainTextEdit>("MLE1")->setPlainText("Notiz");
    w.PSHWAHL();
    EXPECT_TRUE(ui->shown("Hinweis", "Der Pfadverweis auf die externe Datei ist zu groß !"));
    EXPECT_EQ(val(records(), 0, "NOTIZ"), "Notiz");
    EXPECT_EQ(val(records(), 0, "DATEI"), "/daten/alt.pdf");
}

// Covers two reasons for a refused save: no record behind the window (SETUP(0)) and a record
// locked by someone else. Both leave the save button enabled, so the user can try again.
TEST_F(SideWindows, NothingIsSavedWithoutARecordOrUnderAForeignLock)
{
    Owner owner;
    MEMO_WND none(context(), &owner, record());
    ASSERT_TRUE(none.SETUP(0));
    none.control<QPlainTextEdit>("MLE1")->setPlainText("verloren?");
    EXPECT_FALSE(none.PSHSAVE());
    EXPECT_TRUE(ui->shown("Hinweis", "Es ist kein Prüflings-Datensatz geladen."));
    EXPECT_TRUE(none.control<QPushButton>("PSHSAVE")->isEnabled());

    MEMO_WND w(context(), &owner, record());
    ASSERT_TRUE(w.SETUP(2));
    w.control<QPlainTextEdit>("MLE1")->setPlainText("Text");
    // A second handle on the same table plays the other workstation. Its record lock on record 2
    // is what the save runs into.
    std::unique_ptr<tables::Db> other =
        context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    ASSERT_TRUE(other->goTo(2) && other->lockRecord());
    // Answers the question about the busy record with "No", which ends the attempt instead of
    // trying for the lock again.
    ui->replies = {Reply::No};
    EXPECT_FALSE(w.PSHSAVE());
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(other->close());
    EXPECT_TRUE(ui->shown("Problem", "Die Notiz wurde NICHT gespeichert."));
    // A save that stored nothing must not set the marker, or the owner would show a note that is
    // not in the table.
    EXPECT_TRUE(owner.marks.isEmpty());
    EXPECT_TRUE(w.control<QPushButton>("PSHSAVE")->isEnabled());
    EXPECT_EQ(val(records(), 1, "NOTIZ"), "");
    // Closing with the unsaved text asks first; "No" keeps the window.
    ui->replies = {Reply::No};
    w.PSHCANCEL();
    EXPECT_TRUE(ui->shown("Hinweis", "Möchten Sie die Eingaben verwerfen"));
    EXPECT_EQ(w.result(), 0);
}

// A link chosen while another station holds the record is not stored: it stays unsaved input,
// and closing asks.
TEST_F(SideWindows, AChosenLinkThatWasNotStoredIsAskedAboutOnClosing)
{
    Owner owner;
    MEMO_WND w(context(), &owner, record());
    ASSERT_TRUE(w.SETUP(1));
    std::unique_ptr<tables::Db> other =
        context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    ASSERT_TRUE(other->goTo(1) && other->lockRecord());
    // This time the file choice succeeds; only the save that PSHWAHL makes afterwards meets the
    // lock.
    ui->paths = {"/daten/neu.pdf"};
    ui->replies = {Reply::No}; // the lock is given up
    w.PSHWAHL();
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(other->close());
    EXPECT_TRUE(ui->shown("Problem", "Die Notiz wurde NICHT gespeichert."));
    EXPECT_EQ(val(records(), 0, "DATEI"), "/daten/alt.pdf");
    // Empties the list of shown boxes, so that the check after PSHCANCEL can only be met by the
    // question asked on closing.
    ui->boxes.clear();
    ui->replies = {Reply::No};
    w.PSHCANCEL();
    EXPECT_TRUE(ui->shown("Hinweis", "Möchten Sie die Eingaben verwerfen"));
    EXPECT_EQ(w.result(), 0);
}

// Runs PSHOK on a plain document, on an executable file with each answer, and on a missing file.
// The document opens without a question, the program only after "Yes", the missing file not at
// all.
TEST_F(SideWindows, ALinkedProgramOpensOnlyAfterTheQuestion)
{
    const QString pdf = root.file("brief.pdf"), script = root.file("start.sh");
    // Opening for writing is enough to create the file; the temporary QFile closes it again at the
    // end of the statement.
    QFile(pdf).open(QIODevice::WriteOnly);
    QFile s(script);
    s.open(QIODevice::WriteOnly);
    // The owner's execute permission is what sets this file apart from the PDF and makes the
    // window ask.
    s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    s.close();
    struct Case {
        QString file;
        std::deque<Reply> replies;
        bool asked, opened;
    } cases[] = {{pdf, {}, false, true},
                 {script, {Reply::No}, true, false},
                 {script, {Reply::Yes}, true, true},
                 {root.file("x.txt"), {}, false, false}};
    for (const Case& c : cases) {
        // Each case gets a new window without a record. The link is put straight into the label,
        // which is where PSHOK takes it from.
        MEMO_WND w(context(), nullptr, record());
        w.SETUP(0);
        w.control<QLabel>("TXT1")->setText(c.file);
        ui->boxes.clear();
        ui->replies = c.replies;
        opened.clear();
        w.PSHOK();
        EXPECT_EQ(ui->shown("Hinweis", c.file), c.asked) << c.file.toStdString();
        // Comparing with the whole list also fails if the file is handed over twice or another one
        // is opened.
        EXPECT_EQ(opened == QStringList{c.file}, c.opened) << c.file.toStdString();
    }
    // The boxes are cleared at the start of each round, so this looks at the last case only. The
    // missing file must therefore stay at the end of the table.
    EXPECT_TRUE(ui->shown("Hinweis", "Der Link verweist auf eine nicht vorhandene Datei !"));
}

// These are plain functions without window or table, hence TEST instead of the fixture.
TEST(AdditionalData, CodesNumbersNoticeAndWiso)
{
    EXPECT_EQ(ODAV_ZULASSUNG("3"), "Vorzeitige Zulassung");
    EXPECT_EQ(ODAV_ZULASSUNG("5"), "nach verlängerter Ausbildung");
    // An unknown code gives an empty text, just as an empty field does.
    EXPECT_EQ(ODAV_ZULASSUNG("9"), "");
    EXPECT_EQ(ODAV_ZULASSUNG(""), "");
    EXPECT_EQ(persnrTeile("X12345_000"), (std::array<QString, 2>{"X12345", "000"}));
    // The split is at the last underscore: "A_B_C" gives "A_B" and "C". Without an underscore both
    // parts are empty, as the next check shows.
    EXPECT_EQ(persnrTeile("A_B_C"), (std::array<QString, 2>{"A_B", "C"}));
    EXPECT_EQ(persnrTeile("OHNE"), (std::array<QString, 2>{}));
    // With all three flags set, the sentence names both dates and the line about the missing
    // institution follows; the parts are separated by "\r\n".
    EXPECT_EQ(
        ausbildungsHinweis(true, true, true),
        "Das Datum für den Beginn und das voraussichtliche Ende der Ausbildung enthält keinen "
        "gültigen Zeitpunkt.\r\nIm Kalender erscheint dann automatisch das aktuelle "
        "Tagesdatum.\r\nBitte wählen Sie ein plausibles Datum.\r\nDer Eintrag der "
        "ausbildenden Institution (Innung, Kreishandwerkerschaft, HW-Kammer) fehlt.");
    // The mark for an exemption is "F" filled up with 69 blanks to 70 characters.
    const QString exempt = "F" + QString(69, ' ');
    struct Case {
        const char* stored;
        bool ticked;
        // What wisoFeld returns for a stored value and the state of the box. Ticking writes the
        // mark, unticking removes a stored "F", and points such as "  45,00 WISO" pass through
        // unchanged while the box is not ticked.
        QString result;
    } cases[] = {{"", true, exempt},
                 {"F", false, ""},
                 {"  45,00 WISO", false, "  45,00 WISO"},
                 {"Fxx", true, "Fxx"}}; // an exempt record is left as it is
    for (const Case& c : cases)
        EXPECT_EQ(wisoFeld(c.stored, c.ticked), c.result) << c.stored;
}

// Uses three windows in turn: one that edits text fields, one with the personnel-number tool, and
// one whose save first meets a lock and then succeeds.
TEST_F(SideWindows, AdditionalDataWritesWhatChangedAndKeepsInputOnALock)
{
    PRZU_WND w(context(), nullptr, nullptr);
    ASSERT_TRUE(w.SETUP(1));
    EXPECT_TRUE(ui->shown("Problem", "Das Datum für den Beginn und das voraussichtliche Ende"));
    EXPECT_EQ(w.windowTitle(), "Erweiterte Daten für Müller, Hans");
    // The text for the code appears as soon as the field changes, before anything is saved.
    w.control<QLineEdit>("SLE7")->setText("3");
    EXPECT_EQ(w.control<QLabel>("TXT106")->text(), "Vorzeitige Zulassung");
    w.control<QLineEdit>("SLE4")->setText("Neustadt");
    ASSERT_TRUE(w.PSHSAVE());
    QJsonArray recs = records();
    EXPECT_EQ(val(recs, 0, "FORT"), "Neustadt");
    EXPECT_EQ(val(recs, 0, "ZULASS"), "3");
    EXPECT_EQ(val(recs, 0, "G4_G"), "45,00 WISO"); // the box was not changed: the points stay
    // The record has no start date, and a QDateEdit always shows some date. The field must stay
    // empty, because a date the user did not touch may not be stored as if it had been entered.
    EXPECT_EQ(val(recs, 0, "LZ1DATUM"), "");
    EXPECT_TRUE(ui->shown("Daten", "geänderte Daten wurden geschrieben !"));
    EXPECT_FALSE(w.control<QPushButton>("PSHEDIT")->isEnabled()); // no personnel-number window

    // With tools passed in, the button is enabled. Clicking it hands over the number of the loaded
    // record, here 1.
    candtest::FakeTools tools;
    PRZU_WND edit(context(), &tools, nullptr);
    ASSERT_TRUE(edit.SETUP(1));
    ASSERT_TRUE(edit.control<QPushButton>("PSHEDIT")->isEnabled());
    edit.control<QPushButton>("PSHEDIT")->click();
    EXPECT_EQ(tools.personnelNumbers, (std::vector<uint32_t>{1}));

    PRZU_WND b(context(), nullptr, nullptr);
    ASSERT_TRUE(b.SETUP(2));
    // Record 2 holds "A_B_C", so this label shows the part before the last underscore.
    EXPECT_EQ(b.control<QLabel>("TXT102")->text(), "A_B");
    // Changes one of the two dates and ticks the exemption, which gives the save a date field and
    // G4_G to write.
    b.control<QDateEdit>("DTP2")->setDate(QDate(2026, 7, 31));
    b.control<QCheckBox>("CHK1")->click();
    std::unique_ptr<tables::Db> other =
        context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    ASSERT_TRUE(other->goTo(2) && other->lockRecord());
    ui->replies = {Reply::No};
    EXPECT_FALSE(b.PSHSAVE());
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(other->close());
    EXPECT_TRUE(b.control<QCheckBox>("CHK1")->isChecked()); // the input is kept
    EXPECT_EQ(b.control<QDateEdit>("DTP2")->date(), QDate(2026, 7, 31));
    // The same window saves again once the lock is gone, without any new input. This works only if
    // the refused save has not marked the changes as done.
    ASSERT_TRUE(b.PSHSAVE());
    recs = records();
    EXPECT_EQ(val(recs, 1, "LZ2DATUM"), "2026-07-31");
    EXPECT_EQ(val(recs, 1, "LZ1DATUM"), ""); // only the changed date is written
    EXPECT_EQ(val(recs, 1, "G4_G"), "F");    // "F" and blanks
}

// Lets the flush fail in both windows: the save must return false, show its own message and keep
// the input. After that the same windows save normally.
TEST_F(SideWindows, AFailedFlushIsToldAndKeepsTheInput)
{
    struct Case {
        const char* what;
        // Hides which window is being saved, so that one loop can check both. The lambdas refer to
        // memo and zusatz, which therefore have to be declared before the table.
        std::function<bool()> speichern; // the window's save after its input was made
        const char* caption;
        const char* text;
    };
    // Every table the windows open goes through the failing engine.
    importstest::StoerEngine stoer(context().engine());
    // Must come before the windows are set up, because a table opened earlier would bypass the
    // failing flush.
    context().setEngine(&stoer);
    Owner owner;
    MEMO_WND memo(context(), &owner, record());
    ASSERT_TRUE(memo.SETUP(1));
    memo.control<QPlainTextEdit>("MLE1")->setPlainText("Neue Notiz");
    PRZU_WND zusatz(context(), nullptr, nullptr);
    ASSERT_TRUE(zusatz.SETUP(1));
    zusatz.control<QLineEdit>("SLE4")->setText("Neustadt");
    const Case cases[] = {
        {"note", [&] { return memo.PSHSAVE(); }, "Problem", "Die Notiz wurde NICHT gespeichert."},
        {"additional data", [&] { return zusatz.PSHSAVE(); }, "Daten",
         "geänderte Daten wurden NICHT geschrieben !"},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        stoer.s.flushes = 100; // every flush of the save fails
        const bool saved = c.speichern();
        // Ends the failure right after the save, so that it cannot reach the second attempts
        // further down.
        stoer.s.flushes = 0;
        EXPECT_FALSE(saved) << c.what;
        EXPECT_TRUE(ui->shown(QString::fromUtf8(c.caption), QString::fromUtf8(c.text)))
            << c.what << ": " << ui->log().join("\n").toStdString();
        // The message about success must not appear next to the failure. The refusal contains
        // "NICHT" before "geschrieben", so it does not match this text.
        EXPECT_FALSE(ui->shown("Daten", "geänderte Daten wurden geschrieben !")) << c.what;
    }
    // nothing stored, the input kept for another try
    const QJsonArray recs = records();
    EXPECT_EQ(val(recs, 0, "NOTIZ"), "");
    EXPECT_NE(val(recs, 0, "FORT"), "Neustadt");
    EXPECT_EQ(memo.control<QPlainTextEdit>("MLE1")->toPlainText(), "Neue Notiz");
    EXPECT_EQ(zusatz.control<QLineEdit>("SLE4")->text(), "Neustadt");
    // Both windows loaded record 1, and the note is now written first. The additional data are
    // still expected to save, so a changed NOTIZ must not count there as a change made elsewhere.
    EXPECT_TRUE(memo.PSHSAVE());
    EXPECT_TRUE(zusatz.PSHSAVE());
    // The context outlasts this test body but stoer does not, so the pointer is taken back before
    // stoer is destroyed.
    context().setEngine(nullptr);
    EXPECT_EQ(val(records(), 0, "FORT"), "Neustadt");
}

// Another workstation saves the record while the window holds it: the save compares under the
// lock what the window loaded with what is stored and refuses, naming why; the other
// workstation's value stays, the window keeps its input and says it is unsaved.
TEST_F(SideWindows, ARecordChangedElsewhereIsNotOverwrittenAndTheInputStays)
{
    struct Case {
        const char* what;
        const char* feld;  // the field the other workstation writes
        const char* fremd; // and its value
        bool notiz;        // the note window, else the additional data
        const char* caption;
        const char* text;
    };
    // The first and fourth cases change the very field the user is editing. The others change a
    // different field of the record, and the save must be refused all the same.
    const Case cases[] = {
        {"note, note", "NOTIZ", "Von nebenan", true, "Problem",
         "geändert oder entfernt.\r\nDie Notiz wurde NICHT gespeichert."},
        {"note, link", "DATEI", "/daten/neu.pdf", true, "Problem",
         "Die Notiz wurde NICHT gespeichert."},
        {"note, AV number", "AVNR", "9999", true, "Problem", "Die Notiz wurde NICHT gespeichert."},
        {"additional data, town", "FORT", "Altstadt", false, "Daten",
         "geändert oder entfernt.\r\ngeänderte Daten wurden NICHT geschrieben !"},
        {"additional data, other field", "FTEL", "0123 456", false, "Daten",
         "geänderte Daten wurden NICHT geschrieben !"},
        {"additional data, date", "LZ1DATUM", "2025-08-01", false, "Daten",
         "geänderte Daten wurden NICHT geschrieben !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record for every case.
        TearDown();
        // TearDown and SetUp are called by hand here, with the data folder removed in between, so
        // no value from the previous case is left. The calls stay paired: the first TearDown ends
        // the SetUp made by GoogleTest, and GoogleTest's final TearDown ends the last one made
        // here.
        now.reset();
        QDir(dp).removeRecursively();
        SetUp();
        Owner owner;
        MEMO_WND memo(context(), &owner, record());
        PRZU_WND zusatz(context(), nullptr, nullptr);
        // The save and the read-back of the input for the chosen window, so that the checks below
        // need not know which one it is. Only that window is set up; the other stays unused.
        std::function<bool()> speichern;
        std::function<QString()> eingabe;
        if (c.notiz) {
            ASSERT_TRUE(memo.SETUP(1));
            memo.control<QPlainTextEdit>("MLE1")->setPlainText("Meine Notiz");
            speichern = [&] { return memo.PSHSAVE(); };
            eingabe = [&] { return memo.control<QPlainTextEdit>("MLE1")->toPlainText(); };
        } else {
            ASSERT_TRUE(zusatz.SETUP(1));
            zusatz.control<QLineEdit>("SLE4")->setText("Neustadt");
            speichern = [&] { return zusatz.PSHSAVE(); };
            eingabe = [&] { return zusatz.control<QLineEdit>("SLE4")->text(); };
        }
        {
            // The block ends the other workstation's work completely before the window saves. Its
            // lock is released by then, so the refusal comes from the changed data and not from a
            // busy record.
            std::unique_ptr<tables::Db> other =
                context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
            ASSERT_TRUE(other && other->goTo(1) && other->lockRecord());
            const QString f = QString::fromLatin1(c.feld);
            // LZ1DATUM is a date field and is written through putDate from the ISO text; the other
            // fields take text.
            ASSERT_TRUE(f == "LZ1DATUM" ? other->putDate(f, QDate::fromString(c.fremd, Qt::ISODate))
                                        : other->putStr(f, QString::fromUtf8(c.fremd)));
            // The value must have reached the table before the window compares.
            ASSERT_TRUE(other->flush());
            EXPECT_TRUE(other->unlockAll());
            EXPECT_TRUE(other->close());
        }
        // Setting up the additional data can already show a box about the dates; only what the
        // save says counts here.
        ui->boxes.clear();
        EXPECT_FALSE(speichern());
        EXPECT_TRUE(ui->shown(QString::fromUtf8(c.caption), QString::fromUtf8(c.text)))
            << ui->log().join("\n").toStdString();
        const QJsonArray recs = records();
        EXPECT_EQ(val(recs, 0, c.feld), QString::fromUtf8(c.fremd));
        // Checks the field the user edited. If the other workstation wrote the same one, its value
        // is there; otherwise the field is still empty. In the AVNR case, for example, NOTIZ must
        // be "" and not "Meine Notiz".
        EXPECT_EQ(val(recs, 0, c.notiz ? "NOTIZ" : "FORT"),
                  QString::fromLatin1(c.feld) == (c.notiz ? "NOTIZ" : "FORT")
                      ? QString::fromUtf8(c.fremd)
                      : QString());
        EXPECT_EQ(eingabe(), c.notiz ? "Meine Notiz" : "Neustadt");
        // The cast gives both branches the common type QWidget&, without which the conditional
        // would not compile. The button is then found by its object name.
        EXPECT_TRUE((c.notiz ? static_cast<QWidget&>(memo) : zusatz)
                        .findChild<QPushButton*>("PSHSAVE")
                        ->isEnabled());
        EXPECT_TRUE(owner.marks.isEmpty());
    }
}

} // namespace

// A dBase III note that a crash cut off before its end mark (the memo file ends inside it): the
// note window names it as cut and shows what is left of it, and a save stores the shown text as
// the whole note, which then reads as written.
TEST_F(SideWindows, ACutNoteIsNamedAndWhatIsLeftCanBeSaved)
{
    // The driver is chosen before the table is created, so that its notes go into PRUEFUNG.DBT,
    // the file cut below.
    context().STANDARDTREIBER = QStringLiteral("DBFNTX");
    ASSERT_TRUE(tables::DAT_CREATE(context(), nullptr, dp + QStringLiteral("PRUEFUNG")));
    // 508 characters and the two bytes of the end mark make 510, which fits into one 512-byte
    // block of a dBase III memo file.
    const QString rest(508, QLatin1Char('n'));
    auto a = kandidat("4711", "Müller, Hans");
    a["NOTIZ"] = rest;
    add("PRUEFUNG", {a});
    const QString memo = dp + QStringLiteral("PRUEFUNG.DBT");
    QFile f(memo);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray bytes = f.readAll();
    // Searches for the text together with its end mark, which also proves that the mark was
    // written. A missing match gives -1 and stops the test; 0 is ruled out because the file begins
    // with its header.
    const qsizetype at = bytes.indexOf(rest.toLatin1() + "\x1A\x1A");
    ASSERT_GT(at, 0);
    // Cuts directly behind the last "n": the text is complete, but nothing tells the reader where
    // it ends.
    ASSERT_TRUE(f.resize(at + rest.size())); // the end mark and the block's rest are gone
    f.close();

    MEMO_WND w(context(), nullptr, record());
    ASSERT_TRUE(w.SETUP(1));
    EXPECT_TRUE(ui->shown("Notiz unvollständig", "abgeschnitten"))
        << ui->log().join("\n").toStdString();
    auto* mle = w.control<QPlainTextEdit>("MLE1");
    EXPECT_EQ(mle->toPlainText(), rest);
    // The addition brings the note to 518 characters, more than one block holds, so the save also
    // has to write a note that runs over a block boundary.
    mle->setPlainText(rest + QStringLiteral(" (gekürzt)"));
    ASSERT_TRUE(w.PSHSAVE()) << ui->log().join("\n").toStdString();
    // Cleared so that the empty list after the second SETUP proves that reopening gives no
    // warning.
    ui->boxes.clear();
    MEMO_WND again(context(), nullptr, record());
    ASSERT_TRUE(again.SETUP(1));
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
    EXPECT_EQ(again.control<QPlainTextEdit>("MLE1")->toPlainText(),
              rest + QStringLiteral(" (gekürzt)"));
    // Reads the note once more without the window. memo() must succeed and return the full text,
    // which shows that the stored note has its end mark again.
    std::unique_ptr<tables::Db> db =
        context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared, true);
    ASSERT_TRUE(db && db->goTo(1));
    QString stored;
    EXPECT_TRUE(db->memo("NOTIZ", stored)) << db->lastError().toStdString();
    EXPECT_EQ(stored, rest + QStringLiteral(" (gekürzt)"));
}
