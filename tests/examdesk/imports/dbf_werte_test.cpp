// The values of a chosen source record, held packed from the read of the source to the write of
// their row, come back as they were read: type, value, and an empty date or a null text as such.
#include "examdesk/imports/dbf/Dbfimport_Werte.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace edk::imports;

namespace
{

TEST(DbfWerte, PackedRecordValuesComeBackAsRead)
{
    const tables::Structure s = {
        {QStringLiteral("NAME"), 'C', 40, 0},    {QStringLiteral("LEER"), 'C', 10, 0},
        {QStringLiteral("NICHTS"), 'C', 5, 0},   {QStringLiteral("GEBDAT"), 'D', 8, 0},
        {QStringLiteral("OHNE"), 'D', 8, 0},     {QStringLiteral("PUNKTE"), 'N', 6, 2},
        {QStringLiteral("DRITTEL"), 'F', 20, 5}, {QStringLiteral("OK"), 'L', 1, 0},
        {QStringLiteral("NEIN"), 'L', 1, 0},     {QStringLiteral("NOTIZ"), 'M', 10, 0},
    };
    const std::vector<QVariant> werte = {
        QVariant(QStringLiteral("Jürgen Groß ½ ")),
        QVariant(QStringLiteral("")),
        QVariant(QString()),
        QVariant(QDate(1999, 2, 28)),
        QVariant(QDate()),
        QVariant(-12.75),
        QVariant(1.0 / 3.0),
        QVariant(true),
        QVariant(false),
        QVariant(QStringLiteral("Zeile 1\r\nZeile 2")),
    };
    const std::vector<QVariant> zurueck = entpacken(s, packen(s, werte));
    ASSERT_EQ(zurueck.size(), werte.size());
    for (size_t k = 0; k < werte.size(); ++k) {
        SCOPED_TRACE(s[k].name.toStdString());
        EXPECT_EQ(zurueck[k].metaType(), werte[k].metaType());
        EXPECT_EQ(zurueck[k], werte[k]);
        if (werte[k].metaType() == QMetaType::fromType<QString>()) {
            EXPECT_EQ(zurueck[k].toString().isNull(), werte[k].toString().isNull());
        } else if (werte[k].metaType() == QMetaType::fromType<QDate>()) {
            EXPECT_EQ(zurueck[k].toDate().isNull(), werte[k].toDate().isNull());
        }
    }
}

} // namespace
