// Every lookup that decides a write and every list of candidates, while the candidate table's
// index files lag behind it after the start: a record appended by a program that keeps no index
// files (one, or the first of many), or an older copy of the index files put back over them. The
// F7 save's number check, the CSV, ODAV and xHandwerk imports' lookups of a stored candidate, the
// AVNR change, the points import, the capture search, the result list, the ODAV and xHandwerk
// export lists and the tools' list each stop with a text that names the file, store nothing
// twice and list nothing in part. With the record written through the index files by another
// workstation (the control) each finds it as before.
#include "import_rows_fixture.h"

#include "common/tables/Ordnungssuche.h"
#include "common/tables/Reindex.h"
#include "examdesk/candidates/Pruefling_Speichern.h"
#include "examdesk/capture/Kandidatensuche.h"
#include "examdesk/escape_odav/ODAV_Export.h"
#include "examdesk/imports/Punkteimport_Lauf.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/support/candidate_form.h"
#include "examdesk/support/groups_services_stub.h"
#include "examdesk/support/py_dbf.h"
#include "examdesk/tools/Werkzeug_Auswahl.h"
#include "examdesk/tools/Window_AVNRDAT_Modell.h"
#include "examdesk/xhandwerk/XHW_Export.h"

#include <QFile>
#include <functional>

namespace
{

using namespace importrows;
using Fields = ::groupstest::Fields;

// The sentence of every box and protocol line about a file behind its table.
const QString kHinkt = QStringLiteral("nicht auf dem Stand");

Fields kandidat(const QString& avnr, const QString& name, const QString& pnr)
{
    return {{"AVNR", avnr},
            {"NAME", name},
            {"JAHR", "2026WI"},
            {"PNR", pnr},
            {"JAHR_G", "2027SO"},
            {"PNR_G", pnr},
            {"BERUF", "1"},
            {"VERSION", "VO2021"},
            {"GEBDATUM", "20040101"},
            {"PERSNR", "A" + avnr + "_000"},
            {"TINDEX", "20240101_101010_0000" + pnr + "_00"}};
}

class LaggingIndex : public ImportRows
{
  protected:
    edk::RunContext& context = testsupport::context();
    edk::groupstest::GroupServicesStub gruppen{testsupport::context()};

    void reindex()
    {
        ASSERT_TRUE(
            tables::REINDEX(context, nullptr, false, QStringLiteral("PRUEFUNG"), {}, false));
    }
    // Appends `records` through an open that attaches the index files (`durchIndex`: as another
    // workstation does) or none (as a program that keeps no index files does).
    void anfuegen(const std::vector<Fields>& records, bool durchIndex)
    {
        std::unique_ptr<tables::Db> db =
            context.engine().open(dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Shared);
        ASSERT_TRUE(db && db->isOpen());
        if (durchIndex)
            (void)tables::ordnungenDerTabelle(context, *db, QStringLiteral("PRUEFUNG"));
        for (const Fields& rec : records) {
            ASSERT_TRUE(db->appendBlank());
            for (const auto& [k, v] : rec) {
                if (k == QLatin1String("GEBDATUM"))
                    ASSERT_TRUE(db->putDate(k, QDate::fromString(v, QStringLiteral("yyyyMMdd"))));
                else
                    ASSERT_TRUE(db->putStr(k, v)) << k.toStdString();
            }
            ASSERT_TRUE(db->unlockAll());
        }
        ASSERT_TRUE(db->close());
    }
    int mitAvnr(const QString& avnr)
    {
        int n = 0;
        for (const QJsonValue& r : dbfread(dp + "PRUEFUNG.DBF"))
            n += r.toObject()["AVNR"].toString().trimmed() == avnr ? 1 : 0;
        return n;
    }
    // What a run did: it stopped (naming a file behind its table), and whether it met the
    // candidate X (found him, refused his number, listed him), as it does with current files.
    struct Ausgang {
        bool gestoppt = false;
        bool sahX = false;
    };
    bool gemeldet(const QString& text = {})
    {
        return ui->log().join('\n').contains(kHinkt) || text.contains(kHinkt);
    }
};

TEST_F(LaggingIndex, EveryLookupAndListStopsAndNamesTheFileInsteadOfMissingTheRecord)
{
    // Each run looks for the candidate X (his AVNR as its file names him), record 2 after the
    // stored candidate A.
    const struct {
        const char* run;
        QString avnr;
        std::function<Ausgang()> go;
    } runs[] = {
        {"F7 save of a new candidate with X's exam number", "800002",
         [this] {
             auto f =
                 candtest::neuesFormular("800099", "Neu, Nina", "07", "20", "2026WI", "2027SO");
             const edk::candidates::SpeicherErgebnis r =
                 edk::candidates::PSHSAVE(context, &gruppen, nullptr, f, {.neu = true});
             const bool refused =
                 r.art != edk::candidates::SpeicherErgebnis::Gespeichert && mitAvnr("800099") == 0;
             return Ausgang{gemeldet() && refused, refused};
         }},
        {"CSV import", nummer(Weg::Csv, 1),
         [this] {
             ui->replies.clear(); // the CSV window's own questions come first
             const QString p = importiere(Weg::Csv, {{nummer(Weg::Csv, 1), "Xaver", "Xena",
                                                      eigenesDatum(Weg::Csv), "Firma"}});
             return Ausgang{gemeldet(p), mitAvnr(nummer(Weg::Csv, 1)) == 1};
         }},
        {"ODAV import", gespeicherteNummer(Weg::Odav, 1),
         [this] {
             const QString p = importiere(Weg::Odav, {{nummer(Weg::Odav, 1), "Xaver", "Xena",
                                                       eigenesDatum(Weg::Odav), "Firma"}});
             return Ausgang{gemeldet(p), mitAvnr(gespeicherteNummer(Weg::Odav, 1)) == 1};
         }},
        {"xHandwerk import", gespeicherteNummer(Weg::Xhandwerk, 1),
         [this] {
             const QString p =
                 importiere(Weg::Xhandwerk, {{nummer(Weg::Xhandwerk, 1), "Xaver", "Xena",
                                              eigenesDatum(Weg::Xhandwerk), "Firma"}});
             return Ausgang{gemeldet(p), mitAvnr(gespeicherteNummer(Weg::Xhandwerk, 1)) == 1};
         }},
        {"AVNR change of A to X's number", "800002",
         [this] {
             const edk::tools::UebernahmeErgebnis r =
                 edk::tools::uebernehmen(context, nullptr, 1, 0, true, "800002", true, true);
             return Ausgang{gemeldet(r.ungeprueft),
                            r.vorhanden && mitAvnr("800002") == 1 && mitAvnr("800001") == 1};
         }},
        {"points import of X", "800002",
         [this] {
             const QString quelle = ordner + "AUS_2026WI_T1.DBF";
             pydbftest::pyDbf(quelle, "fp",
                              {{{"AVNR", "800002"},
                                {"NAME", "Xaver, Xena"},
                                {"JAHR", "2026WI"},
                                {"PNR", "07"},
                                {"PP100", "45,00"},
                                {"PP", "13,50"}}});
             edk::imports::PunkteLaufEingabe in;
             in.datei = quelle;
             in.teil = "Teil1";
             in.saetze = {1};
             const edk::imports::PunkteLaufErgebnis r =
                 edk::imports::PUNKTEIMPORT_LAUF(context, nullptr, in, gruppen);
             return Ausgang{gemeldet(r.protokoll), r.gefunden == 1};
         }},
        {"capture search by X's exam number", "800002",
         [this] {
             std::unique_ptr<tables::Db> db =
                 context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
             if (!db)
                 return Ausgang{};
             const tables::Ordnungen orders = edk::suchOrdnungen(context, *db, edk::kSucheTeil1);
             const int n = edk::sucheKandidat(
                 context, nullptr, *db, orders, edk::kSucheTeil1, "2026WI", QString(), "07",
                 [](const QList<edk::AuswahlSpalte>&, const QList<QStringList>& rows,
                    const QString&) { return rows.last().last(); });
             db->closeUnchanged();
             return Ausgang{gemeldet(), n == 2};
         }},
        {"result list", "800002",
         [this] {
             const auto l = edk::printing::kandidatenDesZeitraums(context, "2026WI", false,
                                                                  QString(), false, {});
             return Ausgang{gemeldet(), l && l->contains(2)};
         }},
        {"ODAV export list", "800002",
         [this] {
             std::vector<int> l;
             const bool ok = edk::escape::odavListe(context, "2026WI", false, QString(), l);
             return Ausgang{gemeldet(), ok && std::count(l.begin(), l.end(), 2) == 1};
         }},
        {"xHandwerk export list", "800002",
         [this] {
             std::vector<int> l;
             const bool ok = edk::xhw::kandidatenSuche(context, "2026WI", false, QString(), "1", l);
             return Ausgang{gemeldet(), ok && std::count(l.begin(), l.end(), 2) == 1};
         }},
        {"tools' list", "800002",
         [this] {
             const edk::tools::Pruefungsliste l =
                 edk::tools::HOLELISTE(context, nullptr, {2026, true, false, false, ""}, "1");
             return Ausgang{gemeldet(),
                            l.geoeffnet && std::count(l.saetze.begin(), l.saetze.end(), 2u) == 1};
         }},
    };
    // How X came into the table after its index files were last built.
    const struct {
        const char* what;
        bool lags;
        std::function<void(const Fields& x)> make;
    } ways[] = {
        {"appended by a program that keeps no index files", true,
         [this](const Fields& x) { anfuegen({x}, false); }},
        {"the first of many appended by a program that keeps no index files", true,
         [this](const Fields& x) {
             std::vector<Fields> viele{x};
             for (int i = 10; i < 40; ++i)
                 viele.push_back(
                     kandidat("9000" + QString::number(i), "Viele, Vera", QString::number(i)));
             anfuegen(viele, false);
         }},
        {"written by another workstation, then the older index files put back", true,
         [this](const Fields& x) {
             const QStringList dateien = QDir(dp).entryList({"*.CDX"}, QDir::Files);
             for (const QString& f : dateien)
                 ASSERT_TRUE(QFile::copy(dp + f, root.path() + "/alt_" + f));
             anfuegen({x}, true);
             for (const QString& f : dateien) {
                 ASSERT_TRUE(QFile::remove(dp + f));
                 ASSERT_TRUE(QFile::rename(root.path() + "/alt_" + f, dp + f));
             }
         }},
        {"written by another workstation through the index files (control)", false,
         [this](const Fields& x) { anfuegen({x}, true); }},
    };
    for (const auto& r : runs)
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(r.run) + ", X " + w.what);
            neu();
            stored({kandidat("800001", "Adler, Anna", "05")});
            reindex();
            w.make(kandidat(r.avnr, "Xaver, Xena", "07"));
            ui->boxes.clear();
            ui->replies = {ui::Reply::No, ui::Reply::No, ui::Reply::No, ui::Reply::No};
            const Ausgang a = r.go();
            const std::string log = ui->log().join('\n').toStdString();
            EXPECT_EQ(mitAvnr(r.avnr), 1) << "X was stored a second time\n" << log;
            if (w.lags) {
                EXPECT_TRUE(a.gestoppt) << "went on through a file behind its table\n" << log;
            } else {
                EXPECT_FALSE(a.gestoppt) << log;
                EXPECT_TRUE(a.sahX) << log;
            }
        }
}

} // namespace
