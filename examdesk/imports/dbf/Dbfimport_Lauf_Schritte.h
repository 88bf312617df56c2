// The state of one DBF import run and its steps around the rows: the question before emptying,
// the whole-file road, the protocol and the closing boxes. The row-by-row take-over lives in
// Dbfimport_Lauf.cpp beside the run's entry.
#pragma once

#include "examdesk/imports/dbf/Dbfimport_Lauf.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/grading/Erfassungsregeln.h"
#include "common/grading/Namensschluessel.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Pruefnummern.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Packen.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/groups/Services.h"
#include "examdesk/imports/Dbf_Zeichensatz.h"
#include "examdesk/imports/Gelistete_Saetze.h"
#include "examdesk/imports/Import_Schreiben.h"
#include "examdesk/imports/dbf/Dbfimport_Ketten.h"
#include "examdesk/imports/dbf/Dbfimport_Rueckweg.h"
#include "examdesk/imports/dbf/Dbfimport_Tabellen.h"
#include "examdesk/imports/dbf/Dbfimport_Werte.h"
#include "examdesk/imports/dbf/Dbfimport_Zieltausch.h"
#include "examdesk/imports/dbf/Dbfimport_Zurueck.h"
#include "examdesk/shell/Owner.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace edk::imports::dbflauf
{

inline const QString kHinweis = QStringLiteral("Hinweis");

struct Lauf {
    RunContext& context_;
    groups::Services& gruppen;
    const TabellenLoeschen& tabellenLoeschen;
    QWidget* w;
    const DbfLaufEingabe& in;
    DbfLaufErgebnis r;
    QString ziel, quelle, prot;
    bool fehler = false;
    bool getauscht = false; // the new table has replaced the target
    // Per chosen row (in.gewaehlt): whether its record is in the table, gone in now or there
    // already as the same candidate; only those bring their task tables along.
    std::vector<bool> genommen = std::vector<bool>(in.gewaehlt.size(), false);
    // The target replaced by a complete new table (emptying, or the whole file).
    Zieltausch tausch{context_, w, in.kandidaten,
                      in.kandidaten ? QStringLiteral("PRUEFUNG.DBF")
                                    : QStringLiteral("PRUEFER.DBF")};
    Laufsperre* sperre = nullptr; // the row-by-row run's file lock on the target, while it runs
    // The protocol r.protokoll, open over the run; flushed before every box of the run's end. Its
    // failure box waits for the user: the target's file lock goes back before it.
    Protokolldatei protDatei{context_, w};
    DbfZeichensatz zeichensatz{};                         // the code page of the file's texts
    sys::CodePage leseCodepage = sys::CodePage::Ansi1252; // the engine's reading of the file
    const QTimeZone zone = QTimeZone::systemTimeZone();   // read once for the new records' times

    bool schreiben(const QString& text) { return protDatei.schreiben(text) || schreibFehler(); }
    // Before a box that waits for the user and before others write to the protocol.
    bool protokollFlush() { return protDatei.flush() || schreibFehler(); }
    // The protocol's own box told the user which file failed and why (the lock given back
    // before it).
    bool schreibFehler()
    {
        fehler = true;
        return false;
    }

    QString tindex(tables::Db& db, int n)
    {
        const QDateTime t = jetzt(zone);
        const QDate d =
            db.hasField(QStringLiteral("DATUM")) && !db.date(QStringLiteral("DATUM")).isNull()
                ? db.date(QStringLiteral("DATUM"))
                : t.date();
        // Written digit by digit (asked for every new record): the day as "yyyyMMdd", the time
        // as "HHmmss", the row with six digits.
        QString out;
        out.reserve(32);
        const auto ziffern = [&out](long long v, int stellen) {
            char puffer[24];
            int k = 0;
            do {
                puffer[k++] = char('0' + v % 10);
                v /= 10;
            } while (v > 0 || k < stellen);
            while (k > 0)
                out += QLatin1Char(puffer[--k]);
        };
        if (d.year() < 0) // a year before the era, as the date's own text writes it
            out += d.toString(QStringLiteral("yyyy"));
        else
            ziffern(d.year(), 4);
        ziffern(d.month(), 2);
        ziffern(d.day(), 2);
        out += QLatin1Char('_');
        const QTime z = t.time();
        ziffern(z.hour(), 2);
        ziffern(z.minute(), 2);
        ziffern(z.second(), 2);
        out += QLatin1Char('_');
        if (n < 0)
            out += QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        else
            ziffern(n, 6);
        out += QStringLiteral("_00");
        return out;
    }

    // The failure box of a take-over that left the target as it was.
    void nichtEingelesen(const QString& zusatz = {})
    {
        tausch.freigeben(); // others may use the target again while the box waits
        protokollFlush();
        context_.ui().error(w, QStringLiteral("Fehler"),
                            QStringLiteral("Datei ") + quelle +
                                QStringLiteral(" konnte nicht eingelesen werden !") + zusatz);
    }

    // After the target was replaced: the main window asks whether the candidates' task tables go
    // too.
    void nachDemLeeren()
    {
        if (!in.kandidaten)
            return;
        if (tabellenLoeschen)
            tabellenLoeschen(w);
    }

    // The whole file into a new table under a temporary name, swapped in only when complete.
    bool ganzeDatei()
    {
        // The whole file as it was listed and checked, or nothing of it.
        {
            std::unique_ptr<tables::Db> q =
                context_.engine().open(in.datei, tables::Share::Exclusive, true);
            std::vector<const tables::Satzstand*> staende;
            for (const DbfZeile& z : in.gewaehlt)
                staende.push_back(&z.stand);
            const QString g =
                q && q->isOpen()
                    ? gelisteteSaetzeGeaendert(*q, quelle, staende, (long long)in.gewaehlt.size())
                    : QString();
            if (q)
                q->closeUnchanged(); // only read
            if (!g.isEmpty()) {
                tausch.freigeben(); // others may use the target again while the box waits
                protokollFlush();
                context_.ui().error(w, QStringLiteral("Fehler"), g);
                return false;
            }
        }
        if (!tausch.neuesZiel())
            return false;
        std::unique_ptr<tables::Db> t =
            context_.engine().open(tausch.temporaer() + ".DBF", tables::Share::Exclusive);
        long long n = t ? context_.engine().appendFromChecked(
                              *t, in.datei, dbfUmzuwandeln(context_, in.datei, t->structure()),
                              dbfTextfelder(context_, in.datei, *t))
                        : -1;
        // A value the append would change (a number rounded or too wide for its field) is named.
        const QString warum = n < 0 ? context_.engine().lastError() : QString();
        const uint32_t sichtbar = uint32_t(std::max(0LL, dbfSichtbareSaetze(context_, in.datei)));
        if (n < 0 || uint32_t(n) != sichtbar || t->recordCount() != sichtbar) {
            if (t)
                t->closeUnchanged(); // the new table is dropped: its failure is reported
            tausch.temporaerWeg();
            if (const QString voll = dbfKeinPlatz(context_, in.datei); !voll.isEmpty()) {
                nichtEingelesen(kCrLf + voll);
                return false;
            }
            nichtEingelesen(kCrLf + (warum.isEmpty() ? QString() : warum + kCrLf) +
                            QStringLiteral("Möglicherweise liegt eine falsche Dateistruktur vor.") +
                            kCrLf +
                            QStringLiteral("Versuchen Sie den Import erneut ohne die Checkbox "
                                           "-Datenbank löschen- zu markieren."));
            return false;
        }
        if (in.kandidaten && !gruppenwerteZulaessig(*t)) {
            t->closeUnchanged(); // the new table is dropped: its failure is reported
            tausch.temporaerWeg();
            return false;
        }
        // A record whose texts would not arrive as written, or whose exam number an earlier
        // record of the file holds in its period, stays out, named in the protocol, and with it
        // every record of its repeater's chain; the others go in. A repeat's link names its
        // predecessor's record in the new table.
        const auto protokolliert = [this](const QString& text) { return schreiben(text); };
        int zurueck = dbfTexteZurueck(context_, *t, in.datei, in.kandidaten, leseCodepage,
                                      zeichensatz, protokolliert);
        std::optional<std::vector<std::optional<uint32_t>>> vorNeu;
        if (zurueck >= 0 && in.kandidaten) {
            std::optional<DbfKetten> ketten = DbfKetten::lesen(*t);
            const int ohneNummer =
                ketten ? dbfDoppelteNummernZurueck(*t, *ketten, protokolliert) : -1;
            const int ohneKette =
                ohneNummer >= 0 ? dbfKettenZurueck(*t, *ketten, protokolliert) : -1;
            zurueck = ohneKette < 0 ? -1 : zurueck + ohneNummer + ohneKette;
            if (zurueck >= 0)
                vorNeu = dbfVorgaengerNeu(*t, protokolliert);
            if (!vorNeu)
                zurueck = -1;
        }
        if (zurueck >= 0)
            genommeneZeilen(*t);
        if (zurueck < 0 || (zurueck > 0 && !tables::packen(*t))) {
            t->closeUnchanged(); // the new table is dropped: its failure is reported
            tausch.temporaerWeg();
            nichtEingelesen();
            return false;
        }
        const QString version = quellVerordnung();
        bool ok = true;
        for (uint32_t i = 1; i <= t->recordCount() && ok; ++i) {
            t->goTo(i);
            if (in.kandidaten) {
                if (t->str("PERSNR").trimmed().isEmpty()) {
                    const QString wh = t->str("WH").trimmed();
                    ok =
                        t->putStr("PERSNR", "D" + t->str("AVNR").trimmed() + "_00" +
                                                (wh.isEmpty() ? QStringLiteral("0") : wh.right(1)));
                }
                if (ok && t->str("VERSION").trimmed().isEmpty())
                    ok = t->putStr("VERSION",
                                   version.isEmpty() ? QStringLiteral("VO2021") : version);
                if (ok && t->str("TINDEX").trimmed().isEmpty() && t->num("VRECNO") == 0)
                    ok = t->putStr("TINDEX", tindex(*t, int(i)));
                // A repeat's link names the record of its chain right before it here, found by
                // the chain; the number the file gave is never kept.
                if (ok && vorNeu && i < vorNeu->size() && (*vorNeu)[i])
                    ok = t->putNum("VRECNO", *(*vorNeu)[i]);
            }
        }
        ok = t->flush() && ok;
        r.gefunden = int(sichtbar);
        r.importiert = int(sichtbar) - zurueck;
        if (!ok) {
            t->closeUnchanged(); // the new table is dropped: its failure is reported
            tausch.temporaerWeg();
            nichtEingelesen();
            return false;
        }
        if (!tausch.tauschen(std::move(t))) {
            nichtEingelesen();
            return false;
        }
        prot = QStringLiteral("Datei ") + quelle + QStringLiteral(" wurde eingelesen !") + kCrLf +
               QStringLiteral("Die ") +
               (in.kandidaten ? QStringLiteral("Prüflings") : QStringLiteral("Prüfer")) +
               QStringLiteral("-Datei hat ") + QString::number(r.importiert) +
               QStringLiteral(" Datensätze.");
        if (!schreiben(prot + kCrLf) || !protokollFlush())
            return false;
        context_.ui().information(w, kHinweis, prot);
        nachDemLeeren();
        return true;
    }

    // The rows of the whole file whose records stay in the new table `t` (the others are marked
    // as deleted): its records are the file's visible ones in record order, so the chosen rows
    // are matched by their record numbers' order. Rows that cannot be matched so count as not
    // taken.
    void genommeneZeilen(tables::Db& t)
    {
        std::vector<size_t> folge(in.gewaehlt.size());
        for (size_t k = 0; k < folge.size(); ++k)
            folge[k] = k;
        std::sort(folge.begin(), folge.end(), [this](size_t a, size_t b) {
            return in.gewaehlt[a].recno < in.gewaehlt[b].recno;
        });
        if (folge.size() != t.recordCount())
            return;
        for (size_t k = 0; k < folge.size(); ++k)
            genommen[folge[k]] = t.goTo(uint32_t(k + 1)) && !t.deleted();
    }

    // The whole file passes the check of the row-by-row road: every row whose group fields hold
    // an examiner entry the capture windows refuse is named in the protocol, and one such row
    // keeps the target as it was (false, after the box).
    bool gruppenwerteZulaessig(tables::Db& t)
    {
        std::vector<std::pair<QString, int>> felder; // the group fields the table has
        for (const bool teil2 : {false, true})
            for (const QString& feld : gruppenfelder(teil2))
                if (const int pos = t.fieldPos(feld); pos >= 0)
                    felder.emplace_back(feld, pos);
        uint32_t erster = 0;
        for (uint32_t i = 1; i <= t.recordCount(); ++i) {
            if (!t.goTo(i)) {
                nichtEingelesen();
                return false;
            }
            QStringList falsch;
            for (const auto& [feld, pos] : felder)
                falsch << unzulaessigePrueferwerte(feld, t.strAt(pos));
            if (falsch.isEmpty())
                continue;
            erster = erster ? erster : i;
            if (!schreiben(QStringLiteral("Datensatz ") + QString::number(i) +
                           QStringLiteral(", AVNummer ") + gezeigterWert(t.str("AVNR").trimmed()) +
                           QStringLiteral(" ** ") + gezeigterWert(t.str("NAME").trimmed()) +
                           QStringLiteral(": ") + falsch.join(QStringLiteral(", ")) +
                           QStringLiteral(" unzulässig, nicht zugefügt.") + kCrLf))
                return false;
        }
        if (!erster)
            return true;
        const QString bleibt =
            QStringLiteral("die Datenbank ") + ziel + QStringLiteral(" bleibt unverändert.");
        if (!schreiben(QStringLiteral("Die Datei enthält unzulässige Punkte, ") + bleibt + kCrLf))
            return false;
        nichtEingelesen(kCrLf + QStringLiteral("Datensatz ") + QString::number(erster) +
                        QStringLiteral(" enthält unzulässige Punkte, ") + bleibt);
        return false;
    }

    QString quellVerordnung()
    {
        if (!quelle.toUpper().contains(QLatin1String("PRUEFUNG21.DBF")))
            return {};
        std::unique_ptr<tables::Db> q =
            context_.engine().open(in.datei, tables::Share::Exclusive, true);
        if (!q || !q->goTo(1))
            return {};
        QString v;
        for (const tables::StructField& f : q->structure()) {
            if (f.name.compare(QLatin1String("VERSION"), Qt::CaseInsensitive) == 0)
                v = q->str(f.name).trimmed();
            if (f.name.compare(QLatin1String("VNEU"), Qt::CaseInsensitive) == 0)
                v = q->log(f.name) ? QStringLiteral("VO2008") : QStringLiteral("VO2003");
        }
        return v;
    }

    // Row by row into the target; see Zeilenimport.
    bool zeilenweise();

    // The key of the order that finds duplicates in the target.
    QString doppelSchluessel() const
    {
        const QString name = in.kandidaten ? QStringLiteral("INAVNR") : QStringLiteral("INPRNAME");
        for (const tables::IndexOrder& o : tables::indexOrders())
            if (o.order == name)
                return o.keyExpr;
        return {};
    }

    // The records the run would take: every record of the file that is not marked as deleted
    // (the whole file), else the chosen ones; -1 when the file cannot be read.
    long long einzulesen() const
    {
        return in.leeren && in.alle ? dbfSichtbareSaetze(context_, in.datei)
                                    : (long long)in.gewaehlt.size();
    }

    void lauf()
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
                    (in.alle ? QStringLiteral(" wird durch den Inhalt der Datei ersetzt.")
                             : QStringLiteral(
                                   " wird durch die markierten Datensätze der Datei ersetzt.")) +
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
                    QStringLiteral("%1")
                        .arg(zeichensatz.kennung, 2, 16, QLatin1Char('0'))
                        .toUpper() +
                    QStringLiteral(").") + kCrLf +
                    QStringLiteral("Es wurde nichts eingelesen, die Datenbank ") + ziel +
                    QStringLiteral(" bleibt unverändert."));
            return;
        }
        const QDateTime jetztZeit = jetzt();
        r.protokoll = context_.tempFolder() + QStringLiteral("Prot_Dat_IMP_") +
                      jetztZeit.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                      QStringLiteral(".TXT");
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
        const bool weiter = in.leeren && in.alle ? ganzeDatei() : zeilenweise();
        if (!weiter || fehler || !protokollFlush())
            return;
        context_.ui().information(w, QStringLiteral("Stopp"), QStringLiteral("Stopp vor Reindex"));
        // The index files of the table that was written; a run whose closing re-index failed
        // is not finished: its boxes have said why. Its chain check asks before it changes a
        // stored candidate, and the protocol keeps what it wrote or would have written.
        // A table replaced by the run is held alone since the swap: its index files are built
        // through that open, so that no other workstation opens it before they stand.
        QString ketten;
        const QString tabelle =
            in.kandidaten ? QStringLiteral("PRUEFUNG") : QStringLiteral("PRUEFER");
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
            const TabellenErgebnis t = TABELLENUEBERNAHME(context_, w, in.datei, in.gewaehlt,
                                                          genommen, r.protokoll, gruppen);
            // Not taken over (the protocol could not be written): the next start takes them.
            if (t.abbruch)
                return;
            rueckweg.uebernommen();
            r.teil1 = t.teil1;
            r.teil2 = t.teil2;
            schluss = tabellenSchluss(t) + kCrLf;
        }
        r.beendet = true;
        context_.ui().information(
            w, QStringLiteral("Import beendet"),
            schluss + QStringLiteral("Beachten Sie die Angaben des nach diesem Hinweis "
                                     "erscheinenden Protokolls !"));
    }
};

} // namespace edk::imports::dbflauf
