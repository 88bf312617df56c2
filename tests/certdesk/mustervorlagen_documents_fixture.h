// The documents a board hands out, end to end: the shared set-up. A data path that gets the
// sample templates the way a first start lays them down, candidates of both parts, and the
// readers of the documents (python-docx, pdftotext).
#pragma once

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

namespace musterdocs
{

inline QString zahl(double v)
{
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}
inline QString ziffer(double p)
{
    return QString::number(p >= 92 ? 1 : p >= 81 ? 2 : p >= 67 ? 3 : p >= 50 ? 4 : p >= 30 ? 5 : 6);
}
inline QString notentext(double p)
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

inline double mittel(const double* p, int n)
{
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += p[i];
    return s / n;
}

inline edk::Matrixzeile leer(const QString& titel)
{
    edk::Matrixzeile z;
    z.fill(QStringLiteral(" "));
    z[0] = titel;
    return z;
}
inline void setze(edk::Matrixzeile& z, int spalte, const QString& wert)
{
    z[static_cast<size_t>(spalte - 1)] = wert;
}
inline void ergebnis(edk::Matrixzeile& z, double p, const QString& gewicht)
{
    setze(z, 12, zahl(p));
    setze(z, 13, ziffer(p));
    setze(z, 14, notentext(p));
    setze(z, 15, p >= 50 ? QStringLiteral("X") : QStringLiteral(" "));
    setze(z, 16, gewicht);
}
inline void punkte(edk::Matrixzeile& z, double p)
{
    for (int c = 2; c <= 5; ++c)
        setze(z, c, zahl(p));
    setze(z, 6, QStringLiteral("1,00"));
    setze(z, 7, zahl(p));
    setze(z, 13, ziffer(p));
}

// The result matrix of Teil 2 as the grading hands it to certdesk (rows 1 to 13).
inline edk::Ergebnismatrix teil2Matrix(const Kandidat& k)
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
inline QStringList teil1Linien(int g)
{
    return g == 2 ? QStringList{"Schriftlich 60 %", "Praktisch 40 %"}
                  : QStringList{"Schriftlich 100 %"};
}

// The result matrix of Teil 1 (rows 1 to 11) with each area's lines and their points.
inline edk::Ergebnismatrix teil1Matrix(const Kandidat& k)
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

    void echt(tables::Db& db, bool zeugnis)
    {
        const edk::certdesk::Kandidatensatz satz(db);
        // Graded from the data path's weighting table, or the stand-in matrix of the candidate.
        const edk::Ergebnismatrix m = [&] {
            if (echteBewertung)
                return ausgabematrix(db, LGP_, zeit);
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
    void DRUCK_NIEDERSCHRIFT(tables::Db& satz) override { echt(satz, false); }
    void DRUCK_ZEUGNIS(tables::Db& satz) override { echt(satz, true); }
};

// Paragraphs (also those in table cells) and the tables' cells of a DOCX, read with python-docx.
inline QJsonObject lies(const QString& file)
{
    return peers::pythonJson(
               QStringLiteral(
                   "import docx,json,sys\n"
                   "d=docx.Document(sys.argv[1])\n"
                   "paras=[p.text for p in d.paragraphs]\n"
                   "m=[[round(x.mm*10) for x in (s.left_margin,s.top_margin,s.right_margin,"
                   "s.bottom_margin)] for s in d.sections]\n"
                   "tables=[]\n"
                   "for t in d.tables:\n"
                   "  rows=[[c.text for c in r.cells] for r in t.rows]\n"
                   "  tables.append(rows)\n"
                   "  paras+=[p.text for r in t.rows for c in r.cells for p in c.paragraphs]\n"
                   "print(json.dumps({'paragraphs':paras,'tables':tables,'margins':m}))\n"),
               {file})
        .object();
}

// The cells of the first row of `table` whose first cell reads `label`; empty when none does.
inline QStringList zeile(const QJsonArray& table, const QString& label)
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
inline std::vector<QJsonArray> tabellen(const QJsonObject& d, const QStringList& head)
{
    std::vector<QJsonArray> out;
    for (const QJsonValue& t : d["tables"].toArray())
        if (zeile(t.toArray(), head.first()) == head)
            out.push_back(t.toArray());
    return out;
}

inline QString pdfText(const QString& pdf)
{
    if (pdf.isEmpty())
        return {};
    QString text;
    testsupport::runProgram(QStringLiteral("pdftotext"),
                            {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text);
    return text;
}

} // namespace musterdocs

using namespace musterdocs;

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
