/*
 * Copies the task tables of imported candidates from the period folders beside the imported file
 * into the same folder structure under the data path. TABELLENUEBERNAHME asks the user, goes
 * through the chosen rows and, for each row whose record was taken, through its two parts. It
 * writes what it does to the protocol as it goes. The vectors gewaehlt and genommen are read by
 * the same index, so their order must agree. The counts it returns are turned into the closing
 * text by tabellenSchluss.
 */
#include "examdesk/imports/dbf/Dbfimport_Tabellen.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "common/tables/Berufe.h"
#include "common/tables/Pruefnummern.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellenschluessel.h"
#include "examdesk/groups/Services.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace edk::imports
{

namespace
{

// The persons among the chosen rows whose records stayed out: the rows of one repeater chain
// (tables::kettenSchluessel of the file's AVNR and TINDEX) are one person; a row of no chain, or
// of a file that cannot be read here, is a person of its own.
int personenOhneSatz(RunContext& context, const QString& datei,
                     const std::vector<DbfZeile>& gewaehlt, const std::vector<bool>& genommen)
{
    std::unique_ptr<tables::Db> q = context.engine().open(datei, tables::Share::Shared, true);
    // Without both fields no chain can be formed; each row left out then counts as one person.
    const bool lesbar = q && q->isOpen() && q->hasField(QStringLiteral("AVNR")) &&
                        q->hasField(QStringLiteral("TINDEX"));
    QSet<QString> ketten;
    int personen = 0;
    for (size_t zeile = 0; zeile < gewaehlt.size(); ++zeile) {
        // An index beyond the end of genommen counts as not taken, the same rule as in the row
        // loop of TABELLENUEBERNAHME.
        if (zeile < genommen.size() && genommen[zeile])
            continue;
        const QString kette = lesbar && q->goTo(gewaehlt[zeile].recno)
                                  ? tables::kettenSchluessel(q->str(QStringLiteral("AVNR")),
                                                             q->str(QStringLiteral("TINDEX")))
                                  : QString();
        // The whole "or" is the condition of the choice between 1 and 0. Three rows left out, two
        // of chain K and one without a chain, add 1, 0 and 1: two persons.
        personen += kette.isEmpty() || !ketten.contains(kette) ? 1 : 0;
        if (!kette.isEmpty())
            ketten.insert(kette);
    }
    if (q && q->isOpen())
        q->closeUnchanged(); // only read
    return personen;
}

} // namespace

QString tabellenSchluss(const TabellenErgebnis& t)
{
    // Each sentence ends with a line break, so a caller can append its own text directly, as
    // rueckwegNachholen does with the protocol's name. The last sentence appears only when
    // somebody stayed out.
    return QStringLiteral("Es wurden ") + QString::number(t.teil1) +
           QStringLiteral(" zugehörige Teil1- und ") + QString::number(t.teil2) +
           QStringLiteral(" zugehörige Teil2-Tabellen importiert.") + kCrLf +
           (t.ohneSatz > 0 ? QString::number(t.ohneSatz) +
                                 QStringLiteral(" Prüflinge wurden nicht importiert, ihre "
                                                "Tabellen nicht übernommen.") +
                                 kCrLf
                           : QString());
}

TabellenErgebnis TABELLENUEBERNAHME(RunContext& context, QWidget* owner, const QString& datei,
                                    const std::vector<DbfZeile>& gewaehlt,
                                    const std::vector<bool>& genommen, const QString& protokoll,
                                    groups::Services& gruppen)
{
    TabellenErgebnis r;
    if (!context.ui().askYesNo(
            owner, QStringLiteral("Tabellen-Import"),
            QStringLiteral("Möchten Sie, falls vorhanden, Tabellen zu den importierten "
                           "Prüflingen ebenfalls einlesen ?") +
                kCrLf + kCrLf +
                QStringLiteral("(Das funktioniert nur, wenn die Jahrespfade der "
                               "ausgelagerten Prüflinge im gleichen Sicherungsverzeichnis "
                               "vorhanden sind)"),
            ui::Reply::Yes))
        return r;
    // The protocol is written before the first copy. If that fails, abbruch tells the caller that
    // the take-over did not start and no table was touched.
    if (!WRITE_STREAM(context, owner,
                      protokollAnsi(kCrLf + QStringLiteral("Übernahme von Tabellen der ") +
                                    QString::number(gewaehlt.size()) +
                                    QStringLiteral(" selektierten Prüflinge") + kCrLf + kCrLf),
                      protokoll)) { // told by the write's own box
        r.abbruch = true;
        return r;
    }
    // Counts persons, while the loop below writes one protocol entry per row; a repeater with
    // several rows left out makes the two numbers differ.
    r.ohneSatz = personenOhneSatz(context, datei, gewaehlt, genommen);
    WARTE_WND warte(owner, QStringLiteral("Bitte warten, übernehme Prüflings-Tabellen"));
    warte.show();
    // Lets the waiting window be painted before the loop keeps this thread busy.
    context.ui().processEvents();
    // The folder names are appended to it as they stand, so it has to end with its separator.
    const QString ordner = PFADNAME(datei.trimmed());
    QStringList perioden;
    // Tested are the first two characters and the fifth and sixth: "2023SO" and "2023WI_x" both
    // pass, as more text may follow the period.
    for (const QString& n :
         QDir(ordner).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
        if (n.startsWith(QLatin1String("20")) &&
            (n.mid(4, 2) == QLatin1String("SO") || n.mid(4, 2) == QLatin1String("WI")))
            perioden << n;
    const QString kurz = tables::TAB_BERUF(context);
    // Used for source and target alike, so a table lands in the same place below its period.
    const QString berufsteil = QStringLiteral("Tabellen/") + tables::beruf(context) +
                               QLatin1Char('_') + tables::cleanFolderPart(kurz) + QLatin1Char('/');
    for (size_t zeile = 0; zeile < gewaehlt.size(); ++zeile) {
        const DbfZeile& z = gewaehlt[zeile];
        if (zeile >= genommen.size() || !genommen[zeile]) {
            if (!WRITE_STREAM(
                    context, owner,
                    protokollAnsi(QStringLiteral("Der Prüfling ") +
                                  gezeigterWert(z.e[0].trimmed()) + QStringLiteral(" (AVNr. ") +
                                  gezeigterWert(z.e[1].trimmed()) +
                                  QStringLiteral(") wurde nicht importiert, seine Tabellen "
                                                 "bleiben in der Auslagerung.") +
                                  kCrLf + kCrLf),
                    protokoll))
                break; // told by the write's own box
            continue;
        }
        // Formed once per row, as both parts of a candidate share the key.
        const QString schluessel = gruppen.taskTableKey(z.e[0], z.e[1]);
        for (int k = 1; k <= 2; ++k) {
            // Part 1 has its period in e[2], part 2 in e[4]; a row may have only one of them.
            const QString periode = (k == 1 ? z.e[2] : z.e[4]).trimmed();
            // Only a real period names folders; an empty one writes no block.
            if (!istZeitraum(periode) || kurz.isEmpty())
                continue;
            // Compares the first six characters only. The list is sorted by name, so with "2023SO"
            // and "2023SO_x" the plain one is used.
            const auto eintrag =
                std::find_if(perioden.begin(), perioden.end(),
                             [&](const QString& p) { return p.left(6) == periode; });
            if (eintrag == perioden.end())
                continue;
            // The source keeps the folder's full name, the target gets the bare period: tables
            // from "2023SO_x" go to "2023SO".
            const QString von = ordner + *eintrag + QLatin1Char('/') + berufsteil;
            const QString nach =
                tables::dataPath(context) + periode + QLatin1Char('/') + berufsteil;
            // A reference to the total of the whole run, not a count for this row. If the first
            // row brings two tables and the second one, the protocol blocks show 2 and then 3.
            int& zahl = k == 1 ? r.teil1 : r.teil2;
            const QString tn = QString::number(k);
            // This list is not yet narrowed to the candidate: the number written below counts it
            // before the loop tests each name for the key.
            const QFileInfoList tabellen = tables::HOLETABELLEN(context, tn, periode, von);
            QString text;
            if (!tabellen.isEmpty()) {
                text = QStringLiteral("Im Ordner >") + von + QStringLiteral("< sind ") +
                       QString::number(tabellen.size()) + QStringLiteral(" zugehörige Teil") + tn +
                       QStringLiteral("-Tabellen vorhanden.") + kCrLf + QStringLiteral("Ziel >") +
                       nach + kCrLf;
                for (const QFileInfo& fi : tabellen) {
                    const QString name = fi.fileName();
                    // The table must end in "_" + key + ".TAB": a key that is only part of another
                    // candidate's key does not match.
                    if (!tables::isTaskTableOf(name, schluessel, Qt::CaseInsensitive) ||
                        !PFADPRUEF(context, owner, nach))
                        continue;
                    // The copy takes the current form of the name; the candidate's table under
                    // either form of its name counts as there.
                    const QString zielName = tables::currentTaskTableName(name);
                    // An existing table is neither overwritten nor counted, which makes it
                    // possible to run the take-over again after a break.
                    if (const QString da = tables::keyedTaskTableOnDisk(nach + zielName);
                        !da.isEmpty()) {
                        text += QStringLiteral("Die Tabelle > ") + QFileInfo(da).fileName() +
                                QStringLiteral(" < ist im Zielverzeichnis bereits vorhanden.") +
                                kCrLf;
                        continue;
                    }
                    // Copied beside under a working name, brought to the disk and renamed, so a
                    // failed copy leaves no file; the copy gets the mode and group of the folder
                    // it comes into, for every user of the data path.
                    xbase::FileStepFailure fehler;
                    // A failed copy costs only this table: the reason goes into the protocol and
                    // the loop goes on with the next.
                    if (!dateiKopieren(fi.absoluteFilePath(), nach + zielName, false, &fehler)) {
                        text += QStringLiteral("Die Tabelle > ") + name +
                                QStringLiteral(" < konnte nicht kopiert werden.") + kCrLf +
                                dateiSchrittText(fehler) + kCrLf;
                        continue;
                    }
                    ++zahl;
                    text += QStringLiteral("Die Tabelle > ") + zielName +
                            QStringLiteral(" < wurde übernommen.") + kCrLf;
                }
                text += kCrLf;
            }
            // Also written when the folder held no tables, so the protocol shows where the search
            // took place.
            text += QStringLiteral("Quelle >") + von + kCrLf + QStringLiteral("Ziel >") + nach +
                    kCrLf + QStringLiteral("Es wurden ") + QString::number(zahl) +
                    QStringLiteral(" zugehörige Teil") + tn +
                    QStringLiteral("-Tabellen importiert.") + kCrLf + kCrLf;
            if (!WRITE_STREAM(context, owner, protokollAnsi(text), protokoll))
                break; // told by the write's own box
        }
    }
    // Reached when the loop is left early too, so the waiting window is closed before the caller
    // shows its next box.
    warte.ENDDIALOG();
    return r;
}

} // namespace edk::imports
