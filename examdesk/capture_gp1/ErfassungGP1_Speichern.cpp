// The save of the Teil-1 capture window: examiner check, record lock, the packed group records
// and results, the Teil-1 tail of G5_G, the pass flag decided anew, the notice, the reload, and
// the adoption of examiners the examiner table does not know yet.
#include "examdesk/capture_gp1/ErfassungGP1.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Gruppensatz_Teil1.h"
#include "common/grading/Gruppensatz_Traeger.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Zahl.h"
#include "common/tables/Satzschreiber.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture_gp1/Uebersicht.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"

namespace edk::gp1
{

namespace
{

void schliessen(std::unique_ptr<tables::Db>& slot)
{
    if (slot) {
        slot->closeUnchanged(); // the write was checked at its unlock
        slot.reset();
    }
}

} // namespace

tables::Satzstand ErfassungGP1::ladestand(tables::Db& db)
{
    // Every field the save writes from the window's state or reads to compute it (the Teil-1
    // tail of G5_G, the manual Teil-1 value in PP), the closing mark and the record's identity.
    return tables::Satzstand(db, {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"),
                                  QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3"),
                                  QStringLiteral("G4"), QStringLiteral("G5"), QStringLiteral("GGW"),
                                  QStringLiteral("PP"), QStringLiteral("PP100"),
                                  QStringLiteral("G5_G"), QStringLiteral("ZU1"),
                                  QStringLiteral("TINDEX"), QStringLiteral("AVNR")});
}

void ErfassungGP1::schreibeSatz(tables::Db& db, tables::Satzschreiber& w)
{
    auto put = [&](const QString& field, const QString& value) { w.text(field, value); };
    for (int i = 1; i <= 3; ++i)
        put(QStringLiteral("P%1").arg(i), z_.text(QStringLiteral("CBEX%1").arg(i)));
    QString ggw;
    for (int n = 1; n <= 5; ++n) {
        Gruppenseite& s = seite(n);
        put(QStringLiteral("G%1").arg(n),
            gruppensatzTeil1(s.SCHREIBSATZ(), z_.text(punkteZelle(n)), z_.text(maxZelle(n)),
                             z_.text(noteZelle(n))));
        ggw += s.LESEGEWSUMMEN();
        bool geaendert = false;
        const QString anford = anfordEinsetzen(db.str(QStringLiteral("ANFORD")), n,
                                               anforderungsziffer(s.LESEANFORDERUNG()), &geaendert);
        if (geaendert)
            put(QStringLiteral("ANFORD"), anford);
    }
    put(QStringLiteral("GGW"), ggw);
    put(QStringLiteral("PP100"), z_.text(QStringLiteral("TXT6")));
    put(QStringLiteral("PP"), z_.text(QStringLiteral("TXT7")));
    if (db.str(QStringLiteral("BERUF")).trimmed().isEmpty())
        put(QStringLiteral("BERUF"), context_.settings().Beruf);
    put(QStringLiteral("G5_G"),
        g5gSchwanz(db.str(QStringLiteral("G5_G")), context_.settings().WichtungT1,
                   toDouble(z_.text(QStringLiteral("TXT7"))), 2, z_.text(QStringLiteral("TXT13"))));
    // The pass flag follows the parts as they stand after the writes above, in both directions:
    // a Teil 1 that takes a pass away (or has no result) takes the flag with it.
    bestehenFestlegen(db, w);
}

void ErfassungGP1::ohneErgebnisMelden()
{
    // The panel forms the credit only when every group has points: a Teil 1 saved without it
    // says which groups keep it from a result.
    if (!z_.text(QStringLiteral("TXT7")).isEmpty())
        return;
    QStringList ohne;
    for (int n = 1; n <= 5; ++n)
        if (z_.text(punkteZelle(n)).isEmpty())
            ohne << QString::number(n);
    if (ohne.isEmpty() || ohne.size() == 5)
        return;
    context_.ui().information(
        d_.besitzer, QStringLiteral("Hinweis"),
        (ohne.size() == 1 ? QStringLiteral("In der Gruppe ") + ohne.front() +
                                QStringLiteral(" sind keine Punkte erfasst.")
                          : QStringLiteral("In den Gruppen ") + ohne.join(QStringLiteral(", ")) +
                                QStringLiteral(" sind keine Punkte erfasst.")) +
            kCrLf + QStringLiteral("Teil 1 hat daher kein Ergebnis: es gibt keinen ") +
            formatPlain(context_.settings().WichtungT1) +
            QStringLiteral(" % Wert für die GP1, keine Gesamtnote und kein Bestehen der "
                           "Prüfung.") +
            kCrLf +
            QStringLiteral("Ein Ergebnis entsteht, sobald jede Gruppe Punkte hat und gespeichert "
                           "wird."));
}

bool ErfassungGP1::PSHSAVE(bool reload)
{
    if (pruefer_.PRUEFCBEX())
        return false;
    // No candidate loaded (or a load was refused): nothing may be written anywhere.
    if (nrecno_ <= 0)
        return false;
    if (!shell::requireRight(context_, d_.besitzer, shell::Right::Capture))
        return false;
    z_.setAktiv(QStringLiteral("PSHSAVE"), false);
    // What is stored is what a fresh computation of the fields gives, whatever the pages showed.
    for (int n = 1; n <= 5; ++n)
        seite(n).frischRechnen();
    // Input, unsaved-input flag and the button stay when the table does not open, the lock is
    // given up, the user stops at incomplete rows or a write fails: nothing was stored.
    auto nichtGespeichert = [this]() {
        z_.setAktiv(QStringLiteral("PSHSAVE"), true);
        return false;
    };
    for (int n = 1; n <= 5; ++n)
        if (seite(n).ueber100Abgelehnt())
            return nichtGespeichert();
    // The save's own table: its boxes wait for the user while other windows (the pick list)
    // open and close the table's shared slot.
    std::unique_ptr<tables::Db> eigen = tables::openOwn(context_, QStringLiteral("PRUEFUNG"));
    if (!eigen)
        return nichtGespeichert();
    tables::Db& db = *eigen;
    if (!db.goTo(static_cast<uint32_t>(nrecno_))) {
        schliessen(eigen);
        return nichtGespeichert();
    }
    if (db.log(QStringLiteral("ZU1"))) {
        schliessen(eigen);
        context_.ui().information(
            d_.besitzer, QStringLiteral("Prüfungsabschluss"),
            QStringLiteral("Die Prüfung ist abgeschlossen !") + kCrLf +
                QStringLiteral("Geänderte Daten können nicht mehr gespeichert werden !"));
        eingabe_.clear();
        if (reload)
            PSHSUCH(nrecno_);
        return false;
    }
    QStringList stellen;
    for (int n = 1; n <= 5; ++n)
        lueckenSammeln(seite(n), stellen);
    if (!lueckenSpeichern(context_, d_.besitzer, stellen)) {
        schliessen(eigen);
        return nichtGespeichert();
    }
    if (!tables::LOCK(context_, d_.besitzer, &db, QStringLiteral("R"))) {
        nichtVerriegeltMelden(context_, d_.besitzer, db);
        schliessen(eigen);
        return nichtGespeichert();
    }
    // Another workstation saved this record since the load: writing the window's state would
    // put back what it had loaded. Refused; the input stays for the user to compare.
    if (!geladen_.unveraendert(db)) {
        (void)db.unlockAll(); // this lock wrote nothing: nothing waits for it
        schliessen(eigen);
        inzwischenGeaendertMelden(context_, d_.besitzer);
        return nichtGespeichert();
    }
    tables::Satzschreiber schreiber(db);
    schreibeSatz(db, schreiber);
    if (!schreiber.abschliessen()) {
        const QString ursache = db.lastError();
        (void)db.unlockAll(); // the record was put back: its failure is the one told
        schliessen(eigen);
        nichtGespeichertMelden(context_, d_.besitzer, QStringLiteral("Die geänderten Daten"),
                               ursache);
        return nichtGespeichert();
    }
    const tables::Satzstand vorher = geladen_;
    geladen_.erneuern(db); // still under the lock: what is stored now is this window's
    // The unlock may be where the record reaches the disk: when it fails, nothing is saved and
    // the input stays.
    if (!db.unlockAll()) {
        geladen_ = vorher;
        const QString ursache = db.lastError();
        schliessen(eigen);
        nichtGespeichertMelden(context_, d_.besitzer, QStringLiteral("Die geänderten Daten"),
                               ursache);
        return nichtGespeichert();
    }
    if (d_.hinweis)
        d_.hinweis(QStringLiteral("Speichern"),
                   QStringLiteral("Geänderte Daten wurden gespeichert !"));
    schliessen(eigen);
    ohneErgebnisMelden();
    eingabe_.clear();
    lclear_ = false;
    if (reload)
        PSHSUCH(nrecno_);

    pruefer_.PRUEFERUEBERNEHMEN();
    eingabe_.clear();
    context_.mainWindow().noteDataSaved();
    z_.setAktiv(QStringLiteral("PSHSUCH"), true);
    return true;
}

} // namespace edk::gp1
