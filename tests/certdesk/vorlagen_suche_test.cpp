// Template lookup in VORLAGEN and "Formular/": which row wins, which file is taken, and the one
// box each failure shows.
#include "certdesk/Vorlagen_Suche.h"
#include "druckausgabe_fixture.h"
#include "support/run_context.h"

using namespace docs;

// Each case fills the VORLAGEN table and "Formular/" afresh, runs one lookup, and checks both the
// returned name and the boxes shown. The helpers supply the files and the request; startDokument
// gets a test of its own, since it depends on files alone and reads no row.
class DocsLookup : public DocsFixture
{
  public:
    // Makes an empty file, which is enough because the expectations concern names, not content. A
    // failed ASSERT leaves only this helper, so the calling test runs on with the file missing.
    void datei(const QString& name)
    {
        QFile f(dp + QStringLiteral("Formular/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The trade area is fixed to "1", so only rows whose key begins with 1 can match in these
    // cases.
    edk::certdesk::VorlagenAnfrage anfrage(bool teil2, bool bestanden) const
    {
        return {dp, QStringLiteral("1"), testsupport::context().runTables().BERUFSLISTE, teil2,
                bestanden};
    }
};

TEST_F(DocsLookup, RowsFilesAndBoxes)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> zeilen; // DATEI, FACHB+ART
        QStringList dateien;                             // files in Formular/
        bool teil2, bestanden, zeugnis;
        QString ergebnis;
        // The caption must match exactly, while text may be just a fragment of the box, as in the
        // "Formular" case.
        QString caption, text; // the one box, when the result is empty
    };
    // The "Teil 1 certificate" box names the trade area, so this first built-in entry has to be
    // the one that "1" stands for in BERUFSLISTE.
    const QString area = tables::builtInBerufe().front().beruf;
    // The key is area, part, kind. Without zeugnis the kind is 1, so Teil 1 looks for "111". A
    // certificate is kind 2, or kind 3 for a failed Teil 2: there the lookup wants "123", and the
    // stored "122" gives the Hinweis box.
    const Case cases[] = {
        {"first row of a key wins",
         {{"erste.dotx", "122"}, {"zweite.dotx", "122"}},
         {"erste.dotx", "zweite.dotx"},
         true,
         true,
         true,
         "erste.dotx",
         "",
         ""},
        {"name shorter than the field, any case",
         {{"Meine.DOTX", "122"}},
         {"meine.dotx"},
         true,
         true,
         true,
         "Meine.DOTX",
         "",
         ""},
        {"dotx stored, dot present",
         {{"vorlage.dotx", "111"}},
         {"vorlage.DOT"},
         false,
         false,
         false,
         "vorlage.dot",
         "",
         ""},
        {"dot stored, dotx present",
         {{"vorlage.dot", "111"}},
         {"vorlage.dotx"},
         false,
         false,
         false,
         "vorlage.dotX",
         "",
         ""},
        {"neither ending, missing",
         {{"vorlage.doc", "111"}},
         {"vorlage.dotx"},
         false,
         false,
         false,
         "",
         "Fehler",
         "Kann die Dokumentenvorlage \r\nvorlage.doc\r\nnicht finden. Abbruch!"},
        {"leaving Formular counts as missing",
         {{"../VORLAGEN.DBF", "111"}},
         {},
         false,
         false,
         false,
         "",
         "Fehler",
         "nicht finden. Abbruch!"},
        {"Teil 1 certificate is kind 2",
         {{"z.dotx", "113"}},
         {"z.dotx"},
         false,
         false,
         true,
         "",
         "Hinweis",
         "Für den Fachbereich " + area +
             " ist für die Druckart\r\nTeil 1 Zeugnis\r\n"
             "keine Vorlagen-Datei vorhanden !"},
        {"Teil 2 failed is kind 3",
         {{"z.dotx", "122"}},
         {"z.dotx"},
         true,
         false,
         true,
         "",
         "Hinweis",
         "Teil 2  Zeugnis (nicht bestanden)\r\n"},
        {"empty table",
         {},
         {},
         true,
         true,
         true,
         "",
         "Hinweis",
         "Noch kein Datensatz in Tabelle VORLAGEN vorhanden !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of the previous case must be gone here, or the last case would not find an empty
        // table.
        bereite();
        ui->boxes.clear();
        // Splits the key after its first character: "122" becomes FACHB "1" and ART "22".
        for (const auto& [file, key] : c.zeilen)
            vorlage(QStringLiteral("Beschreibung"), file, key.left(1), key.mid(1));
        for (const QString& f : c.dateien)
            datei(f);
        const QString r = edk::certdesk::VORLAGEN(testsupport::context(), nullptr,
                                                  anfrage(c.teil2, c.bestanden), c.zeugnis);
        // The comparison is case-sensitive. The result keeps the stored spelling even if the disk
        // differs: "vorlage.dotx" with "vorlage.DOT" present gives "vorlage.dot", and a stored
        // "vorlage.dot" gains a capital "X".
        EXPECT_EQ(r, c.ergebnis);
        if (c.ergebnis.isEmpty()) {
            // Must be an ASSERT, because the next lines index boxes[0].
            ASSERT_EQ(ui->boxes.size(), 1u);
            EXPECT_EQ(ui->boxes[0].caption, c.caption);
            EXPECT_TRUE(ui->boxes[0].text.contains(c.text)) << ui->boxes[0].text.toStdString();
        } else {
            EXPECT_TRUE(ui->boxes.empty());
        }
    }
    // No table at all: OPENDB's box names the file.
    bereite();
    QFile::remove(dp + QStringLiteral("VORLAGEN.DBF"));
    ui->boxes.clear();
    EXPECT_TRUE(edk::certdesk::VORLAGEN(testsupport::context(), nullptr, anfrage(true, true), true)
                    .isEmpty());
    EXPECT_TRUE(ui->shown(QStringLiteral("Tabelle fehlt"),
                          QStringLiteral("VORLAGEN.DBF\r\nist nicht vorhanden !")))
        << ui->log().join("\n").toStdString();
}

TEST_F(DocsLookup, StartDocumentFollowsTheBoxes)
{
    // With the second argument false there is no start document; with it true, the third chooses
    // between Start.dotm and Start.dot.
    EXPECT_EQ(edk::certdesk::startDokument(dp, false, true), QString());
    EXPECT_EQ(edk::certdesk::startDokument(dp, true, true),
              dp + QStringLiteral("Formular/Start.dotm"));
    EXPECT_EQ(edk::certdesk::startDokument(dp, true, false),
              dp + QStringLiteral("Formular/Start.dot"));
    // Done last, since the checks above expect the old spelling. Here the name comes back as it is
    // spelled on disk.
    QFile::rename(dp + QStringLiteral("Formular/Start.dotm"),
                  dp + QStringLiteral("Formular/START.DOTM"));
    EXPECT_EQ(edk::certdesk::startDokument(dp, true, true),
              dp + QStringLiteral("Formular/START.DOTM"));
}
