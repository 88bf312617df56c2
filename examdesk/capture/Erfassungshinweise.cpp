/*
 * Gathers the questions and message boxes that the capture windows share. None of these functions
 * keeps state: what they need arrives as arguments, and the answer goes back as the return value.
 * That value does not point the same way throughout: true from ungespeichertGewarnt,
 * ungespeichertVorDruck or fachbereichAbgelehnt tells the caller to stop, while true from
 * lueckenSpeichern lets the save go on. The functions named "...Melden" only inform; keeping the
 * input and ending the action is left to the caller.
 */
#include "examdesk/capture/Erfassungshinweise.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

namespace edk
{

// Uses the shared SERVER_PRUEFUNG slot and leaves it empty, so a caller must not hold on to a
// table from that slot across this call.
QString hoechsteSatznummer(RunContext& context)
{
    // A null text means the open failed; a table without records gives "0" instead, so the two can
    // be told apart.
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG")))
        return QString();
    const QString n = QString::number(context.runTables().SERVER_PRUEFUNG->recordCount());
    context.runTables().SERVER_PRUEFUNG->closeUnchanged();
    context.runTables().SERVER_PRUEFUNG.reset();
    return n;
}

// Corrects `setting` in place, so the caller goes on with the changed text. With a setting
// starting 2027 and a period starting 2025, `setting` becomes the whole period text and the result
// is 2025.
int startjahr(RunContext& context, QWidget* owner, QString& setting, const QString& part,
              const QString& period)
{
    if (setting.trimmed().isEmpty()) {
        context.ui().information(
            owner, QStringLiteral("Zeitraum ") + part,
            QStringLiteral("In den Systemeinstellungen muss das Startjahr der ersten ") + part +
                QStringLiteral(" eingetragen sein !") + kCrLf +
                QStringLiteral("Ersatzweise wird der aktuelle Zeitpunkt gewählt."));
        setting = period; // for this run only; the stored setting stays
    }
    // Only the first four characters are compared: a setting of the same year stays as it is, even
    // if the rest differs from the period. Text that is no number counts as 0.
    if (setting.left(4).toInt() > period.left(4).toInt())
        setting = period;
    return setting.left(4).toInt();
}

bool ungespeichertGewarnt(RunContext& context, QWidget* owner, UnsavedInput& eingabe, int nrecno,
                          Prueferfamilie& pruefer, Steuerzustand&)
{
    // Without a loaded record there is nothing the input could be saved to, so the window may
    // close without a question.
    if (!eingabe.pending() || nrecno <= 0)
        return false;
    // The typed points stay until they are saved or deliberately dropped: every "Ende" asks.
    if (eingabe.dropAsked(context, owner))
        return false;
    // Kept: "Speichern" follows the examiners by the same rule as typing does; the examiner
    // check's boxes belong to a save, which the user has not asked for here.
    pruefer.PRUEFCHANGE();
    return true;
}

void nichtGewechseltMelden(RunContext& context, QWidget* owner, const QString& name)
{
    context.ui().information(
        owner, QStringLiteral("Suche"),
        QStringLiteral("Der gesuchte Prüfling wurde nicht geladen: die Eingaben zu ") + name +
            QStringLiteral(" sind nicht gespeichert.") + kCrLf +
            QStringLiteral("Die Eingaben bleiben erhalten. Bitte speichern Sie erst die "
                           "aktuellen Daten."));
}

// `was` opens the sentence and has to be a plural phrase, since "konnten" follows it.
void nichtGespeichertMelden(RunContext& context, QWidget* owner, const QString& was,
                            const QString& ursache)
{
    QString text = was + QStringLiteral(" konnten NICHT gespeichert werden !");
    // A blank cause adds no line, so the box shows no gap between the two sentences.
    if (!ursache.trimmed().isEmpty())
        text += kCrLf + ursache.trimmed();
    text += kCrLf + QStringLiteral("Die Eingaben bleiben erhalten. Bitte speichern Sie erneut.");
    context.ui().error(owner, QStringLiteral("Fehler beim Speichern"), text);
}

void inzwischenGeaendertMelden(RunContext& context, QWidget* owner)
{
    context.ui().information(
        owner, QStringLiteral("Problem"),
        QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz geändert "
                       "oder entfernt.") +
            kCrLf + QStringLiteral("Die Daten wurden NICHT gespeichert.") + kCrLf +
            QStringLiteral("Die Eingaben bleiben erhalten. Bitte laden Sie den Prüfling neu."));
}

// `db` must be the table whose lock was refused, as lockRefusedNote words the first part of the
// text from it.
void nichtVerriegeltMelden(RunContext& context, QWidget* owner, const tables::Db& db)
{
    context.ui().information(
        owner, QStringLiteral("Problem"),
        tables::lockRefusedNote(
            db, QStringLiteral("Der Datensatz ist an einem anderen Arbeitsplatz gesperrt."),
            QStringLiteral("Die Daten wurden NICHT gespeichert.")) +
            kCrLf + QStringLiteral("Die Eingaben bleiben erhalten."));
}

// lueckenSammeln appends to its list, so the rows of several pages can be collected first and
// asked about in one question here.
bool lueckenSpeichern(RunContext& context, QWidget* owner, const QStringList& stellen)
{
    if (stellen.isEmpty())
        return true;
    return context.ui().askYesNo(
        owner, QStringLiteral("Unvollständige Punkte"),
        QStringLiteral("In diesen Zeilen fehlen die Punkte einzelner Prüfer:") + kCrLf +
            stellen.join(kCrLf) + kCrLf + kCrLf +
            QStringLiteral("Fehlende Punkte zählen als 0 Punkte.") + kCrLf +
            QStringLiteral("Sollen die Daten trotzdem gespeichert werden ?"),
        ui::Reply::No);
}

// Unlike ungespeichertGewarnt this offers no choice to drop the input: the unsaved flag stays set,
// and the caller has to give up printing on true.
bool ungespeichertVorDruck(RunContext& context, QWidget* owner, const UnsavedInput& eingabe)
{
    if (!eingabe.pending())
        return false;
    context.ui().information(
        owner, QStringLiteral("Hinweis"),
        QStringLiteral("Es wurden Änderungen in den Eingabefeldern durchgeführt !") + kCrLf +
            QStringLiteral("Bitte speichern Sie erst die aktuellen Daten."));
    return true;
}

bool fachbereichAbgelehnt(RunContext& context, QWidget* owner, const QString& beruf)
{
    // The comparison is exact, so letter case and surrounding blanks count as a difference.
    if (beruf.isEmpty() || beruf == context.settings().Beruf)
        return false;
    context.ui().information(owner, QStringLiteral("Fehler"),
                             QStringLiteral("Der Ausbildungsberuf des Prüflings passt nicht zum "
                                            "gewählten Fachbereich !") +
                                 kCrLf +
                                 QStringLiteral("Bitte ändern Sie den Fachbereich in den "
                                                "Systemeinstellungen."));
    return true;
}

} // namespace edk
