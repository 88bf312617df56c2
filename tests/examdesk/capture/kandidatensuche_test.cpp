// The name search of the capture windows: its pick list shows the names in German order.
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture/Kandidatensuche.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QStringList>
#include <gtest/gtest.h>

// The pick list of a name search shows the names sharing the typed beginning in German order,
// although the name index holds them in byte order ("KRÜGER" before "KÖHLER"); the index file
// itself is left as it is.
TEST(Kandidatensuche, PickListOfANameSearchIsInGermanOrder)
{
    testsupport::TempDir dir;
    edk::RunContext& context = testsupport::context();
    const QString dbf = dir.path() + QStringLiteral("/PRUEFUNG.DBF");
    ASSERT_TRUE(context.engine().create(dbf, tables::DBSTRUC_PRUEFUNG(), true));
    auto db = context.engine().open(dbf, tables::Share::Exclusive);
    ASSERT_TRUE(db && db->isOpen());
    int pnr = 0;
    for (const char* name : {"Krüger", "Köhler", "Kaiser", "Kühn", "Kuhn"}) {
        ASSERT_TRUE(db->appendBlank());
        ASSERT_TRUE(db->putStr(QStringLiteral("NAME"), QString::fromUtf8(name)));
        ASSERT_TRUE(db->putStr(QStringLiteral("JAHR"), QStringLiteral("2024SO")));
        ASSERT_TRUE(db->putStr(QStringLiteral("PNR"), QString::number(++pnr)));
    }
    ASSERT_TRUE(
        db->createIndex(dir.path() + QStringLiteral("/INNR.CDX"), QStringLiteral("JAHR+PNR"), {}));
    ASSERT_TRUE(db->createIndex(dir.path() + QStringLiteral("/INNAME.CDX"),
                                QStringLiteral("Upper(NAME)"), {}));
    db->close();
    db = context.engine().open(dbf, tables::Share::Exclusive);
    ASSERT_GT(db->attachIndex(dir.path() + QStringLiteral("/INNR.CDX")), 0);
    ASSERT_GT(db->attachIndex(dir.path() + QStringLiteral("/INNAME.CDX")), 0);

    QStringList gezeigt;
    const int gewaehlt = edk::sucheKandidat(
        context, nullptr, *db, edk::kSucheTeil1, QStringLiteral("2024SO"), QStringLiteral("k"),
        QString(),
        [&](const QList<edk::AuswahlSpalte>&, const QList<QStringList>& rows, const QString&) {
            for (const QStringList& r : rows)
                gezeigt << r[1];
            return rows.last().last(); // Esc: the last row shown
        });
    EXPECT_EQ(gezeigt, (QStringList{"Kaiser", "Köhler", "Krüger", "Kuhn", "Kühn"}));
    EXPECT_EQ(gewaehlt, 4) << "the last row shown is Kühn's record";

    // The index keeps its byte order: walking it still meets KRÜGER before KÖHLER.
    QStringList indexFolge;
    db->setOrder(2);
    ASSERT_TRUE(db->seek(QStringLiteral("K")));
    for (; !db->eof(); db->skip())
        indexFolge << db->str(QStringLiteral("NAME")).trimmed();
    EXPECT_EQ(indexFolge, (QStringList{"Kaiser", "Krüger", "Kuhn", "Köhler", "Kühn"}));
    db->close();
}
