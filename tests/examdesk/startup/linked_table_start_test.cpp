// Starts of examdesk on a data path where a main table's name is a link that leads nowhere (a
// circle of three names, a link to a name that does not stand): the real start sequence,
// offscreen. The start ends at the table check with one box that names the table, the link and
// where it leads, and what to do about it; it never says the table cannot be found, and never
// offers to restore a backup over a data path whose only fault is a link.
#include "startup_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using startuptest::StartupTest;

TEST_F(StartupTest, ALinkThatLeadsNowhereAtAMainTableIsNamedAsALink)
{
    const QString data = dir(QStringLiteral("DATEN"));
    QDir().mkpath(data);
    installed(data);
    ASSERT_EQ(start(), 0) << boxes().toStdString();

    struct Case {
        const char* table;
        bool circle; // else: a link to a name that does not stand
        const char* told;
    };
    const Case cases[] = {
        {"PRUEFUNG.DBF", true, "im Kreis"},
        {"PARAM.DBF", true, "im Kreis"},
        {"PRUEFUNG.DBF", false, "gibt es nicht"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.circle ? " in a circle" : " to nothing"));
        const QString table = data + QString::fromLatin1(c.table);
        const QString kept = root.file(QStringLiteral("kept.DBF"));
        ASSERT_TRUE(QFile::rename(table, kept));
        const QString a = data + QStringLiteral("A.DBF"), b = data + QStringLiteral("B.DBF");
        if (c.circle) {
            ASSERT_TRUE(QFile::link(a, table));
            ASSERT_TRUE(QFile::link(b, a));
            ASSERT_TRUE(QFile::link(table, b));
        } else {
            ASSERT_TRUE(QFile::link(a, table));
        }

        ui->boxes.clear();
        EXPECT_EQ(start(), 19) << boxes().toStdString();
        EXPECT_FALSE(shown);
        const QString log = boxes();
        EXPECT_TRUE(ui->shown(QStringLiteral("Datenbank-Überprüfung"), table)) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Verknüpfung auf ") + a)) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.told))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Ersetzen Sie sie durch die Datei selbst")))
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("gefunden werden"))) << log.toStdString();
        EXPECT_FALSE(ui->shown(QStringLiteral("Serverpfad"))) << log.toStdString();
        EXPECT_TRUE(QFileInfo(table).isSymLink());

        for (const QString& f : {table, a, b})
            QFile::remove(f);
        ASSERT_TRUE(QFile::rename(kept, table));
    }
    ui->boxes.clear();
    EXPECT_EQ(start(), 0) << boxes().toStdString();
}
