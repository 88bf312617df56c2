// Shared set-up of the list printing tests: a data path in a temporary folder with a real
// candidate table (and its INNR/INNRG2 index files), a weighting table of 2024SO for both parts,
// the built-in trade areas, settings, a pinned "today" and helpers that build packed group
// records, answer the print dialog with a PDF file and read files back with Debian's tools.
#pragma once

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/print_sample.h"
#include "common/grading/Noten.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/RunTables.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/printing/Window_OUT_CSV.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"
#include "support/pdf_probe.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace printingtest
{

using Fields = std::map<QString, QString>;

// A packed group record: entries (-1 blank) right-aligned in three characters, the two flag
// characters at 64-65, the stored result points at 72 and the area weight at 92.
inline QString gruppe(const std::vector<int>& entries, const QString& flags = QStringLiteral("FF"),
                      const QString& weight = QString(), const QString& points = QString())
{
    QString s;
    for (int i = 0; i < 21; ++i) {
        const int v = i < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(i)] : -1;
        s += v < 0 ? QStringLiteral("   ") : QStringLiteral("%1").arg(v, 3);
    }
    s += flags.leftJustified(2);
    s = s.leftJustified(71) + points.rightJustified(8);
    s = s.leftJustified(91) + weight.rightJustified(8);
    return s;
}

// A group record with stored points (72), maximum (81) and grade digit (90).
inline QString mitErgebnis(const QString& g, double punkte, double maximum, char note)
{
    QString s = g.leftJustified(100);
    s.replace(71, 8, QString::number(punkte, 'f', 4).rightJustified(8));
    s.replace(80, 8, QString::number(maximum, 'f', 4).rightJustified(8));
    s[89] = QLatin1Char(note);
    return s;
}

// Six entries of two sub-area rows, then the two extra rows.
inline std::vector<int> punkte(int rows, int extra1 = -1, int extra2 = -1)
{
    std::vector<int> e(6, rows);
    e.resize(15, -1);
    for (int i = 0; i < 3; ++i)
        e.push_back(extra1);
    for (int i = 0; i < 3; ++i)
        e.push_back(extra2);
    return e;
}

// The words of the row that holds `part` (on `page`, 0: any), left to right.
inline QString rowAt(const pdfprobe::Layout& l, const QString& part, int page = 0)
{
    for (const pdfprobe::Box& line : l.lines) {
        if (!line.text.contains(part) || (page > 0 && line.page != page))
            continue;
        std::vector<const pdfprobe::Box*> row;
        for (const pdfprobe::Box& w : l.words)
            if (w.page == line.page && std::abs(w.yMin - line.yMin) < 6) // 0.6 mm
                row.push_back(&w);
        std::sort(row.begin(), row.end(),
                  [](const pdfprobe::Box* a, const pdfprobe::Box* b) { return a->xMin < b->xMin; });
        QStringList out;
        for (const pdfprobe::Box* w : row)
            out << w->text;
        return out.join(QLatin1Char(' '));
    }
    return {};
}

class PrintingTest : public ::testing::Test
{
  protected:
    testsupport::TempDir root;
    QString dp;
    ui::ScopedUi ui;
    std::unique_ptr<edk::ScopedJetzt> now;

    void SetUp() override
    {
        testsupport::context().setUi(&ui.get());
        now = std::make_unique<edk::ScopedJetzt>(QDateTime(QDate(2024, 5, 2), QTime(10, 15, 30)));
        dp = root.path() + QStringLiteral("/DATEN/");
        QDir().mkpath(dp + QStringLiteral("2024SO"));
        tables::setDataPath(testsupport::context(), dp);
        testsupport::context().settings().Beruf = QStringLiteral("1");
        testsupport::context().settings().ZeitGP1 = QStringLiteral("2020SO");
        testsupport::context().settings().DisplayNull = false;
        testsupport::context().settings().WichtungT1 = 30;
        testsupport::context().settings().WichtungT2 = 70;
        testsupport::context().settings().SName = QStringLiteral("Liberation Sans");
        testsupport::context().STANDARDTREIBER = QStringLiteral("DBFCDX");
        testsupport::context().settings().WarnGrDat = false;
        testsupport::context().setTempFolder(root.path() + QStringLiteral("/tmp/"));
        testsupport::context().PROGRAMMPFAD = root.path() + QStringLiteral("/prog/");
        QDir().mkpath(testsupport::context().tempFolder());
        registry::setLocations(root.file(QStringLiteral("user.ini")),
                               root.file(QStringLiteral("machine.ini")));
        testsupport::context().runTables().BERUFSLISTE.clear();
        for (const tables::BuiltInBeruf& b : tables::builtInBerufe())
            testsupport::context().runTables().BERUFSLISTE << b.beruf;
        testsupport::context().runTables().hideDeleted = true;
        ASSERT_TRUE(testsupport::context().engine().create(
            tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")),
            tables::DBSTRUC_PRUEFUNG(), true));
        wichtung();
    }
    void TearDown() override
    {
        tables::DATABASECLOSE(testsupport::context());
        registry::setLocations(QString(), QString());
    }

    // The weighting table of 2024SO: Teil 1 five groups of two sub-areas (20 40 20 10 10, talk
    // phases 10 and 10), Teil 2 the four areas (36 12 12 10) with the Fachgespräch weight `fg`
    // (group 1's two sub-areas share the rest of its 100 %).
    // `subs1` sub-areas per Teil-1 group (weights 20 each when five), `subsKa` those of the
    // Kundenauftrag.
    void wichtung(const QString& fg = QStringLiteral("20"), int subs1 = 2, int subsKa = 2)
    {
        const QString file = dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF");
        ASSERT_TRUE(
            testsupport::context().engine().create(file, tables::DBSTRUC_WICHTUNG(), false));
        std::unique_ptr<tables::Db> db =
            testsupport::context().engine().open(file, tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        const struct {
            const char* teil;
            QStringList titles, weights;
        } parts[] = {{"1",
                      {"Planung", "Montage", "Sicherheit", "Fehlersuche", "Übergabe"},
                      {"20", "40", "20", "10", "10"}},
                     {"2",
                      {"Kundenauftrag", "Systementwurf", "Funktionsanalyse", "WiSo"},
                      {"36", "12", "12", "10"}}};
        for (const auto& p : parts) {
            ASSERT_TRUE(db->appendBlank());
            EXPECT_TRUE(db->putStr("VO", "VO2021"));
            EXPECT_TRUE(db->putStr("TEIL", p.teil));
            EXPECT_TRUE(db->putStr("KZ", "1"));
            EXPECT_TRUE(db->putStr("BERUF", testsupport::context().runTables().BERUFSLISTE.at(0)));
            EXPECT_TRUE(db->putDate("DATUM", QDate(2024, 3, 1)));
            if (QLatin1String(p.teil) == QLatin1String("1")) {
                EXPECT_TRUE(db->putStr("SG1", "10"));
                EXPECT_TRUE(db->putStr("SG2", "10"));
            }
            EXPECT_TRUE(db->putStr("FG2", fg));
            for (int g = 1; g <= p.titles.size(); ++g) {
                EXPECT_TRUE(db->putStr(QStringLiteral("GT%1").arg(g), p.titles[g - 1]));
                EXPECT_TRUE(db->putStr(QStringLiteral("GW%1").arg(g), p.weights[g - 1]));
                // Teil-2 areas 2 to 4 have one sub-area.
                const bool teil1 = QLatin1String(p.teil) == QLatin1String("1");
                const int subs = teil1 ? subs1 : g > 1 ? 1 : subsKa;
                for (int k = 1; k <= subs; ++k) {
                    EXPECT_TRUE(
                        db->putStr(QStringLiteral("U%1%2").arg(g).arg(k), QString::number(k)));
                    EXPECT_TRUE(db->putStr(QStringLiteral("B%1%2").arg(g).arg(k),
                                           QStringLiteral("Aufgabe %1.%2").arg(g).arg(k)));
                    // Group 1 of Teil 2 shares its 100 % with the Fachgespräch.
                    const double whole = teil1 || g > 1 ? 100.0 : 100.0 - fg.toDouble();
                    EXPECT_TRUE(db->putStr(
                        QStringLiteral("G%1%2").arg(g).arg(k),
                        QString::number(whole / subs).replace(QLatin1Char('.'), QLatin1Char(','))));
                }
            }
        }
        EXPECT_TRUE(db->close());
    }

    // Appends a candidate; fields as texts ("T"/"F" for logical fields), "*" marks it deleted.
    int kandidat(const Fields& f)
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")),
            tables::Share::Exclusive);
        EXPECT_TRUE(db && db->appendBlank());
        for (const auto& [k, v] : f) {
            if (k == QLatin1String("*"))
                EXPECT_TRUE(db->deleteRecord());
            else if (k == QLatin1String("OK") || k.startsWith(QLatin1String("ZU")))
                EXPECT_TRUE(db->putLog(k, v == QLatin1String("T")));
            else if (k == QLatin1String("DATUM"))
                EXPECT_TRUE(db->putDate(k, QDate::fromString(v, QStringLiteral("dd.MM.yyyy"))));
            else
                EXPECT_TRUE(db->putStr(k, v)) << k.toStdString();
        }
        const int rec = static_cast<int>(db->recno());
        EXPECT_TRUE(db->close());
        indizieren(); // the lists read the period through the exam-number orders
        return rec;
    }

    // A Teil-1 candidate with all five groups captured; flags per group.
    Fields teil1(const QString& name, const QString& pnr,
                 const QStringList& flags = {"FF", "FF", "FF", "FF", "FF"})
    {
        Fields f{{"NAME", name},         {"AVNR", "  12345 "},
                 {"JAHR", "2024SO"},     {"PNR", pnr},
                 {"PGRP", "7"},          {"BERUF", "1"},
                 {"PP", "24"},           {"PP100", "80"},
                 {"VERSION", "VO2021"},  {"FIRMA", "Muster GmbH"},
                 {"STRASSE", "Weg 1"},   {"PLZ", "123"},
                 {"ORT", "Musterstadt"}, {"P1", "Prüferin Eins"},
                 {"DATUM", "02.05.2024"}};
        for (int g = 1; g <= 5; ++g)
            f[QStringLiteral("G%1").arg(g)] = gruppe(punkte(80, 70, 60), flags.value(g - 1));
        return f;
    }

    // A Teil-2 candidate: Kundenauftrag with Fachgespräch, areas 2 and 3, WiSo (or exempt).
    Fields teil2(const QString& name, const QString& pnr, int ka = 70, bool wiso = false)
    {
        Fields f{{"NAME", name},   {"AVNR", "4711"},      {"JAHR_G", "2024SO"}, {"PNR_G", pnr},
                 {"PGRP_G", "07"}, {"BERUF", "1"},        {"PP", "18"},         {"PP100", "60"},
                 {"PP_G", "44"},   {"VERSION", "VO2021"}, {"OK", "T"},          {"JAHR", "2023WI"}};
        f["G1_G"] = gruppe(punkte(ka, ka), QStringLiteral("TF"), QStringLiteral("36"));
        f["G2_G"] = gruppe({60, 60, 60}, QStringLiteral("FF"), QStringLiteral("12"));
        f["G3_G"] = gruppe({50, 50, 50}, QStringLiteral("FF"), QStringLiteral("12"));
        f["G4_G"] =
            wiso ? QStringLiteral("F").leftJustified(91) + QStringLiteral("0").rightJustified(8)
                 : gruppe({80, 80, 80}, QStringLiteral("FF"), QStringLiteral("10"));
        // The results the Teil-2 capture stores with these points (each area on the scale of
        // three times its weight): the lists and exports decide the pass from them.
        auto ergebnis = [](QString& g, double prozent, double gewicht) {
            const QString note = prozent > 0 ? edk::NOTE(3 * prozent) : QString();
            g = mitErgebnis(g, prozent * 3 * gewicht / 100, prozent > 0 ? 3 * gewicht : 0,
                            note.isEmpty() ? ' ' : note.at(0).toLatin1());
        };
        ergebnis(f["G1_G"], ka, 36);
        ergebnis(f["G2_G"], 60, 12);
        ergebnis(f["G3_G"], 50, 12);
        if (!wiso)
            ergebnis(f["G4_G"], 80, 10);
        return f;
    }

    void indizieren()
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")),
            tables::Share::Exclusive);
        ASSERT_TRUE(db);
        ASSERT_TRUE(
            db->createIndex(dp + QStringLiteral("INNR.CDX"), QStringLiteral("JAHR+PNR"), {}));
        ASSERT_TRUE(
            db->createIndex(dp + QStringLiteral("INNRG2.CDX"), QStringLiteral("JAHR_G+PNR_G"), {}));
        EXPECT_TRUE(db->close());
    }

    // Answers the next print dialog with "to file" into `pdf`.
    void druckInDatei(const QString& pdf)
    {
        ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
    }

    // Runs a Python script with arguments; its standard output.
    static QString python(const QString& script, const QStringList& args)
    {
        QString out;
        EXPECT_EQ(testsupport::runProgram(testsupport::systemPython(),
                                          QStringList{QStringLiteral("-c"), script} + args, &out),
                  0)
            << out.toStdString();
        return out;
    }

    // A field of record `index` (from 0) read back with dbfread.
    QString dbfread(int index, const char* field)
    {
        return python(
            QStringLiteral(
                "import sys, dbfread\n"
                "t = list(dbfread.DBF(sys.argv[1], encoding='cp1252',"
                " ignore_missing_memofile=True))\n"
                "sys.stdout.buffer.write(str(t[int(sys.argv[2])][sys.argv[3]]).encode('utf-8'))\n"),
            {tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")),
             QString::number(index), QLatin1String(field)});
    }

    // Prints the Teil-2 result list of record `rec` of 2024SO alone, dated 03.05.2024; how many
    // lists were printed.
    int einzelErgebnisDrucken(int rec)
    {
        edk::Tabellenadapter db(testsupport::context());
        edk::printing::Ergebnisliste l(testsupport::context(), nullptr, db);
        edk::printing::Listenauftrag a;
        a.zeitraum = QStringLiteral("2024SO");
        a.teil2 = true;
        a.einzeln = true;
        a.recno = rec;
        a.druckdatum = QDate(2024, 5, 3);
        return l.DRUCKLISTE(a).gedruckt;
    }

    // The result CSV of Teil 2 written by its window, read with python's csv module: PNR_G (its
    // fifth column) to what the Python expression `wert` makes of the row `r`.
    QMap<QString, QString> ergebnisCsv(const QString& wert)
    {
        edk::printing::ERGEB_WND w(testsupport::context(), nullptr);
        EXPECT_TRUE(w.SETUP());
        w.oeffnen = [](QWidget*, const QString&) {};
        w.findChild<QCheckBox*>(QStringLiteral("ODCCHK4"))->click();
        w.PSHOK();
        const QString out =
            python(QStringLiteral("import sys, csv\n"
                                  "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                                  "    for r in list(csv.reader(f, delimiter=';'))[1:]:\n"
                                  "        print(r[4] + '=' + (%1))\n")
                       .arg(wert),
                   {w.letzterLauf().datei});
        QMap<QString, QString> csv;
        for (const QString& z : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            csv[z.section(QLatin1Char('='), 0, 0).trimmed()] =
                z.section(QLatin1Char('='), 1).trimmed();
        return csv;
    }

    QString log() { return ui.get().log().join(QLatin1Char('\n')); }
};

} // namespace printingtest
