#include "examdesk/tools/Werkzeug_Laeufe.h"

#include "common/foundation/CancelToken.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Berufe.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Reindex.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Packen.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Services.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/tools/Erfassungstest.h"
#include "platform/ui/ui.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace edk::tools
{

namespace
{

constexpr int kDbTools = 28759;

QString zahl(long long n)
{
    return QString::number(n);
}

void zeigen(RunContext& context, QWidget* owner, const QString& file)
{
    if (QFileInfo::exists(file))
        context.mainWindow().callExplorer(owner, file);
}

} // namespace

// ---- duplicates ----------------------------------------------------------------------------

namespace
{
// The line after a run stopped on a record it could not read before it deleted anything.
QString nichtsGeloescht()
{
    return QStringLiteral("Der Vorgang wurde abgebrochen; es wurde nichts gelöscht.");
}
// The line after the protocol's run stopped on a record it could not read.
QString protokollUnvollstaendig()
{
    return QStringLiteral("Das Protokoll wurde abgebrochen: es ist unvollständig und wird nicht "
                          "angezeigt.");
}
} // namespace

bool doppelteLoeschen(RunContext& context, QWidget* owner)
{
    if (!shell::requireRight(context, owner, kDbTools))
        return false;
    // The run's own table: its question waits for the user while other windows (the pick
    // list) open and close the table's shared slot.
    const std::unique_ptr<tables::Db> eigen =
        tables::openOwn(context, QStringLiteral("PRUEFUNG"), false);
    if (!eigen)
        return false;
    tables::Db* db = eigen.get();
    struct Eintrag {
        uint32_t recno;
        bool spaeter;
    };
    std::vector<Eintrag> liste;
    std::unordered_map<QString, uint32_t> erste;
    long long gelesen = 0, ohne = 0, ersteZahl = 0, spaeter = 0, wiederholer = 0;
    QString warum;
    // Which record is the first of its number is decided on every record: a record that cannot
    // be read stops the run before anything is asked or deleted.
    if (!tables::jederSatz(
            *db,
            [&](tables::Db& d) {
                ++gelesen;
                const QString avnr = d.str(QStringLiteral("AVNR")).trimmed();
                if (avnr.isEmpty()) {
                    ++ohne;
                    return true;
                }
                const bool neu = erste.emplace(avnr, d.recno()).second;
                liste.push_back({d.recno(), !neu});
                if (neu) {
                    ++ersteZahl;
                } else {
                    ++spaeter;
                    if (!d.str(QStringLiteral("WH")).trimmed().isEmpty())
                        ++wiederholer;
                }
                return true;
            },
            warum)) {
        db->closeUnchanged(); // nothing written
        tables::ordnungFehltMelden(context, owner, warum, nichtsGeloescht());
        return false;
    }
    const QString frage =
        QStringLiteral("Es wurden ") + zahl(gelesen) + QStringLiteral(" Datensätze durchlaufen.") +
        kCrLf + QStringLiteral("Es wurden ") + zahl(ohne) +
        QStringLiteral(" Datensätze ohne Ausbildungs-Vertrags-Nummern erkannt.") + kCrLf +
        QStringLiteral("Es wurden ") + zahl(ersteZahl) +
        QStringLiteral("  erste Ausbildungs-Vertrags-Nummern erkannt.") + kCrLf +
        QStringLiteral("Es wurden ") + zahl(spaeter) +
        QStringLiteral(" doppelte Ausbildungs-Vertrags-Nummern gefunden.") + kCrLf +
        QStringLiteral("Davon sind ") + zahl(wiederholer) + QStringLiteral(" in Wiederholern.") +
        kCrLf + kCrLf +
        QStringLiteral(
            "Sollen die doppelten Prüflings-Datensätze gelöscht werden (ohne Wiederholer) ?");
    if (!context.ui().askYesNo(owner, QStringLiteral("Prüflings-Doubletten"), frage,
                               ui::Reply::No)) {
        db->closeUnchanged(); // nothing written
        return true;
    }
    long long geloescht = 0, behalten = 0;
    for (const Eintrag& e : liste) {
        if (!e.spaeter || !db->goTo(e.recno))
            continue;
        if (!db->str(QStringLiteral("WH")).trimmed().isEmpty()) {
            ++behalten;
        } else if (db->deleteRecord()) {
            ++geloescht;
        }
    }
    bool gepackt = true;
    if (geloescht > 0 && !tables::packen(*db)) {
        gepackt = false;
        context.ui().error(
            owner, QStringLiteral("Prüflings-Doubletten"),
            QStringLiteral("Die Prüflingsdatenbank konnte nicht gepackt werden.") + kCrLf +
                db->lastError() + kCrLf +
                QStringLiteral("Die doppelten Sätze bleiben als gelöscht markiert."));
    }
    // The exclusive open writes the deletions and the pack out at its close.
    if (!db->close()) {
        context.ui().error(owner, QStringLiteral("Prüflings-Doubletten"),
                           QStringLiteral("Die Prüflingsdatenbank konnte nicht vollständig "
                                          "gespeichert werden.") +
                               kCrLf + db->lastError());
        return false;
    }
    // The chain repair is listed and written only on "Ja".
    tables::FOLGENUMMER(context, owner, true);
    context.ui().information(
        owner, QStringLiteral("Fertig !"),
        QStringLiteral("Es wurden ") + zahl(geloescht) + QStringLiteral(" Datensätze gelöscht !") +
            kCrLf + zahl(behalten) +
            QStringLiteral(" Wiederholer wurden nicht gelöscht (ggf. manuell löschen)."));
    if (geloescht > 0 && gepackt)
        tables::REINDEX(context, owner, false);
    return true;
}

bool listeOhneAvnr(RunContext& context, QWidget* /*owner*/, candidates::PrueflingsListe& besitzer)
{
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG")))
        return false;
    tables::Db* db = context.runTables().SERVER_PRUEFUNG.get();
    std::vector<QStringList> rows;
    const uint32_t n = db->recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (!db->goTo(r) || db->deleted() || !db->str(QStringLiteral("AVNR")).trimmed().isEmpty())
            continue;
        const QString wh = db->str(QStringLiteral("WH"));
        const long long code = zahlWert(db->str(QStringLiteral("BERUF")));
        const QString beruf = code >= 1 && code <= context.runTables().BERUFSLISTE.size()
                                  ? context.runTables().BERUFSLISTE.at(int(code) - 1)
                                  : QStringLiteral("unbekannt");
        const bool beideZu = db->log(QStringLiteral("ZU1")) && db->log(QStringLiteral("ZU2"));
        rows.push_back({db->str(QStringLiteral("NAME")).left(3), db->str(QStringLiteral("JAHR_G")),
                        db->str(QStringLiteral("PNR_G")), db->str(QStringLiteral("NAME")),
                        db->str(QStringLiteral("PGRP_G")), wh.right(1), wh.left(1),
                        gespeichertBestanden(DbSatz(*db)) ? QStringLiteral("OK") : QString(),
                        beideZu ? QStringLiteral("* ") : QString(), beruf, zahl(r)});
    }
    if (rows.empty())
        rows.push_back({QString(), QString(), QString(), QStringLiteral("kein Eintrag"), QString(),
                        QString(), QString(), QString(), QString(), QString(),
                        QStringLiteral("0")});
    besitzer.FILLLISTVIEW(rows);
    besitzer.ZEIGLENARRAY(QString(), long(n));
    db->closeUnchanged(); // read only
    return true;
}

// ---- protocol of uncalculated results ----------------------------------------------------------

bool protokollOhneErgebnis(RunContext& context, QWidget* owner, const Pruefungswahl& wahl,
                           const std::vector<uint32_t>& /*liste*/, CancelToken& abbruch)
{
    abbruch.reset(); // a request left over from an earlier run must not stop this one
    if (!shell::requireRight(context, owner, kDbTools))
        return false;
    const bool teil2 = wahl.teil2;
    const QString teil = teil2 ? QStringLiteral("2") : QStringLiteral("1");
    const QString period = zeitraumVon(wahl.jahr, wahl.winter);
    const QDateTime now = jetzt();
    const QString file = context.tempFolder() + QStringLiteral("Prot_Neuberechnung_") +
                         now.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
                         now.toString(QStringLiteral("HH_mm_ss")) + QStringLiteral(".txt");
    const QString head =
        QStringLiteral("Die Neuberechnung in dieser Methode ist noch in der Entwicklung, bitte "
                       "rechnen Sie auf Grundlage des Protokolls derweil noch einzeln über T1/T2 "
                       "Dialog !\r\n\r\n") +
        QStringLiteral("Protokoll zur Neuberechnung\r\n") +
        now.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" Zeit:") +
        now.toString(QStringLiteral("HH:mm:ss")) + kCrLf + period + QStringLiteral(" Teil ") +
        teil + kCrLf;
    // A failed write is told by its own box.
    if (!WRITE_STREAM(context, owner, protokollAnsi(head), file, true, true)) {
        tables::DATABASECLOSE(context);
        return false;
    }
    const TeilFelder& f = teilFelder(teil2);
    const QString definitionFehlt =
        QStringLiteral(" - Gruppendefinitionsdatei fehlt für den Zeitraum der Prüfung. ");
    long long gefunden = 0;
    // The run's own table: the events of its loop let other windows (the pick list) open and
    // close the table's shared slot.
    if (const std::unique_ptr<tables::Db> eigen =
            tables::openOwn(context, QStringLiteral("PRUEFUNG"))) {
        tables::Db* db = eigen.get();
        Tabellenadapter adapter(context, owner);
        const GradingSettings gs = gradingSettings(context);
        Parametercache parameter;
        // One candidate of the period: its findings go into the protocol.
        const auto pruefen = [&] {
            const QString version = db->str(QStringLiteral("VERSION")).trimmed();
            QString befund;
            GruppenAbfrage alle;
            alle.gruppe = QStringLiteral("1");
            alle.alle = true;
            alle.zeitraum = db->str(f.jahr).trimmed();
            alle.teil2 = teil2;
            alle.beruf = db->str(QStringLiteral("BERUF"));
            alle.vo = version;
            bool fehlt = false;
            if (HOLEGRUPPE(context, adapter, gs, fehlt, alle).size() < 31)
                befund += definitionFehlt;
            abbruch.requestIf(fehlt);
            bool ohneParameter = false;
            int gefordert = 0;
            const bool unvollstaendig =
                erfassungUnvollstaendig(context, adapter, gs, *db, teil2, period, ohneParameter,
                                        abbruch, &parameter, &gefordert);
            // Without the group's parameters nothing can be judged but the definition; a
            // definition that asks for no point at all defines no group either, so an empty
            // capture is never called complete.
            if (ohneParameter || (!unvollstaendig && gefordert == 0)) {
                if (!befund.contains(definitionFehlt))
                    befund += definitionFehlt;
            } else if (unvollstaendig) {
                befund += QStringLiteral(" - die Datenerfassung Teil") + teil +
                          QStringLiteral(" ist unvollständig. Keine Berechnung möglich.");
            } else if (db->str(teil2 ? QStringLiteral("GGW_G") : QStringLiteral("GGW"))
                           .trimmed()
                           .isEmpty() &&
                       !nullErgebnis(DbSatz(*db), teil2)) {
                // (Results computed as zero are stored blank: they are no missing computation.)
                befund += QStringLiteral(" - Datenerfassung komplett, die Teil") + teil +
                          QStringLiteral("-Ergebnisse im Feld ") +
                          (teil2 ? QStringLiteral("GGW_G") : QStringLiteral("GGW")) +
                          QStringLiteral(" fehlen. Berechnung möglich. ");
                const QString pp =
                    db->str(teil2 ? QStringLiteral("PP_G") : QStringLiteral("PP")).trimmed();
                if (pp.isEmpty())
                    befund += QStringLiteral(", Punkte Teil") + teil + QStringLiteral(" fehlen.");
                else if (!teil2 && db->str(QStringLiteral("PP100")).trimmed().isEmpty())
                    befund += QStringLiteral(", 100 Punkte-Ergebnis Teil1 wurde neu berechnet.");
            }
            if (!befund.isEmpty()) {
                ++gefunden;
                WRITE_STREAM(context, owner,
                             protokollAnsi(kCrLf + QStringLiteral("Prüfling >") +
                                           db->str(QStringLiteral("NAME")).trimmed() +
                                           QStringLiteral("< mit AVNr. >") +
                                           db->str(QStringLiteral("AVNR")).trimmed() +
                                           QStringLiteral("< ") + befund),
                             file);
            }
        };
        QString warum;
        const bool ganz = tables::jederSatz(
            *db,
            [&](tables::Db& d) {
                if (abbruch.requested())
                    return false;
                context.ui().processEvents();
                if (d.str(f.jahr).trimmed() == period)
                    pruefen();
                return true;
            },
            warum);
        db->closeUnchanged(); // read only
        if (!ganz) {
            // A protocol that leaves a candidate out unsaid is no protocol: none is shown.
            WRITE_STREAM(context, owner,
                         protokollAnsi(kCrLf + kCrLf + warum + kCrLf + protokollUnvollstaendig()),
                         file);
            tables::ordnungFehltMelden(context, owner, warum, protokollUnvollstaendig());
            return false;
        }
    }
    WRITE_STREAM(context, owner,
                 protokollAnsi(QStringLiteral("\r\n\r\nEs wurden im Zeitraum ") + period +
                               QStringLiteral(" im Teil") + teil + QLatin1Char(' ') +
                               (gefunden > 0 ? QLatin1Char('>') + zahl(gefunden) + QLatin1Char('<')
                                             : QStringLiteral("keine")) +
                               QStringLiteral(" Prüflinge mit unberechneten Werten gefunden.")),
                 file);
    zeigen(context, owner, file);
    return true;
}

// ---- deletion of periods -------------------------------------------------------------------

bool zeitraeumeLoeschen(RunContext& context, QWidget* owner, const Pruefungswahl& wahl,
                        CancelToken& abbruch)
{
    abbruch.reset();
    if (!shell::requireRight(context, owner, kDbTools))
        return false;
    const QString period = zeitraumVon(wahl.jahr, wahl.winter);
    const int grenze = heute().year() - 4;
    if (wahl.jahr >= grenze) {
        context.ui().information(owner, QStringLiteral("Das geht nicht !"),
                                 QStringLiteral("Die letzten 4 Jahre, einschließlich ") +
                                     zahl(grenze) +
                                     QStringLiteral(", können hier nicht eleminiert werden!") +
                                     kCrLf + QStringLiteral("Wählen Sie einen Zeitraum unter >") +
                                     zahl(grenze) + QLatin1Char('<'));
        return false;
    }
    if (!context.ui().askYesNo(
            owner, QStringLiteral("Sicherheits-Anfrage"),
            QStringLiteral("Sie haben eine Methode gewählt, die alle Zeiträume und deren "
                           "Prüflinge inklusive und unterhalb >") +
                period + QStringLiteral("< löscht.") + kCrLf +
                QStringLiteral("Machen Sie vorher ein Backup ! Die Daten sind sonst nicht "
                               "restaurierbar.") +
                kCrLf + kCrLf + QStringLiteral("Möchten Sie den Vorgang jetzt durchführen ?"),
            ui::Reply::No))
        return false;

    long long geloescht = 0, entfernt = 0;
    bool abgebrochen = false, gelesen = false;
    // The periods that the records which stay still name: their folders (weightings, task
    // tables) stay with them.
    QSet<QString> genutzt;
    // The run's own table: its notice and its loop's events let other windows (the pick list)
    // open and close the table's shared slot.
    if (const std::unique_ptr<tables::Db> eigen =
            tables::openOwn(context, QStringLiteral("PRUEFUNG"), false)) {
        gelesen = true;
        context.ui().information(owner, QStringLiteral("Zeiträume"),
                                 QStringLiteral("Die Daten der Zeiträume bis >") + period +
                                     QStringLiteral("< werden aus der Prüflingsdatei entfernt."));
        tables::Db* db = eigen.get();
        // Which records go and which periods stay in use is decided on every record first: a
        // record that cannot be read stops the run before anything is deleted (its periods
        // would be unknown, and their folders taken for unused).
        struct Weg {
            uint32_t satz;
            QString jahr, jahrG;
        };
        std::vector<Weg> weg;
        QString warum;
        const bool ganz = tables::jederSatz(
            *db,
            [&](tables::Db& d) {
                if (abbruch.requested()) {
                    abgebrochen = true;
                    return false;
                }
                context.ui().processEvents();
                const QString jahr = d.str(QStringLiteral("JAHR")).trimmed();
                const QString jahrG = d.str(QStringLiteral("JAHR_G")).trimmed();
                // Blank periods are not compared: a record goes only when every period it has
                // lies at or before the chosen one.
                const bool irgendeiner = !jahr.isEmpty() || !jahrG.isEmpty();
                const bool alleFrueher =
                    (jahr.isEmpty() || jahr <= period) && (jahrG.isEmpty() || jahrG <= period);
                if (irgendeiner && alleFrueher) {
                    weg.push_back({d.recno(), jahr, jahrG});
                } else {
                    genutzt.insert(jahr);
                    genutzt.insert(jahrG);
                }
                return true;
            },
            warum);
        if (!ganz) {
            db->closeUnchanged(); // nothing written
            tables::ordnungFehltMelden(context, owner, warum, nichtsGeloescht());
            return false;
        }
        for (const Weg& w : weg) {
            if (db->goTo(w.satz) && db->deleteRecord()) {
                ++geloescht;
                continue;
            }
            // A record that stays keeps its periods' folders.
            genutzt.insert(w.jahr);
            genutzt.insert(w.jahrG);
        }
        if (geloescht > 0 && !tables::packen(*db))
            context.ui().information(
                owner, QStringLiteral("Zeiträume"),
                QStringLiteral("Die Prüflingsdatenbank konnte nicht gepackt werden."));
        // The exclusive open writes the deletions and the pack out at its close: the periods'
        // folders go only once the records that named them are gone from the disk.
        if (!db->close()) {
            context.ui().error(owner, QStringLiteral("Zeiträume"),
                               QStringLiteral("Die Prüflingsdatenbank konnte nicht vollständig "
                                              "gespeichert werden; es wurde kein Zeitraum "
                                              "entfernt.") +
                                   kCrLf + db->lastError());
            return false;
        }
    }

    QString fruehester;
    QStringList behalten;
    if (gelesen && !abgebrochen) {
        QStringList loeschen;
        for (const DirEintrag& d : HOLEZEITRAUMORDNER(context, tables::dataPath(context))) {
            if (!tables::isPeriodId(d.name))
                continue;
            const bool inGebrauch = d.name <= period && genutzt.contains(d.name);
            if (inGebrauch)
                behalten << d.name;
            if (d.name > period || inGebrauch) {
                if (fruehester.isEmpty() || d.name < fruehester)
                    fruehester = d.name;
            } else {
                loeschen << d.name;
            }
        }
        loeschen.sort();
        for (const QString& name : loeschen) {
            if (!context.ui().askYesNo(
                    owner, QStringLiteral("Sicherheits-Anfrage"),
                    QStringLiteral("Der Zeitraum >") + name +
                        QStringLiteral("< wird jetzt gelöscht.") + kCrLf + kCrLf +
                        QStringLiteral("JA = Vorgang durchführen - NEIN = Abbruch des "
                                       "Löschvorgangs"),
                    ui::Reply::No))
                break;
            const std::filesystem::path ordner = std::filesystem::path(
                QFile::encodeName(tables::dataPath(context) + name).toStdString());
            std::error_code ec;
            std::filesystem::remove_all(ordner, ec);
            if (!ec && !std::filesystem::exists(ordner, ec)) {
                ++entfernt;
                context.ui().information(owner, QStringLiteral("Zeiträume"),
                                         QStringLiteral("Das Datenverzeichnis\r\n") + name + kCrLf +
                                             QStringLiteral("wurde entfernt."));
            } else {
                context.ui().error(owner, QStringLiteral("Zeiträume"),
                                   QStringLiteral("Das Datenverzeichnis\r\n") + name + kCrLf +
                                       QStringLiteral("konnte nicht vollständig entfernt werden.") +
                                       kCrLf + QString::fromStdString(ec.message()));
            }
            context.ui().processEvents();
        }
    }
    if (geloescht > 0)
        tables::REINDEX(context, owner, false);
    if (!fruehester.isEmpty()) {
        if (context.settings().ZeitGP1 != fruehester) {
            context.settings().ZeitGP1 = fruehester;
            SAVEREG_EINZELWERT(context, owner, QStringLiteral("HKCU"), QString(),
                               QStringLiteral("ZeitGP1"), fruehester);
        }
        if (context.settings().ZeitGP2 != fruehester) {
            context.settings().ZeitGP2 = fruehester;
            SAVEREG_EINZELWERT(context, owner, QStringLiteral("HKCU"), QString(),
                               QStringLiteral("ZeitGP2"), fruehester);
        }
    }
    behalten.sort();
    const QString behaltenText =
        behalten.isEmpty()
            ? QString()
            : QStringLiteral("Von verbliebenen Prüflingen genutzt und daher behalten: >") +
                  behalten.join(QStringLiteral("<, >")) + QLatin1Char('<') + kCrLf;
    context.ui().information(
        owner, QStringLiteral("Zeiträume"),
        QStringLiteral("Vorgang beendet.\r\nEs wurden >") + zahl(entfernt) +
            QStringLiteral("< Zeitraumordner") + kCrLf + QStringLiteral("und >") + zahl(geloescht) +
            QStringLiteral("< Prüflinge aus den Daten entfernt.") + kCrLf + behaltenText +
            QStringLiteral("!! Prüfen Sie die verbliebenen Daten !!") + kCrLf + kCrLf +
            context.settings().ZeitGP1 + QStringLiteral(" wurde für Tel1 und ") +
            context.settings().ZeitGP2 +
            QStringLiteral(" wurde für Teil 2 als frühester Zeitraum-Ordner für Prüfungen erkannt "
                           "und in den Torvex-Systemeinstellungen eingetragen.") +
            kCrLf +
            QStringLiteral("Sie können diese Einstellung der Begrenzung ggf. manuell ändern."));
    return true;
}

} // namespace edk::tools
