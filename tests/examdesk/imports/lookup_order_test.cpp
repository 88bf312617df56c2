// The imports that find a stored candidate by his contract number (the CSV, ODAV, points and DBF
// imports) while the order of that lookup cannot be used (or a step through it, or the read of
// the candidate's record, fails once or for good): an index file that cannot be read stops
// the run at that row with a box and a protocol line that name the file (the DBF import holds the
// row back, named, as it holds back every row it cannot take), instead of adding the candidate a
// second time (or, for the points, calling him missing); an INAVNR missing or refused at the open
// is replaced by the run's own index, and the stored candidate is found.
#include "csv_lauf_fixture.h"
#include "examdesk/imports/Odavimport.h"
#include "examdesk/imports/Punkteimport_Lauf.h"
#include "examdesk/imports/dbf/Window_IN_DBF.h"
#include "examdesk/shell/Standard_Shell.h"
#include "odav_fixture.h"
#include "support/seek_fault_engine.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui_DBFIn_wnd.h"

using namespace edk::imports;
using namespace importstest;
using namespace csvlauftest;

namespace
{

const QString kAvnr = QStringLiteral("1111111111111111");

class LookupNeedsItsOrder : public ImportsCsvLauf
{
  protected:
    // One stored candidate, whose PERSNR makes the CSV import look for his chain.
    void bestand()
    {
        tables::DATABASECLOSE(context);
        for (const QString& f : QDir(dp).entryList({"PRUEFUNG.*", "*.CDX"}, QDir::Files))
            ASSERT_TRUE(QFile::remove(dp + f));
        makePruefung({{{"AVNR", kAvnr},
                       {"NAME", "Adler, Anna"},
                       {"STRASSE", "Weg 1"},
                       {"PLZ", "11111"},
                       {"ORT", "A-Stadt"},
                       {"JAHR", "2024SO"},
                       {"PNR", "00001"},
                       {"PERSNR", "C" + kAvnr + "_000"},
                       {"TINDEX", "20200101_101010_000001_00"}}});
    }
    // INAVNR.CDX made a copy of another order's file.
    void fremdeKopie()
    {
        auto db = context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(db && db->createIndex(dp + "INNAME.CDX", "Upper(NAME)", {}));
        EXPECT_TRUE(db->close());
        ASSERT_TRUE(QFile::remove(dp + "INAVNR.CDX"));
        ASSERT_TRUE(QFile::copy(dp + "INNAME.CDX", dp + "INAVNR.CDX"));
    }
    int gespeichert()
    {
        int n = 0;
        for (const QJsonValue& r : dbfread(dp + "PRUEFUNG.DBF"))
            n += r.toObject()["AVNR"].toString() == kAvnr ? 1 : 0;
        return n;
    }

    // The runs over one row of the stored candidate; each gives its protocol.
    QString csv()
    {
        lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"},
              {{kAvnr, "Adler, Anna", "Weg 1", "11111", "A-Stadt"}});
        m.sle1 = "5";
        m.sle5 = "3";
        vorschau({0});
        lauf();
        return protokoll().join("\n");
    }
    QString odav()
    {
        OdavImport o{context};
        o.setup();
        o.automatisch = false; // the row gives no exam number: nothing holds it back but the lookup
        const QString datei = aus + "AZUBI-1.TXT";
        writeAll(datei, odavtest::odav({}) + odavtest::kandidat(kAvnr, "9", "Anna Adler"));
        if (!o.dateiLesen(nullptr, datei))
            return {};
        ui->replies = {ui::Reply::No}; // the stored candidate is not overwritten
        o.lauf(nullptr);
        return edk::fromAnsi(readAll(o.cdatei));
    }
    // The points of an outsourced copy of the candidate; "gefunden" when he was found.
    QString punkte()
    {
        const QString quelle = aus + "AUS_2024SO_T1.DBF";
        pyDbf(quelle, "fp",
              {{{"AVNR", kAvnr},
                {"NAME", "Adler, Anna"},
                {"JAHR", "2024SO"},
                {"PNR", "00001"},
                {"PP100", "45,00"},
                {"PP", "13,50"}}});
        PunkteLaufEingabe in;
        in.datei = quelle;
        in.teil = "Teil1";
        in.saetze = {1};
        const PunkteLaufErgebnis r = PUNKTEIMPORT_LAUF(context, nullptr, in, gruppen);
        return r.protokoll + (r.gefunden == 1 ? "\ngefunden" : "");
    }
};

TEST_F(LookupNeedsItsOrder, AnImportStopsAtARowItCannotLookUpAndAddsNobodyTwice)
{
    const struct {
        const char* run;
        std::function<QString()> go;
    } runs[] = {
        {"CSV", [this] { return csv(); }},
        {"ODAV", [this] { return odav(); }},
        {"points", [this] { return punkte(); }},
    };
    // What became of the index file, or which read of it fails: every seek and step, or (as
    // the engine fails: a failed step leaves the table where it stood, a failed read of the stored
    // candidate's record at its end) a step or that read, once or for good.
    struct Damage {
        std::string what;
        const char* unreadable; // the index file whose reads fail, or none
        std::function<void()> make;
        testsupport::Fault fault{};
    };
    std::vector<Damage> damages = {
        {"in place", nullptr, [] {}},
        {"INAVNR unreadable", "INAVNR\\.CDX", [] {}},
        {"INAVNR missing", nullptr, [this] { ASSERT_TRUE(QFile::remove(dp + "INAVNR.CDX")); }},
        {"INAVNR another order's copy", nullptr, [this] { fremdeKopie(); }},
        // The CSV import's own PERSNR index, through which it reads the candidate's chain.
        {"the run's PERSNR index unreadable", "INPERSNR_\\d+_\\d+\\.CDX", [] {}},
    };
    for (const testsupport::ReadFaultCase& c : testsupport::readFaults(1))
        damages.push_back({std::string("INAVNR: ") + c.what, "INAVNR\\.CDX", [] {}, c.fault});
    for (const auto& r : runs)
        for (const auto& d : damages) {
            const bool persnr = QByteArray::fromStdString(d.what).contains("PERSNR");
            if (persnr && QByteArray(r.run) != "CSV")
                continue;
            // The points import needs INAVNR itself (it refuses to start without it).
            if (QByteArray(r.run) == "points" && !d.unreadable && d.what != "in place")
                continue;
            SCOPED_TRACE(std::string(r.run) + ", " + d.what);
            bestand();
            d.make();
            ui->boxes.clear();
            std::optional<testsupport::SeekFaultEngine> fault;
            if (d.unreadable)
                testsupport::underFault(fault, context, {"", d.fault},
                                        QString::fromLatin1(d.unreadable));
            const QString prot = r.go();
            // A run stops where a read failed: a run that never took that step goes on.
            const bool stops = fault && fault->failed();
            fault.reset();
            const QString log = ui->log().join("\n");
            EXPECT_EQ(gespeichert(), 1) << "added a second time\n" << log.toStdString();
            const QString angehalten = "Der Import wurde bei Datensatz 1 angehalten";
            EXPECT_EQ(ui->shown("Problem", angehalten), stops) << log.toStdString();
            EXPECT_EQ(prot.contains(angehalten), stops) << prot.toStdString();
            // The CSV import's closing box counts the row chosen, read in or not.
            if (QByteArray(r.run) == "CSV") {
                EXPECT_TRUE(std::any_of(ui->boxes.begin(), ui->boxes.end(), [](const auto& b) {
                    return b.text.contains(QStringLiteral(" von 1 Datensätzen eingelesen"));
                })) << log.toStdString();
            }
            if (stops) {
                const QString datei = d.fault.kind == testsupport::Fault::Read
                                          ? dp + "PRUEFUNG.DBF kann nicht gelesen werden"
                                      : persnr ? "Die Indexdatei " + temp + "INPERSNR_"
                                               : "Die Indexdatei " + dp + "INAVNR.CDX";
                EXPECT_TRUE(ui->shown("Problem", datei)) << log.toStdString();
                EXPECT_TRUE(prot.contains(datei)) << prot.toStdString();
            } else if (QByteArray(r.run) == "points") {
                EXPECT_TRUE(prot.endsWith("gefunden")) << prot.toStdString();
            }
        }
    tables::DATABASECLOSE(context);
}

// The DBF import's row-by-row road into the shared table, run through its window: a row whose
// lookup through INAVNR cannot be read is held back and named with the file (it may be stored
// already), never added a second time; with INAVNR in place or missing (the run's own index) the
// stored candidate is found and not added again.
TEST_F(LookupNeedsItsOrder, TheDbfImportHoldsBackARowItCannotLookUp)
{
    struct Damage {
        std::string what;
        bool unreadable;
        bool missing;
        testsupport::Fault fault{};
    };
    std::vector<Damage> damages = {
        {"in place", false, false},
        {"INAVNR unreadable", true, false},
        {"INAVNR missing", false, true},
    };
    // A step through INAVNR or the read of the stored candidate's record (and of the exam
    // numbers the run checks against) failing once or for good.
    for (const testsupport::ReadFaultCase& c : testsupport::readFaults(1))
        damages.push_back({std::string("INAVNR: ") + c.what, true, false, c.fault});
    int n = 0;
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        bestand();
        if (d.missing) {
            ASSERT_TRUE(QFile::remove(dp + "INAVNR.CDX"));
        }
        const QString ordner = aus + "dbf" + QString::number(++n) + "/";
        pyDbf(ordner + "KOPIE.DBF", "fp",
              {{{"AVNR", kAvnr},
                {"NAME", "Adler, Anna"},
                {"JAHR", "2024SO"},
                {"PNR", "00001"},
                // the stored record's chain: its exam number does not hold the row back
                {"TINDEX", "20200101_101010_000001_00"},
                {"NOTIZ", "x"}}});
        for (const QString& p : QDir(temp).entryList({"Prot_Dat_IMP_*"}))
            QFile::remove(temp + p);
        std::optional<testsupport::SeekFaultEngine> fault;
        if (d.unreadable)
            testsupport::underFault(fault, context, {"", d.fault}, "INAVNR\\.CDX");
        {
            edk::shell::STANDARDSHELLWINDOW hauptfenster(context);
            DBFIN_WND w(context, &hauptfenster, gruppen);
            ASSERT_TRUE(w.SETUP());
            ui->paths = {ordner + "KOPIE.DBF"};
            w.PSHDATEI();
            w.form().RB1->click();
            ASSERT_TRUE(w.form().PSHOK->isEnabled());
            ui->boxes.clear();
            ui->replies = {};
            w.PSHOK();
        }
        // The row is held back where a read failed: a run that never took that step finds the
        // stored candidate.
        const bool failed = fault && fault->failed();
        fault.reset();
        const QString log = ui->log().join("\n");
        EXPECT_EQ(gespeichert(), 1) << "added a second time\n" << log.toStdString();
        const QStringList protokolle = QDir(temp).entryList({"Prot_Dat_IMP_*"});
        ASSERT_EQ(protokolle.size(), 1) << log.toStdString();
        const QString prot = edk::fromAnsi(readAll(temp + protokolle[0]));
        const QString named =
            d.fault.kind == testsupport::Fault::Read
                ? dp + "PRUEFUNG.DBF kann nicht gelesen werden"
                : "die Indexdatei " + dp + "INAVNR.CDX kann nicht gelesen werden (";
        EXPECT_EQ(prot.contains(named), failed) << prot.toStdString();
        EXPECT_EQ(prot.contains("ist schon in Satz 1 vorhanden, nicht zugefügt."), !failed)
            << prot.toStdString();
    }
    tables::DATABASECLOSE(context);
}

} // namespace
