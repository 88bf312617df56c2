/*
 * Turns the trade-area table into two lists kept in the run's shared tables, area names and folder
 * names, and answers lookups by area code from them. HOLEBERUFE fills the lists and first writes
 * the built-in areas when the table has no records. A code is a position counted from 1, so both
 * lists must keep the order of the table's records. Until the lists are filled, berufName gives
 * "unbekannt", while TAB_BERUF falls back on the built-in areas. HOLETABELLEN does not use the
 * lists; it selects files by the period, the configured area code and the part.
 */
#include "common/tables/Berufe.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QDir>

namespace tables
{

QString berufName(const edk::RunContext& context, const QString& beruf)
{
    const QStringList& liste = context.runTables().BERUFSLISTE;
    const int code = int(edk::leadingNumber(beruf));
    // Codes count from 1 and the list from 0, so code 3 reads index 2. With an empty list no code
    // passes this test.
    if (code >= 1 && code <= liste.size())
        return liste.at(code - 1);
    return QStringLiteral("unbekannt");
}

// The rows are built at the first call and shared afterwards, so the returned reference stays
// valid. Several rows have the same job title (4 to 7), so `lang` cannot identify an area; `folge`
// can.
const std::vector<BuiltInBeruf>& builtInBerufe()
{
    static const std::vector<BuiltInBeruf> rows{
        {"1", "Energie- und Gebäudetechnik", "EnGeb",
         "Elektroniker/-in Fachrichtung Energie- und Gebäudetechnik"},
        {"2", "Automatisierungs- und Systemtechnik", "Auto",
         "Elektroniker/-in Fachrichtung Automatisierungs- und Systemtechnik"},
        {"3", "Gebäudesystemintegration", "GebSys",
         "Elektroniker/-in für Gebäudesystemintegration"},
        {"4", "Geräte-,IT- und Bürosystemtechnik", "GeItBueSys", "Informationselektroniker/-in"},
        {"5", "Sende-,Empfangs- und Breitbandtechnik", "SeEmBr", "Informationselektroniker/-in"},
        {"6", "Brandschutz- und Gefahrenmeldeanlagen", "BrandsGefahr",
         "Informationselektroniker/-in"},
        {"7", "Telekommunikationstechnik", "Telekom", "Informationselektroniker/-in"},
        {"8", "Maschinen- und Antriebstechnik", "Masch",
         "Elektroniker/-in für Maschinen- und Antriebstechnik"},
    };
    return rows;
}

// Each separator, colon or control character becomes one underscore, then each pair of dots does:
// "a/b..c" gives "a_b_c". A single dot stays, so "..." ends as "_.".
QString cleanFolderPart(const QString& text)
{
    QString out;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') ||
            ch.unicode() < 32)
            out += QLatin1Char('_');
        else
            out += ch;
    }
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("_"));
    return out;
}

void HOLEBERUFE(edk::RunContext& context, QWidget* owner, bool withJobTitle)
{
    // Its own table: the box below lets other windows open and close the table's shared slot.
    const std::unique_ptr<Db> eigen = openOwn(context, QStringLiteral("BERUFE"));
    // Without the table both lists keep what they held before.
    if (!eigen)
        return;
    Db& db = *eigen;
    if (db.recordCount() == 0) {
        context.ui().information(
            owner, QStringLiteral("Berufe-Datenbank"),
            QStringLiteral("Es bestehen keine Einträge in der Berufe-Datenbank !\r\n"
                           "Die im Programm vordefinierten Berufe werden jetzt importiert.\r\n"
                           "Wählen Sie im Menü: OPTIONEN-Gruppenkonfiguration wenn Sie etwas "
                           "ändern möchten."));
        // A new table is written under the file lock, row by row; a row whose append fails is
        // left out, as before.
        const bool locked = db.lockFile();
        bool stored = true;
        for (const BuiltInBeruf& b : builtInBerufe()) {
            if (!db.appendBlank())
                continue;
            // The write stands left of `&&` so that it is still tried after an earlier one failed;
            // `stored` only remembers that something went wrong.
            stored = db.putStr(QStringLiteral("BERUF"), b.beruf) && stored;
            stored = db.putStr(QStringLiteral("KURZ"), b.kurz) && stored;
            if (!withJobTitle)
                continue;
            stored = db.putStr(QStringLiteral("LANG"), b.lang) && stored;
            stored = db.putStr(QStringLiteral("FOLGE"), b.folge) && stored;
        }
        stored = db.flush() && stored;
        // The rows appended under the file lock reach the table at its unlock.
        if (locked)
            stored = db.unlockAll() && stored;
        if (!stored)
            context.ui().information(
                owner, QStringLiteral("Fehler"),
                QStringLiteral("Die vordefinierten Berufe konnten nicht vollständig "
                               "gespeichert werden !\r\n") +
                    db.lastError());
    }
    context.runTables().BERUFSLISTE.clear();
    context.runTables().BERUFSORDNER.clear();
    // Counted after the filling above, so newly appended areas are included.
    const uint32_t n = db.recordCount();
    // Each record adds one entry to both lists, even with blank fields, which keeps record i at
    // index i - 1. The number in front keeps folder names distinct when two areas share a short
    // name: record 3 with "GebSys" gives "3_GebSys".
    for (uint32_t i = 1; i <= n; ++i) {
        db.goTo(i);
        context.runTables().BERUFSLISTE << db.str(QStringLiteral("BERUF")).trimmed();
        context.runTables().BERUFSORDNER
            << QString::number(i) + QLatin1Char('_') +
                   cleanFolderPart(db.str(QStringLiteral("KURZ")).trimmed());
    }
    db.closeUnchanged();
}

QString TAB_BERUF(edk::RunContext& context)
{
    const QString code = beruf(context);
    // The trade-area table's own short names once it has been read (codes beyond 8 included).
    const int n = code.trimmed().toInt();
    // The table's names go before the built-in ones. Cutting at the first underscore only removes
    // the number: "3_GebSys" gives "GebSys", and "9_A_B" gives "A_B".
    if (n >= 1 && n <= context.runTables().BERUFSORDNER.size())
        return context.runTables().BERUFSORDNER.at(n - 1).section(QLatin1Char('_'), 1);
    for (const BuiltInBeruf& b : builtInBerufe())
        if (code == b.folge)
            return b.kurz;
    return {};
}

QFileInfoList HOLETABELLEN(edk::RunContext& context, const QString& teil, const QString& period,
                           const QString& folder)
{
    QFileInfoList out;
    // For a period ending in "2024", area "3" and part "1" this is "20243GP1".
    const QString prefix = period.right(4) + beruf(context) + QStringLiteral("GP") + teil;
    const QDir dir(withSlash(folder));
    if (!dir.exists())
        return out;
    // The "*.TAB" filter ignores case by QDir's default, whereas the two name tests below are
    // case-sensitive. The prefix may stand anywhere in the name.
    for (const QFileInfo& fi :
         dir.entryInfoList({QStringLiteral("*.TAB")}, QDir::Files, QDir::Name)) {
        const QString name = fi.fileName();
        if (name.contains(prefix) && !name.contains(QLatin1String("_LEER")))
            out << fi;
    }
    return out;
}

} // namespace tables
