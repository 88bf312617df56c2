// The candidate imports against a table of 20,000 candidates with its index files:
//   CSV   5,000 new rows read and converted (target 0.5 s), imported from the confirmed preview
//         to the closing entry (target 0.5 s); 5,000 rows that all match stored candidates with
//         supplements only (target 0.4 s);
//   ODAV  5,000 new records (target 0.5 s);
//   DBF   5,000 rows row by row (target 0.5 s) and the whole file (target 1 s);
//   the closing re-index of both tables, with the record-chain check (target 0.5 s).
// Each import time runs from the start of the run (CSV: from the confirmed preview) to the box
// that follows the closing entry; beside it stands the whole run as the user waits for it, to
// the run's return (the closing re-index and its boxes included), against its floor: the
// engine's bulk append of the same rows and the build of the index files (target 4x that floor).
// The time targets are stated for 5,000 rows; another row count scales them.
// Every run starts from the same data path: the candidate table and its index files are put
// back from a copy before each run. Every box and question is answered by the scripted UI.
//
// Beside each figure stands its ratio to the engine's exclusive bulk path over the same records,
// measured in the same run (times on a shared machine vary from run to run): the rows appended
// at once into a copy of the candidate table with its index files attached, and, for the
// re-index, the index files of that copy built anew.
//
// Each row also shows the engine's system calls on its files per row walked over the same span as
// its time (reads, writes, locks, stats, others; xbase::ioCalls), a figure that does not depend
// on the machine's speed. A figure past its time, its ratio or its budget of calls per row is
// marked "over".
//
// Then each import runs at a quarter and at four times the rows, and the growth of its time from
// one size to the next is printed against linear growth (target: within 1.5x of linear).
//
// Usage: bench_imports [candidates=20000] [rows=5000]
#include "bench/engine_reference.h"
#include "bench/goal.h"
#include "bench/private_home.h"
#include "bench/table_close.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Gruppe.h"
#include "common/tables/Berufe.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/imports/Csvimport.h"
#include "examdesk/imports/Csvimport_Lauf.h"
#include "examdesk/imports/Odavimport.h"
#include "examdesk/imports/Window_IMPORT.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/startup/Composition.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/io_count.h"
#include "ui_Import_wnd.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

using namespace edk::imports;

namespace
{

QString dp;

// `n` candidates of 2024SO with contract numbers from `start` and exam numbers from `pnrStart`
// (a copy to import takes numbers the stored table leaves free: an import holds back a row whose
// exam number is taken in its period).
bool fuellen(edk::RunContext& context, const QString& datei, int n, int start, int pnrStart = 0)
{
    if (!context.engine().create(datei, tables::DBSTRUC_PRUEFUNG(), false))
        return false;
    auto db = context.engine().open(datei, tables::Share::Exclusive);
    if (!db)
        return false;
    for (int i = 0; i < n; ++i) {
        if (!(db->appendBlank()))
            std::abort();
        if (!(db->putStr("AVNR", QString::number(start + i))))
            std::abort();
        if (!(db->putStr("NAME", QStringLiteral("Name %1").arg(i))))
            std::abort();
        if (!(db->putStr("PERSNR", QStringLiteral("C%1_000").arg(start + i))))
            std::abort();
        if (!(db->putStr("JAHR", "2024SO")))
            std::abort();
        if (!(db->putStr(
                "PNR", QStringLiteral("%1").arg((pnrStart + i) % 99999, 5, 10, QLatin1Char('0')))))
            std::abort();
    }
    benchclose::closeOrStop(*db);
    return true;
}

bool tabelle(edk::RunContext& context, int n)
{
    if (!fuellen(context, dp + "PRUEFUNG.DBF", n, 100000))
        return false;
    return tables::REINDEX(context, nullptr, false, QStringLiteral("PRUEFUNG"), {}, false);
}

double reindexZeit(edk::RunContext& context)
{
    QElapsedTimer t;
    t.start();
    tables::REINDEX(context, nullptr, false);
    return t.nsecsElapsed() / 1e9;
}

// Answers like the scripted UI and notes when the box with the caption `ende` appears: the
// closing entry is written right before it, the re-index comes after it. The engine's system
// calls are counted over the same span.
struct ZeitUi : ui::ScriptedUi {
    QElapsedTimer uhr;
    QString ende;
    qint64 start = 0, stopp = -1;
    xbase::IoCalls aufrufeStart, aufrufeStopp;
    ui::Reply box(QWidget* o, ui::Kind k, const QString& c, const QString& t, ui::Buttons b,
                  ui::Reply d) override
    {
        if (c == ende && stopp < 0) {
            stopp = uhr.elapsed();
            aufrufeStopp = xbase::ioCalls();
        }
        return ScriptedUi::box(o, k, c, t, b, d);
    }
    void messen(const QString& bis)
    {
        ende = bis;
        stopp = -1;
        uhr.start();
        start = 0;
        aufrufeStart = xbase::ioCalls();
    }
    // From here on (the confirmed preview).
    void jetztStart()
    {
        start = uhr.elapsed();
        aufrufeStart = xbase::ioCalls();
    }
    double sekunden() const { return (stopp - start) / 1000.0; }
    xbase::IoCalls aufrufe() const { return aufrufeStopp - aufrufeStart; }
};

class Empfaenger : public QWidget, public CsvDatenEmpfaenger
{
  public:
    CsvZeilen daten;
    void CSVDATEN(const CsvZeilen& z) override { daten = z; }
};

// The main window of the run: the protocols are not handed to the desktop.
class OhneDesktop : public edk::MainWindowServices
{
  public:
    using MainWindowServices::MainWindowServices;
    bool callExplorer(QWidget*, const QString&) override { return true; }
};

double bezug = 0; // the reference time of the figures that follow

constexpr double kAufrufeJeZeile = 3.0; // the budget of system calls per row
constexpr double kGanzFaktor = 4.0;     // the whole run against its floor

// One figure: its time against `ziel` seconds, its ratio to the reference against `zielFaktor`
// (0: none), and the engine's calls `c` per row against the budget (rows 0: none).
void zeile(const char* was, double s, double ziel, double zielFaktor = 0, int zeilen = 0,
           const xbase::IoCalls& c = {})
{
    const double faktor = s / bezug;
    std::printf("%-46s %7.3f s (target %.2f)%s", was, s, ziel, benchgoal::over(s, ziel));
    if (zielFaktor > 0)
        std::printf("  %5.1fx ref (target %.0fx)%s", faktor, zielFaktor,
                    benchgoal::over(faktor, zielFaktor));
    else
        std::printf("  %5.1fx ref", faktor);
    if (zeilen > 0) {
        const double jeZeile = double(c.total()) / zeilen;
        std::printf("  %6.2f calls/row (%.2f read %.2f write %.2f lock %.2f stat %.2f other, "
                    "target %.0f)%s",
                    jeZeile, double(c.reads) / zeilen, double(c.writes) / zeilen,
                    double(c.locks) / zeilen, double(c.stats) / zeilen,
                    double(c.other + c.syncs + c.sleeps) / zeilen, kAufrufeJeZeile,
                    benchgoal::over(jeZeile, kAufrufeJeZeile));
    }
    std::printf("\n");
}

// The whole run to its return against its floor `boden` (bulk append and index build).
void ganz(double s, double boden)
{
    std::printf("%-46s %7.3f s  %5.1fx floor %.3f s (target %.0fx)%s\n", "  whole run to its end",
                s, s / boden, boden, kGanzFaktor, benchgoal::over(s / boden, kGanzFaktor));
}

// What one run measured: to the box after the closing entry, and to the run's return.
struct Messung {
    double bisBox = 0, ganz = 0;
    xbase::IoCalls aufrufe;
    bool erwartet = true; // every row was taken as expected
};

// The data path's candidate table with its index files, copied aside once and put back before
// every run.
struct Stand {
    QString dp, kopie;
    QStringList dateien() const { return QDir(dp).entryList({"PRUEFUNG.*", "IN*.*"}, QDir::Files); }
    void sichern()
    {
        QDir().mkpath(kopie);
        for (const QString& f : dateien())
            if (!QFile::copy(dp + f, kopie + f))
                std::abort();
    }
    void zurueck(edk::RunContext& context)
    {
        tables::DATABASECLOSE(context);
        for (const QString& f : dateien())
            QFile::remove(dp + f);
        for (const QString& f : QDir(kopie).entryList(QDir::Files))
            if (!QFile::copy(kopie + f, dp + f))
                std::abort();
    }
};

class Laeufe
{
  public:
    Laeufe(edk::RunContext& context, edk::startup::Composition& composition, ZeitUi& ui,
           const QString& root)
        : context_(context), composition_(composition), ui_(ui), root_(root)
    {
    }

    // CSV: `n` rows, new ones (AVNR from 900000 on) or all matching stored candidates.
    Messung csv(int n, bool vorhanden, double* lesen = nullptr)
    {
        const QString datei = root_ + "/aus/import.csv";
        QFile f(datei);
        f.open(QIODevice::WriteOnly);
        f.write("AVNR;NAME;STRASSE;PLZ;ORT;GEBDATUM\r\n");
        for (int i = 0; i < n; ++i)
            f.write(QStringLiteral("%1;Name %2;Weg %2;12345;Ort;2000-01-%3\r\n")
                        .arg(vorhanden ? 100000 + i : 900000 + i)
                        .arg(i)
                        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                        .toLatin1());
        f.close();
        CsvImport m(context_);
        m.pruefVerzoegerung = 0;
        m.setup();
        QElapsedTimer t;
        t.start();
        m.dateiLesen(nullptr, datei);
        ui_.replies.push_back(ui::Reply::Yes);
        m.PSHFELDER(nullptr);
        const CsvUmwandlung u = csvUmwandeln(m, tables::DBSTRUC_PRUEFUNG());
        (void)u;
        if (lesen)
            *lesen = t.nsecsElapsed() / 1e9;
        Empfaenger fenster;
        ui_.dialogHandlers.push_back([this](QDialog& d) {
            auto& w = static_cast<IMPORT_WND&>(d);
            w.timerTick();
            w.form().LISTVIEW1->selectAll();
            w.PSHOK();
            ui_.jetztStart(); // the preview is confirmed
            return w.result();
        });
        ui_.messen(QStringLiteral("FERTIG !"));
        const CsvLaufErgebnis r = CSVIMPORT_LAUF(context_, &fenster, m, fenster.daten);
        Messung e = ende();
        if (r.bearbeitet != n || (!vorhanden && r.zugefuegt != n)) {
            std::printf("  (unexpected counts: %d processed, %d added)\n", r.bearbeitet,
                        r.zugefuegt);
            for (const QString& l : ui_.log())
                std::printf("  %s\n", qPrintable(l));
            e.erwartet = false;
        }
        return e;
    }

    // ODAV: `n` new records.
    Messung odav(int n)
    {
        const QString datei = root_ + "/aus/AZUBI-B.TXT";
        QFile f(datei);
        f.open(QIODevice::WriteOnly);
        QStringList kopf(74);
        f.write(kopf.join(';').toLatin1() + "\r\n");
        for (int i = 0; i < n; ++i) {
            QStringList z(74);
            z[1] = QStringLiteral("%1").arg(700000000 + i, 16, 10, QLatin1Char('0'));
            z[2] = "4711";
            z[3] = "01012000";
            z[4] = QStringLiteral("Vor Name%1").arg(i);
            f.write(z.join(';').toLatin1() + "\r\n");
        }
        f.close();
        OdavImport m(context_);
        m.setup();
        m.dateiLesen(nullptr, datei);
        ui_.messen(QStringLiteral("Hinweis"));
        const OdavErgebnis r = m.lauf(nullptr);
        Messung e = ende();
        if (r.neu != n) {
            std::printf("  (unexpected count: %d new)\n", r.neu);
            e.erwartet = false;
        }
        return e;
    }

    // DBF: a copy of `n` candidates, row by row or as a whole file.
    Messung dbf(int n, bool ganzeDatei)
    {
        const QString kopie = root_ + "/aus/KOPIE.DBF";
        if (!fuellen(context_, kopie, n, 500000, 50000))
            std::abort();
        DbfImport m(context_);
        m.dateiWahl(nullptr, kopie);
        m.rb1();
        if (ganzeDatei)
            ui_.replies.push_back(ui::Reply::Yes); // replace the table
        ui_.replies.push_back(ui::Reply::No);      // no task tables
        ui_.messen(QStringLiteral("Stopp"));
        const DbfLaufErgebnis r =
            DBFIMPORT_LAUF(context_, nullptr, {kopie, true, true, ganzeDatei, m.gewaehlt()},
                           composition_.groups());
        Messung e = ende();
        if (r.importiert != n) {
            std::printf("  (unexpected count: %d imported)\n", r.importiert);
            e.erwartet = false;
        }
        return e;
    }

  private:
    Messung ende()
    {
        Messung e;
        e.ganz = (ui_.uhr.elapsed() - ui_.start) / 1000.0;
        e.bisBox = ui_.sekunden();
        e.aufrufe = ui_.aufrufe();
        return e;
    }

    edk::RunContext& context_;
    edk::startup::Composition& composition_;
    ZeitUi& ui_;
    QString root_;
};

} // namespace

int main(int argc, char** argv)
{
    benchsupport::startBenchmark();
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int kandidaten = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int zeilen = argc > 2 ? std::atoi(argv[2]) : 5000;
    QTemporaryDir root;
    dp = root.path() + "/DATEN/";
    QDir().mkpath(dp);
    QDir().mkpath(root.path() + "/temp");
    QDir().mkpath(root.path() + "/aus");
    edk::RunContext context;
    tables::setDataPath(context, dp);
    context.settings().Beruf = "1";
    edk::startup::Composition composition(context);
    context.STANDARDTREIBER = "DBFCDX";
    context.setTempFolder(root.path() + "/temp/");
    ZeitUi zeitUi;
    context.setUi(&zeitUi);
    OhneDesktop desktop(context);
    context.setMainWindow(&desktop);
    if (!tabelle(context, kandidaten) || !tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"))
        return 1;
    // The CSV import takes its rows into the current period, whose folder holds a weighting
    // table.
    const QString wichtung = edk::wichtungsTabelle(tables::currentPeriod());
    QDir().mkpath(dp + wichtung.section(QLatin1Char('/'), 0, 0));
    if (!context.engine().create(dp + wichtung + ".DBF", tables::DBSTRUC_WICHTUNG(), false))
        return 1;
    bool unerwartet = false; // a run that did not take every row: the figures mean nothing
    const xbase::IoCalls vorReindex = xbase::ioCalls();
    const double reindex = reindexZeit(context);
    const xbase::IoCalls reindexAufrufe = xbase::ioCalls() - vorReindex;
    benchref::candidateRows(context, root.path() + "/aus/REF.DBF", zeilen, 800000);
    const benchref::Bulk ref =
        benchref::bulk(context, dp, root.path() + "/ref/", root.path() + "/aus/REF.DBF");
    std::printf("%d candidates, %d rows; engine's exclusive bulk path: %d rows appended %.3f s, "
                "index files built %.3f s\n",
                kandidaten, zeilen, zeilen, ref.append, ref.index);
    bezug = ref.index;
    zeile("re-index of both tables", reindex, 0.5, 4, kandidaten, reindexAufrufe);
    bezug = ref.append;
    const double boden = ref.append + ref.index;

    Stand stand{dp, root.path() + "/stand/"};
    tables::DATABASECLOSE(context);
    stand.sichern();
    Laeufe laeufe(context, composition, zeitUi, root.path());
    // The kinds of run, each at the sizes of the growth: a quarter, the rows, four times.
    enum Art { CsvNeu, CsvVorhanden, Odav, DbfZeilen, DbfGanz };
    const auto lauf = [&](Art art, int n, double* lesen = nullptr) {
        stand.zurueck(context);
        Messung m;
        switch (art) {
        case CsvNeu:
            m = laeufe.csv(n, false, lesen);
            break;
        case CsvVorhanden:
            m = laeufe.csv(n, true);
            break;
        case Odav:
            m = laeufe.odav(n);
            break;
        case DbfZeilen:
            m = laeufe.dbf(n, false);
            break;
        case DbfGanz:
            m = laeufe.dbf(n, true);
            break;
        }
        unerwartet = unerwartet || !m.erwartet;
        return m;
    };

    // Each kind at the rows: its figure against its targets, then the whole run.
    struct Figur {
        Art art;
        const char *titel, *name;
        double ziel, faktor;
        double zeit = 0; // to the closing box, for the growth
    };
    Figur arten[] = {
        {CsvNeu, "CSV: %d new rows imported", "CSV new rows", 0.5, 4},
        {CsvVorhanden, "CSV: %d matching rows, supplements only", "CSV matching rows", 0.4, 3},
        {Odav, "ODAV: %d new records", "ODAV new records", 0.5, 3},
        {DbfZeilen, "DBF: %d rows row by row", "DBF row by row", 0.5, 4},
        {DbfGanz, "DBF: whole file of %d rows", "DBF whole file", 1.0, 0},
    };
    // The time targets are those of 5,000 rows, scaled to the rows measured (time grows
    // linearly, which the growth below checks).
    const double massstab = zeilen / 5000.0;
    const auto titel = [zeilen](const char* format) {
        char text[80];
        std::snprintf(text, sizeof text, format, zeilen);
        return std::string(text);
    };
    for (Figur& a : arten) {
        double lesen = 0;
        const Messung m = lauf(a.art, zeilen, &lesen);
        if (a.art == CsvNeu)
            zeile(titel("CSV: %d rows read and converted").c_str(), lesen, 0.5 * massstab);
        zeile(titel(a.titel).c_str(), m.bisBox, a.ziel * massstab, a.faktor, zeilen, m.aufrufe);
        ganz(m.ganz, boden);
        a.zeit = m.bisBox;
    }

    // The growth of each import's time (to its closing box) from a quarter to four times the
    // rows; the matching rows go up to the stored candidates.
    std::printf("growth from a quarter to four times the rows (time to the closing box):\n");
    for (const auto& a : arten) {
        const int gross = a.art == CsvVorhanden ? std::min(4 * zeilen, kandidaten) : 4 * zeilen;
        const int groessen[] = {std::max(1, zeilen / 4), zeilen, gross};
        const double zeiten[] = {lauf(a.art, groessen[0]).bisBox, a.zeit,
                                 lauf(a.art, groessen[2]).bisBox};
        benchgoal::growth(a.name, groessen, zeiten, 3);
    }
    tables::DATABASECLOSE(context);
    context.setUi(nullptr);
    return unerwartet ? 1 : 0;
}
