// The AVNR window offscreen, its pick answered by a stand-in for the candidates' services: both
// transfer paths, the refusals of step 1 and 2, the enable rules of the typed number and the boxes,
// a table that cannot be opened, the hand-back of a chain record, and linking a later record to a
// chain.
#include "examdesk/support/candidate_services_fake.h"
#include "examdesk/support/candidates_fixture.h"
#include "examdesk/support/group_services_fake.h"
#include "support/return_answers.h"
#include "support/seek_fault_engine.h"

#include <optional>

#include "examdesk/tools/Window_AVNRDAT.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "support/run_context.h"

using namespace edk::tools;
using ui::Reply;

namespace
{

class AvnrChangeWindow : public candtest::CandidatesTest
{
  protected:
    std::deque<QStringList> picks; // rows handed back by the next picks; {} = closed unchosen
    edk::candidatestest::FakeCandidateServices candidates;
    edk::groupstest::FakeGroupServices groups;

    void SetUp() override
    {
        CandidatesTest::SetUp();
        candidates.pick = [this](QWidget* owner, int, const QString&, bool) {
            ASSERT_FALSE(picks.empty());
            const QStringList row = picks.front();
            picks.pop_front();
            auto* f = dynamic_cast<edk::candidates::HasFenster*>(owner);
            ASSERT_TRUE(f && f->FENSTER() == "AVNRWechsel");
            if (!row.isEmpty())
                dynamic_cast<edk::candidates::HasUpdate1*>(owner)->UPDATE1(row);
        };
        const candtest::Fields base = {{"NAME", "Muster, Max"},
                                       {"BERUF", "1"},
                                       {"JAHR", "2024SO"},
                                       {"JAHR_G", "2025WI"},
                                       {"DATUM", "20240502"}};
        auto with = [&](candtest::Fields extra) {
            candtest::Fields f = base;
            for (const auto& [k, v] : extra)
                f[k] = v;
            return f;
        };
        add("PRUEFUNG",
            {with({{"AVNR", "4711"},
                   {"GGW", "80"},
                   {"PNR", "17"},
                   {"GGW_G", "70"},
                   {"PNR_G", "21"},
                   {"PERSNR", "F4711_000"},
                   {"TINDEX", "20240101_101010_000001_00"}}), // 1 old
             with({{"AVNR", "A815"}, {"PERSNR", "C0815"}}),   // 2 prepared
             with({{"AVNR", "B900"}, {"ZU1", "T"}}),          // 3 closed in Teil 1
             with({{"AVNR", "C100"}, {"JAHR", "2000SO"}}),    // 4 placeholder period
             with({{"AVNR", "D200"}, {"GGW", "1"}, {"ZU1", "T"}, {"ZU2", "T"}}), // 5 closed
             with({{"AVNR", "E300"}}),                                           // 6 no points
             with({{"AVNR", "F400"}, {"NAME", "Other, Ann"}}),                   // 7 other name
             with({{"AVNR", "G500"}, {"VRECNO", "1"}})});                        // 8 names record 1
    }
    QString field(int recno, const char* name) { return val(records(), recno - 1, name); }
    static QStringList row(const char* avnr, int recno, const char* name = "Muster, Max")
    {
        return {name, avnr, QString::number(recno)};
    }
    static bool on(AVNRDAT_WND& w, const char* name)
    {
        return w.control<QWidget>(name)->isEnabled();
    }
    // The window set up, record 1 picked as the old one and the manual path chosen: its field
    // for the typed number.
    QLineEdit* manuell(AVNRDAT_WND& w)
    {
        w.SETUP();
        picks = {row("4711", 1)};
        w.PSHPRUEFLALT();
        w.PSHMANUELL();
        return w.control<QLineEdit>("SLE1");
    }
};

TEST_F(AvnrChangeWindow, PreparedRecordTransfer)
{
    AVNRDAT_WND w(testsupport::context(), &candidates, groups, nullptr);
    ASSERT_TRUE(w.SETUP());
    EXPECT_FALSE(on(w, "PSHPRUEFLNEU") || on(w, "PSHOK") || on(w, "SLE1"));
    picks = {row("4711", 1), row("A815", 2)};
    w.PSHPRUEFLALT();
    EXPECT_EQ(w.control<QLabel>("TXT10")->text(),
              testsupport::context().runTables().BERUFSLISTE.at(0));
    EXPECT_EQ(w.control<QLabel>("TXT14")->text(), "1");
    EXPECT_TRUE(w.control<QCheckBox>("CHK1")->isChecked() &&
                w.control<QCheckBox>("CHK3")->isChecked());
    EXPECT_TRUE(on(w, "PSHPRUEFLNEU") && on(w, "PSHMANUELL") && on(w, "PSHMERGE"));
    EXPECT_TRUE(ui->shown("Hinweis", "Wählen jetzt, wenn vorhanden"));
    w.PSHPRUEFLNEU();
    EXPECT_TRUE(on(w, "PSHOK"));
    EXPECT_TRUE(ui->shown("Ausführen", "Prüfen Sie noch einmal"));
    EXPECT_TRUE(w.control<QCheckBox>("CHK2")->isChecked()); // new record holds no points
    if (qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")) {
        w.show();
        EXPECT_TRUE(w.grab().save(
            QDir(qEnvironmentVariable("EDK_SCREENSHOT_DIR")).filePath("AVNRDAT_WND.png")));
    }
    ui->boxes.clear();
    ui->replies = {Reply::Yes};
    w.PSHOK();
    EXPECT_TRUE(ui->shown("Sicherheits-Anfrage", "ausgewählten Datensatz"));
    EXPECT_TRUE(ui->shown("Hinweis", "F4711_000"));
    EXPECT_TRUE(ui->shown("Hinweis", "Die Teil 2-Daten aus dem vorherigen Datensatz wurden"));
    EXPECT_EQ(field(2, "GGW"), "80");
    EXPECT_EQ(field(2, "PNR_G"), "21");
    EXPECT_EQ(field(2, "VRECNO"), "1");
    EXPECT_EQ(field(2, "PERSNR"), "C0815");
    EXPECT_EQ(field(1, "ZU2"), "true");
    EXPECT_TRUE(on(w, "PSHPRUEFLALT"));
    EXPECT_FALSE(on(w, "PSHOK") || on(w, "PSHPRUEFLNEU"));
    expectIndexesMatch();
}

TEST_F(AvnrChangeWindow, RefusalsOfStepOneAndTwo)
{
    struct C {
        QStringList oldRow, newRow;
        const char* caption;
        const char* text;
        bool okAfter;
    };
    const C cases[] = {
        {{}, {}, "Problem", "keinen Namenseintrag\r\nkeine Ausbildungsvertragsnummer", false},
        {row("E300", 6), {}, "Hinweis", "noch keine Punkte erfasst", false},
        {row("D200", 5), {}, "Problem", "im Teil 1 und Teil 2 bereits gegen", false},
        {row("4711", 1), row("B900", 3), "Problem", "Teil 1 und/oder Teil 2", false},
        {row("4711", 1), row("4711", 1), "Problem", "-Die Ausbildungsvertragsnummer ist gleich- ",
         false},
        {row("4711", 1), row("F400", 7, "Other, Ann"), "Problem", "Unterschiedlicher -Name- ",
         false},
        {row("4711", 1), row("C100", 4), "Ausführen", "", true},
        {row("4711", 1), QStringList{}, "Problem", "keinen Namenseintrag", false},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.text);
        AVNRDAT_WND w(testsupport::context(), &candidates, groups, nullptr);
        w.SETUP();
        ui->boxes.clear();
        picks = {c.oldRow, c.newRow};
        w.PSHPRUEFLALT();
        if (on(w, "PSHPRUEFLNEU"))
            w.PSHPRUEFLNEU();
        EXPECT_TRUE(ui->shown(c.caption, QString::fromUtf8(c.text)));
        EXPECT_EQ(on(w, "PSHOK"), c.okAfter);
        if (c.okAfter) { // the placeholder period shows the old one
            EXPECT_EQ(w.control<QLabel>("TXT21")->text(), "2024SO");
        }
    }
}

TEST_F(AvnrChangeWindow, ManualTransferAndTypedNumberRules)
{
    AVNRDAT_WND w(testsupport::context(), &candidates, groups, nullptr);
    QLineEdit* sle = manuell(w);
    EXPECT_TRUE(sle->isEnabled() && !sle->isReadOnly());
    EXPECT_TRUE(w.control<QCheckBox>("CHK2")->isChecked() && on(w, "CHK2"));
    for (const auto& [text, ok] : std::vector<std::pair<QString, bool>>{
             {"123", false}, {" 12 ", false}, {"A999", true}, {"  12  ", false}, {"5000", true}}) {
        sle->clear();
        QTest::keyClicks(sle, text);
        EXPECT_EQ(on(w, "PSHOK"), ok) << text.toStdString();
    }
    // A number that exists: refused, nothing written, the field is emptied for a new entry.
    sle->setText("A815");
    ui->replies = {Reply::Yes};
    w.PSHOK();
    EXPECT_TRUE(ui->shown("Fehler", "Die neu vergebene AV-Nummer ist bereits vorhanden."));
    EXPECT_TRUE(sle->text().isEmpty() && sle->isEnabled());
    EXPECT_EQ(records().size(), 8);
    // A number leading out of the folder is refused before the question.
    QTest::keyClicks(sle, "../x");
    ui->boxes.clear();
    w.PSHOK();
    EXPECT_TRUE(ui->shown("Fehler", "Dateinamen"));
    EXPECT_FALSE(ui->shown("Sicherheits-Anfrage"));
    sle->clear();
    QTest::keyClicks(sle, "12.345");
    ui->replies = {Reply::Yes};
    ui->boxes.clear();
    w.PSHOK();
    EXPECT_TRUE(ui->shown("Sicherheits-Anfrage", "neu generierten"));
    EXPECT_TRUE(ui->shown("Hinweis", "\r\n\r\n\r\n\r\nBitte berechnen"));
    ASSERT_EQ(records().size(), 9);
    EXPECT_EQ(field(9, "AVNR"), "12.345");
    EXPECT_EQ(field(9, "GGW"), "80");
    EXPECT_EQ(field(9, "VRECNO"), "1");
    EXPECT_EQ(field(1, "ZU1"), "true");
    expectIndexesMatch();
}

TEST_F(AvnrChangeWindow, TableThatCannotBeOpenedWritesAndCopiesNothing)
{
    AVNRDAT_WND w(testsupport::context(), &candidates, groups, nullptr);
    w.SETUP();
    picks = {row("4711", 1), row("A815", 2)};
    w.PSHPRUEFLALT();
    w.PSHPRUEFLNEU();
    w.control<QCheckBox>("CHK6")->setChecked(true);
    ASSERT_TRUE(QFile::rename(dp + "PRUEFUNG.DBF", dp + "PRUEFUNG.BAK"));
    ui->boxes.clear();
    ui->replies = {Reply::Yes};
    w.PSHOK();
    ASSERT_TRUE(QFile::rename(dp + "PRUEFUNG.BAK", dp + "PRUEFUNG.DBF"));
    EXPECT_TRUE(ui->shown("Fehler", "konnten nicht in den neuen Datensatz"));
    EXPECT_FALSE(ui->shown("Hinweis", "Bitte berechnen"));
    EXPECT_NE(field(2, "VRECNO"), "1");
}

// A typed number whose lookup through INAVNR cannot read the file: nothing is appended (the number
// may be taken), a box names the file, and the typed number stays for another try, which goes
// through once the file can be read again.
TEST_F(AvnrChangeWindow, ATypedNumberThatCannotBeLookedUpIsNotStoredAndStays)
{
    AVNRDAT_WND w(testsupport::context(), &candidates, groups, nullptr);
    QLineEdit* sle = manuell(w);
    QTest::keyClicks(sle, "F400");
    ui->replies = {Reply::Yes};
    {
        testsupport::SeekFaultEngine fault(testsupport::context(), "INAVNR\\.CDX");
        w.PSHOK();
    }
    const QString log = ui->log().join('\n');
    EXPECT_TRUE(ui->shown("Problem", "Die Indexdatei " + dp + "INAVNR.CDX")) << log.toStdString();
    EXPECT_TRUE(ui->shown("Problem", "Es wurde kein neuer Datensatz angelegt."))
        << log.toStdString();
    EXPECT_FALSE(ui->shown("Hinweis", "Bitte berechnen"));
    EXPECT_EQ(records().size(), 8);
    EXPECT_NE(field(1, "ZU1"), "true");
    EXPECT_EQ(sle->text(), "F400");
    EXPECT_TRUE(sle->isEnabled() && on(w, "PSHOK"));
    // Tried again with the file readable: the number is taken, and refused as such.
    ui->boxes.clear();
    ui->replies = {Reply::Yes};
    w.PSHOK();
    EXPECT_TRUE(ui->shown("Fehler", "Die neu vergebene AV-Nummer ist bereits vorhanden."))
        << ui->log().join('\n').toStdString();
    EXPECT_EQ(records().size(), 8);
}

// The same lookup while a step through INAVNR or the read of the record that holds the typed
// number (record 7) fails, once or for good (as the engine fails): nothing is appended, and where
// the lookup met the failure a box names the file or the table.
TEST_F(AvnrChangeWindow, ATypedNumberWhoseStepOrReadFailsIsNotStored)
{
    for (const testsupport::ReadFaultCase& c : testsupport::readFaults(7)) {
        SCOPED_TRACE(c.what);
        AVNRDAT_WND w(testsupport::context(), &candidates, groups, nullptr);
        QLineEdit* sle = manuell(w);
        QTest::keyClicks(sle, "F400");
        ui->boxes.clear();
        ui->replies = {Reply::Yes};
        bool failed = false;
        {
            std::optional<testsupport::SeekFaultEngine> fault;
            testsupport::underFault(fault, testsupport::context(), c, "INAVNR\\.CDX");
            w.PSHOK();
            failed = fault->failed();
        }
        const QString log = ui->log().join('\n');
        EXPECT_EQ(records().size(), 8) << log.toStdString();
        EXPECT_NE(field(1, "ZU1"), "true");
        if (!failed) {
            EXPECT_TRUE(ui->shown("Fehler", "Die neu vergebene AV-Nummer ist bereits vorhanden."))
                << log.toStdString();
            continue;
        }
        const QString named = c.fault.kind == testsupport::Fault::Read
                                  ? dp + "PRUEFUNG.DBF kann nicht gelesen werden"
                                  : dp + "INAVNR.CDX kann nicht gelesen werden";
        EXPECT_TRUE(ui->shown("Problem", named)) << log.toStdString();
    }
}

TEST_F(AvnrChangeWindow, FolgesatzChecksTheRecordWithoutPick)
{
    AVNRDAT_WND w(testsupport::context(), &candidates, groups, nullptr);
    w.SETUP();
    picks = {row("4711", 1)};
    w.PSHPRUEFLALT();
    w.FOLGESATZ(2); // no pick row is queued: a pick would fail the seam's assertion
    EXPECT_EQ(w.control<QLabel>("TXT3")->text(), "Muster, Max");
    EXPECT_EQ(w.control<QLineEdit>("SLE1")->text(), "A815");
    EXPECT_EQ(w.control<QLabel>("TXT15")->text(), "2");
    EXPECT_TRUE(on(w, "PSHOK"));
}

TEST_F(AvnrChangeWindow, Linking)
{
    AVNRDAT_WND w(testsupport::context(), &candidates, groups, nullptr);
    w.SETUP();
    picks = {row("4711", 1), row("A815", 2)};
    w.PSHPRUEFLALT();
    ui->replies = {Reply::Yes};
    w.PSHMERGE();
    EXPECT_EQ(field(2, "PERSNR"), "F4711_001");
    EXPECT_EQ(field(2, "TINDEX"), "20240101_101010_000001_01");
    EXPECT_NE(field(2, "VRECNO"), "1"); // the link writes no VRECNO
    EXPECT_FALSE(on(w, "PSHMERGE"));
    expectIndexesMatch();

    // Linking cases on the model: the stem rule and the order of record numbers.
    EXPECT_EQ(persnrStamm(" F4711_012 "), "F4711_");
    EXPECT_EQ(persnrStamm("C0815"), "C0815");
    EXPECT_EQ(persnrStamm(""), "");
    EXPECT_EQ(verknuepfungPruefen(testsupport::context(), 8, 6).stand,
              Verknuepfung::Stand::FalscheReihe);
    EXPECT_EQ(verknuepfungPruefen(testsupport::context(), 1, 8).stand,
              Verknuepfung::Stand::SchonVerkoppelt);
    EXPECT_EQ(verknuepfungPruefen(testsupport::context(), 6, 8).stand, Verknuepfung::Stand::Bereit);
    EXPECT_EQ(verknuepfungPruefen(testsupport::context(), 7, 7).stand,
              Verknuepfung::Stand::FalscheReihe);
    EXPECT_EQ(verknuepfungPruefen(testsupport::context(), 1, 99).stand,
              Verknuepfung::Stand::FalscheReihe); // unread
}

TEST_F(AvnrChangeWindow, LinkedPairTakesPointsOnly)
{
    AVNRDAT_WND w(testsupport::context(), &candidates, groups, nullptr);
    w.SETUP();
    picks = {row("4711", 1), row("G500", 8)};
    w.PSHPRUEFLALT();
    w.PSHMERGE();
    EXPECT_TRUE(ui->shown("Problem", " Diese Satzfolge ist bereits verkoppelt !"));
    EXPECT_FALSE(ui->shown("Problem", "Es sind bereits Punkte-Daten"));
    ASSERT_TRUE(on(w, "PSHDATEN"));
    w.control<QCheckBox>("CHK2")->setChecked(false); // Teil 2 only
    ui->boxes.clear();
    ui->replies = {Reply::Yes};
    w.PSHDATEN();
    EXPECT_TRUE(ui->shown("Anfrage", "Soll die Kopie der Punkte-Daten - Teil1- Teil2"));
    EXPECT_TRUE(ui->shown("Hinweis", "Die Teil 2-Daten aus dem vorherigen Datensatz >1< wurden "
                                     "in den neuen Datensatz >8< übernommen."));
    EXPECT_FALSE(ui->shown("Hinweis", "Die Teil 1-Daten"));
    EXPECT_EQ(field(8, "PNR_G"), "21");
    EXPECT_EQ(field(8, "GGW_G"), "70");
    EXPECT_EQ(field(8, "GGW"), "");
    EXPECT_EQ(field(8, "VRECNO"), "1");
    EXPECT_NE(field(1, "ZU1"), "true");
    EXPECT_FALSE(on(w, "PSHDATEN"));
    expectIndexesMatch();
}

TEST_F(AvnrChangeWindow, LinkKeepsTheSameStemAndRefusedLockWritesNothing)
{
    {
        auto db =
            testsupport::context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(db && db->goTo(6));
        EXPECT_TRUE(db->putStr("PERSNR", "F4711_007"));
        EXPECT_TRUE(db->close());
    }
    // The chain check takes record 6 into the chain by its stem: the link keeps that stem and
    // numbers the time index with the chain's length.
    VerknuepfungsErgebnis r = verknuepfen(testsupport::context(), nullptr, 1, 6);
    EXPECT_TRUE(r.geschrieben);
    EXPECT_TRUE(field(6, "PERSNR").startsWith("F4711_"));
    EXPECT_EQ(field(6, "TINDEX"), "20240101_101010_000001_02");
    // An empty stem counts as differing: record 7 joins under the chain's stem with n = 2.
    r = verknuepfen(testsupport::context(), nullptr, 1, 7);
    EXPECT_EQ(r.persnr, "F4711_002");
    EXPECT_EQ(field(7, "PERSNR"), "F4711_002");

    std::unique_ptr<tables::Db> other =
        testsupport::context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    ASSERT_TRUE(other && other->goTo(4) && other->lockRecord());
    ui->replies = {Reply::No};
    r = verknuepfen(testsupport::context(), nullptr, 1, 4);
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(other->close());
    EXPECT_TRUE(r.gesperrt);
    EXPECT_EQ(field(4, "TINDEX"), "");
}

} // namespace

namespace
{

// Return on the questions whose "Ja" writes over records (the transfer, the link, the copy of
// the points): each offers "Nein" as its default, and every record stays as it was.
TEST_F(AvnrChangeWindow, ReturnOnTheWritingQuestionsKeepsEveryRecord)
{
    const struct {
        const char* name;
        const char* caption;
        const char* text;
        std::function<void(AVNRDAT_WND&)> run;
    } cases[] = {
        {"transfer", "Sicherheits-Anfrage", "Mit JA bestätigen Sie die Übernahme",
         [this](AVNRDAT_WND& w) {
             picks = {row("4711", 1), row("A815", 2)};
             w.PSHPRUEFLALT();
             w.PSHPRUEFLNEU();
             w.PSHOK();
         }},
        {"link", "Sicherheits-Anfrage", "Verkopplung des unteren an den",
         [this](AVNRDAT_WND& w) {
             picks = {row("4711", 1), row("A815", 2)};
             w.PSHPRUEFLALT();
             w.PSHMERGE();
         }},
        {"copy of the points", "Anfrage", "Soll die Kopie der Punkte-Daten",
         [this](AVNRDAT_WND& w) {
             picks = {row("4711", 1), row("G500", 8)};
             w.PSHPRUEFLALT();
             w.PSHMERGE();
             w.PSHDATEN();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AVNRDAT_WND w(testsupport::context(), &candidates, groups, nullptr);
        ASSERT_TRUE(w.SETUP());
        const QByteArray vorher = QJsonDocument(records()).toJson();
        ui->boxes.clear();
        ui->replies.clear();
        c.run(w);
        testsupport::expectReturnAnsweredNein(ui.get(), QString::fromUtf8(c.text));
        EXPECT_TRUE(ui->shown(QString::fromUtf8(c.caption), QString::fromUtf8(c.text)));
        EXPECT_EQ(QJsonDocument(records()).toJson(), vorher);
    }
}

} // namespace
