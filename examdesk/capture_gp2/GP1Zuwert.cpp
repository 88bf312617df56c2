// The manual Teil-1 value of the Teil-2 capture.
#include "examdesk/capture_gp2/GP1Zuwert.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Gruppensatz_Traeger.h"
#include "common/grading/Noten.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Zahl.h"
#include "common/tables/Satzschreiber.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture/Erfassungshinweise.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"

namespace edk::gp2
{

Feldwerte gp1Wert(const Satz& stored, const QString& text, double wichtungT1)
{
    const double wert = roundCommercial(toDouble(text), 2);
    Feldwerte out;
    const QString pp = formatFixed(wert, 2);
    out.push_back({QStringLiteral("PP"), pp});
    // The percentage always follows the credit: a credit of 0 must not keep an older percentage,
    // which the result matrix would take before the credit.
    const double prozent = roundCommercial(divOrZero(wert, wichtungT1) * 100, 2);
    out.push_back({QStringLiteral("PP100"), formatFixed(prozent, 2)});
    const QString note = wert != 0 ? NOTE(prozent, 1) : QString();
    out.push_back({QStringLiteral("G5_G"), g5gSchwanz(stored.text(QStringLiteral("G5_G")),
                                                      wichtungT1, toDouble(pp), 3, note)});
    return out;
}

GP1Speicherung gp1WertSpeichern(RunContext& context, QWidget* owner, tables::Db& db,
                                const QString& text, tables::Satzstand& geladen)
{
    const double wichtungT1 = context.settings().WichtungT1;
    if (!wertZulaessig(text, wichtungT1))
        return GP1Speicherung::Abgelehnt;
    if (!shell::requireRight(context, owner, shell::Right::Capture))
        return GP1Speicherung::Abgelehnt;
    // Not stored while another holds the record: the value stays in the dialog for another try.
    if (!tables::LOCK(context, owner, &db, QStringLiteral("R"))) {
        nichtVerriegeltMelden(context, owner, db);
        return GP1Speicherung::Fehler;
    }
    // Teil 1 closed (read under the lock): its result is no longer changed.
    if (db.log(QStringLiteral("ZU1"))) {
        (void)db.unlockAll(); // this lock wrote nothing: nothing waits for it
        context.ui().information(
            owner, QStringLiteral("Prüfungsabschluss"),
            QStringLiteral("Die Prüfung ist abgeschlossen !") + kCrLf +
                QStringLiteral("Geänderte Daten können nicht mehr gespeichert werden !"));
        return GP1Speicherung::Abgelehnt;
    }
    // Saved elsewhere since the Teil-2 window loaded the record (a Teil-1 save or another
    // manual value): not written over.
    if (!geladen.unveraendert(db)) {
        (void)db.unlockAll(); // this lock wrote nothing: nothing waits for it
        inzwischenGeaendertMelden(context, owner);
        return GP1Speicherung::Abgelehnt;
    }
    if (!schreibe(db, gp1Wert(DbSatz(db), text, wichtungT1))) {
        const QString ursache = db.lastError();
        (void)db.unlockAll(); // the record was put back: its failure is the one told
        nichtGespeichertMelden(context, owner, QStringLiteral("Der GP1-Wert und seine Prozente"),
                               ursache);
        return GP1Speicherung::Fehler;
    }
    const tables::Satzstand vorher = geladen;
    geladen.erneuern(db); // the Teil-2 window's save compares with the value written here
    // The unlock may be where the value reaches the disk: when it fails, nothing is saved.
    if (!db.unlockAll()) {
        geladen = vorher;
        nichtGespeichertMelden(context, owner, QStringLiteral("Der GP1-Wert und seine Prozente"),
                               db.lastError());
        return GP1Speicherung::Fehler;
    }
    context.ui().information(owner, QStringLiteral("Hinweis"),
                             QStringLiteral("Der GP1-Wert wurde gespeichert !"));
    return GP1Speicherung::Gespeichert;
}

} // namespace edk::gp2
