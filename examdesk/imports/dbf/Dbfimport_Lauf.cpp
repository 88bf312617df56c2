#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/imports/dbf/Dbfimport_Ganzdatei.h"
#include "examdesk/imports/dbf/Dbfimport_Laufzustand.h"
#include "examdesk/imports/dbf/Dbfimport_Rueckweg.h"
#include "examdesk/imports/dbf/Dbfimport_Tabellen.h"
#include "examdesk/imports/dbf/Dbfimport_Zeilenimport.h"
#include "examdesk/imports/dbf/Dbfimport_Zurueck.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Reindex.h"
#include "examdesk/shell/Owner.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/ui/ui.h"

namespace edk::imports
{

void hauptfensterTabellenLoeschen(QWidget* owner)
{
    for (QWidget* p = owner; p; p = p->parentWidget())
        if (auto* s = dynamic_cast<shell::STANDARDSHELLWINDOW*>(p)) {
            s->TABELLENLOESCH();
            break;
        }
}

namespace dbflauf
{

long long Lauf::einzulesen() const
{
    return in.leeren && in.alle ? dbfSichtbareSaetze(context_, in.datei)
                                : (long long)in.gewaehlt.size();
}

void Lauf::lauf()
{
    quelle = in.datei; // the path as it is: another letter case names another file here
    ziel = in.kandidaten ? QStringLiteral("PRUEFUNG.DBF") : QStringLiteral("PRUEFER.DBF");
    // A file without records (or no record chosen) changes nothing: no question, no
    // protocol, no re-index; the box says so.
    if (einzulesen() == 0) {
        r.leer = true;
        context_.ui().information(
            w, kHinweis,
            QStringLiteral("Die Datei ") + quelle +
                (in.leeren && in.alle ? QStringLiteral(" enthält keine Datensätze.")
                                      : QStringLiteral(": es ist kein Datensatz gewählt.")) +
                kCrLf + QStringLiteral("Es wurde nichts eingelesen, die Datenbank ") + ziel +
                QStringLiteral(" bleibt unverändert."));
        return;
    }
    // Declined, the run has done nothing: no protocol, and the window may start it again.
    if (in.leeren &&
        !context_.ui().askYesNo(
            w, QStringLiteral("Achtung !!!"),
            QStringLiteral("Die Datenbank ") + ziel +
                (in.alle
                     ? QStringLiteral(" wird durch den Inhalt der Datei ersetzt.")
                     : QStringLiteral(" wird durch die markierten Datensätze der Datei ersetzt.")) +
                kCrLf + QStringLiteral("Sind Sie sicher ? Datensicherung erfolgt ?"),
            ui::Reply::No)) {
        r.abgelehnt = true;
        return;
    }
    // The texts are read by the code page the file's header names; a mark that names none
    // known here keeps everything as it is.
    if (std::unique_ptr<tables::Db> q =
            context_.engine().open(in.datei, tables::Share::Exclusive, true);
        q && q->isOpen())
        leseCodepage = q->codePage();
    zeichensatz = dbfZeichensatz(in.datei, leseCodepage);
    if (in.zeichensatz.gewogen && zeichensatz.kennung == 0) {
        zeichensatz.gewogen = true;
        zeichensatz.wahl = in.zeichensatz.wahl;
    }
    if (!zeichensatz.bekannt) {
        context_.ui().error(
            w, QStringLiteral("Fehler"),
            QStringLiteral("Die Datei ") + quelle +
                QStringLiteral(" nennt einen unbekannten Zeichensatz (Kennung 0x") +
                QStringLiteral("%1").arg(zeichensatz.kennung, 2, 16, QLatin1Char('0')).toUpper() +
                QStringLiteral(").") + kCrLf +
                QStringLiteral("Es wurde nichts eingelesen, die Datenbank ") + ziel +
                QStringLiteral(" bleibt unverändert."));
        return;
    }
    const QDateTime jetztZeit = jetzt();
    r.protokoll = context_.tempFolder() + QStringLiteral("Prot_Dat_IMP_") +
                  jetztZeit.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".TXT");
    const QString kopf =
        QStringLiteral("Protokoll zum Import von ") +
        (in.kandidaten ? QStringLiteral("Prüflingen") : QStringLiteral("Prüfern")) +
        QStringLiteral(" aus einer Auslagerungsdatei") + kCrLf +
        jetztZeit.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" Zeit:") +
        jetztZeit.toString(QStringLiteral("HH:mm:ss")) + kCrLf + QStringLiteral("Datenbank: ") +
        ziel + QStringLiteral(" Import-Dateiname: ") + quelle + kCrLf + kCrLf;
    if (context_.tempFolder().isEmpty()) {
        context_.ui().information(w, QStringLiteral("Fehler"),
                                  QStringLiteral("Kann Protokolldatei nicht erzeugen !"));
        return;
    }
    if (!protDatei.anlegen(r.protokoll, kopf)) // told by the protocol's own box
        return;
    // Candidates bring their task tables after their records: a record in the data path
    // says so until the tables are taken over, so that the next start finishes a run cut
    // off in between (Dbfimport_Rueckweg.h).
    if (in.kandidaten && !rueckwegAnlegen(context_, w, in.datei, in.gewaehlt))
        return; // told by the write's own box; nothing written
    struct Rueckweg {
        Lauf& l;
        bool weg = false;
        // Once the tables are taken over the run is finished: the record goes then, before
        // the closing box (a run ended while its box stands is no run cut off).
        void uebernommen()
        {
            weg = true;
            (void)rueckwegWeg(l.context_, l.w);
        }
        // A run that wrote no record leaves nothing to finish.
        ~Rueckweg()
        {
            if (l.in.kandidaten && !weg && l.r.importiert == 0 && !l.getauscht)
                (void)rueckwegWeg(l.context_, l.w);
        }
    } rueckweg{*this};
    const bool weiter = in.leeren && in.alle ? ganzeDatei(*this) : zeilenweise(*this);
    if (!weiter || fehler || !protokollFlush())
        return;
    context_.ui().information(w, QStringLiteral("Stopp"), QStringLiteral("Stopp vor Reindex"));
    // The index files of the table that was written; a run whose closing re-index failed
    // is not finished: its boxes have said why. Its chain check asks before it changes a
    // stored candidate, and the protocol keeps what it wrote or would have written.
    // A table replaced by the run is held alone since the swap: its index files are built
    // through that open, so that no other workstation opens it before they stand.
    QString ketten;
    const QString tabelle = in.kandidaten ? QStringLiteral("PRUEFUNG") : QStringLiteral("PRUEFER");
    std::unique_ptr<tables::Db> gehalten = tausch.uebergeben();
    const bool indiziert =
        gehalten ? tables::REINDEX(context_, w, std::move(gehalten), tabelle, true, &ketten)
                 : tables::REINDEX(context_, w, false, tabelle, {}, true, &ketten);
    if (!ketten.isEmpty() && !schreiben(ketten + kCrLf))
        return;
    if (!indiziert) {
        context_.ui().information(
            w, QStringLiteral("Fehler"),
            QStringLiteral("Die Indexdateien konnten nach dem Import nicht neu erstellt "
                           "werden.") +
                kCrLf + QStringLiteral("Der Import ist nicht abgeschlossen."));
        return;
    }
    shell::updateOwner(w ? w->parentWidget() : nullptr);
    const QString zahlen = QStringLiteral("Es wurden ") + QString::number(r.gefunden) +
                           QStringLiteral(" einzulesende Datensätze gefunden.") + kCrLf +
                           QStringLiteral("Davon wurden ") + QString::number(r.importiert) +
                           QStringLiteral(" Datensätze importiert.") + kCrLf;
    // TABELLENUEBERNAHME appends to the protocol on its own.
    if (!schreiben(zahlen) || !(protDatei.schliessen() || schreibFehler()))
        return;
    QString schluss = zahlen;
    if (in.kandidaten) {
        const TabellenErgebnis t =
            TABELLENUEBERNAHME(context_, w, in.datei, in.gewaehlt, genommen, r.protokoll, gruppen);
        // Not taken over (the protocol could not be written): the next start takes them.
        if (t.abbruch)
            return;
        rueckweg.uebernommen();
        r.teil1 = t.teil1;
        r.teil2 = t.teil2;
        schluss = tabellenSchluss(t) + kCrLf;
    }
    r.beendet = true;
    context_.ui().information(w, QStringLiteral("Import beendet"),
                              schluss +
                                  QStringLiteral("Beachten Sie die Angaben des nach diesem Hinweis "
                                                 "erscheinenden Protokolls !"));
}

} // namespace dbflauf

DbfLaufErgebnis DBFIMPORT_LAUF(RunContext& context, QWidget* owner, const DbfLaufEingabe& eingabe,
                               groups::Services& gruppen, const TabellenLoeschen& tabellenLoeschen)
{
    dbflauf::Lauf l{context, gruppen, tabellenLoeschen, owner, eingabe, {}, {}, {}, {}, false};
    // A failed protocol write's box waits for the user: the target's file lock goes back first.
    l.protDatei.setVorDerBox([&l] {
        if (l.sperre)
            l.sperre->freigeben();
    });
    l.lauf();
    return l.r;
}

} // namespace edk::imports