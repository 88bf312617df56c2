// The shipped sample templates against the value lists the print run fills: each template holds
// exactly the bookmarks of its form (plus "ORT"), and each table fits the page between the
// margins. Read with lxml (tests/fixtures/template_check.py).
#include "certdesk/Formularwerte.h"
#include "platform/wordproc/docx_peers.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

using namespace edk;
using namespace edk::certdesk;

namespace
{

class LeerSatz : public Satz
{
  public:
    QString text(const QString&) const override { return {}; }
    bool hasField(const QString&) const override { return true; }
};

QJsonObject pruefe(const QString& file)
{
    QString out;
    EXPECT_EQ(testsupport::runProgram(testsupport::systemPython(),
                                      {QStringLiteral(EDK_FIXTURES "/template_check.py"), file},
                                      &out),
              0)
        << out.toStdString();
    return QJsonDocument::fromJson(out.trimmed().toUtf8()).object();
}

QSet<QString> setOf(const QStringList& l)
{
    return QSet<QString>(l.begin(), l.end());
}

} // namespace

TEST(DocsTemplates, EachTemplateHoldsExactlyTheBookmarksItsRunFills)
{
    struct Fall {
        const char* datei;
        bool zeugnis, teil2, bestanden;
    } faelle[] = {
        {"Niederschrift_T1.dotx", false, false, false},
        {"Niederschrift_T2.dotx", false, true, false},
        {"Zeugnis_T1.dotx", true, false, false},
        {"Zeugnis.dotx", true, true, true},
        {"Zeugnis_nb.dotx", true, true, false},
    };
    const LeerSatz satz;
    const Ergebnismatrix matrix;
    for (const Fall& f : faelle) {
        const Formulardaten d{satz, matrix, f.teil2, f.bestanden, QStringLiteral("1"), {}};
        QSet<QString> erwartet{QStringLiteral("ORT")};
        for (const Wertepaar& p : f.zeugnis ? zeugnisWerte(d) : niederschriftWerte(d))
            erwartet << p.name;
        if (!f.zeugnis && f.teil2) { // passed and failed minutes fill the same names
            for (const Wertepaar& p : niederschriftWerte({satz, matrix, true, true, "1", {}}))
                EXPECT_TRUE(erwartet.contains(p.name)) << p.name.toStdString();
        }
        const QJsonObject vorlage = pruefe(peers::sample(QLatin1String(f.datei)));
        const QSet<QString> vorhanden = setOf(peers::strings(vorlage["bookmarks"]));
        // A name twice: only one place could receive the value.
        EXPECT_EQ(peers::strings(vorlage["duplicates"]), QStringList()) << f.datei;
        EXPECT_EQ(QStringList((erwartet - vorhanden).values()), QStringList())
            << f.datei << ": bookmarks missing in the template";
        EXPECT_EQ(QStringList((vorhanden - erwartet).values()), QStringList())
            << f.datei << ": bookmarks no run fills";
    }
}

TEST(DocsTemplates, EveryTableFitsThePageBetweenTheMargins)
{
    const QStringList dateien = QDir(QStringLiteral(EDK_SOURCE_DIR "/resources/program/Formular"))
                                    .entryList({QStringLiteral("*.dot*")}, QDir::Files);
    ASSERT_GE(dateien.size(), 6);
    for (const QString& datei : dateien) {
        const QJsonObject o = pruefe(peers::sample(datei));
        const int breite = o["text_width"].toInt();
        ASSERT_GT(breite, 0) << datei.toStdString();
        for (const QJsonValue& t : o["tables"].toArray())
            EXPECT_LE(t.toInt(), breite) << datei.toStdString();
    }
}

// A cross column ("NW") promises a mark: every bookmark in it must be
// one that the run fills with "X" when the grading marks every area (the grading sets marks in
// the area rows 4, 6, 8 and 10 only; the part rows' mark cells stay blank by design).
TEST(DocsTemplates, CrossColumnsHoldOnlyBookmarksThatCanReceiveACross)
{
    Ergebnismatrix matrix;
    for (int r = 1; r <= 13; ++r) {
        Matrixzeile z;
        z.fill(QStringLiteral("1"));
        z[14] = r == 4 || r == 6 || r == 8 || r == 10 ? QStringLiteral("X") : QStringLiteral(" ");
        matrix.zeilen.push_back(z);
    }
    const LeerSatz satz;
    const Formulardaten d{satz, matrix, true, false, QStringLiteral("1"), {}};
    QMap<QString, QString> werte;
    for (const Werteliste& l : {zeugnisWerte(d), niederschriftWerte(d)})
        for (const Wertepaar& p : l)
            werte[p.name] = p.wert;
    int spalten = 0;
    for (const char* datei : {"Zeugnis_nb.dotx", "Niederschrift_T2.dotx"}) {
        const QJsonObject vorlage = pruefe(peers::sample(QLatin1String(datei)));
        for (const QJsonValue& t : vorlage["cells"].toArray()) {
            const QJsonArray rows = t.toArray();
            const QJsonArray kopf = rows.first().toArray();
            for (int c = 0; c < kopf.size(); ++c) {
                const QString titel = kopf[c].toObject()["text"].toString();
                if (titel != QStringLiteral("NW"))
                    continue;
                ++spalten;
                for (int r = 1; r < rows.size(); ++r)
                    for (const QString& b :
                         peers::strings(rows[r].toArray()[c].toObject()["bookmarks"]))
                        EXPECT_EQ(werte.value(b), "X")
                            << datei << ": " << b.toStdString() << " in the row "
                            << rows[r].toArray()[0].toObject()["text"].toString().toStdString();
            }
        }
    }
    EXPECT_EQ(spalten, 2);
}
