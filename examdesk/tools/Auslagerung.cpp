// Moving finished examinations out of the candidate table. The candidate table is held
// exclusively for the whole run, so nobody changes it while records are deleted and it is
// packed. Every group of records linked by their time index moves as one: its task tables are
// copied and its records appended and flushed to the new table first; then the old tables are
// set aside under a name beside them (a rename, undone as easily), so that a table which cannot
// leave its folder is found before anything is removed; only then are the records marked and
// the set-aside tables deleted. Any failure keeps the whole group in the candidate table with
// its tables and takes its copies back, so every record and task table stays in exactly one
// place.
#include "common/foundation/RunContext.h"
#include "examdesk/tools/Werkzeug_Laeufe.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/tables/Berufe.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Zeitraumordner.h"
#include "examdesk/candidates/Services.h"
#include "examdesk/groups/Services.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <map>

namespace edk::tools
{

namespace
{

constexpr int kDbTools = 28759;
namespace fs = std::filesystem;

fs::path pfad(const QString& p)
{
    return fs::path(QFile::encodeName(p).toStdString());
}

void problem(RunContext& context, QWidget* owner, const QString& text)
{
    context.ui().information(owner, QStringLiteral("Problem"), text);
}

struct Tabelle {
    QString alt, neu, datei;
    bool teil2 = false;
};

// The listings of the task-table folders, taken once per run: per part and period the tables
// by the contract-number part of their name key (after the character 127), and the tables
// moved so far.
struct Tabellenlisten {
    std::map<QString, QHash<QString, QFileInfoList>> ordner;
    QSet<QString> weg;
};

// The task tables of the record the table stands on, with their places in the move-out folder.
std::vector<Tabelle> tabellenDesSatzes(RunContext& context, groups::Services& groups,
                                       tables::Db& db, const QString& ziel, Tabellenlisten& listen)
{
    std::vector<Tabelle> out;
    const QString name = db.str(QStringLiteral("NAME")).trimmed();
    const QString avnr = db.str(QStringLiteral("AVNR")).trimmed();
    const QString dp = tables::dataPath(context);
    const QString schluessel = groups.taskTableKey(name, avnr);
    const QString ende = QLatin1Char('_') + schluessel + QStringLiteral(".TAB");
    const QString avnrTeil = schluessel.mid(schluessel.lastIndexOf(QChar(127)) + 1);
    for (const bool teil2 : {false, true}) {
        const QString period =
            db.str(teil2 ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR")).trimmed();
        if (!tables::isPeriodId(period))
            continue;
        const QString teil = teil2 ? QStringLiteral("2") : QStringLiteral("1");
        auto it = listen.ordner.find(teil + period);
        if (it == listen.ordner.end()) {
            QHash<QString, QFileInfoList> nachAvnr;
            const QString ordner = groups.taskTableFolder(period.right(4));
            if (!ordner.isEmpty())
                for (const QFileInfo& fi : tables::HOLETABELLEN(context, teil, period, ordner)) {
                    const QString n = fi.fileName();
                    const int at = n.lastIndexOf(QChar(127));
                    if (at >= 0 && n.endsWith(QStringLiteral(".TAB")))
                        nachAvnr[n.mid(at + 1, n.size() - at - 5)] << fi;
                }
            it = listen.ordner.emplace(teil + period, nachAvnr).first;
        }
        for (const QFileInfo& fi : it->second.value(avnrTeil)) {
            const QString alt = fi.absoluteFilePath();
            if (fi.fileName().endsWith(ende) && alt.startsWith(dp) && !listen.weg.contains(alt))
                out.push_back({alt, ziel + alt.mid(dp.size()), fi.fileName(), teil2});
        }
    }
    return out;
}

QString satzZeile(tables::Db& db, uint32_t recno)
{
    const QString wh = db.str(QStringLiteral("WH"));
    QString line = kCrLf + QStringLiteral("Der Datensatz >") + QString::number(recno) +
                   QStringLiteral("< vom Prüfling ") + db.str(QStringLiteral("NAME")).trimmed() +
                   QStringLiteral(" mit AVNr. ") + db.str(QStringLiteral("AVNR")).trimmed() +
                   QLatin1Char('(') + db.str(QStringLiteral("JAHR")) + QStringLiteral(")(") +
                   db.str(QStringLiteral("JAHR_G")) + QStringLiteral(") ");
    if (!wh.trimmed().isEmpty())
        line += QStringLiteral("WH >") + wh.mid(1, 1) + wh.left(1);
    line += QLatin1Char(' ');
    if (db.log(QStringLiteral("OK")))
        line += QStringLiteral("OK");
    return line + QStringLiteral(" TInd > ") + db.str(QStringLiteral("TINDEX")) +
           QStringLiteral("< wurde kopiert, suche Tabellen") + kCrLf;
}

bool kopiereFelder(tables::Db& von, tables::Db& nach, const tables::Structure& felder)
{
    for (const tables::StructField& f : felder)
        if (!nach.putStr(f.name, von.str(f.name)))
            return false;
    return true;
}

} // namespace

QString FOLDER(RunContext& context, QWidget* owner, const QString& startIn)
{
    const QString start = startIn.isEmpty() ? context.settings().ImExportPath : startIn;
    QString chosen = context.ui().folder(
        owner, QStringLiteral("Export-Pfad für die Prüflinge auswählen"), start);
    while (chosen.endsWith(QLatin1Char(' ')))
        chosen.chop(1);
    if (chosen.isEmpty())
        return {};
    if (!chosen.endsWith(QLatin1Char('/')) && !chosen.endsWith(QLatin1Char('\\')))
        chosen += QLatin1Char('/');
    context.settings().ImExportPath = chosen;
    if (chosen != start)
        SAVEREG_EINZELWERT(context, owner, QStringLiteral("HKCU"), QString(),
                           QStringLiteral("ImExportPath"), chosen);
    return chosen;
}

bool auslagernZuNeu(const Pruefungswahl& wahl)
{
    return wahl.jahr >= heute().year() - 2;
}

bool auslagern(RunContext& context, groups::Services& groups, QWidget* owner,
               const Pruefungswahl& wahl)
{
    context.ABBRUCH_ANGEFORDERT =
        false; // a request left over from an earlier run must not stop this one
    if (!shell::requireRight(context, owner, kDbTools))
        return false;
    const QString period = zeitraumVon(wahl.jahr, wahl.winter);
    const int grenze = heute().year() - 2;
    if (auslagernZuNeu(wahl)) {
        context.ui().information(owner, QStringLiteral("Das geht nicht !"),
                                 QStringLiteral("Die letzten 2 Jahre können hier nicht ausgelagert "
                                                "werden!Wählen Sie einen Zeitraum unter >") +
                                     QString::number(grenze));
        return false;
    }
    if (!context.ui().askYesNo(
            owner, QStringLiteral("Sicherheits-Anfrage"),
            QStringLiteral("Sie haben eine Methode gewählt, die alle -mit Bestandenen- makierten "
                           "Prüflinge und deren verbundene Datensätze bis einschließlich ") +
                period + QStringLiteral(" auslagert und löscht") + kCrLf + kCrLf +
                QStringLiteral("Die Prüflinge und die zugehörigen Tabellen der Prüflinge werden in "
                               "einen zusätzlichen Unter-Ordner im voreingestellten Sicherungspfad "
                               "kopiert.") +
                kCrLf + kCrLf +
                QStringLiteral("Der zusätzliche Unter-Ordner enthält das ANSI-Datum und die "
                               "Uhrzeit(HHMMss).") +
                kCrLf + kCrLf + QStringLiteral("Möchten Sie den Vorgang jetzt durchführen ?")))
        return false;
    const QString basis = FOLDER(context, owner, QString());
    if (basis.isEmpty()) {
        problem(context, owner, QStringLiteral("kein gültiges Unterverzeichnis gewählt, Abbruch"));
        return false;
    }
    const QDateTime now = jetzt();
    const QString ziel = basis + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                         QStringLiteral("_GPAuslagerung_Abschluss_bis_") + period +
                         QLatin1Char('/');

    // The linked records are found through the time index, built fresh; then the table is held
    // exclusively before anything is made outside it.
    tables::REINDEX(context, owner, false, QStringLiteral("PRUEFUNG"), QStringLiteral("INTIND"),
                    false);
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG"), false)) {
        problem(context, owner, QStringLiteral("Die Datei PRUEFUNG konnte nicht geöffnet werden!"));
        return false;
    }
    tables::Db* db = context.runTables().SERVER_PRUEFUNG.get();
    const int order = db->attachIndex(tables::dataPath(context) + QStringLiteral("INTIND") +
                                      tables::indexExtension(context));
    if (order <= 0 || !db->setOrder(order)) {
        db->close();
        problem(context, owner, QStringLiteral("Die Datei PRUEFUNG konnte nicht geöffnet werden!"));
        return false;
    }
    if (!QFileInfo(ziel).isDir() && !tables::PFADGEN1(context, owner, ziel)) {
        db->close();
        problem(context, owner,
                QStringLiteral("kann Zielpfad") + ziel +
                    QStringLiteral("nicht generieren, Abbruch"));
        return false;
    }
    const QString protokoll = ziel + QStringLiteral("Prot_TorvexAuslagern_Bestanden.txt");
    const QString kopf =
        QStringLiteral(
            "Protokoll zur Auslagerung bestandenen Datensätze der Prüflingsdatenbank\r\n") +
        now.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" Zeit:") +
        now.toString(QStringLiteral("HH:mm:ss")) + kCrLf + QStringLiteral("Zielordner: ") + ziel +
        kCrLf + QStringLiteral("Ziel-Datei:") + QStringLiteral("PRUEFUNG.DBF") + kCrLf + kCrLf;
    if (!WRITE_STREAM(context, owner, kopf, protokoll, true, true))
        problem(context, owner, QStringLiteral("Protokoll-Datei konnte nicht erzeugt werden !"));
    const tables::Structure felder = db->structure();
    const QString neueDatei = ziel + QStringLiteral("PRUEFUNG.DBF");
    if (!context.engine().create(neueDatei, felder, false)) {
        db->close();
        problem(context, owner, QStringLiteral("Die Datei konnte nicht erzeugt werden !"));
        return false;
    }
    if (!WRITE_STREAM(context, owner, QString(), protokoll))
        problem(context, owner,
                QStringLiteral("in Protokoll-Datei konnte nicht geschrieben werden !"));
    std::unique_ptr<tables::Db> neu = context.engine().open(neueDatei, tables::Share::Exclusive);
    if (!neu) {
        db->close();
        context.ui().error(owner, QStringLiteral("Fehler"),
                           QStringLiteral("Datei-Öffnungs-Fehler\r\n") + ziel +
                               QStringLiteral("PRUEFUNG"));
        return false;
    }
    context.mainWindow().showWaitBox(QStringLiteral("Prüflinge auslagern\r\nbitte warten !"));

    QString text, letzterFehler;
    Tabellenlisten listen;
    long long verschoben = 0, tabellen1 = 0, tabellen2 = 0;
    bool neueZurueck = false; // records of failed groups were appended and marked again
    const uint32_t n = db->recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (context.ABBRUCH_ANGEFORDERT)
            break;
        context.ui().processEvents();
        if (!db->goTo(r) || db->deleted() || !db->log(QStringLiteral("OK")) ||
            db->str(QStringLiteral("JAHR_G")) > period)
            continue;
        const QString tindex = db->str(QStringLiteral("TINDEX"));
        if (tindex.trimmed().isEmpty() || !db->seek(tindex))
            continue;
        std::vector<uint32_t> gruppe;
        for (; !db->eof() && db->str(QStringLiteral("TINDEX")) == tindex; db->skip())
            if (!db->deleted())
                gruppe.push_back(db->recno());
        std::sort(gruppe.begin(), gruppe.end());
        if (gruppe.empty())
            continue;

        // 1. Copy the group's task tables and append its records; nothing is removed yet. A
        // table that two records of the group name (a repeat in the same period) is taken once.
        QString gruppenText =
            gruppe.size() > 1 ? QStringLiteral("\r\nV**************V\r\n") : QString();
        std::vector<std::vector<Tabelle>> kopiert(gruppe.size());
        std::vector<uint32_t> angehaengt;
        QSet<QString> inGruppe;
        QString fehler;
        for (size_t i = 0; i < gruppe.size() && fehler.isEmpty(); ++i) {
            db->goTo(gruppe[i]);
            for (const Tabelle& t : tabellenDesSatzes(context, groups, *db, ziel, listen)) {
                if (inGruppe.contains(t.alt))
                    continue;
                std::error_code ec;
                fs::create_directories(pfad(QFileInfo(t.neu).absolutePath()), ec);
                if (!ec)
                    fs::copy_file(pfad(t.alt), pfad(t.neu), fs::copy_options::overwrite_existing,
                                  ec);
                if (ec) {
                    fehler = QStringLiteral("Die Tabelle\r\n") + t.datei + kCrLf +
                             QStringLiteral("vom Prüfling") +
                             db->str(QStringLiteral("NAME")).trimmed() + kCrLf +
                             QStringLiteral("konnte nicht kopiert werden!");
                    break;
                }
                inGruppe.insert(t.alt);
                kopiert[i].push_back(t);
            }
            if (!fehler.isEmpty())
                break;
            if (!neu->appendBlank()) {
                fehler = QStringLiteral("Der Datensatz >") + QString::number(gruppe[i]) +
                         QStringLiteral("< konnte nicht angefügt werden: ") + neu->lastError();
                break;
            }
            angehaengt.push_back(neu->recno());
            if (!kopiereFelder(*db, *neu, felder) || !neu->flush()) {
                fehler = QStringLiteral("Der Datensatz >") + QString::number(gruppe[i]) +
                         QStringLiteral("< konnte nicht kopiert werden: ") + neu->lastError();
                break;
            }
        }

        // 2. Set every original aside under a name beside it, so that a table which cannot
        // leave its folder is found before anything is removed; renaming back undoes it.
        const auto beiseite = [](const Tabelle& t) { return t.alt + QStringLiteral(".AUS~"); };
        std::vector<std::vector<Tabelle>> abgelegt(gruppe.size());
        const auto zuruecklegen = [&](size_t i) {
            for (const Tabelle& t : abgelegt[i])
                if (!context.renameFile(beiseite(t), t.alt))
                    text += QStringLiteral("Tabelle ") + t.alt +
                            QStringLiteral(" liegt im Stammordner als ") + beiseite(t) + kCrLf;
            abgelegt[i].clear();
        };
        for (size_t i = 0; i < gruppe.size() && fehler.isEmpty(); ++i)
            for (const Tabelle& t : kopiert[i]) {
                if (!context.renameFile(t.alt, beiseite(t))) {
                    db->goTo(gruppe[i]);
                    fehler = QStringLiteral("Die Tabelle\r\n") + t.alt + kCrLf +
                             QStringLiteral("vom Prüfling ") +
                             db->str(QStringLiteral("NAME")).trimmed() + kCrLf +
                             QStringLiteral("konnte im Stammordner nicht gelöscht werden!");
                    break;
                }
                abgelegt[i].push_back(t);
            }
        if (!fehler.isEmpty()) {
            // 3a. Put the originals back and take the copies back; the group stays in the
            // candidate table.
            for (size_t i = 0; i < gruppe.size(); ++i)
                zuruecklegen(i);
            for (const auto& liste : kopiert)
                for (const Tabelle& t : liste) {
                    std::error_code ec;
                    fs::remove(pfad(t.neu), ec);
                }
            for (const uint32_t a : angehaengt)
                if (neu->goTo(a) && neu->deleteRecord())
                    neueZurueck = true;
            // Part of the take-back after the failure reported just below.
            (void)neu->flush();
            problem(context, owner, fehler);
            letzterFehler = fehler + kCrLf;
            text += fehler + kCrLf + QStringLiteral("Die verbundenen Datensätze mit TInd > ") +
                    tindex + QStringLiteral("< bleiben in der Prüflingsdatenbank.") + kCrLf;
            db->goTo(r);
            continue;
        }
        // 3b. Everything is in the move-out folder: remove the records and the set-aside
        // originals. A record that cannot be removed keeps its tables and loses its copies.
        for (size_t i = 0; i < gruppe.size(); ++i) {
            db->goTo(gruppe[i]);
            gruppenText += satzZeile(*db, gruppe[i]);
            if (!db->deleteRecord()) {
                zuruecklegen(i);
                for (const Tabelle& t : kopiert[i]) {
                    std::error_code ec;
                    fs::remove(pfad(t.neu), ec);
                }
                if (neu->goTo(angehaengt[i]) && neu->deleteRecord())
                    neueZurueck = true;
                gruppenText += QStringLiteral("Datensatz ") + QString::number(gruppe[i]) +
                               QStringLiteral(" konnte in der Prüflingsdatenbank nicht gelöscht "
                                              "werden und bleibt dort: ") +
                               db->lastError() + kCrLf;
                continue;
            }
            ++verschoben;
            int anzahl = 0;
            for (const Tabelle& t : kopiert[i]) {
                listen.weg.insert(t.alt);
                ++anzahl;
                ++(t.teil2 ? tabellen2 : tabellen1);
                gruppenText += QStringLiteral("Tabelle ") + QFileInfo(t.alt).path() +
                               QLatin1Char('/') + t.datei +
                               QStringLiteral(" wurde kopiert und im Stammordner gelöscht") + kCrLf;
                std::error_code ec;
                if (!fs::remove(pfad(beiseite(t)), ec) || ec)
                    gruppenText += QStringLiteral("Tabelle ") + beiseite(t) +
                                   QStringLiteral(" konnte im Stammordner nicht gelöscht werden") +
                                   kCrLf;
            }
            gruppenText +=
                anzahl > 0 ? QString::number(anzahl) + QStringLiteral(" Tabellen gefunden.") + kCrLf
                           : QStringLiteral("keine Tabellen gefunden.\r\n");
        }
        if (gruppe.size() > 1)
            gruppenText += QStringLiteral("\r\n=**************=\r\n");
        text += gruppenText;
        db->goTo(r);
    }
    if (verschoben > 0 && !db->pack())
        problem(context, owner,
                QStringLiteral("Die Prüflingsdatenbank konnte nicht gepackt werden. Die "
                               "ausgelagerten Sätze bleiben als gelöscht markiert."));
    db->close();
    if (neueZurueck && !neu->pack())
        problem(context, owner,
                QStringLiteral("Die Datei ") + neueDatei +
                    QStringLiteral(" konnte nicht gepackt werden. Zurückgenommene Sätze "
                                   "bleiben dort als gelöscht markiert."));
    neu->close();
    context.mainWindow().closeWaitBox();

    if (verschoben > 0) {
        tables::REINDEX(context, owner, false);
        if (auto* b =
                dynamic_cast<candidates::PrueflingsListe*>(owner ? owner->parentWidget() : nullptr))
            b->SETUP(true, 1, QString(), b->GPTEIL());
    }
    const QString summe = letzterFehler + QStringLiteral("Es wurden ") +
                          QString::number(verschoben) +
                          QStringLiteral(" Prüflings-Datensätze ausgelagert.") + kCrLf +
                          QStringLiteral("Es wurden ") + QString::number(tabellen1) +
                          QStringLiteral(" zugehörige Teil1-Tabellen ausgelagert.") + kCrLf +
                          QStringLiteral("Es wurden ") + QString::number(tabellen2) +
                          QStringLiteral(" zugehörige Teil2-Tabellen ausgelagert.");
    if (WRITE_STREAM(context, owner, text + kCrLf + summe + kCrLf, protokoll))
        context.ui().information(owner, QStringLiteral("Fertig"), summe);
    else
        problem(context, owner, QStringLiteral("Protokoll konnte nicht erzeugt werden !"));
    if (QFileInfo::exists(protokoll))
        context.mainWindow().callExplorer(owner, protokoll);
    return true;
}

} // namespace edk::tools
