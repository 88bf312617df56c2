// The Teil-2 save: field writes and the table steps around them.
#include "examdesk/capture_gp2/SpeichernGP2.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppensatz_Gewsummen.h"
#include "common/grading/Gruppensatz_Teil2.h"
#include "common/grading/Gruppensatz_Traeger.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Zahl.h"
#include "common/tables/Satzschreiber.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture/Erfassungshinweise.h"
#include "examdesk/capture_gp2/Bereichsseite.h"
#include "examdesk/capture_gp2/Ergebnisfeld.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"

namespace edk::gp2
{

Feldwerte satzGP2(RunContext& context, const Satz& stored,
                  const std::array<const Bereichsseite*, 4>& seiten, const Steuerzustand& fenster)
{
    auto cell = [&](int n) { return fenster.text(QStringLiteral("TXT%1").arg(n)); };
    Feldwerte out;
    for (int i = 1; i <= 3; ++i)
        out.push_back(
            {QStringLiteral("P%1_G").arg(i), fenster.text(QStringLiteral("CBEX%1").arg(i))});
    const QString g5g = stored.text(QStringLiteral("G5_G"));
    QString ggw = stored.text(QStringLiteral("GGW_G"));
    QString anford = stored.text(QStringLiteral("ANFORD"));
    bool anfordNeu = false;
    for (int i = 1; i <= 4; ++i) {
        const Bereichsseite* s = seiten[static_cast<size_t>(i - 1)];
        if (!s || g5gUebernommen(g5g, i))
            continue;
        out.push_back({QStringLiteral("G%1_G").arg(i),
                       gruppensatzTeil2(s->SCHREIBSATZ(), toDouble(cell(13 + i)),
                                        toDouble(cell(29 + i)), cell(7 + i), s->WICHTUNG())});
        ggw = gewsummenEinsetzen(ggw, i == 1 ? 1 : 21 * i + 1, s->LESEGEWSUMMEN(i == 1));
        bool geaendert = false;
        anford =
            anfordEinsetzen(anford, 5 + i, anforderungsziffer(s->LESEANFORDERUNG()), &geaendert);
        anfordNeu = anfordNeu || geaendert;
    }
    if (anfordNeu)
        out.push_back({QStringLiteral("ANFORD"), anford});
    out.push_back({QStringLiteral("GGW_G"), gewsummenEinsetzen(ggw, 1, QString())});
    out.push_back({QStringLiteral("PP_G"), cell(7)});
    if (stored.text(QStringLiteral("BERUF")).trimmed().isEmpty())
        out.push_back({QStringLiteral("BERUF"), context.settings().Beruf});
    return out;
}

tables::Satzstand ladestandGP2(tables::Db& db)
{
    // PP and PP100: the Teil-1 credit the result is computed with; G5_G: the areas a repeater
    // keeps and the Teil-1 tail the manual value writes.
    return tables::Satzstand(
        db, {QStringLiteral("P1_G"), QStringLiteral("P2_G"), QStringLiteral("P3_G"),
             QStringLiteral("G1_G"), QStringLiteral("G2_G"), QStringLiteral("G3_G"),
             QStringLiteral("G4_G"), QStringLiteral("GGW_G"), QStringLiteral("PP_G"),
             QStringLiteral("G5_G"), QStringLiteral("PP"), QStringLiteral("PP100"),
             QStringLiteral("VERSION"), QStringLiteral("ZU2"), QStringLiteral("TINDEX"),
             QStringLiteral("AVNR")});
}

Speicherung speichernGP2(RunContext& context, QWidget* owner, tables::Satzstand& geladen,
                         const std::function<Feldwerte(const Satz&)>& werte)
{
    const auto recno = static_cast<int>(geladen.recno());
    if (!shell::requireRight(context, owner, shell::Right::Capture))
        return Speicherung::KeinRecht;
    // The save's own table: its boxes wait for the user while other windows (the pick list)
    // open and close the table's shared slot.
    std::unique_ptr<tables::Db> eigen =
        recno > 0 ? tables::openOwn(context, QStringLiteral("PRUEFUNG")) : nullptr;
    if (!eigen)
        return Speicherung::NichtGeoeffnet;
    auto schliessen = [&eigen] {
        if (eigen) {
            eigen->closeUnchanged(); // the write was checked at its unlock
            eigen.reset();
        }
    };
    tables::Db& db = *eigen;
    if (!db.goTo(static_cast<uint32_t>(recno))) {
        schliessen();
        return Speicherung::NichtGeoeffnet;
    }
    if (db.log(QStringLiteral("ZU2"))) {
        schliessen();
        context.ui().information(
            owner, QStringLiteral("Hinweis"),
            QStringLiteral("Die Prüfung ist abgeschlossen !") + kCrLf +
                QStringLiteral("Es wurde ein Wiederholer-Datensatz angelegt oder "
                               "manuell abgeschlossen.") +
                kCrLf + QStringLiteral("Geänderte Daten können nicht mehr gespeichert werden !"));
        return Speicherung::Abgeschlossen;
    }
    if (!tables::LOCK(context, owner, &db, QStringLiteral("R"))) {
        nichtVerriegeltMelden(context, owner, db);
        schliessen();
        return Speicherung::Gesperrt;
    }
    // Another workstation saved this record since the load: the window's state is not written
    // over it; the input stays.
    if (!geladen.unveraendert(db)) {
        (void)db.unlockAll(); // this lock wrote nothing: nothing waits for it
        schliessen();
        inzwischenGeaendertMelden(context, owner);
        return Speicherung::Geaendert;
    }
    const Feldwerte w = werte(DbSatz(db));
    // A value wider than its field would be refused by the table: nothing is written.
    if (const QString feld = zuLang(db, w); !feld.isEmpty()) {
        (void)db.unlockAll(); // this lock wrote nothing: nothing waits for it
        schliessen();
        context.ui().error(owner, QStringLiteral("Fehler"),
                           QStringLiteral("Der Wert für das Feld ") + feld +
                               QStringLiteral(" passt nicht in die Tabelle PRUEFUNG.") + kCrLf +
                               QStringLiteral("Es wurde nichts gespeichert."));
        return Speicherung::Fehler;
    }
    if (!schreibe(db, w)) {
        const QString ursache = db.lastError();
        (void)db.unlockAll(); // the record was put back: its failure is the one told
        schliessen();
        nichtGespeichertMelden(context, owner, QStringLiteral("Die geänderten Daten"), ursache);
        return Speicherung::Fehler;
    }
    const tables::Satzstand vorher = geladen;
    geladen.erneuern(db); // still under the lock: what is stored now is this window's
    // The unlock may be where the record reaches the disk: when it fails, nothing is saved and
    // the input stays.
    if (!db.unlockAll()) {
        geladen = vorher;
        const QString ursache = db.lastError();
        schliessen();
        nichtGespeichertMelden(context, owner, QStringLiteral("Die geänderten Daten"), ursache);
        return Speicherung::Fehler;
    }
    schliessen();
    return Speicherung::Geschrieben;
}

} // namespace edk::gp2
