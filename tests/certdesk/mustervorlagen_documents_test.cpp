// The documents a board hands out, end to end: a data path that gets the sample templates the way
// a first start lays them down (registered, nothing done by hand), four candidates of both parts
// (passed well, passed barely, failed one area, failed everything), and minutes, certificates and
// notices made by the print run with the real value lists. Each document is read with python-docx
// (every value, the crosses of the notice, no double blank, no empty line) and, converted to PDF
// by LibreOffice, with pdftotext (the last column and the last grade are on the page, every word
// inside the document's margins).
#include "mustervorlagen_documents_fixture.h"
#include "support/bestandene_teile.h"
#include "support/pdf_probe.h"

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
            // A passed candidate holds the stored Teil-2 results of a pass: the run goes by them.
            if (k.bestanden)
                testsupport::alsBestandenGespeichert(f);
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
    const auto spur = [](const Fall& f) {
        return QStringLiteral("%1 Teil %2").arg(int(f.art)).arg(f.teil2 ? 2 : 1).toStdString();
    };
    // Each document (a copy under a name of its own) with what python-docx read of it, and the
    // lists of values its run filled.
    QStringList docs;
    std::vector<QJsonObject> gelesen;
    std::vector<std::vector<Werteliste>> gefuellt;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(spur(f));
        const QString doc = lauf(f.art, f.teil2, static_cast<int>(alle.size()));
        ASSERT_FALSE(doc.isEmpty());
        const QJsonObject d = lies(doc);
        ASSERT_FALSE(d.isEmpty());
        pruefeDocx(d);
        docs << pdfOrdner.filePath(
            QStringLiteral("%1_%2").arg(docs.size()).arg(QFileInfo(doc).fileName()));
        ASSERT_TRUE(QFile::copy(doc, docs.back()));
        gelesen.push_back(d);
        gefuellt.push_back(w.gefuellt);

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
    }

    // On the page: the head of the last column and each candidate's last grade. The documents go
    // to PDF with one start of LibreOffice.
    if (!peers::haveOffice())
        return;
    const QStringList pdfs = peers::officeConvertAll(docs, QStringLiteral("pdf"),
                                                     QStringLiteral("pdf"), pdfOrdner.path());
    for (size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        SCOPED_TRACE(spur(f));
        const QJsonObject& d = gelesen[i];
        const QString& pdf = pdfs[qsizetype(i)];
        const QString text = pdfText(pdf);
        ASSERT_FALSE(text.isEmpty()) << docs[qsizetype(i)].toStdString();
        // Every word of every page inside the paper less the document's own margins (half a
        // millimetre of tolerance).
        const QJsonArray raender = d["margins"].toArray();
        ASSERT_FALSE(raender.isEmpty());
        for (const QJsonValue& r : raender) {
            EXPECT_EQ(r.toArray(), raender.first().toArray()) << "one margin for every section";
        }
        const QJsonArray rand = raender.first().toArray();
        const pdfprobe::Layout layout = pdfprobe::read(pdf);
        ASSERT_TRUE(layout.ok) << layout.error.toStdString();
        ASSERT_FALSE(layout.words.empty());
        int aussen = 0;
        for (const pdfprobe::Box& wort : layout.words) {
            const QSizeF papier = layout.pages.at(static_cast<size_t>(wort.page - 1));
            const QRectF innen(
                QPointF(rand[0].toInt(), rand[1].toInt()),
                QPointF(papier.width() - rand[2].toInt(), papier.height() - rand[3].toInt()));
            const bool drin = wort.xMin >= innen.left() - 5 && wort.yMin >= innen.top() - 5 &&
                              wort.xMax <= innen.right() + 5 && wort.yMax <= innen.bottom() + 5;
            if (!drin && ++aussen <= 5)
                ADD_FAILURE() << "page " << wort.page << ": \"" << wort.text.toStdString()
                              << "\" at " << wort.xMin << "," << wort.yMin << " to " << wort.xMax
                              << "," << wort.yMax;
        }
        EXPECT_EQ(aussen, 0);
        EXPECT_TRUE(text.contains(QString::fromUtf8(f.kopf))) << text.toStdString();
        for (const Werteliste& l : gefuellt[i]) {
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

// Every document kind of both parts names each area the same way: in its area table, the areas
// stand in order under their own names (those of the group set-up for Teil 1), never as numbered
// tasks, and the minutes show below each area the lines it sums up.
TEST_F(DocsProof, EveryDocumentKindNamesItsAreasAlike)
{
    QStringList teil1;
    for (const char* b : kTeil1Bereiche)
        teil1 << QString::fromUtf8(b);
    const QStringList teil2 = {"Kundenauftrag", "Systementwurf", "Funktions- und Systemanalyse",
                               "Wirtschafts- und Sozialkunde"};
    const int bestanden = static_cast<int>(
        std::count_if(alle.begin(), alle.end(), [](const Kandidat& k) { return k.bestanden; }));
    struct Art {
        const char* name;
        FormularArt art;
        bool teil2;
        QStringList kopf; // the head row of the area table
        int tabellen;     // how many such tables the run's document holds
        bool linien;      // each area's lines below its name
    };
    const int n = static_cast<int>(alle.size());
    const Art arten[] = {
        {"certificate Teil 1", FormularArt::Zeugnis, false, {"Prüfungsbereich", "Note"}, n, false},
        {"minutes Teil 1",
         FormularArt::Niederschrift,
         false,
         {"Aufgabe", "Pr. 1", "Pr. 2", "Pr. 3", "Summe", "Faktor", "Punkte", "Max.", "Prozent",
          "Note"},
         n,
         true},
        {"certificate Teil 2",
         FormularArt::Zeugnis,
         true,
         {"Bereich", "Prozent", "Note"},
         bestanden,
         false},
        {"notice Teil 2 not passed",
         FormularArt::Zeugnis,
         true,
         {"Prüfungsbereich Teil 2", "Prozent", "Note", "NW"},
         n - bestanden,
         false},
        {"minutes Teil 2",
         FormularArt::Niederschrift,
         true,
         {"Bereich", "Pr. 1", "Pr. 2", "Pr. 3", "Sum.", "Fakt.", "Pkt.", "%", "Gew.", "Ant.",
          "Note", "NW"},
         n,
         false},
    };
    static const QRegularExpression nummeriert(QStringLiteral("^(Aufgabe|Bereich) \\d"));
    for (const Art& a : arten) {
        SCOPED_TRACE(a.name);
        const QString doc = lauf(a.art, a.teil2, n);
        ASSERT_FALSE(doc.isEmpty());
        const std::vector<QJsonArray> gefunden = tabellen(lies(doc), a.kopf);
        ASSERT_EQ(static_cast<int>(gefunden.size()), a.tabellen);
        const QStringList& namen = a.teil2 ? teil2 : teil1;
        for (const QJsonArray& t : gefunden) {
            QStringList erste; // the first cell of every row, its lines joined by " | "
            for (const QJsonValue& r : t)
                erste << r.toArray()
                             .first()
                             .toString()
                             .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                             .join(QStringLiteral(" | "));
            QStringList bereiche;
            for (int i = 0; i < erste.size(); ++i) {
                EXPECT_FALSE(nummeriert.match(erste[i]).hasMatch()) << erste[i].toStdString();
                const int g = static_cast<int>(namen.indexOf(erste[i]));
                if (g < 0)
                    continue;
                bereiche << erste[i];
                if (a.linien) {
                    EXPECT_EQ(erste.value(i + 1), teil1Linien(g + 1).join(QStringLiteral(" | ")))
                        << erste[i].toStdString();
                }
            }
            EXPECT_EQ(bereiche, namen);
        }
    }
}
