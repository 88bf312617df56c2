// Result lists at scale: a candidate table of 20,000 records of which 2,000 are Teil-2
// candidates of 2024SO; their result list in group mode is written to PDF (each candidate starts
// a page, so about 4,000 pages), then a run of 150 candidates end to end, then the CSV export of
// the 2,000. Prints build time, PDF time, pages (pdfinfo), CSV time and peak memory against
// their targets ("over" past a time, a ratio or the memory), and each beside a reference
// measured in the same run, because absolute times on a shared machine vary from run to run:
//   build - the engine reading the same records' fields (what any build has to read); the list
//           writes its pages while it is built, so the build is timed on a second run that
//           builds the whole document first (as for the preview);
//   PDF   - Qt's PDF writer alone writing as many pages of plain texts and lines;
//   CSV   - the engine scanning the table and writing the same records' raw fields to a file, plus
//           the result matrix of the same candidates computed alone: the export writes results
//           the table does not store, computed anew as every list computes them.
//
// Then the list to the preview (the whole document built, the preview opened and turned to the
// middle and the last page), with its peak memory against the same memory target.
//
//   bench_lists [--preview-only] [candidates] [records] [copy of the big list's PDF]
#include "bench/goal.h"
#include "bench/private_home.h"
#include "bench/table_close.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/Funktionen_Vorschau.h"
#include "common/foundation/print/Window_MDIDRUCKVORSCHAU.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Matrix.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/printing/Ergebnis_CSV.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "platform/printkit/preview.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace
{

QString gruppe(int v, int n, const QString& flags, const QString& weight)
{
    QString s;
    for (int i = 0; i < 21; ++i)
        s += i < n ? QStringLiteral("%1").arg(v, 3) : QStringLiteral("   ");
    s += flags;
    return s.leftJustified(91) + weight.rightJustified(8);
}

void wichtung(edk::RunContext& context, const QString& dp)
{
    const QString file = dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF");
    QDir().mkpath(dp + QStringLiteral("2024SO"));
    if (!(context.engine().create(file, tables::DBSTRUC_WICHTUNG(), false)))
        std::abort();
    auto db = context.engine().open(file, tables::Share::Exclusive);
    const QStringList titles{"Kundenauftrag", "Systementwurf", "Funktionsanalyse", "WiSo"};
    const QStringList weights{"36", "12", "12", "10"};
    for (const char* teil : {"1", "2"}) {
        if (!(db->appendBlank()))
            std::abort();
        if (!(db->putStr("VO", "VO2021")))
            std::abort();
        if (!(db->putStr("TEIL", teil)))
            std::abort();
        if (!(db->putStr("KZ", "1")))
            std::abort();
        if (!(db->putDate("DATUM", QDate(2024, 3, 1))))
            std::abort();
        if (!(db->putStr("FG2", "20")))
            std::abort();
        for (int g = 1; g <= 4; ++g) {
            if (!(db->putStr(QStringLiteral("GT%1").arg(g), titles[g - 1])))
                std::abort();
            if (!(db->putStr(QStringLiteral("GW%1").arg(g), weights[g - 1])))
                std::abort();
            const int subs = g == 1 ? 5 : 3;
            for (int k = 1; k <= subs; ++k) {
                if (!(db->putStr(QStringLiteral("U%1%2").arg(g).arg(k), QString::number(k))))
                    std::abort();
                if (!(db->putStr(QStringLiteral("B%1%2").arg(g).arg(k),
                                 QStringLiteral("Aufgabe %1.%2").arg(g).arg(k))))
                    std::abort();
                // Group 1 shares its 100 % with the Fachgespräch (20 %).
                const int share = g == 1 ? 16 : (k == 1 ? 34 : 33);
                if (!(db->putStr(QStringLiteral("G%1%2").arg(g).arg(k), QString::number(share))))
                    std::abort();
            }
        }
    }
    benchclose::closeOrStop(*db);
}

QList<int> pruefung(edk::RunContext& context, int candidates, int records)
{
    auto db = context.engine().open(tables::tableFile(context, QStringLiteral("PRUEFUNG")),
                                    tables::Share::Exclusive);
    QList<int> liste;
    const int vorher = int(db->recordCount()); // the records are appended behind these
    const int step = std::max(1, records / std::max(1, candidates));
    for (int r = 1; r <= records; ++r) {
        if (!(db->appendBlank()))
            std::abort();
        const bool mine = (r - 1) % step == 0 && liste.size() < candidates;
        if (!(db->putStr("NAME", QStringLiteral("Prüfling Nummer %1").arg(r))))
            std::abort();
        if (!(db->putStr("AVNR", QString::number(100000 + r))))
            std::abort();
        if (!(db->putStr("BERUF", "1")))
            std::abort();
        if (!(db->putStr("JAHR_G", mine ? "2024SO" : "2022WI")))
            std::abort();
        if (!(db->putStr("PNR_G", QString::number(r % 100000))))
            std::abort();
        if (!(db->putStr("PGRP_G", "1")))
            std::abort();
        if (!(db->putStr("PP", "18")))
            std::abort();
        if (!(db->putStr("PP100", "60")))
            std::abort();
        if (!(db->putStr("PP_G", "44")))
            std::abort();
        if (!(db->putStr("VERSION", "VO2021")))
            std::abort();
        if (!(db->putLog("OK", true)))
            std::abort();
        const int v = 50 + r % 50;
        if (!(db->putStr("G1_G", gruppe(v, 18, "TF", "36"))))
            std::abort();
        if (!(db->putStr("G2_G", gruppe(v, 18, "TF", "12"))))
            std::abort();
        if (!(db->putStr("G3_G", gruppe(v, 18, "TF", "12"))))
            std::abort();
        if (!(db->putStr("G4_G", gruppe(v, 18, "TF", "10"))))
            std::abort();
        if (mine)
            liste << vorher + r;
    }
    benchclose::closeOrStop(*db);
    return liste;
}

using benchgoal::over;

int pages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Reference for the build: the engine reads every field the list prints from the same records.
double leseReferenz(edk::RunContext& context, const QList<int>& liste)
{
    QElapsedTimer t;
    t.start();
    auto db = context.engine().open(tables::tableFile(context, QStringLiteral("PRUEFUNG")),
                                    tables::Share::Exclusive);
    const QStringList felder{"NAME", "AVNR", "JAHR_G", "PGRP_G", "PNR_G", "PP", "PP_G",  "G1_G",
                             "G2_G", "G3_G", "G4_G",   "G5_G",   "GGW_G", "OK", "BERUF", "VERSION"};
    qsizetype n = 0;
    for (int rec : liste) {
        if (!db->goTo(static_cast<uint32_t>(rec)))
            std::abort();
        for (const QString& f : felder)
            n += db->str(f).size();
    }
    benchclose::closeOrStop(*db);
    if (n == 0)
        std::abort();
    return double(t.nsecsElapsed()) / 1e6;
}

// Reference for the PDF: Qt's PDF writer alone, the same number of A4 pages with 150 short
// texts and 50 lines each (about what a page of the list carries).
double pdfReferenz(const QString& pdf, int pages)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter w(pdf);
    w.setResolution(1200);
    w.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&w);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(60);
    p.setFont(f);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            w.newPage();
        for (int i = 0; i < 150; ++i)
            p.drawText(QPointF(200 + (i % 6) * 1400, 300 + (i / 6) * 400),
                       QStringLiteral("%1,%2").arg(page % 100 + i).arg(i % 10));
        for (int i = 0; i < 50; ++i)
            p.drawLine(QPointF(200, 250 + i * 200), QPointF(9000, 250 + i * 200));
    }
    p.end();
    return double(t.nsecsElapsed()) / 1e6;
}

// Reference for the CSV export: the engine scans the table, picks the period's records of the
// trade area and writes their raw fields as CSV lines.
double csvReferenz(edk::RunContext& context, const QString& datei)
{
    QElapsedTimer t;
    t.start();
    auto db = context.engine().open(tables::tableFile(context, QStringLiteral("PRUEFUNG")),
                                    tables::Share::Exclusive);
    QFile out(datei);
    if (!out.open(QIODevice::WriteOnly))
        std::abort();
    const QStringList felder{"AVNR", "NAME", "JAHR_G", "PGRP_G", "PNR_G", "G1_G",
                             "G2_G", "G3_G", "G4_G",   "PP",     "PP_G",  "OK"};
    const uint32_t n = db->recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (!db->goTo(r) || db->str(QStringLiteral("BERUF")).trimmed() != QLatin1String("1") ||
            db->str(QStringLiteral("JAHR_G")) != QLatin1String("2024SO"))
            continue;
        QStringList z;
        for (const QString& f : felder)
            z << QLatin1Char('"') + db->str(f).trimmed() + QLatin1Char('"');
        out.write((z.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toLatin1());
    }
    out.close();
    benchclose::closeOrStop(*db);
    return double(t.nsecsElapsed()) / 1e6;
}

// A candidate record held in memory: the field texts as the table gives them.
class Gelesen : public edk::Satz
{
  public:
    QHash<QString, QString> felder;
    QString text(const QString& field) const override { return felder.value(field); }
    bool hasField(const QString& field) const override { return felder.contains(field); }
};

// The result matrix of the candidates the export writes, computed alone: their records read into
// memory first, the group definitions loaded, then only the computation timed. The export writes
// results the table does not store; each is computed anew from the candidate's points, as every
// list and window does.
double bewertungReferenz(edk::RunContext& context)
{
    edk::Tabellenadapter db(context);
    const edk::GradingSettings gs = edk::gradingSettings(context);
    std::unique_ptr<edk::Tabelle> tabelle = db.open(QStringLiteral("PRUEFUNG"));
    if (!tabelle)
        std::abort();
    std::vector<Gelesen> kandidaten;
    const tables::Structure struktur = tables::DBSTRUC_PRUEFUNG();
    for (int r = 1; r <= tabelle->count(); ++r) {
        if (!tabelle->goTo(r) ||
            tabelle->text(QStringLiteral("JAHR_G")) != QLatin1String("2024SO") ||
            tabelle->text(QStringLiteral("BERUF")).trimmed() != QLatin1String("1"))
            continue;
        Gelesen k;
        for (const tables::StructField& f : struktur)
            k.felder.insert(f.name, tabelle->text(f.name));
        kandidaten.push_back(std::move(k));
    }
    tabelle.reset();
    bool abbruch = false;
    edk::Gruppendefinitionen gruppen([&](int g) {
        edk::GruppenAbfrage q;
        q.gruppe = QString::number(g);
        q.zeitraum = QStringLiteral("2024SO");
        q.teil2 = true;
        return edk::HOLEGRUPPE(context, db, gs, abbruch, q);
    });
    for (int g = 1; g <= 5; ++g)
        gruppen.gruppe(g);
    QElapsedTimer t;
    t.start();
    int gerechnet = 0;
    for (const Gelesen& k : kandidaten)
        gerechnet += edk::AUSGABEWERTE(k, true, gruppen, gs).empty() ? 0 : 1;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (gerechnet == 0)
        std::abort();
    return ms;
}

struct Lauf {
    double buildMs = 0, totalMs = 0;
    int pages = 0;
};

Lauf run(edk::RunContext& context, const QList<int>& liste, const QString& pdf, ui::ScriptedUi& ui,
         bool seitenweise = true)
{
    ui.dialogHandlers.push_back([pdf](QDialog& d) {
        d.findChild<QRadioButton*>(QStringLiteral("toFile"))->setChecked(true);
        d.findChild<QRadioButton*>(QStringLiteral("rangeAll"))->setChecked(true);
        d.findChild<QLineEdit*>(QStringLiteral("fileName"))->setText(pdf);
        d.accept();
        return d.result();
    });
    edk::Tabellenadapter db(context);
    edk::printing::Ergebnisliste list(context, nullptr, db);
    list.seitenweise = seitenweise;
    QElapsedTimer t;
    Lauf l;
    // The last candidate is reached when the document holds all others; the rest is the output.
    list.nachEreignissen = [&](int i) {
        if (i == liste.size())
            l.buildMs = double(t.nsecsElapsed()) / 1e6;
    };
    edk::printing::Listenauftrag a;
    a.zeitraum = QStringLiteral("2024SO");
    a.teil2 = true;
    a.liste = liste;
    a.druckdatum = QDate(2024, 7, 1);
    t.start();
    list.DRUCKLISTE(a);
    l.totalMs = double(t.nsecsElapsed()) / 1e6;
    l.pages = pages(pdf);
    return l;
}

// The peak of the process's resident memory since the last reset, in MB (VmHWM); -1 unknown.
double peakResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Starts the peak of the resident memory afresh at what the process holds now; false when the
// system does not let it.
bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

struct Vorschau {
    double totalMs = 0;
    int pages = 0;
    bool shown = false;
};

// The list to the screen: the whole document is built, then the preview opens on its first page
// and is turned to the middle and the last page, each painted, and closed.
Vorschau vorschau(edk::RunContext& context, const QList<int>& liste, ui::ScriptedUi& ui)
{
    ui.dialogHandlers.push_back([](QDialog& d) {
        d.findChild<QRadioButton*>(QStringLiteral("toScreen"))->setChecked(true);
        d.findChild<QRadioButton*>(QStringLiteral("rangeAll"))->setChecked(true);
        d.accept();
        return d.result();
    });
    Vorschau v;
    QElapsedTimer t;
    t.start();
    {
        edk::Tabellenadapter db(context);
        edk::printing::Ergebnisliste list(context, nullptr, db);
        edk::printing::Listenauftrag a;
        a.zeitraum = QStringLiteral("2024SO");
        a.teil2 = true;
        a.liste = liste;
        a.druckdatum = QDate(2024, 7, 1);
        list.DRUCKLISTE(a);
    }
    if (edk::MDIDRUCKVORSCHAU* window = edk::MDIDRUCKVORSCHAU::open(context, QStringLiteral("GP"));
        window && window->preview()) {
        printkit::PreviewWidget* preview = window->preview();
        v.pages = preview->pageCount();
        for (const int page : {1, v.pages / 2, v.pages}) {
            window->ZEIGESEITE(page);
            v.shown = !preview->grab().isNull() && preview->currentPage() == page;
        }
        window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    v.totalMs = double(t.nsecsElapsed()) / 1e6;
    return v;
}

void printPreview(const Vorschau& preview, double peakMb, bool peakReset, double targetMb)
{
    if (!preview.shown)
        std::printf("preview: no preview window showed the list's pages\n");
    std::printf("preview of the list: %d pages in %.2f s, peak memory %.0f MB%s (target <= %.0f "
                "MB)%s, %.1f KB a page\n",
                preview.pages, preview.totalMs / 1000, peakMb,
                peakReset ? "" : " (peak of the whole run: could not start it afresh)", targetMb,
                over(peakMb, targetMb), preview.pages > 0 ? peakMb * 1024 / preview.pages : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    benchsupport::startBenchmark();
    QApplication app(argc, argv);
    edk::RunContext context;
    // "--preview-only" first: only the list to the preview is measured.
    const bool previewOnly = argc > 1 && qstrcmp(argv[1], "--preview-only") == 0;
    const int n = previewOnly ? argc - 1 : argc;
    char** args = previewOnly ? argv + 1 : argv;
    const int candidates = n > 1 ? std::max(1, atoi(args[1])) : 2000;
    const int records = n > 2 ? std::max(candidates, atoi(args[2])) : 20000;
    QTemporaryDir tmp;
    const QString dp = tmp.filePath(QStringLiteral("DATEN/"));
    QDir().mkpath(dp);
    tables::setDataPath(context, dp);
    context.STANDARDTREIBER = QStringLiteral("DBFCDX");
    context.settings().WarnGrDat = false;
    context.setTempFolder(tmp.path() + QLatin1Char('/'));
    context.settings().Beruf = QStringLiteral("1");
    for (const tables::BuiltInBeruf& b : tables::builtInBerufe())
        context.runTables().BERUFSLISTE << b.beruf;
    ui::ScriptedUi ui;
    context.setUi(&ui);
    edk::VORSCHAU_ANMELDEN();

    wichtung(context, dp);
    if (!(context.engine().create(tables::tableFile(context, QStringLiteral("PRUEFUNG")),
                                  tables::DBSTRUC_PRUEFUNG(), true)))
        std::abort();
    QElapsedTimer fill;
    fill.start();
    const QList<int> liste = pruefung(context, candidates, records);
    std::printf("table: %d records, %lld candidates of 2024SO (filled in %.1f s)\n", records,
                static_cast<long long>(liste.size()), fill.elapsed() / 1000.0);

    // Memory that does not grow with the list: 100 MB for 2,000 candidates, 300 MB for 20,000.
    const double targetMb = liste.size() <= 2000 ? 100 : 300;
    if (previewOnly) {
        const bool peakReset = resetPeakResident();
        const Vorschau preview = vorschau(context, liste, ui);
        printPreview(preview, peakResidentMb(), peakReset, targetMb);
        edk::VORSCHAU_ABMELDEN();
        context.setUi(nullptr);
        return 0;
    }

    // The list as the program writes it: each page reaches the file as it is finished. The peak
    // memory is taken right after it.
    Lauf big = run(context, liste, tmp.filePath(QStringLiteral("gross.pdf")), ui);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // The list to the preview: its peak memory alone, from what the process holds after the
    // streamed list.
    const bool peakReset = resetPeakResident();
    const Vorschau preview = vorschau(context, liste, ui);
    const double previewPeakMb = peakResidentMb();
    // The copy lets two builds' outputs be compared page stream by page stream.
    if (n > 3)
        QFile::copy(tmp.filePath(QStringLiteral("gross.pdf")), QString::fromLocal8Bit(args[3]));
    // With the pages output while the list is built, the build alone is timed on a run that
    // builds the whole document first (the same pages); the PDF is the rest of the first run.
    const Lauf ganz = run(context, liste, tmp.filePath(QStringLiteral("ganz.pdf")), ui, false);
    big.buildMs = ganz.buildMs;
    if (ganz.pages != big.pages)
        std::printf("the whole document has %d pages, the streamed one %d\n", ganz.pages,
                    big.pages);
    const double pdfMs = big.totalMs - big.buildMs;
    std::printf("list end to end: %.2f s with the pages written as finished, %.2f s built whole "
                "first\n",
                big.totalMs / 1000, ganz.totalMs / 1000);
    const double leseMs = leseReferenz(context, liste);
    // The time targets are those of 2,000 candidates, scaled to the count (time grows linearly).
    const double scale = double(liste.size()) / 2000;
    std::printf("%lld candidates: build %.3f s (target <= %.2f s)%s, %.1fx the engine reading "
                "the same records (%.3f s; target <= 8x)%s\n",
                static_cast<long long>(liste.size()), big.buildMs / 1000, 0.3 * scale,
                over(big.buildMs / 1000, 0.3 * scale), big.buildMs / leseMs, leseMs / 1000,
                over(big.buildMs / leseMs, 8));
    const double refPdfMs = pdfReferenz(tmp.filePath(QStringLiteral("referenz.pdf")), big.pages);
    if (big.pages > 0)
        std::printf("PDF %.2f s for %d pages = %.2f ms a page (target <= 1.5 ms)%s, %.1fx Qt's "
                    "PDF writer alone (%.2f ms a page; target <= 2x)%s\n",
                    pdfMs / 1000, big.pages, pdfMs / big.pages, over(pdfMs / big.pages, 1.5),
                    pdfMs / refPdfMs, refPdfMs / big.pages, over(pdfMs / refPdfMs, 2));
    else
        std::printf("PDF: no pages written\n");

    const Lauf small =
        run(context, liste.mid(0, 150), tmp.filePath(QStringLiteral("klein.pdf")), ui);
    std::printf("150 candidates end to end: %.2f s for %d pages (target < 4 s)%s; compare "
                "bench_printkit 300\n",
                small.totalMs / 1000, small.pages, over(small.totalMs / 1000, 4));

    edk::Tabellenadapter db(context);
    edk::printing::CsvAuftrag c;
    c.zeitraum = QStringLiteral("2024SO");
    c.teil2 = true;
    QElapsedTimer csv;
    csv.start();
    const auto res = edk::printing::ERGEBNISEXPORT(context, nullptr, db, c);
    const double csvMs = double(csv.nsecsElapsed()) / 1e6;
    const double refCsvMs = csvReferenz(context, tmp.filePath(QStringLiteral("referenz.csv")));
    const double bewertungMs = bewertungReferenz(context);
    const double csvBoden = refCsvMs + bewertungMs;
    std::printf("CSV export of %d candidates: %.3f s (target <= %.3f s)%s, %.1fx its floor "
                "(%.3f s: the engine's scan writing the raw fields %.3f s + the results of the "
                "same candidates computed alone %.3f s; target <= 1.5x)%s\n",
                res.anzahl, csvMs / 1000, 0.1 * scale, over(csvMs / 1000, 0.1 * scale),
                csvMs / csvBoden, csvBoden / 1000, refCsvMs / 1000, bewertungMs / 1000,
                over(csvMs / csvBoden, 1.5));

    // Anything but the closing count of each run means the figures above are not the real run.
    for (const QString& b : ui.log())
        if (!b.startsWith(QLatin1String("Hinweis|")) ||
            !b.contains(QLatin1String(" Berichte von ")))
            std::printf("unexpected box: %s\n", qPrintable(b.left(300)));
    const double peakMb = u.ru_maxrss / 1024.0;
    std::printf("peak memory after the big list: %.0f MB (target <= %.0f MB)%s, %.1f KB a page\n",
                peakMb, targetMb, over(peakMb, targetMb),
                big.pages > 0 ? u.ru_maxrss / double(big.pages) : 0.0);

    printPreview(preview, previewPeakMb, peakReset, targetMb);

    // The growth of the list end to end from a quarter to four times its candidates: the table
    // gets three times as many candidates of the period again behind its records.
    const QList<int> mehr = liste + pruefung(context, 3 * int(liste.size()), 3 * int(liste.size()));
    const int groessen[] = {std::max(1, int(liste.size()) / 4), int(liste.size()),
                            int(mehr.size())};
    double zeiten[3];
    for (int i = 0; i < 3; ++i)
        zeiten[i] =
            run(context, mehr.mid(0, groessen[i]), tmp.filePath(QStringLiteral("wachstum.pdf")), ui)
                .totalMs /
            1000;
    benchgoal::growth("the list end to end", groessen, zeiten, 3);
    edk::VORSCHAU_ABMELDEN();
    context.setUi(nullptr);
    return 0;
}
