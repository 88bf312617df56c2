// A file that cannot be written is told once, over every run that writes files: the imports
// (ESCAPE, ODAV, xHandwerk, CSV, DBF), the exports (ESCAPE, ODAV, xHandwerk, the CSV result table),
// the plausibility check and the recalculation protocol. Each run is made once to learn the
// files it writes; then, for each of them in turn, a folder (the create fails) or the full
// device (every byte fails) takes the file's place and the run is made again. Exactly one box
// names the file and why, no box claims success or speaks of another file, and nothing
// half-written is left.
#include "import_rows_fixture.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "examdesk/escape_odav/ESC_Export.h"
#include "examdesk/escape_odav/ODAV_Export.h"
#include "examdesk/escape_odav/Window_ESCOUT.h"
#include "examdesk/escape_odav/Window_OUT_ODAV.h"
#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/printing/Window_OUT_CSV.h"
#include "examdesk/support/groups_services_stub.h"
#include "examdesk/support/py_dbf.h"
#include "examdesk/tools/Plausibilitaet.h"
#include "examdesk/tools/Werkzeug_Laeufe.h"
#include "examdesk/xhandwerk/Window_OUT_XHW.h"

#include <QDirIterator>
#include <QPushButton>
#include <QRegularExpression>
#include <cerrno>
#include <functional>
#include <sys/stat.h>

using namespace edk;

namespace
{

using importrows::Weg;
using importrows::Zeile;

enum class Bruch { Ordner, Voll };

const char* bruchName(Bruch b)
{
    return b == Bruch::Ordner ? "a folder in its place" : "the full device in its place";
}

class FailedWrites : public importrows::ImportRows
{
  protected:
    void SetUp() override
    {
        ImportRows::SetUp();
        // One clock for every run of a case: the files get the same names each time.
        now.reset();
        now = std::make_unique<ScopedJetzt>(QDateTime(QDate(2024, 5, 2), QTime(10, 15, 30)));
        ASSERT_EQ(::stat("/dev/full", &voll_), 0);
    }
    void TearDown() override
    {
        ImportRows::TearDown();
        // The full device is the machine's: no run may have changed it through the link.
        struct stat jetzt {
        };
        ASSERT_EQ(::stat("/dev/full", &jetzt), 0);
        EXPECT_EQ(jetzt.st_mode, voll_.st_mode);
        EXPECT_EQ(jetzt.st_uid, voll_.st_uid);
    }

    // The files under the test's folder outside the data path's tables, with their bytes.
    std::map<QString, QByteArray> dateien() const
    {
        std::map<QString, QByteArray> out;
        QDirIterator it(root.path(), QDir::Files | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString endung = QFileInfo(f).suffix().toUpper();
            // The tables and the files the test makes as the runs' input are not the runs'.
            const QString name = it.fileName();
            if (f.startsWith(dp) || endung == "DBF" || endung == "CDX" || endung == "FPT" ||
                endung == "INI" || name == "spec.json" || name == "AZUBI-1.TXT" ||
                name == "teilnahme.xml" || name == "Pruefung_2024WI_T1.csv")
                continue;
            out[f] = ::groupstest::readAll(f);
        }
        return out;
    }

    // Puts a folder or a link to the full device where `datei` will be written.
    static void brechen(const QString& datei, Bruch b)
    {
        QFile::remove(datei);
        if (b == Bruch::Ordner)
            ASSERT_TRUE(QDir().mkpath(datei));
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), datei));
    }

    // Candidates with complete Teil-1 points and stored sums, and the number indexes.
    void kandidaten()
    {
        QString ggw;
        for (int g = 0; g < 5; ++g)
            ggw += QStringLiteral("  70,00  75,00  80,00");
        std::vector<::groupstest::Fields> recs;
        for (const char* pnr : {"101", "102"}) {
            ::groupstest::Fields f{{"JAHR", "2024SO"},   {"PNR", pnr},    {"NAME", "Muster, Anna"},
                                   {"AVNR", "12345_1"},  {"BERUF", "1"},  {"VERSION", "VO2021"},
                                   {"PGRP", "3"},        {"PP100", "75"}, {"PP", "22,5"},
                                   {"PERSNR", "5000_1"}, {"GGW", ggw}};
            const char* weights[5] = {"20", "40", "20", "10", "10"};
            for (int g = 1; g <= 5; ++g)
                f[QStringLiteral("G%1").arg(g)] =
                    QStringLiteral(" 70 75 80") + QString(54, QLatin1Char(' ')) +
                    QStringLiteral("FF ") + QString::fromLatin1(weights[g - 1]);
            f["AVNR"] = QStringLiteral("1234%1_1").arg(pnr);
            recs.push_back(f);
        }
        stored(recs);
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        ASSERT_TRUE(db->createIndex(dp + "INNR.CDX", "JAHR+PNR", {}));
        ASSERT_TRUE(db->createIndex(dp + "INNRG2.CDX", "JAHR_G+PNR_G", {}));
        EXPECT_TRUE(db->close());
        makeTable(table(QStringLiteral("2024SO")), standardRecords());
    }

    // The chamber's piece table and its working copy for the ESCAPE export; `teilnahme`: with
    // the examination's table, which the export window reads.
    void escapeStuecke(bool teilnahme = false)
    {
        QJsonArray nied;
        for (int n = 1; n <= 5; ++n)
            nied.append(QJsonObject{{"BAV_NR", 12345},
                                    {"BAV_INTERN", 1},
                                    {"PERSNUMMER", 5000},
                                    {"NUM1", 1},
                                    {"NUM2", 1},
                                    {"NUM3", n},
                                    {"NUM4", 0},
                                    {"NUM5", 0},
                                    {"FAKTOR", 0}});
        QJsonObject spec{{"PHPRNIED", nied}};
        if (teilnahme)
            spec["PHPRTEIL"] =
                QJsonArray{QJsonObject{{"PERSNUMMER", "5000"},
                                       {"PR_KREIS", "Nord"},
                                       {"PRUEF_ART", QStringLiteral("Zwischenprüfung")},
                                       {"JAHR", "2024"},
                                       {"PERIODE", "SOMMER"}}};
        phTabellen(QJsonDocument(spec).toJson());
        QFile::copy(ordner + "PHPRNIED.DBF", ordner + "PZPRNIED.DBF");
        QFile::copy(ordner + "PHPRNIED.FPT", ordner + "PZPRNIED.FPT");
    }

    struct Lauf {
        const char* name;
        std::function<void(FailedWrites&)> lauf;
        // Box texts that claim the run's result (its file, its records) is done.
        QStringList erfolg;
    };

    static std::vector<Lauf> laeufe()
    {
        auto importLauf = [](Weg weg) {
            return [weg](FailedWrites& t) {
                Zeile z{ImportRows::nummer(weg, 1), "Gut", "Anna", ImportRows::eigenesDatum(weg),
                        "Firma Gut"};
                t.importiere(weg, {z});
            };
        };
        return {
            {"ESCAPE import", importLauf(Weg::Escape), {"Das Protokoll nennt alle"}},
            {"ODAV import",
             importLauf(Weg::Odav),
             {"Protokolldatei wurde geschrieben", "Das Protokoll nennt alle"}},
            {"xHandwerk import", importLauf(Weg::Xhandwerk), {"Das Protokoll nennt alle"}},
            {"CSV import", importLauf(Weg::Csv), {"Das Protokoll nennt alle"}},
            {"DBF import",
             [](FailedWrites& t) {
                 const QString kopie = t.ordner + "KOPIE.DBF";
                 pydbftest::pyDbf(kopie, "fp",
                                  {{{"AVNR", "A1"}, {"NAME", "Eins"}, {"JAHR", "2024SO"}},
                                   {{"AVNR", "B2"}, {"NAME", "Zwei"}, {"JAHR", "2024SO"}}});
                 ASSERT_TRUE(tables::DAT_CREATE(testsupport::context(), nullptr, t.dp + "PRUEFER"));
                 imports::DbfImport m(testsupport::context());
                 m.dateiWahl(nullptr, kopie);
                 m.rb1();
                 t.ui->replies = {ui::Reply::No}; // no task tables
                 edk::groupstest::GroupServicesStub gruppen;
                 (void)imports::DBFIMPORT_LAUF(testsupport::context(), nullptr,
                                               {m.datei, true, true, false, m.gewaehlt()}, gruppen);
             },
             {"Import beendet"}},
            {"ESCAPE export",
             [](FailedWrites& t) {
                 t.kandidaten();
                 t.escapeStuecke();
                 escape::EscExportAuftrag a;
                 a.ordner = t.ordner;
                 a.zeitraum = "2024SO";
                 a.liste = {1, 2};
                 a.para1 = QStringList{"111", "112", "113", "114", "115", ""};
                 a.para2 = QStringList{"111", "112", "211", "212", "221", "222", "231", "232"};
                 a.kreis = "Nord";
                 a.art = QStringLiteral("Zwischenprüfung");
                 a.jahr = "2024";
                 a.periode = "SOMMER";
                 (void)escape::ESCAPEEXPORTLAUF(testsupport::context(), nullptr, a);
             },
             {"es wurden die Daten von"}},
            {"ODAV export",
             [](FailedWrites& t) {
                 t.kandidaten();
                 escape::OdavAuftrag a;
                 a.zeitraum = "2024SO";
                 a.pruefdatum = QDate(2024, 5, 30);
                 a.avnr = true;
                 a.liste = {1, 2};
                 t.ui->replies.push_back(ui::Reply::No); // the file is not opened
                 (void)escape::ODAVLAUF(testsupport::context(), nullptr, a);
             },
             {"Fertig"}},
            {"xHandwerk export",
             [](FailedWrites& t) {
                 t.kandidaten();
                 testsupport::context().settings().PruefOrt = QStringLiteral("Nordhafen");
                 // Where the table put something in the file's place, the run asks before
                 // it replaces it: Yes.
                 if (!QDir(t.ordner).entryList({"*.XML"}).isEmpty())
                     t.ui->replies.push_back(ui::Reply::Yes);
                 xhw::BUE_WND w(testsupport::context(), nullptr);
                 w.SETUP();
                 w.PSHOK();
             },
             {"Sie finden die Ergebnis-Export-Datei"}},
            {"CSV result table",
             [](FailedWrites& t) {
                 t.kandidaten();
                 printing::ERGEB_WND w(testsupport::context(), nullptr);
                 ASSERT_TRUE(w.SETUP());
                 w.oeffnen = [](QWidget*, const QString&) {};
                 w.PSHOK();
             },
             {"Fertig"}},
            {"plausibility check",
             [](FailedWrites& t) {
                 t.kandidaten();
                 tools::PlausOptionen o;
                 o.alle = true;
                 o.teil2 = false;
                 CancelToken abbruch;
                 (void)tools::plausibilitaet(testsupport::context(), nullptr, o, abbruch);
             },
             {}},
            {"recalculation protocol",
             [](FailedWrites& t) {
                 t.kandidaten();
                 CancelToken abbruch;
                 (void)tools::protokollOhneErgebnis(testsupport::context(), nullptr,
                                                    {2024, false, false, false, ""}, {}, abbruch);
             },
             {}},
        };
    }

    struct stat voll_ {
    };
};

bool fehlerBox(const ui::ShownBox& b)
{
    return b.kind == ui::Kind::Error || b.caption.contains(QStringLiteral("Fehler"));
}

// A box text names this file (not another whose name holds it, like its working file).
QRegularExpression genannt(const QString& datei)
{
    return QRegularExpression(
        "(?<![~\\w])" + QRegularExpression::escape(QFileInfo(datei).fileName()) + "(?![\\w.])");
}

bool protokoll(const QString& datei)
{
    const QString n = QFileInfo(datei).fileName();
    return n.startsWith(QStringLiteral("Prot"), Qt::CaseInsensitive) ||
           n.contains(QStringLiteral("protokoll"), Qt::CaseInsensitive);
}

TEST_F(FailedWrites, AFileThatCannotBeWrittenIsToldOnceByItsOwnBoxOnEveryRun)
{
    for (const Lauf& l : laeufe()) {
        SCOPED_TRACE(l.name);
        // The run as it goes when every write succeeds: the files it writes.
        neu();
        ui->dialogHandlers.clear();
        ui->paths.clear();
        const std::map<QString, QByteArray> vorher = dateien();
        l.lauf(*this);
        std::map<QString, QByteArray> gut;
        for (const auto& [f, inhalt] : dateien())
            if (!vorher.count(f) || vorher.at(f) != inhalt)
                gut[f] = inhalt;
        // A file built under a working name and renamed when complete: the working file is
        // written too.
        std::vector<QString> ziele;
        for (const auto& [f, inhalt] : gut) {
            ziele.push_back(f);
            if (f.endsWith(".XML"))
                ziele.push_back(QFileInfo(f).path() + "/~" + QFileInfo(f).fileName() + ".tmp");
        }
        ASSERT_FALSE(gut.empty()) << boxen().toStdString();
        // The failure boxes of the fixture's own gaps (a table the re-index misses) come on
        // every run; they are not the write's.
        QStringList immer;
        for (const ui::ShownBox& b : ui->boxes)
            if (fehlerBox(b))
                immer << b.caption + '|' + b.text;

        for (const QString& datei : ziele)
            for (const Bruch b : {Bruch::Ordner, Bruch::Voll}) {
                SCOPED_TRACE(QFileInfo(datei).fileName().toStdString() + ", " + bruchName(b));
                neu();
                ui->dialogHandlers.clear();
                ui->paths.clear();
                brechen(datei, b);
                l.lauf(*this);
                const QString log = boxen();
                std::vector<QString> fehler;
                QStringList rest = immer;
                for (const ui::ShownBox& box : ui->boxes)
                    if (fehlerBox(box) && !rest.removeOne(box.caption + '|' + box.text))
                        fehler.push_back(box.text);
                // A file written under a working name replaces what stands in its place when
                // it is complete: the device link is gone then, the file whole, nothing failed.
                if (b == Bruch::Voll && !QFileInfo(datei).isSymLink() && gut.count(datei) &&
                    ::groupstest::readAll(datei) == gut.at(datei)) {
                    EXPECT_TRUE(fehler.empty()) << log.toStdString();
                    continue;
                }
                EXPECT_EQ(fehler.size(), 1u) << log.toStdString();
                if (fehler.empty())
                    continue;
                // The one box names the file and why.
                const QString grund =
                    dosFehlerText(b == Bruch::Ordner ? dosFehlerAusErrno(EISDIR, datei)
                                                     : dosFehlerAusErrno(ENOSPC));
                EXPECT_TRUE(fehler[0].contains(QDir::toNativeSeparators(datei)))
                    << log.toStdString();
                EXPECT_TRUE(fehler[0].contains(grund)) << log.toStdString();
                // A result that could not be written is not reported done; a protocol that
                // could not be written is claimed by no box.
                const QStringList erfolg = protokoll(datei)
                                               ? QStringList{"Protokolldatei wurde geschrieben",
                                                             "Das Protokoll nennt alle"}
                                               : l.erfolg;
                for (const QString& e : erfolg)
                    EXPECT_FALSE(log.contains(e)) << e.toStdString() << "\n" << log.toStdString();
                // What is left of the run's other files is whole, and no box points to one
                // that is not.
                const std::map<QString, QByteArray> danach = dateien();
                for (const auto& [andere, inhalt] : gut) {
                    if (andere == datei)
                        continue;
                    // (a protocol tells what this run did, so it differs from the good run's)
                    const bool ganz =
                        danach.count(andere) && (protokoll(andere) || danach.at(andere) == inhalt);
                    if (!protokoll(andere) && danach.count(andere)) {
                        EXPECT_TRUE(ganz) << andere.toStdString() << " is left half-written";
                    }
                    if (!ganz) {
                        EXPECT_FALSE(log.contains(genannt(andere))) << andere.toStdString() << "\n"
                                                                    << log.toStdString();
                    }
                }
                if (b == Bruch::Ordner) {
                    EXPECT_TRUE(QDir(datei).isEmpty()) << datei.toStdString();
                }
            }
    }
}

// After an export that could not write its files the window offers the export again: the user
// who mended the folder presses OK once more in the same window and the export is done.
TEST_F(FailedWrites, AnExportWindowOffersTheExportAgainAfterAFailedWrite)
{
    const struct {
        const char* name;
        const char* ok;    // the button that starts the export
        bool tauschordner; // the exchange folder is blocked too (else only the temp folder)
        QString erfolg;    // the box text of a done export
        std::function<std::unique_ptr<QDialog>()> oeffnen;
    } fenster[] = {
        {"ESCAPE export", "PSHOK", false, "es wurden die Daten von",
         [this]() -> std::unique_ptr<QDialog> {
             SAVEREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", QString(), "Escape1",
                                "111;112;113;114;115;");
             SAVEREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", QString(), "Escape2",
                                "111;112;211;212;221;222;231;232");
             escapeStuecke(true);
             // The first candidate's numbers are those of the pieces: the export writes it.
             {
                 std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
                     dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
                 EXPECT_TRUE(db && db->isOpen() && db->goTo(1) &&
                             db->putStr(QStringLiteral("AVNR"), QStringLiteral("12345_1")));
             }
             auto w = std::make_unique<escape::ESCOUT_WND>(testsupport::context(), nullptr);
             EXPECT_TRUE(w->SETUP());
             return w;
         }},
        {"ODAV export", "PSHOK", true, "Sie finden die ODAV-Export-Datei",
         []() -> std::unique_ptr<QDialog> {
             auto w = std::make_unique<escape::OUT_ODAV_WND>(testsupport::context(), nullptr);
             EXPECT_TRUE(w->SETUP());
             return w;
         }},
        {"xHandwerk export", "PSHOK", true, "Sie finden die Ergebnis-Export-Datei",
         []() -> std::unique_ptr<QDialog> {
             testsupport::context().settings().PruefOrt = QStringLiteral("Nordhafen");
             auto w = std::make_unique<xhw::BUE_WND>(testsupport::context(), nullptr);
             EXPECT_TRUE(w->SETUP());
             return w;
         }},
        {"CSV result table", "OCCPSHOK", false, "Fertig",
         []() -> std::unique_ptr<QDialog> {
             auto w = std::make_unique<printing::ERGEB_WND>(testsupport::context(), nullptr);
             EXPECT_TRUE(w->SETUP());
             w->oeffnen = [](QWidget*, const QString&) {};
             return w;
         }},
    };
    for (const auto& f : fenster) {
        SCOPED_TRACE(f.name);
        neu();
        kandidaten();
        // The folders lie under a plain file: nothing can be written into them.
        const QString sperre = root.path() + "/sperre";
        const QString temp = testsupport::context().tempFolder();
        {
            QFile blocker(sperre);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        if (f.tauschordner)
            testsupport::context().settings().ImExportPath = sperre + "/tausch/";
        std::unique_ptr<QDialog> w = f.oeffnen();
        testsupport::context().setTempFolder(sperre + "/temp/");
        auto* ok = w->findChild<QPushButton*>(f.ok);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(ok->isEnabled()) << boxen().toStdString();
        ui->boxes.clear();
        ui->replies = {ui::Reply::No, ui::Reply::No}; // nothing is opened
        ok->click();
        int fehler = 0;
        for (const ui::ShownBox& b : ui->boxes)
            fehler += fehlerBox(b) ? 1 : 0;
        EXPECT_EQ(fehler, 1) << boxen().toStdString();
        EXPECT_FALSE(boxen().contains(f.erfolg)) << boxen().toStdString();
        ASSERT_TRUE(ok->isEnabled()) << "the export is not offered again";

        // The folder mended, the same window exports.
        QFile::remove(sperre);
        QDir().mkpath(sperre + "/tausch/");
        QDir().mkpath(sperre + "/temp/");
        ui->boxes.clear();
        ui->replies = {ui::Reply::No, ui::Reply::No};
        ok->click();
        for (const ui::ShownBox& b : ui->boxes)
            EXPECT_FALSE(fehlerBox(b)) << boxen().toStdString();
        EXPECT_TRUE(boxen().contains(f.erfolg)) << boxen().toStdString();
        w.reset();
        testsupport::context().setTempFolder(temp);
        QDir(sperre).removeRecursively();
    }
}

} // namespace
