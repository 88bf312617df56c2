// The candidate imports against a table of 20,000 candidates with its index files:
//   CSV   5,000 new rows read and converted (target 0.5 s), imported from the confirmed preview
//         to the closing entry (target 0.5 s); 5,000 rows that all match stored candidates with
//         supplements only (target 0.4 s);
//   ODAV  5,000 new records (target 0.5 s);
//   DBF   5,000 rows row by row (target 0.5 s) and the whole file (target 1 s);
//   the closing re-index of both tables, with the record-chain check (target 0.5 s).
// Each time runs from the start of the run (CSV: from the confirmed preview) to the box that
// follows the closing entry; the re-index of the tables after it is timed apart.
// Every box and question is answered by the scripted UI.
//
// Beside each figure stands its ratio to the engine's exclusive bulk path over the same records,
// measured in the same run (times on a shared machine vary from run to run): the rows appended
// at once into a copy of the candidate table with its index files attached, and, for the
// re-index, the index files of that copy built anew.
//
// Each row also shows the engine's system calls on its files per row walked over the same span as
// its time (reads, writes, locks, stats; xbase::ioCalls), a figure that does not depend on the
// machine's speed. A figure past its
// time, its ratio or its budget of calls per row is marked OVER.
//
// Usage: bench_imports [candidates=20000] [rows=5000]
#include "bench/engine_reference.h"
#include "bench/private_home.h"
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
#include "examdesk/imports/Dbfimport_Lauf.h"
#include "examdesk/imports/Odavimport.h"
#include "examdesk/imports/Window_IMPORT.h"
#include "examdesk/startup/Composition.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/io_count.h"
#include "ui_Import_wnd.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace edk::imports;

namespace
{

QString dp;

bool fuellen(edk::RunContext& context, const QString& datei, int n, int start)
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
        if (!(db->putStr("PNR", QStringLiteral("%1").arg(i % 99999, 5, 10, QLatin1Char('0')))))
            std::abort();
    }
    db->close();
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

// One figure: its time against `ziel` seconds, its ratio to the reference against `zielFaktor`
// (0: none), and the engine's calls `c` per row against the budget (rows 0: none).
void zeile(const char* was, double s, double ziel, double zielFaktor = 0, int zeilen = 0,
           const xbase::IoCalls& c = {})
{
    const double faktor = s / bezug;
    std::printf("%-46s %7.3f s (target %.1f)%s", was, s, ziel, s <= ziel ? "" : " OVER");
    if (zielFaktor > 0)
        std::printf("  %5.1fx ref (target %.0fx)%s", faktor, zielFaktor,
                    faktor <= zielFaktor ? "" : " OVER");
    else
        std::printf("  %5.1fx ref", faktor);
    if (zeilen > 0) {
        const double jeZeile = double(c.total()) / zeilen;
        std::printf("  %6.2f calls/row (%.2f read %.2f write %.2f lock %.2f stat, target %.0f)%s",
                    jeZeile, double(c.reads) / zeilen, double(c.writes) / zeilen,
                    double(c.locks) / zeilen, double(c.stats) / zeilen, kAufrufeJeZeile,
                    jeZeile <= kAufrufeJeZeile ? "" : " OVER");
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    ZeitUi* scripted = &zeitUi;
    OhneDesktop desktop(context);
    context.setMainWindow(&desktop);
    auto vorschauAlle = [scripted, &zeitUi] {
        scripted->dialogHandlers.push_back([&zeitUi](QDialog& d) {
            auto& w = static_cast<IMPORT_WND&>(d);
            w.timerTick();
            w.form().LISTVIEW1->selectAll();
            w.PSHOK();
            zeitUi.jetztStart(); // the preview is confirmed
            return w.result();
        });
    };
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

    // CSV: new rows, then rows that all match stored candidates.
    for (const bool vorhanden : {false, true}) {
        const QString csv = root.path() + (vorhanden ? "/aus/alt.csv" : "/aus/neu.csv");
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        f.write("AVNR;NAME;STRASSE;PLZ;ORT;GEBDATUM\r\n");
        for (int i = 0; i < zeilen; ++i)
            f.write(QStringLiteral("%1;Name %2;Weg %2;12345;Ort;2000-01-%3\r\n")
                        .arg(vorhanden ? 100000 + i : 900000 + i)
                        .arg(i)
                        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                        .toLatin1());
        f.close();
        CsvImport m(context);
        m.pruefVerzoegerung = 0;
        m.setup();
        QElapsedTimer t;
        t.start();
        m.dateiLesen(nullptr, csv);
        std::vector<std::pair<QString, char>> typen;
        for (const tables::StructField& s : tables::DBSTRUC_PRUEFUNG())
            typen.push_back({s.name, s.type});
        scripted->replies.push_back(ui::Reply::Yes);
        m.PSHFELDER(nullptr);
        const CsvUmwandlung u = csvUmwandeln(m, typen);
        if (!vorhanden)
            zeile("CSV: 5,000 rows read and converted", t.nsecsElapsed() / 1e9, 0.5);
        Empfaenger fenster;
        vorschauAlle();
        zeitUi.messen(QStringLiteral("FERTIG !"));
        const CsvLaufErgebnis r = CSVIMPORT_LAUF(context, &fenster, m, fenster.daten);
        const double s = zeitUi.sekunden();
        if (r.bearbeitet != zeilen || (!vorhanden && r.zugefuegt != zeilen)) {
            std::printf("  (unexpected counts: %d processed, %d added)\n", r.bearbeitet,
                        r.zugefuegt);
            for (const QString& l : zeitUi.log())
                std::printf("  %s\n", qPrintable(l));
            unerwartet = true;
        }
        zeile(vorhanden ? "CSV: 5,000 matching rows, supplements only"
                        : "CSV: 5,000 new rows imported",
              s, vorhanden ? 0.4 : 0.5, vorhanden ? 3 : 4, zeilen, zeitUi.aufrufe());
        (void)u;
    }

    // ODAV: new records.
    {
        const QString datei = root.path() + "/aus/AZUBI-B.TXT";
        QFile f(datei);
        f.open(QIODevice::WriteOnly);
        QStringList kopf(74);
        f.write(kopf.join(';').toLatin1() + "\r\n");
        for (int i = 0; i < zeilen; ++i) {
            QStringList z(74);
            z[1] = QStringLiteral("%1").arg(700000000 + i, 16, 10, QLatin1Char('0'));
            z[2] = "4711";
            z[3] = "01012000";
            z[4] = QStringLiteral("Vor Name%1").arg(i);
            f.write(z.join(';').toLatin1() + "\r\n");
        }
        f.close();
        OdavImport m(context);
        m.setup();
        m.dateiLesen(nullptr, datei);
        zeitUi.messen(QStringLiteral("Hinweis"));
        const OdavErgebnis r = m.lauf(nullptr);
        zeile("ODAV: 5,000 new records", zeitUi.sekunden(), 0.5, 3, zeilen, zeitUi.aufrufe());
        if (r.neu != zeilen) {
            std::printf("  (unexpected count: %d new)\n", r.neu);
            unerwartet = true;
        }
    }

    // DBF: a copy of 5,000 candidates, row by row and as a whole file.
    {
        const QString kopie = root.path() + "/aus/KOPIE.DBF";
        if (!fuellen(context, kopie, zeilen, 500000))
            return 1;
        DbfImport m(context);
        m.dateiWahl(nullptr, kopie);
        m.rb1();
        scripted->replies.push_back(ui::Reply::No); // no task tables
        zeitUi.messen(QStringLiteral("Stopp"));
        DbfLaufErgebnis r = DBFIMPORT_LAUF(
            context, nullptr, {kopie, true, true, false, m.gewaehlt()}, composition.groups());
        zeile("DBF: 5,000 rows row by row", zeitUi.sekunden(), 0.5, 4, zeilen, zeitUi.aufrufe());
        if (r.importiert != zeilen) {
            std::printf("  (unexpected count: %d imported)\n", r.importiert);
            unerwartet = true;
        }
        scripted->replies.push_back(ui::Reply::Yes); // replace the table
        scripted->replies.push_back(ui::Reply::No);  // no task tables
        zeitUi.messen(QStringLiteral("Stopp"));
        r = DBFIMPORT_LAUF(context, nullptr, {kopie, true, true, true, m.gewaehlt()},
                           composition.groups());
        zeile("DBF: whole file", zeitUi.sekunden(), 1.0);
        if (r.importiert != zeilen) {
            std::printf("  (unexpected count: %d imported)\n", r.importiert);
            unerwartet = true;
        }
    }
    tables::DATABASECLOSE(context);
    context.setUi(nullptr);
    return unerwartet ? 1 : 0;
}
