/*
 * Builds the control list of one period's group weightings as CSV text and writes it to a file
 * once the user agrees. run() leads: it fixes the file name, asks, looks for the task-table
 * folder, has text() build the whole list in memory and writes it last, so a table that cannot be
 * opened leaves no half-written file. text() walks the weighting table record by record, and
 * masterColumns() adds what it reads from a sub-area's master file. The given moment names the
 * file and is also printed in the list's head.
 */
#include "examdesk/groups/GroupListExport.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Keine_Ausgabe.h"
#include "common/grading/Wichtung.h"
#include "common/tables/Funktionen_DBF_Kopf.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Wichtung.h"
#include "examdesk/groups/STRING_LES.h"
#include "examdesk/groups/WeightingTableFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace edk::groups
{

QString GroupListExport::taskFolder(const QString& period) const
{
    return ctx_.dataPath + period + QStringLiteral("/Tabellen/");
}

// dataPath must end with a separator, since the period is appended to it directly. The time has
// seconds and a 24-hour clock: 3 May 2024, 09:05:07 gives "_20240503_090507", so two runs for one
// period get different names unless they fall in the same second.
QString GroupListExport::listFile(const QString& period, const QDateTime& now) const
{
    return ctx_.dataPath + period + QLatin1Char('/') + QStringLiteral("ListeGruppen_") + period +
           QLatin1Char('_') + now.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
           now.toString(QStringLiteral("hhmmss")) + QStringLiteral("_Torvex.CSV");
}

// Returns the file name only after WRITE_STREAM has reported success; each earlier way out returns
// an empty text.
QString GroupListExport::run(const QString& period, const QDateTime& now) const
{
    const QString file = listFile(period, now);
    if (!ctx_.ask(QStringLiteral("Anfrage"),
                  QStringLiteral("Die Gruppen- und Tabellen-Liste mit den Wichtungen des "
                                 "gewählten Zeitraums") +
                      kCrLf + period + QStringLiteral(" kann als CSV-Datei") + kCrLf + file +
                      kCrLf + QStringLiteral("zur Kontrolle der Eingaben erzeugt werden.") + kCrLf +
                      kCrLf + QStringLiteral("Soll die Datei jetzt generiert werden ?"),
                  ui::Reply::Yes, nullptr))
        return QString();
    // The test looks for Liesmich.Txt in the folder that berufOrdner gives for "1", whatever trade
    // areas the weighting table lists. It comes before text(), so the table is not opened when the
    // folder is missing.
    if (!QFileInfo::exists(taskFolder(period) + berufOrdner(ctx_.run, QStringLiteral("1")) +
                           QStringLiteral("/Liesmich.Txt"))) {
        ctx_.tell(QString(), QStringLiteral("Der Tabellen-Pfad im gewählten Zeitraum ist nicht "
                                            "vorhanden ! Annruch."));
        return QString();
    }
    int saetze = 0;
    // No box is needed here when nothing comes back, as text() has already reported the table it
    // could not open.
    const std::optional<QString> out = text(period, now, &saetze);
    if (!out)
        return QString();
    // A table without records still gives a text with head and closing line, so the count and not
    // the text tells that there is nothing to list.
    if (saetze == 0) {
        keineAusgabe(ctx_.ui, ctx_.owner,
                     QStringLiteral("Die Wichtungstabelle des Zeitraums ") + period +
                         QStringLiteral(" enthält keinen Datensatz."));
        return QString();
    }
    // A failed write tells its own box, naming the file and why; no list is reported then.
    if (!WRITE_STREAM(ctx_.run, ctx_.owner, *out, file, true, true))
        return QString();
    ctx_.tell(QStringLiteral("Tabelle schreiben"),
              QStringLiteral("die Tabelle Gruppenliste wurde geschrieben !") + kCrLf + file);
    return file;
}

std::optional<QString> GroupListExport::text(const QString& period, const QDateTime& now,
                                             int* saetze) const
{
    const QString tasks = taskFolder(period);
    QString out =
        QStringLiteral("Zeitraum;Druck-Datum;;;;gewähltes Tabellen-Stammverzeichnis") + kCrLf;
    out += period + QLatin1Char(';') + now.toString(QStringLiteral("dd.MM.yyyy")) +
           QLatin1Char('-') + now.toString(QStringLiteral("hh:mm:ss")) +
           QStringLiteral(" Uhr;;;;") + tasks + kCrLf;
    out += kCrLf;
    out +=
        QStringLiteral("Datenbank;Letze "
                       "Bearbeitung;Gruppe;Anforderung;Wichtung;Tabellen-Fachbereich-Verzeichnis") +
        kCrLf;
    out += kCrLf;

    const QString table = WeightingTableFolder::fileIn(ctx_.dataPath, period);
    // The table stays open in exclusive mode until closeUnchanged() below, also while the master
    // files are read, so a longer list keeps other programs out for longer.
    std::unique_ptr<tables::Db> db = ctx_.engine.open(table, tables::Share::Exclusive, true);
    if (!db || !db->isOpen()) {
        ctx_.fail(QStringLiteral("Gruppenliste schreiben"),
                  QStringLiteral("Die Datei") + kCrLf + table + kCrLf +
                      QStringLiteral(
                          "ist nicht vorhanden oder wird von einem anderen Programm verwendet !") +
                      kCrLf +
                      QStringLiteral("Daten der Gruppenliste konnten nicht geschrieben werden !"));
        return std::nullopt;
    }
    const uint32_t records = db->recordCount();
    int subAreas = 0;
    // Set only once the table is open; after a failed open the caller's variable keeps its old
    // value.
    if (saetze)
        *saetze = 0;
    for (uint32_t r = 1; r <= records; ++r) {
        // A record that cannot be reached is left out and not counted in saetze, while the closing
        // line prints recordCount().
        if (!db->goTo(r))
            continue;
        if (saetze)
            ++*saetze;
        auto f = [&](const QString& name) { return db->str(name); };
        const QDate datum = db->date(QStringLiteral("DATUM"));
        const QString teil = f(QStringLiteral("TEIL"));
        // Blanks are removed because the code goes into folder and file names below.
        const QString kz = f(QStringLiteral("KZ")).remove(QLatin1Char(' '));
        out += QStringLiteral("Teil ") + teil + QLatin1Char(';') +
               (datum.isValid() ? datum.toString(QStringLiteral("dd.MM.yyyy")) : QString()) +
               QLatin1Char(';') + f(QStringLiteral("VO")) + QLatin1Char(';') +
               QStringLiteral("FACHBEREICH:") + f(QStringLiteral("BERUF")) + kCrLf;
        // Teil 1 has five groups, any other part four; the fields of a fifth group are then not
        // read.
        const int groups = teil == QLatin1String("1") ? 5 : 4;
        // The field names are put together from group and row: group 2 has its title in GT2 and
        // its weight in GW2, and its third sub-area is in U23, B23 and G23.
        for (int g = 1; g <= groups; ++g) {
            const QString gt = f(QStringLiteral("GT%1").arg(g));
            out += QStringLiteral(";;GR") + QString::number(g) + QLatin1Char(';') + gt +
                   QLatin1Char(';') + f(QStringLiteral("GW%1").arg(g)) + kCrLf;
            for (int k = 1; k <= 5; ++k) {
                // The weight decides whether a sub-area exists. With a blank weight the row is
                // neither listed nor counted, even if U or B holds text.
                const QString weight = f(QStringLiteral("G%1%2").arg(g).arg(k));
                if (weight.trimmed().isEmpty())
                    continue;
                ++subAreas;
                const QString u = f(QStringLiteral("U%1%2").arg(g).arg(k));
                const QString b = f(QStringLiteral("B%1%2").arg(g).arg(k));
                out +=
                    QStringLiteral(";;# ") + u + QLatin1Char(';') + b + QLatin1Char(';') + weight;
                const QString folder = tasks + berufOrdner(ctx_.run, kz) + QLatin1Char('/');
                // The master's name is handed over in two forms, the second built with
                // Umlaute::Weglassen. Title and designation are trimmed for the name, while the
                // list shows them as stored.
                const QString masterPath = tables::taskTablePath(
                    folder, tables::masterFileName(period, kz, teil, gt.trimmed(), b.trimmed()),
                    tables::masterFileName(period, kz, teil, gt.trimmed(), b.trimmed(),
                                           tables::Umlaute::Weglassen));
                const QString master = QFileInfo(masterPath).fileName();
                // Without a folder name for the trade area the path would point into the Tabellen
                // folder itself, so a file lying there must not be taken for the master. A
                // sub-area without a master keeps its row, which then ends after the weight.
                if (!berufOrdner(ctx_.run, kz).isEmpty() && QFileInfo::exists(masterPath))
                    out += QLatin1Char(';') + berufOrdner(ctx_.run, kz) + QLatin1Char('\\') +
                           master + masterColumns(masterPath, u);
                out += kCrLf;
            }
        }
        out += kCrLf + kCrLf;
    }
    db->closeUnchanged();
    out += kCrLf;
    out += QLatin1Char(';') + QString::number(records) + QStringLiteral(" Datensätze;;") +
           QString::number(subAreas) + QStringLiteral(" Anforderungen");
    return out;
}

// Two tasks weighing 60 and 40 give ";60;40;[100];2 Aufg."; if the UG entry stands for three
// tasks, "<3>; !! FEHLER !!" follows. When the master cannot be opened the result is empty and the
// row ends with its name.
QString GroupListExport::masterColumns(const QString& masterPath, const QString& ug) const
{
    std::unique_ptr<QFile> mf = BIN_OPEN(ctx_.run, ctx_.owner, masterPath, false);
    if (!mf)
        return QString();
    // The task lines ("W;…") up to the first empty line; the weight is the sixth column.
    QStringList weights;
    while (!mf->atEnd()) {
        // At most 100 bytes come per call and the rest of a longer line comes with the next one,
        // so the sixth column must lie within the first 100. End of file and a read error also
        // give an empty text and end the loop; the weights read so far still count.
        const QString line = STRING_LES(ctx_.run, ctx_.owner, *mf, 100, 100, false);
        if (line.isEmpty())
            break;
        const QStringList parts = line.split(QLatin1Char(';'));
        // The column count is tested before at(5), which must not be called on a shorter line.
        if (line.startsWith(QLatin1Char('W')) && parts.size() >= 6)
            weights << parts.at(5);
    }
    mf->close();
    QString out;
    for (const QString& w : weights)
        out += QLatin1Char(';') + w;
    const double v = summeWert(weights);
    // A whole sum is shown without decimals, any other with two. The "X" goes by the rounded sum:
    // 99.4 rounds to 99 and is marked, 99.8 rounds to 100 and is not.
    const QString sumText = v == std::floor(v) ? formatFixed(v, 0) : formatFixed(v, 2);
    out += QStringLiteral(";[") + sumText + QLatin1Char(']') +
           (roundCommercial(v, 0) != 100.0 ? QStringLiteral(" X") : QString());
    out += QLatin1Char(';') + QString::number(weights.size()) + QStringLiteral(" Aufg.");
    const int expectedTasks = UGSTRINGKONVERT(ug).count;
    if (expectedTasks != weights.size())
        out +=
            QLatin1Char('<') + QString::number(expectedTasks) + QStringLiteral(">; !! FEHLER !!");
    return out;
}

} // namespace edk::groups
