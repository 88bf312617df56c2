// The xHandwerk exchange on a candidate table of 20,000 records. Targets: the result export of
// 3,000 Teil-2 candidates under 3 s; the import of 1,000 participants into the table under 5 s,
// the closing index rebuild included.
//
// The data path lives in a private temporary home; the windows are replaced by plain objects and
// every question is answered by the scripted UI. Each figure is the median of several runs.
//
// Usage: bench_xhandwerk [candidates=20000] [exported=3000] [participants=1000] [runs=3]
#include "bench/goal.h"
#include "bench/private_home.h"
#include "bench/table_close.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Berufe.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/xhandwerk/XHW_Export.h"
#include "examdesk/xhandwerk/XHW_Import.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace edk;

namespace
{

// Sorts its own copy, so the caller's list keeps its run order. With an even number of runs it
// takes the upper of the two middle values: of 4 runs the third smallest. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One object stands in for both the export and the import window. The display hooks do nothing;
// those that return something give the run fixed answers, and nachLauf() is where the index
// rebuild is done, so its time belongs to the import.
struct Fenster : xhw::ExportFenster, xhw::ImportFenster {
    explicit Fenster(edk::RunContext& c) : context(c) {}
    edk::RunContext& context;
    // main() fills this list before each import run; durchfuehrung() hands out a copy, so the list
    // itself stays as it was set.
    std::vector<xhw::Teilnehmer> teilnehmer;
    void SETCONTROLS(bool) override {}
    void setLaeuft(bool) override {}
    void zeigeGeschrieben(int) override {}
    void protokollVorhanden() override {}
    void fokusOrt() override {}
    void ereignisse() override {}
    void oeffnen(const QString&) override {}
    void zaehler(int, int, int) override {}
    void speicher() override {}
    void okFreigeben() override {}
    std::vector<xhw::Teilnehmer> durchfuehrung() override { return teilnehmer; }
    xhw::Nummerierung nummerierung() override { return {}; }
    int wiederholerDialog(const xhw::Wiederholer&) override { return 0; }
    void nachLauf() override { tables::REINDEX(context, nullptr, false); }
    void protokollZeigen(const QString&) override {}
    edk::CancelToken token; // never raised: every run goes to its end
    edk::CancelToken& abbruch() override { return token; }
};

// Creates the weighting table of the period 2024SO with one record for Teil 1 and one for Teil 2.
// It returns false when the table cannot be created or opened; a field that cannot be written
// aborts the program, so that no figure is taken on half-filled data.
bool weighting(edk::RunContext& context, const QString& data)
{
    // The period stands in the folder and in the file name. It is the one main() asks the export
    // for and the one candidates() gives the records to be exported, so all these places change
    // together.
    const QString file = data + QStringLiteral("2024SO/24SO_WICHTUNG.DBF");
    QDir().mkpath(data + QStringLiteral("2024SO"));
    if (!context.engine().create(file, tables::DBSTRUC_WICHTUNG(), false))
        return false;
    auto db = context.engine().open(file, tables::Share::Exclusive);
    if (!db)
        return false;
    // One row for each Teil, one column for each group. The first row adds up to 100 over five
    // groups, the second to 70 over four; its empty fifth entry only fills the array and is not
    // read.
    const char* weights[2][5] = {{"20", "40", "20", "10", "10"}, {"36", "12", "12", "10", ""}};
    for (int teil = 1; teil <= 2; ++teil) {
        if (!(db->appendBlank()))
            std::abort();
        if (!(db->putStr("VO", "VO2021")))
            std::abort();
        if (!(db->putStr("TEIL", QString::number(teil))))
            std::abort();
        if (!(db->putStr("KZ", "1")))
            std::abort();
        if (!(db->putStr("FG2", "20")))
            std::abort();
        // The group number becomes part of the field names: group 3 writes GT3, GW3, U31, B31 and
        // G31.
        for (int g = 1; g <= (teil == 1 ? 5 : 4); ++g) {
            if (!(db->putStr(QStringLiteral("GT%1").arg(g), QStringLiteral("Gruppe %1").arg(g))))
                std::abort();
            if (!(db->putStr(QStringLiteral("GW%1").arg(g), weights[teil - 1][g - 1])))
                std::abort();
            if (!(db->putStr(QStringLiteral("U%1").arg(g) + QLatin1Char('1'), "1")))
                std::abort();
            if (!(db->putStr(QStringLiteral("B%1").arg(g) + QLatin1Char('1'), "Teil")))
                std::abort();
            // Only the first group of Teil 2 gets 80 here, all other groups 100.
            if (!(db->putStr(QStringLiteral("G%1").arg(g) + QLatin1Char('1'),
                             teil == 2 && g == 1 ? "80" : "100")))
                std::abort();
        }
    }
    // The table was opened for exclusive use, so it is closed before the program goes on.
    benchclose::closeOrStop(*db);
    return true;
}

// Appends `count` records to the candidate table, the first `exported` of them made to match the
// export's search, then closes it and rebuilds its index files. Needs the table created and the
// data path set. False when opening, appending or the rebuild fails; a failed field write aborts.
bool candidates(edk::RunContext& context, int count, int exported)
{
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG"), false))
        return false;
    auto& db = *context.runTables().SERVER_PRUEFUNG;
    // Fifteen entries of 7 characters each, 105 characters in all; the leading blanks keep the
    // columns in place.
    QString ggw;
    for (int i = 0; i < 15; ++i)
        ggw += QStringLiteral("  70,00");
    // The same numbers as the Teil 2 row in weighting(), written with a decimal comma and four
    // places, 7 characters each.
    const QString weights[4] = {"36,0000", "12,0000", "12,0000", "10,0000"};
    for (int i = 1; i <= count; ++i) {
        if (!db.appendBlank())
            return false;
        // With the default arguments records 1 to 3000 get JAHR_G 2024SO and records 3001 to 20000
        // get 2023WI, so the search has to pass over the larger part of the table.
        const bool export2 = i <= exported;
        if (!(db.putStr("NAME",
                        QStringLiteral("Kandidat%1, Vorname").arg(i, 5, 10, QLatin1Char('0')))))
            std::abort();
        if (!(db.putStr("AVNR", QStringLiteral("AV%1").arg(i, 8, 10, QLatin1Char('0')))))
            std::abort();
        if (!(db.putStr("BERUF", "1")))
            std::abort();
        if (!(db.putStr("VERSION", "VO2021")))
            std::abort();
        if (!(db.putStr("JAHR", export2 ? "2023WI" : "2022SO")))
            std::abort();
        if (!(db.putStr("JAHR_G", export2 ? "2024SO" : "2023WI")))
            std::abort();
        if (!(db.putStr("PNR_G", QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')))))
            std::abort();
        if (!(db.putStr("PP100", "75")))
            std::abort();
        if (!(db.putStr("PP", "22,5")))
            std::abort();
        if (!(db.putStr("PP_G", "60")))
            std::abort();
        if (!(db.putStr("GGW_G", ggw)))
            std::abort();
        // Each group field is laid out by position: 9 characters of points, 54 blanks, FF at
        // positions 64 and 65, 26 blanks, then the weight from position 92 on, 98 characters in
        // all. Changing the length of one part shifts those behind it.
        for (int g = 1; g <= 4; ++g)
            if (!(db.putStr(QStringLiteral("G%1_G").arg(g),
                            QStringLiteral(" 70 75 80") + QString(54, ' ') + QStringLiteral("FF") +
                                QString(26, ' ') + weights[g - 1])))
                std::abort();
    }
    benchclose::closeOrStop(db);
    return tables::REINDEX(context, nullptr, false);
}

// Builds the import file's text in memory. The marker %1 stands twice in a participant's element,
// and arg() replaces both: participant 7 becomes number NEU000007 with the surname Neu000007.
QString participants(int n)
{
    QString t =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Liste>\n"
                       "<Teilnahme jahr=\"2024\" zeitraum=\"Sommer\" zeitpunkt=\"GP/AP\">\n");
    for (int i = 1; i <= n; ++i)
        t += QStringLiteral("<Pruefling><Ausbildungsnummer>NEU%1</Ausbildungsnummer>"
                            "<Nachname>Neu%1</Nachname><Vorname>Vera</Vorname>"
                            "<Geschlecht>2</Geschlecht><Geburtsdatum>2004-01-02</Geburtsdatum>"
                            "<Strasse>Weg 1</Strasse><PLZ>12345</PLZ><Ort>Nordhafen</Ort>"
                            "<Betriebsadresse><Strasse>Ring</Strasse><Hausnummer>2</Hausnummer>"
                            "<PLZ>12346</PLZ><Ort>Südhafen</Ort></Betriebsadresse>"
                            "</Pruefling>\n")
                 .arg(i, 6, 10, QLatin1Char('0'));
    return t + QStringLiteral("</Teilnahme>\n</Liste>\n");
}

} // namespace

// Sets up the data path, fills the tables, then times all exports before the first import, because
// the imports add records to the candidate table. The exit code is 1 when the set-up failed or a
// count was not the one asked for, not when a target was missed.
int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int exported = argc > 2 ? std::atoi(argv[2]) : 3000;
    const int people = argc > 3 ? std::atoi(argv[3]) : 1000;
    const int runs = argc > 4 ? std::atoi(argv[4]) : 3;

    // Declared before the application and the context, so the folder is removed only after both
    // are gone.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/edk-bench-xhw-XXXXXX"));
    // Has to be set before QApplication is constructed, which picks the platform plugin; a value
    // from outside is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    edk::RunContext context;
    ui::ScriptedUi antworten;
    context.setUi(&antworten);

    const QString data = home.path() + QStringLiteral("/DATEN/");
    QDir().mkpath(data);
    tables::setDataPath(context, data);
    context.STANDARDTREIBER = QStringLiteral("DBFCDX");
    // The same trade as in the candidates' BERUF field, the grading settings and the search below.
    context.settings().Beruf = QStringLiteral("1");
    for (const tables::BuiltInBeruf& b : tables::builtInBerufe())
        context.runTables().BERUFSLISTE << b.beruf;
    // The candidate and examiner tables, which the closing index rebuild both expects.
    if (!tables::DAT_CREATE(context, nullptr, data + QStringLiteral("PRUEFUNG")) ||
        !tables::DAT_CREATE(context, nullptr, data + QStringLiteral("PRUEFER")) ||
        !weighting(context, data)) {
        std::fprintf(stderr, "could not create the tables\n");
        return 1;
    }
    // This time covers the appends and the index rebuild at the end of candidates(); it is printed
    // for information and has no target.
    QElapsedTimer fill;
    fill.start();
    if (!candidates(context, count, exported)) {
        std::fprintf(stderr, "could not fill the candidate table:\n%s\n",
                     antworten.log().join(QStringLiteral("\n")).toLocal8Bit().constData());
        return 1;
    }
    std::printf("data path: %d candidates written and indexed in %lld ms\n", count,
                static_cast<long long>(fill.elapsed()));

    Fenster fenster(context);
    GradingSettings s = gradingSettings(context);
    s.beruf = QStringLiteral("1");
    std::vector<double> exportMs, importMs;
    int written = 0;
    for (int r = 0; r < runs; ++r) {
        // A folder of its own for each run, so that no run finds the files of the one before.
        const QString folder = home.path() + QStringLiteral("/export%1/").arg(r);
        QDir().mkpath(folder);
        xhw::ExportAuftrag a;
        a.teil2 = true;
        a.zeitraum = QStringLiteral("2024SO");
        a.pruefTag = QDate(2024, 5, 31);
        a.pruefTagText = QStringLiteral("31.05.2024");
        a.ort = QStringLiteral("Nordhafen");
        QElapsedTimer t;
        // The clock starts before the candidate search, so the figure holds the search and the
        // writing.
        t.start();
        xhw::kandidatenSuche(context, a.zeitraum, true, QString(), QStringLiteral("1"), a.liste);
        Tabellenadapter db(context);
        xhw::XHW_Export e(context, nullptr, db, s, fenster);
        QString out = folder;
        e.PSHOK(a, out, folder);
        exportMs.push_back(double(t.nsecsElapsed()) / 1e6);
        // Read back after the time is taken, so counting does not add to the figure.
        QFile xml(e.CDATEI);
        xml.open(QIODevice::ReadOnly);
        // Counts closing tags as UTF-8 bytes. The literal is split because the f after \xBC is a
        // hex digit and would be read as part of the escape. The count of the last run is the one
        // that is kept.
        written = int(xml.readAll().count("</xhwk:Pr\xC3\xBC"
                                          "fling>"));
    }
    std::printf("export of %d Teil-2 candidates (median of %d): %.1f ms, %d written "
                "(target < 3000 ms)%s\n",
                exported, runs, median(exportMs), written, benchgoal::over(median(exportMs), 3000));
    // A run that exported or imported fewer candidates than asked measured something else.
    bool complete = written == exported;

    // The marker NEU becomes N0E, N1E and so on, which gives each run its own training numbers;
    // the surnames, written Neu, stay the same because replace() minds upper and lower case. With
    // the defaults the runs start on 20000, 21000 and 22000 candidates.
    for (int r = 0; r < runs; ++r) {
        // Each run imports new participants, so the table grows by `people` a run.
        fenster.teilnehmer =
            xhw::DURCHFUEHRUNG(
                participants(people).replace(QStringLiteral("NEU"), QStringLiteral("N%1E").arg(r)))
                .pruefling;
        xhw::ImportAuftrag a;
        a.exportPfad = home.path() + QStringLiteral("/");
        a.zeitraum = QStringLiteral("2024SO");
        a.teil = QStringLiteral("2");
        a.anzahl = QString::number(people);
        Tabellenadapter db(context);
        xhw::XHW_Import run(context, nullptr, db, s, fenster);
        // Parsing the participants' XML is already done here and is not part of the import's
        // figure.
        QElapsedTimer t;
        t.start();
        run.PSHOK(a);
        importMs.push_back(double(t.nsecsElapsed()) / 1e6);
        // A wrong count does not stop the runs; the figures are still printed and the exit code
        // tells of it.
        if (run.neu != people) {
            std::fprintf(stderr, "run %d: %d new records instead of %d\n", r, run.neu, people);
            complete = false;
        }
    }
    std::printf("import of %d participants into %d+ candidates with the index rebuild "
                "(median of %d): %.1f ms (target < 5000 ms)%s\n",
                people, count, runs, median(importMs), benchgoal::over(median(importMs), 5000));
    tables::DATABASECLOSE(context);
    return complete ? 0 : 1;
}
