// The marks of minutes and notices read back with python-docx: the NW column and its legend for
// every row, the notice's crosses, and every area with its task lines and their shares.
#include "mustervorlagen_documents_fixture.h"
#include "support/bestandene_teile.h"

// A candidate's record as the print run reads it: a passed one with the stored Teil-2 results
// and credit of a pass (the run goes by them, not by the flag OK), its flag set either way.
static Felder bestanden(bool ja, Felder f)
{
    if (ja) {
        f["PP_G"] = QString();
        testsupport::alsBestandenGespeichert(f);
    }
    f["OK"] = ja ? "T" : "F";
    return f;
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
            saetze.push_back(
                kandidat(bestanden(k.bestanden, {{"NAME", QString::fromUtf8(k.name)},
                                                 {"ANREDE", "Frau"},
                                                 {"BERUF", "1"},
                                                 {"VERSION", "VO2021"},
                                                 {"JAHR_G", "2024SO"},
                                                 {"PP100", QString::number(k.teil1)},
                                                 {"PP", edk::formatPlain(k.teil1 * 0.3)},
                                                 {"PP_G", "1"},
                                                 {"G1_G", bereich(k.ka, "36", true)},
                                                 {"G2_G", bereich(k.se, "12", false)},
                                                 {"G3_G", bereich(k.fa, "12", false)},
                                                 {"G4_G", bereich(k.wiso, "10", false)}})));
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
    w.liste_aus({kandidat(bestanden(true, {{"NAME", "Linie, Lea"},
                                           {"ANREDE", "Frau"},
                                           {"BERUF", "1"},
                                           {"VERSION", "VO2021"},
                                           {"JAHR_G", "2024SO"},
                                           {"PP100", "80"},
                                           {"PP", "24"},
                                           {"PP_G", "1"},
                                           {"G1_G", bereich(80, "36", true)},
                                           {"G2_G", entwurf},
                                           {"G3_G", bereich(75, "12", false)},
                                           {"G4_G", bereich(90, "10", false)}}))});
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
