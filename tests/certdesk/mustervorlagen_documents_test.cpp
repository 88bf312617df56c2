// The documents a board hands out, end to end: a data path that gets the sample templates the way
// a first start lays them down (registered, nothing done by hand), four candidates of both parts
// (passed well, passed barely, failed one area, failed everything), and minutes, certificates and
// notices made by the print run with the real value lists. Each document is read with python-docx
// (every value, the crosses of the notice, no double blank, no empty line) and, converted to PDF
// by LibreOffice, with pdftotext (the last column and the last grade are on the page).
#include "certdesk/Formularwerte.h"
#include "certdesk/Kandidatensatz.h"
#include "certdesk/Tabellen_Druck.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Mustervorlagen.h"
#include "druckausgabe_fixture.h"
#include "platform/wordproc/docx_peers.h"
#include "support/run_context.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace docs;
using edk::certdesk::FormularArt;
using edk::certdesk::Werteliste;

namespace
{

QString zahl(double v)
{
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}
QString ziffer(double p)
{
    return QString::number(p >= 92 ? 1 : p >= 81 ? 2 : p >= 67 ? 3 : p >= 50 ? 4 : p >= 30 ? 5 : 6);
}
QString notentext(double p)
{
    static const char* texte[] = {"sehr gut",    "gut",        "befriedigend",
                                  "ausreichend", "mangelhaft", "ungenügend"};
    return QString::fromUtf8(texte[ziffer(p).toInt() - 1]);
}

struct Kandidat {
    QString name, anrede;
    bool bestanden;
    double teil1[5]; // the five groups of Teil 1
    double teil2[4]; // Kundenauftrag and the areas 2 to 4 of Teil 2
    Felder felder;   // fields apart from the common ones
};

double mittel(const double* p, int n)
{
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += p[i];
    return s / n;
}

edk::Matrixzeile leer(const QString& titel)
{
    edk::Matrixzeile z;
    z.fill(QStringLiteral(" "));
    z[0] = titel;
    return z;
}
void setze(edk::Matrixzeile& z, int spalte, const QString& wert)
{
    z[static_cast<size_t>(spalte - 1)] = wert;
}
void ergebnis(edk::Matrixzeile& z, double p, const QString& gewicht)
{
    setze(z, 12, zahl(p));
    setze(z, 13, ziffer(p));
    setze(z, 14, notentext(p));
    setze(z, 15, p >= 50 ? QStringLiteral("X") : QStringLiteral(" "));
    setze(z, 16, gewicht);
}
void punkte(edk::Matrixzeile& z, double p)
{
    for (int c = 2; c <= 5; ++c)
        setze(z, c, zahl(p));
    setze(z, 6, QStringLiteral("1,00"));
    setze(z, 7, zahl(p));
    setze(z, 13, ziffer(p));
}

// The result matrix of Teil 2 as the grading hands it to certdesk (rows 1 to 13).
edk::Ergebnismatrix teil2Matrix(const Kandidat& k)
{
    edk::Ergebnismatrix m;
    const char* titel[] = {"Arbeitsaufgabe",   "Fachgespräch",  "Systementwurf", "mündlich",
                           "Funktionsanalyse", "mündlich",      "Wiso",          "mündlich",
                           "Block 2",          "Kundenauftrag", "Teil 2 ",       "Teil 1",
                           "Gesamtergebnis"};
    for (const char* t : titel)
        m.zeilen.push_back(leer(QString::fromUtf8(t)));
    for (int a = 0; a < 4; ++a) {
        const double p = k.teil2[a];
        punkte(m.zeilen[static_cast<size_t>(2 * a)], p);
        punkte(m.zeilen[static_cast<size_t>(2 * a + 1)], p);
        if (a > 0)
            ergebnis(m.zeilen[static_cast<size_t>(2 * a + 1)], p, QStringLiteral("10"));
    }
    ergebnis(m.zeilen[9], k.teil2[0], QStringLiteral("50"));
    setze(m.zeilen[9], 7, zahl(k.teil2[0]));
    const double block = mittel(k.teil2 + 1, 3);
    ergebnis(m.zeilen[8], block, QStringLiteral("50"));
    const double t2 = (k.teil2[0] + block) / 2;
    const double t1 = mittel(k.teil1, 5);
    ergebnis(m.zeilen[10], t2, QStringLiteral("70"));
    setze(m.zeilen[10], 3, zahl(t2 * 0.7));
    setze(m.zeilen[10], 5, zahl(t2));
    ergebnis(m.zeilen[11], t1, QStringLiteral("30"));
    setze(m.zeilen[11], 3, zahl(t1 * 0.3));
    ergebnis(m.zeilen[12], t1 * 0.3 + t2 * 0.7, QStringLiteral(" "));
    for (size_t r : {10u, 11u, 12u})
        setze(m.zeilen[r], 15, QStringLiteral(" "));
    return m;
}

// The areas of Teil 1 and the weighted lines each sums up: "Montage" two, the others one.
const char* const kTeil1Bereiche[] = {"Planung", "Montage", "Inbetriebnahme", "Instandhaltung",
                                      "Dokumentation"};
QStringList teil1Linien(int g)
{
    return g == 2 ? QStringList{"Schriftlich 60 %", "Praktisch 40 %"}
                  : QStringList{"Schriftlich 100 %"};
}

// The result matrix of Teil 1 (rows 1 to 11) with each area's lines and their points.
edk::Ergebnismatrix teil1Matrix(const Kandidat& k)
{
    edk::Ergebnismatrix m;
    for (int g = 1; g <= 5; ++g) {
        const double p = k.teil1[g - 1];
        m.teilbereiche[static_cast<size_t>(g)] = teil1Linien(g);
        for (int i = 0; i < teil1Linien(g).size(); ++i)
            m.teilbereichPunkte[static_cast<size_t>(g)].push_back({p, p - i, p - 2 * i});
        edk::Matrixzeile a = leer(QString::fromUtf8(kTeil1Bereiche[g - 1]));
        for (int c : {2, 3, 4, 5, 7})
            setze(a, c, zahl(p));
        edk::Matrixzeile b = leer(QStringLiteral("sit.GesprPhase"));
        setze(b, 9, QStringLiteral("0,20"));
        setze(b, 10, zahl(p * 0.2));
        setze(b, 11, QStringLiteral("20"));
        ergebnis(b, p, QStringLiteral(" "));
        m.zeilen.push_back(a);
        m.zeilen.push_back(b);
    }
    const double t1 = mittel(k.teil1, 5);
    edk::Matrixzeile z = leer(QStringLiteral("Teil 1"));
    setze(z, 2, QStringLiteral("0,30"));
    setze(z, 3, zahl(t1 * 0.3));
    setze(z, 10, zahl(t1));
    setze(z, 11, QStringLiteral("100"));
    ergebnis(z, t1, QStringLiteral(" "));
    setze(z, 15, QStringLiteral(" "));
    m.zeilen.push_back(z);
    return m;
}

// The main window with the real value lists over the stand-in matrices of the candidates.
class EchtesFenster : public Fenster
{
  public:
    std::map<QString, const Kandidat*> kandidaten; // by NAME
    std::vector<Werteliste> gefuellt;              // every list the run filled, in order

    void echt(bool zeugnis)
    {
        tables::Db& db = *testsupport::context().runTables().SERVER_PRUEFUNG;
        const edk::certdesk::Kandidatensatz satz(db);
        // Graded from the data path's weighting table, or the stand-in matrix of the candidate.
        const edk::Ergebnismatrix m = [&] {
            if (echteBewertung)
                return ausgabematrix(LGP_, zeit);
            const Kandidat& k = *kandidaten.at(db.str(QStringLiteral("NAME")).trimmed());
            return LGP_ ? teil2Matrix(k) : teil1Matrix(k);
        }();
        if (echteBewertung) {
            EXPECT_EQ(m.entscheidung.bestanden, LBESTANDEN_) << "the record's verdict";
        }
        const edk::certdesk::Formulardaten d{satz,
                                             m,
                                             LGP_,
                                             LBESTANDEN_,
                                             QStringLiteral("1"),
                                             testsupport::context().runTables().BERUFSLISTE};
        gefuellt.push_back(zeugnis ? edk::certdesk::zeugnisWerte(d)
                                   : edk::certdesk::niederschriftWerte(d));
        EXPECT_FALSE(TEXTMARKE(gefuellt.back()));
    }
    void DRUCK_NIEDERSCHRIFT() override { echt(false); }
    void DRUCK_ZEUGNIS() override { echt(true); }
};

// Paragraphs (also those in table cells) and the tables' cells of a DOCX, read with python-docx.
QJsonObject lies(const QString& file)
{
    return peers::pythonJson(
               QStringLiteral(
                   "import docx,json,sys\n"
                   "d=docx.Document(sys.argv[1])\n"
                   "paras=[p.text for p in d.paragraphs]\n"
                   "tables=[]\n"
                   "for t in d.tables:\n"
                   "  rows=[[c.text for c in r.cells] for r in t.rows]\n"
                   "  tables.append(rows)\n"
                   "  paras+=[p.text for r in t.rows for c in r.cells for p in c.paragraphs]\n"
                   "print(json.dumps({'paragraphs':paras,'tables':tables}))\n"),
               {file})
        .object();
}

// The cells of the first row of `table` whose first cell reads `label`; empty when none does.
QStringList zeile(const QJsonArray& table, const QString& label)
{
    for (const QJsonValue& r : table) {
        QStringList cells;
        for (const QJsonValue& c : r.toArray())
            cells << c.toString().trimmed();
        if (!cells.isEmpty() && cells.first() == label)
            return cells;
    }
    return {};
}

// The tables of a document whose head row (first row) is `head`, in document order.
std::vector<QJsonArray> tabellen(const QJsonObject& d, const QStringList& head)
{
    std::vector<QJsonArray> out;
    for (const QJsonValue& t : d["tables"].toArray())
        if (zeile(t.toArray(), head.first()) == head)
            out.push_back(t.toArray());
    return out;
}

QString pdfText(const QString& docxFile, const QString& outDir)
{
    const QString pdf =
        peers::officeConvert(docxFile, QStringLiteral("pdf"), QStringLiteral("pdf"), outDir);
    if (pdf.isEmpty())
        return {};
    QString text;
    testsupport::runProgram(QStringLiteral("pdftotext"),
                            {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text);
    return text;
}

} // namespace

// A new data path as examdesk leaves it, without templates; certdesk's start check lays the
// program's samples down and registers them, nothing is done by hand.
class ErsterStart : public DocsFixture
{
  public:
    EchtesFenster w;

    void SetUp() override
    {
        DocsFixture::SetUp();
        QDir(dp + QStringLiteral("Formular")).removeRecursively();
        QFile::remove(dp + QStringLiteral("VORLAGEN.DBF"));
        ASSERT_TRUE(testsupport::context().engine().create(dp + QStringLiteral("PRUEFER.DBF"),
                                                           tables::DBSTRUC_PRUEFER(), false));

        testsupport::context().PROGRAMMPFAD = QStringLiteral(EDK_SOURCE_DIR "/resources/program/");
        ASSERT_TRUE(edk::certdesk::DAT_PRUEF(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        ASSERT_EQ(QDir(dp + QStringLiteral("Formular")).entryList(QDir::Files).size(),
                  static_cast<int>(tables::mustervorlagen().size()) + 1);
    }

    void TearDown() override
    {
        testsupport::context().PROGRAMMPFAD = altProgramm_;
        DocsFixture::TearDown();
    }
    QString altProgramm_ = testsupport::context().PROGRAMMPFAD;

    // One run of the print program over `kandidaten` candidates; the document it made.
    QString lauf(FormularArt art, bool teil2, int kandidaten)
    {
        w.art = art;
        w.teil2 = teil2;
        w.gefuellt.clear();
        w.geoeffnet.clear();
        ui->boxes.clear();
        edk::certdesk::FORMULARDRUCK(w, einstellungen());
        EXPECT_EQ(w.geoeffnet.size(), 1) << ui->log().join("\n").toStdString();
        EXPECT_EQ(w.gefuellt.size(), static_cast<size_t>(kandidaten));
        EXPECT_TRUE(ui->shown(QStringLiteral("Fertig"),
                              QStringLiteral("Davon konnten %1 ").arg(kandidaten)))
            << ui->log().join("\n").toStdString();
        return w.geoeffnet.value(0);
    }
};

class DocsProof : public ErsterStart
{
  public:
    std::vector<Kandidat> alle;

    void SetUp() override
    {
        ErsterStart::SetUp();
        if (HasFatalFailure())
            return;
        const Felder firma{
            {"FIRMA", "Elektro Beispiel"}, {"FIRMA2", "Werk Nord"}, {"FINH", "Eva Beispiel"},
            {"FSTRASSE", "Hof 2"},         {"FPLZ", "54321"},       {"FORT", "Beispielort"},
            {"STRASSE", "Weg 1"},          {"PLZ", "12345"},        {"ORT", "Musterstadt"},
            {"LZ1DATUM", "20210801"},      {"LZ2DATUM", "20250731"}};
        alle = {
            {"Gut, Anna", "Frau", true, {95, 93, 96, 94, 97}, {95, 94, 96, 93}, firma},
            {"Knapp, Bernd", "Herr", true, {52, 55, 51, 53, 50}, {52, 51, 55, 50}, firma},
            {"Einzeln, Carla", "Frau", false, {70, 68, 72, 66, 71}, {70, 65, 60, 40}, firma},
            {"Null, Dieter", "Herr", false, {20, 15, 25, 10, 22}, {20, 15, 25, 10}, firma},
            // Both parts "ausreichend" (Teil 1 60 %, Teil 2 55 %), WiSo failed.
            {"Mitte, Emil", "Herr", false, {60, 60, 60, 60, 60}, {55, 65, 60, 40}, firma},
        };
        // Empty parts: no second company line, no owner, no street, no contract dates.
        alle[1].felder["FIRMA2"] = "";
        alle[1].felder["FINH"] = "";
        alle[1].felder["LZ1DATUM"] = "";
        alle[1].felder["LZ2DATUM"] = "";
        alle[3].felder["STRASSE"] = "";
        alle[3].felder["FIRMA2"] = "";
        std::vector<uint32_t> saetze;
        for (const Kandidat& k : alle) {
            Felder f = k.felder;
            f["NAME"] = k.name;
            f["ANREDE"] = k.anrede;
            f["GEBDATUM"] = "20040302";
            f["AVNR"] = "AV-" + k.name.left(3);
            f["BERUF"] = "1";
            f["JAHR"] = "2023WI";
            f["JAHR_G"] = "2024SO";
            f["PP"] = "60";
            f["PP_G"] = "60";
            f["OK"] = k.bestanden ? "T" : "F";
            f["VERSION"] = "VO2021";
            saetze.push_back(kandidat(f));
        }
        for (const Kandidat& k : alle)
            w.kandidaten[k.name] = &k;
        w.liste_aus(saetze);
    }

    // Every value of every list is in the document; no double blank, no empty line in a cell.
    void pruefeDocx(const QJsonObject& d)
    {
        const QStringList absaetze = peers::strings(d["paragraphs"]);
        for (const Werteliste& l : w.gefuellt)
            for (const edk::certdesk::Wertepaar& p : l)
                for (const QString& zeile : p.wert.split(QStringLiteral("\r\n")))
                    if (!zeile.trimmed().isEmpty()) {
                        EXPECT_FALSE(absaetze.filter(zeile).isEmpty())
                            << p.name.toStdString() << " = " << zeile.toStdString();
                    }
        for (const QString& a : absaetze)
            EXPECT_FALSE(a.contains(QStringLiteral("  "))) << "double blank: " << a.toStdString();
        for (const QJsonValue& t : d["tables"].toArray())
            for (const QJsonValue& r : t.toArray())
                for (const QJsonValue& c : r.toArray()) {
                    const QString zelle = c.toString();
                    EXPECT_FALSE(zelle.contains(QStringLiteral("\n\n")) ||
                                 zelle.startsWith(QLatin1Char('\n')) ||
                                 zelle.endsWith(QLatin1Char('\n')))
                        << "empty line: " << zelle.toStdString();
                }
    }
};

TEST_F(DocsProof, MinutesCertificatesAndNoticesFromTheShippedTemplates)
{
    QTemporaryDir pdfOrdner;
    struct Fall {
        FormularArt art;
        bool teil2;
        const char* kopf; // the head of the last column of the widest table
    } faelle[] = {
        {FormularArt::Zeugnis, true, "NW"},
        {FormularArt::Niederschrift, true, "NW"},
        {FormularArt::Zeugnis, false, "Note"},
        {FormularArt::Niederschrift, false, "Note"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(
            QStringLiteral("%1 Teil %2").arg(int(f.art)).arg(f.teil2 ? 2 : 1).toStdString());
        const QString doc = lauf(f.art, f.teil2, static_cast<int>(alle.size()));
        ASSERT_FALSE(doc.isEmpty());
        const QJsonObject d = lies(doc);
        ASSERT_FALSE(d.isEmpty());
        pruefeDocx(d);

        const QStringList bereiche = {"Kundenauftrag", "Systementwurf",
                                      "Funktions- und Systemanalyse",
                                      "Wirtschafts- und Sozialkunde"};
        if (f.art == FormularArt::Zeugnis && f.teil2) {
            // The notices (the failed candidates in list order): the parts apart from the cross
            // column, a cross for each area passed, none for an area failed.
            const std::vector<QJsonArray> teile = tabellen(d, {"Teil", "Prozent", "Note"});
            const std::vector<QJsonArray> kreuzTabellen =
                tabellen(d, {"Prüfungsbereich Teil 2", "Prozent", "Note", "NW"});
            ASSERT_EQ(teile.size(), 3u);
            ASSERT_EQ(kreuzTabellen.size(), 3u);
            std::vector<QStringList> kreuze;
            for (const QJsonArray& t : kreuzTabellen) {
                QStringList spalte;
                for (const QString& b : bereiche)
                    spalte << zeile(t, b).value(3);
                kreuze.push_back(spalte);
            }
            EXPECT_EQ(kreuze[0], QStringList({"X", "X", "X", ""})); // failed one area
            EXPECT_EQ(kreuze[1], QStringList({"", "", "", ""}));    // failed everything
            EXPECT_EQ(kreuze[2], QStringList({"X", "X", "X", ""})); // both parts "ausreichend"
            EXPECT_EQ(zeile(teile[2], "Teil 1"), QStringList({"Teil 1", "60", "ausreichend"}));
            EXPECT_EQ(zeile(teile[2], "Teil 2"), QStringList({"Teil 2", "55", "ausreichend"}));
        }
        if (f.art == FormularArt::Niederschrift && f.teil2) {
            // The minutes of the same candidate (the fifth): each area's result in the area's
            // own row, its cross as on the notice; the oral rows hold no result and no mark.
            const std::vector<QJsonArray> punkte =
                tabellen(d, {"Bereich", "Pr. 1", "Pr. 2", "Pr. 3", "Sum.", "Fakt.", "Pkt.", "%",
                             "Gew.", "Ant.", "Note", "NW"});
            ASSERT_EQ(punkte.size(), alle.size());
            const QJsonArray& t = punkte[4];
            const double prozent[] = {55, 65, 60, 40};
            for (int a = 0; a < 4; ++a) {
                const QStringList z = zeile(t, bereiche[a]);
                ASSERT_EQ(z.size(), 12) << bereiche[a].toStdString();
                EXPECT_EQ(z[7], zahl(prozent[a])) << bereiche[a].toStdString();
                EXPECT_EQ(z[10], ziffer(prozent[a])) << bereiche[a].toStdString();
                EXPECT_EQ(z[11], a < 3 ? "X" : "") << bereiche[a].toStdString();
            }
            for (const QJsonValue& r : t) {
                const QJsonArray cells = r.toArray();
                if (cells[0].toString() != QStringLiteral("mündlich"))
                    continue;
                for (int c = 7; c < 11; ++c) {
                    EXPECT_EQ(cells[c].toString().trimmed(), "") << c;
                }
                EXPECT_EQ(cells[11].toString(), QStringLiteral("\u2013"));
            }
            EXPECT_EQ(zeile(t, "Teil 1").value(11), "X");
        }
        if (f.art == FormularArt::Niederschrift && !f.teil2) {
            // Each area's row carries its name, and each line it sums up stands below it with
            // its share and its own points, as in the Teil-2 minutes.
            const std::vector<QJsonArray> punkte =
                tabellen(d, {"Aufgabe", "Pr. 1", "Pr. 2", "Pr. 3", "Summe", "Faktor", "Punkte",
                             "Max.", "Prozent", "Note"});
            ASSERT_EQ(punkte.size(), alle.size());
            for (size_t i = 0; i < alle.size(); ++i) {
                SCOPED_TRACE(alle[i].name.toStdString());
                QStringList erwartet{"Aufgabe"};
                for (int g = 1; g <= 5; ++g)
                    erwartet << QString::fromUtf8(kTeil1Bereiche[g - 1])
                             << teil1Linien(g).join(QStringLiteral(" | "));
                erwartet << "Teil 1";
                QStringList gelesen;
                for (const QJsonValue& r : punkte[i])
                    gelesen << r.toArray()
                                   .first()
                                   .toString()
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .join(QStringLiteral(" | "));
                EXPECT_EQ(gelesen, erwartet);
                const double p = alle[i].teil1[1];
                const QStringList montage = zeile(punkte[i], "Montage");
                const QStringList linien = zeile(punkte[i], "Schriftlich 60 %\nPraktisch 40 %");
                ASSERT_GE(linien.size(), 5);
                EXPECT_EQ(linien[1], zahl(p) + "\n" + zahl(p));
                EXPECT_EQ(linien[3], zahl(p) + "\n" + zahl(p - 2));
                EXPECT_EQ(linien[4], zahl(3 * p) + "\n" + zahl(3 * p - 3));
                EXPECT_FALSE(montage.isEmpty());
            }
        }

        // On the page: the head of the last column and each candidate's last grade.
        if (!peers::haveOffice())
            continue;
        const QString text = pdfText(doc, pdfOrdner.path());
        ASSERT_FALSE(text.isEmpty()) << doc.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(f.kopf))) << text.toStdString();
        for (const Werteliste& l : w.gefuellt) {
            const QString letzte = [&] {
                for (auto it = l.rbegin(); it != l.rend(); ++it)
                    if (it->name.startsWith(QLatin1String("N")) && !it->wert.trimmed().isEmpty())
                        return it->wert;
                return QString();
            }();
            ASSERT_FALSE(letzte.isEmpty());
            EXPECT_TRUE(text.contains(letzte)) << letzte.toStdString();
        }
    }
}

// The "NW" column of the Teil-2 minutes against its legend, with the marks the grading gives:
// read by row label with python-docx for a candidate who passed, one who failed with both parts
// "ausreichend" (Teil 1 marked, Teil 2 a row without marks), one whose Kundenauftrag failed while
// a 5 in area 3 is made good by the others, and one without any Teil-1 points.
class MinutesMarks : public ErsterStart
{
  public:
    struct Kandidat {
        const char* name;
        bool bestanden;
        int ka, se, fa, wiso; // percent of every examiner in the four areas
        int teil1;            // the Teil-1 percentage
        QStringList nw;       // NW of the Kundenauftrag, areas 2 to 4 and Teil 1
    };

    // The weighting of 2024SO as a fresh installation writes it, one task line an area (the
    // Kundenauftrag at 70 with the Fachgespräch at 30), but for Systementwurf with two lines:
    // "Schriftlich" at 60 and "Praktisch" at 40.
    void wichtung()
    {
        const QString file = dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF");
        QDir().mkpath(dp + QStringLiteral("2024SO"));
        ASSERT_TRUE(
            testsupport::context().engine().create(file, tables::DBSTRUC_WICHTUNG(), false));
        append(file, {{"VO", "VO2021"},
                      {"TEIL", "2"},
                      {"KZ", "1"},
                      {"FG2", "30"},
                      {"GT1", "Kundenauftrag"},
                      {"GW1", "36"},
                      {"U11", "1"},
                      {"B11", "Schriftlich"},
                      {"G11", "70"},
                      {"GT2", "Entwurf"},
                      {"GW2", "12"},
                      {"U21", "1"},
                      {"B21", "Schriftlich"},
                      {"G21", "60"},
                      {"U22", "2"},
                      {"B22", "Praktisch"},
                      {"G22", "40"},
                      {"GT3", "Analyse"},
                      {"GW3", "12"},
                      {"U31", "1"},
                      {"B31", "Schriftlich"},
                      {"G31", "100"},
                      {"GT4", "WiSo"},
                      {"GW4", "10"},
                      {"U41", "1"},
                      {"B41", "Schriftlich"},
                      {"G41", "100"}});
    }

    // A packed area: three examiners' points on the first two task lines, the Fachgespräch's
    // for the Kundenauftrag, the area weight where the capture stores it.
    static QString bereich(int p, const QString& gewicht, bool fachgespraech)
    {
        QString s = QStringLiteral("%1%1%1%1%1%1").arg(p, 3);
        s = s.leftJustified(45);
        if (fachgespraech)
            s += QStringLiteral("%1%1%1").arg(p, 3);
        s = s.leftJustified(63) + (fachgespraech ? QStringLiteral("TF") : QStringLiteral("FF"));
        return s.leftJustified(91) + gewicht.rightJustified(8);
    }

    // The candidates of both tests: passed, failed, failed with an area made good by the others,
    // failed without Teil-1 points.
    static inline const Kandidat alle[] = {
        {"Gut, Anna", true, 90, 90, 90, 90, 90, {"", "", "", "", ""}},
        {"Vier, Paula", false, 60, 70, 40, 40, 60, {"X", "X", "", "", "X"}},
        {"Ausgleich, Otto", false, 45, 80, 45, 70, 70, {"", "X", "X", "X", "X"}},
        {"Null, Dieter", false, 20, 15, 25, 10, 0, {"", "", "", "", ""}},
    };

    // The weighting and the candidates' records, graded by the print run itself.
    void datenAnlegen()
    {
        wichtung();
        std::vector<uint32_t> saetze;
        for (const Kandidat& k : alle)
            saetze.push_back(kandidat({{"NAME", QString::fromUtf8(k.name)},
                                       {"ANREDE", "Frau"},
                                       {"BERUF", "1"},
                                       {"VERSION", "VO2021"},
                                       {"JAHR_G", "2024SO"},
                                       {"OK", k.bestanden ? "T" : "F"},
                                       {"PP100", QString::number(k.teil1)},
                                       {"PP", edk::formatPlain(k.teil1 * 0.3)},
                                       {"PP_G", "1"},
                                       {"G1_G", bereich(k.ka, "36", true)},
                                       {"G2_G", bereich(k.se, "12", false)},
                                       {"G3_G", bereich(k.fa, "12", false)},
                                       {"G4_G", bereich(k.wiso, "10", false)}}));
        w.echteBewertung = true;
        w.liste_aus(saetze);
    }
};

TEST_F(MinutesMarks, NwColumnAgreesWithItsLegendForEveryRowOfEveryCandidate)
{
    datenAnlegen();
    const QString doc = lauf(FormularArt::Niederschrift, true, 4);
    ASSERT_FALSE(doc.isEmpty());
    const QJsonObject d = lies(doc);
    const std::vector<QJsonArray> tabellen_ =
        tabellen(d, {"Bereich", "Pr. 1", "Pr. 2", "Pr. 3", "Sum.", "Fakt.", "Pkt.", "%", "Gew.",
                     "Ant.", "Note", "NW"});
    ASSERT_EQ(tabellen_.size(), std::size(alle));

    // The legend says what the marks mean, and that they stand on failed candidates only.
    const QStringList absaetze = peers::strings(d["paragraphs"]);
    EXPECT_FALSE(absaetze
                     .filter(QStringLiteral("NW wird nur bei nicht bestandener Prüfung "
                                            "ausgefüllt: X = mindestens ausreichend"))
                     .isEmpty());
    EXPECT_TRUE(absaetze.filter(QStringLiteral("NW = mindestens ausreichend")).isEmpty());

    const QStringList markiert = {"Kundenauftrag", "Systementwurf", "Funktions- und Systemanalyse",
                                  "Wirtschafts- und Sozialkunde", "Teil 1"};
    for (size_t i = 0; i < std::size(alle); ++i) {
        const Kandidat& k = alle[i];
        SCOPED_TRACE(k.name);
        QStringList nw, zeilen;
        for (const QJsonValue& r : tabellen_[i]) {
            QStringList cells;
            for (const QJsonValue& c : r.toArray())
                cells << c.toString().trimmed();
            if (cells.first() == QLatin1String("Bereich"))
                continue;
            zeilen << cells.first() + QStringLiteral(" (") + cells[10] + QStringLiteral(") → ") +
                          cells[11];
            if (markiert.contains(cells.first()))
                nw << cells[11];
            else
                EXPECT_EQ(cells[11], QStringLiteral("\u2013")) << cells.first().toStdString();
        }
        EXPECT_EQ(nw, k.nw) << zeilen.join(QStringLiteral("; ")).toStdString();
    }
    // The case of the report: Teil 1 and Teil 2 both "4", the one marked, the other a row
    // without marks.
    EXPECT_EQ(zeile(tabellen_[1], "Teil 1").mid(10), QStringList({"4", "X"}));
    EXPECT_EQ(zeile(tabellen_[1], "Teil 2").mid(10), QStringList({"4", "\u2013"}));
}

// The notice of a failed candidate and the minutes say the same about the same cross: read with
// python-docx, the notice's NW column carries the grading's mark for every area (also an area
// made good by the others although graded "mangelhaft"), its legend says so in the words of the
// minutes' legend, and a passed candidate's certificate has neither the column nor the legend.
TEST_F(MinutesMarks, NoticeCrossesAndLegendSayWhatTheMinutesSay)
{
    datenAnlegen();
    const QString niederschrift = lauf(FormularArt::Niederschrift, true, 4);
    ASSERT_FALSE(niederschrift.isEmpty());
    const QString bescheide = lauf(FormularArt::Zeugnis, true, 4);
    ASSERT_FALSE(bescheide.isEmpty());
    const QJsonObject n = lies(niederschrift);
    const QJsonObject b = lies(bescheide);

    // The sentence that says what X and an empty cell mean, as each paper words it.
    const auto bedeutung = [](const QJsonObject& d) {
        QStringList saetze;
        static const QRegularExpression satz(QStringLiteral("X = [^;]*; leer = [^;.]*"));
        for (const QString& p : peers::strings(d["paragraphs"])) {
            const QRegularExpressionMatch m = satz.match(p);
            if (m.hasMatch())
                saetze << m.captured(0);
        }
        return saetze;
    };
    QStringList imProtokoll = bedeutung(n);
    ASSERT_EQ(imProtokoll.size(), 4) << "one legend on each candidate's minutes";
    imProtokoll.removeDuplicates();
    const QStringList imBescheid = bedeutung(b);
    EXPECT_EQ(imBescheid.size(), 3) << "one legend on each failed candidate's notice";
    for (const QString& s : imBescheid)
        EXPECT_EQ(s, imProtokoll.first());
    for (const QString& p : peers::strings(b["paragraphs"]))
        EXPECT_FALSE(p.contains(QStringLiteral("die mindestens mit"))) << p.toStdString();

    // The notices stand in list order for the failed candidates; the passed one's certificate
    // carries no cross column.
    const std::vector<QJsonArray> kreuzTabellen =
        tabellen(b, {"Prüfungsbereich Teil 2", "Prozent", "Note", "NW"});
    ASSERT_EQ(kreuzTabellen.size(), 3u);
    const QStringList bereiche = {"Kundenauftrag", "Systementwurf", "Funktions- und Systemanalyse",
                                  "Wirtschafts- und Sozialkunde"};
    size_t t = 0;
    for (const Kandidat& k : alle) {
        SCOPED_TRACE(k.name);
        if (k.bestanden)
            continue;
        QStringList nw, noten;
        for (const QString& bereich : bereiche) {
            const QStringList z = zeile(kreuzTabellen[t], bereich);
            ASSERT_EQ(z.size(), 4) << bereich.toStdString();
            noten << z[2];
            nw << z[3];
        }
        EXPECT_EQ(nw, k.nw.mid(0, 4)) << noten.join(QStringLiteral(", ")).toStdString();
        ++t;
    }
    // The balanced area of the report: "mangelhaft" and still crossed, as the legend says.
    EXPECT_EQ(zeile(kreuzTabellen[1], "Funktions- und Systemanalyse"),
              QStringList({"Funktions- und Systemanalyse", "45", "mangelhaft", "X"}));
}

// The Teil-2 minutes read with python-docx: each area opens with its own bold result row and the
// rows with the examiners' points follow it, a row names every task line of the area with its
// share (Systementwurf: "Schriftlich 60 %" and "Praktisch 40 %") above the written row that
// sums them up, and the grade cell of "Teil 2" holds the grade for every candidate, passed or
// failed.
TEST_F(MinutesMarks, AreasStandUnderTheirResultRowWithEveryLineAndItsShare)
{
    datenAnlegen();
    const QString doc = lauf(FormularArt::Niederschrift, true, 4);
    ASSERT_FALSE(doc.isEmpty());
    const std::vector<QJsonArray> punkte =
        tabellen(lies(doc), {"Bereich", "Pr. 1", "Pr. 2", "Pr. 3", "Sum.", "Fakt.", "Pkt.", "%",
                             "Gew.", "Ant.", "Note", "NW"});
    ASSERT_EQ(punkte.size(), std::size(alle));
    const QStringList folge = {
        "Bereich",
        "Kundenauftrag",
        "Arbeitsaufgabe",
        "Fachgespräch",
        "Systementwurf",
        "Schriftlich 60 % | Praktisch 40 %",
        "schriftlich gesamt",
        "mündlich",
        "Funktions- und Systemanalyse",
        "Schriftlich 100 %",
        "schriftlich gesamt",
        "mündlich",
        "Wirtschafts- und Sozialkunde",
        "Schriftlich 100 %",
        "schriftlich gesamt",
        "mündlich",
        "Bereiche 2 bis 4",
        "Teil 2",
        "Teil 1",
        "Gesamtergebnis",
    };
    static const QRegularExpression note(QStringLiteral("^[1-6]$"));
    for (size_t i = 0; i < std::size(alle); ++i) {
        SCOPED_TRACE(alle[i].name);
        QStringList bezeichnungen;
        for (const QJsonValue& r : punkte[i]) {
            QStringList zeilen = r.toArray().first().toString().split(QLatin1Char('\n'));
            for (QString& z : zeilen)
                z = z.trimmed();
            zeilen.removeAll(QString());
            bezeichnungen << zeilen.join(QStringLiteral(" | "));
        }
        EXPECT_EQ(bezeichnungen, folge);
        const QString teil2Note = zeile(punkte[i], "Teil 2").value(10);
        EXPECT_TRUE(note.match(teil2Note).hasMatch()) << teil2Note.toStdString();
    }
}

// Every task line of an area stands on the minutes with its own designation, share and
// examiners' points, each on a text line of its own, above the written row that holds what the
// lines give together (read with python-docx): Systementwurf with "Schriftlich 60 %" given 80,
// 70 and 90 and "Praktisch 40 %" given 50, 40 and 60 by examiners 1 to 3.
TEST_F(MinutesMarks, EveryTaskLineOfAnAreaShowsItsOwnPoints)
{
    wichtung();
    QString entwurf = QStringLiteral(" 80 70 90 50 40 60").leftJustified(63) + QStringLiteral("FF");
    entwurf = entwurf.leftJustified(91) + QStringLiteral("12").rightJustified(8);
    w.echteBewertung = true;
    w.liste_aus({kandidat({{"NAME", "Linie, Lea"},
                           {"ANREDE", "Frau"},
                           {"BERUF", "1"},
                           {"VERSION", "VO2021"},
                           {"JAHR_G", "2024SO"},
                           {"OK", "T"},
                           {"PP100", "80"},
                           {"PP", "24"},
                           {"PP_G", "1"},
                           {"G1_G", bereich(80, "36", true)},
                           {"G2_G", entwurf},
                           {"G3_G", bereich(75, "12", false)},
                           {"G4_G", bereich(90, "10", false)}})});
    const QString doc = lauf(FormularArt::Niederschrift, true, 1);
    ASSERT_FALSE(doc.isEmpty());
    const std::vector<QJsonArray> punkte =
        tabellen(lies(doc), {"Bereich", "Pr. 1", "Pr. 2", "Pr. 3", "Sum.", "Fakt.", "Pkt.", "%",
                             "Gew.", "Ant.", "Note", "NW"});
    ASSERT_EQ(punkte.size(), 1u);
    // The rows below an area's result row, as text lines: designation, examiners 1 to 3, sum,
    // factor and weighted points.
    const auto unter = [&](const QString& bereich, int abstand) {
        const QJsonArray rows = punkte[0];
        for (qsizetype i = 0; i + abstand < rows.size(); ++i) {
            if (rows[i].toArray().first().toString().trimmed() != bereich)
                continue;
            QStringList zellen;
            const QJsonArray r = rows[i + abstand].toArray();
            for (int c = 0; c < 7; ++c)
                zellen << r[c].toString().trimmed().replace(QLatin1Char('\n'),
                                                            QStringLiteral(" | "));
            return zellen;
        }
        return QStringList();
    };
    const struct {
        const char* bereich;
        int abstand;
        QStringList zellen;
    } faelle[] = {
        {"Systementwurf",
         1,
         {"Schriftlich 60 % | Praktisch 40 %", "80,00 | 50,00", "70,00 | 40,00", "90,00 | 60,00",
          "240,00 | 150,00", "", ""}},
        {"Systementwurf",
         2,
         {"schriftlich gesamt", "68,00", "58,00", "78,00", "204,00", "1,00", "204,00"}},
        {"Funktions- und Systemanalyse",
         1,
         {"Schriftlich 100 %", "75,00", "75,00", "75,00", "225,00", "", ""}},
        {"Funktions- und Systemanalyse",
         2,
         {"schriftlich gesamt", "75,00", "75,00", "75,00", "225,00", "1,00", "225,00"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.bereich);
        EXPECT_EQ(unter(QString::fromUtf8(f.bereich), f.abstand), f.zellen);
    }
}
