// Moving finished examinations out of the candidate table. The candidate table is held
// exclusively for the whole run, so nobody changes it while records are deleted and it is
// packed. A repeater's chain (every record whose time index begins with the same chain name)
// moves as one: its task tables are copied and its records appended to the new table; then the
// old tables are set aside under a name beside them (a rename, undone as easily), so that a
// table which cannot leave its folder is found before anything is removed. Any failure keeps
// the whole chain in the candidate table with its tables and takes its copies back. The
// candidate table itself is not written while the run copies: only once the new table is on the
// disk, and the run's record in the data path says so (Auslagerung_Journal.h), are the moved
// records removed (by a pack that builds every index file anew, the chain pointers of the
// records that stay renumbered with it) and the set-aside originals deleted, so that a run cut
// off anywhere is taken back or finished by the next start or move-out, and no record or table
// stands in two places. The protocol gets each chain's lines as soon as the chain is through,
// and is on the disk before the closing box.
#include "common/foundation/CancelToken.h"
#include "common/foundation/RunContext.h"
#include "examdesk/tools/Werkzeug_Laeufe.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Abbruchreste.h"
#include "common/tables/Berufe.h"
#include "common/tables/Kettenverweise.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Pruefnummern.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Packen.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Tabellenschluessel.h"
#include "common/tables/Zeitraumordner.h"
#include "examdesk/candidates/Services.h"
#include "examdesk/groups/Services.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/tools/Auslagerung_Journal.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace edk::tools
{

namespace
{

constexpr int kDbTools = 28759;

void problem(RunContext& context, QWidget* owner, const QString& text)
{
    context.ui().information(owner, QStringLiteral("Problem"), text);
}

struct Tabelle {
    QString alt, neu, datei;
    bool teil2 = false;
};

// The listings of the task-table folders, taken once per run: per part and period the tables
// by the contract-number part of their name key (tables::parseTaskTableName), and the tables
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
    const QString avnrTeil =
        schluessel.mid(schluessel.lastIndexOf(tables::kTaskTableKeySeparator) + 1);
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
                    // Either separator: tables written before are moved out as well.
                    if (const auto n = tables::parseTaskTableName(fi.fileName()))
                        nachAvnr[n->avnr] << fi;
                }
            it = listen.ordner.emplace(teil + period, nachAvnr).first;
        }
        for (const QFileInfo& fi : it->second.value(avnrTeil)) {
            const QString alt = fi.absoluteFilePath();
            if (tables::isTaskTableOf(fi.fileName(), schluessel) && alt.startsWith(dp) &&
                !listen.weg.contains(alt))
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
    if (gespeichertBestanden(DbSatz(db)))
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

namespace
{

// The set-aside name of a table beside its original: renaming it back undoes the move.
QString beiseite(const Tabelle& t)
{
    return t.alt + QStringLiteral(".AUS~");
}

// The records of one chain and what the run has done with each of them so far: the task
// tables copied, the originals set aside and the record appended to the new table.
struct Gruppe {
    QString stamm;
    std::vector<uint32_t> saetze;
    std::vector<std::vector<Tabelle>> kopiert{}, abgelegt{};
    std::vector<uint32_t> angehaengt{};
};

// The move-out run, one method per step: the checks and the question, a cut-off run's
// leftovers, the folder, the candidate table held exclusively, the protocol, the new table and
// the run's record in the data path (Auslagerung_Journal.h), every chain of linked records
// (copy, set aside, then noted or taken back), and the closing, where the moved records and
// originals go only once the new table is on the disk.
class Auslagerung
{
  public:
    Auslagerung(RunContext& context, groups::Services& groups, QWidget* owner,
                const Pruefungswahl& wahl, CancelToken& abbruch)
        : context_(context), groups_(groups), owner_(owner), wahl_(wahl), abbruch_(abbruch)
    {
    }

    bool lauf()
    {
        abbruch_.reset(); // a request left over from an earlier run must not stop this one
        if (!gefragt() || !auslagerungNachholen(context_, owner_) || !zielWaehlen() ||
            !pruefungOeffnen())
            return false;
        protokollKopf();
        if (!neueTabelle() || !journalAnlegen())
            return false;
        context_.mainWindow().showWaitBox(QStringLiteral("Prüflinge auslagern\r\nbitte warten !"));
        saetze();
        const bool zu = schliessen();
        abschluss(zu);
        return zu;
    }

  private:
    RunContext& context_;
    groups::Services& groups_;
    QWidget* owner_;
    const Pruefungswahl& wahl_;
    CancelToken& abbruch_;
    QString period_, ziel_, protokoll_, neueDatei_;
    bool protokollFehler_ = false; // the protocol could not be written (told once)
    QDateTime jetzt_;
    // The candidate table, held exclusively; the run's own, since its boxes and passes of
    // events let other windows (the pick list) open and close the table's shared slot.
    std::unique_ptr<tables::Db> eigen_;
    tables::Db* db_ = nullptr;
    std::unique_ptr<tables::Db> neu_;
    std::unique_ptr<tables::RunMark> laeuft_; // tells a start meanwhile that the run goes on
    tables::Structure felder_;
    QString text_, letzterFehler_;
    Tabellenlisten listen_;
    QSet<QString> ketten_; // the chains handled, moved or kept
    AuslagerungsJournal journal_;
    std::vector<uint32_t> markieren_; // the moved records, removed at the closing
    // The records copied into the new table, whose repeat links name the records of the new
    // table before it is closed.
    tables::VerweiseDerKopie verweise_;
    long long verschoben_ = 0, tabellen1_ = 0, tabellen2_ = 0;
    bool neueZurueck_ = false;    // records of failed groups were appended and marked again
    tables::Ordnungen ordnungen_; // INTIND, through which the chains are read
    const QString kIntind = QStringLiteral("INTIND");

    void problem(const QString& text) { tools::problem(context_, owner_, text); }
    // The right, the period (never the last two years) and the user's consent.
    bool gefragt()
    {
        if (!shell::requireRight(context_, owner_, kDbTools))
            return false;
        period_ = zeitraumVon(wahl_.jahr, wahl_.winter);
        const int grenze = heute().year() - 2;
        if (auslagernZuNeu(wahl_)) {
            context_.ui().information(
                owner_, QStringLiteral("Das geht nicht !"),
                QStringLiteral("Die letzten 2 Jahre können hier nicht ausgelagert "
                               "werden!Wählen Sie einen Zeitraum unter >") +
                    QString::number(grenze));
            return false;
        }
        return context_.ui().askYesNo(
            owner_, QStringLiteral("Sicherheits-Anfrage"),
            QStringLiteral("Sie haben eine Methode gewählt, die alle -mit Bestandenen- makierten "
                           "Prüflinge und deren verbundene Datensätze bis einschließlich ") +
                period_ + QStringLiteral(" auslagert und löscht") + kCrLf + kCrLf +
                QStringLiteral("Die Prüflinge und die zugehörigen Tabellen der Prüflinge werden in "
                               "einen zusätzlichen Unter-Ordner im voreingestellten Sicherungspfad "
                               "kopiert.") +
                kCrLf + kCrLf +
                QStringLiteral("Der zusätzliche Unter-Ordner enthält das ANSI-Datum und die "
                               "Uhrzeit(HHMMss).") +
                kCrLf + kCrLf + QStringLiteral("Möchten Sie den Vorgang jetzt durchführen ?"),
            ui::Reply::No);
    }

    // The move-out folder: a new folder, named by the time and the period, in the chosen one.
    bool zielWaehlen()
    {
        const QString basis = FOLDER(context_, owner_, QString());
        if (basis.isEmpty()) {
            problem(QStringLiteral("kein gültiges Unterverzeichnis gewählt, Abbruch"));
            return false;
        }
        jetzt_ = jetzt();
        ziel_ = basis + jetzt_.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                QStringLiteral("_GPAuslagerung_Abschluss_bis_") + period_ + QLatin1Char('/');
        return true;
    }

    // The linked records are found through the time index, built fresh; then the table is held
    // exclusively before anything is made outside it.
    bool pruefungOeffnen()
    {
        tables::REINDEX(context_, owner_, false, QStringLiteral("PRUEFUNG"),
                        QStringLiteral("INTIND"), false);
        eigen_ = tables::openOwn(context_, QStringLiteral("PRUEFUNG"), false);
        if (!eigen_) {
            problem(QStringLiteral("Die Datei PRUEFUNG konnte nicht geöffnet werden!"));
            return false;
        }
        db_ = eigen_.get();
        // Every index file is attached, so that the closing pack builds them anew with the table
        // before the table is given back.
        int order = 0;
        const bool angehaengt = kandidatenIndexeAnhaengen(context_, *db_, &order);
        ordnungen_.nummer[kIntind] = order;
        ordnungen_.datei[kIntind] =
            tables::dataPath(context_) + kIntind + tables::indexExtension(context_);
        if (!angehaengt || order <= 0 || !db_->setOrder(order)) {
            db_->closeUnchanged(); // nothing written yet
            problem(QStringLiteral("Die Datei PRUEFUNG konnte nicht geöffnet werden!"));
            return false;
        }
        if (!QFileInfo(ziel_).isDir() && !tables::PFADGEN1(context_, owner_, ziel_)) {
            db_->closeUnchanged(); // nothing written yet
            problem(QStringLiteral("kann Zielpfad") + ziel_ +
                    QStringLiteral("nicht generieren, Abbruch"));
            return false;
        }
        return true;
    }

    // Writes to the protocol; the first failure is told by the write's own box (the file and
    // why), and the protocol is left alone after it.
    void protokoll(const QString& text, bool neu = false)
    {
        if (!protokollFehler_)
            protokollFehler_ =
                !WRITE_STREAM(context_, owner_, protokollAnsi(text), protokoll_, true, neu);
    }

    void protokollKopf()
    {
        protokoll_ = ziel_ + QStringLiteral("Prot_TorvexAuslagern_Bestanden.txt");
        const QString kopf =
            QStringLiteral(
                "Protokoll zur Auslagerung bestandenen Datensätze der Prüflingsdatenbank\r\n") +
            jetzt_.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" Zeit:") +
            jetzt_.toString(QStringLiteral("HH:mm:ss")) + kCrLf + QStringLiteral("Zielordner: ") +
            ziel_ + kCrLf + QStringLiteral("Ziel-Datei:") + QStringLiteral("PRUEFUNG.DBF") + kCrLf +
            kCrLf;
        protokoll(kopf, true);
    }

    // The candidate table of the move-out folder, with the fields of the candidate table.
    bool neueTabelle()
    {
        felder_ = db_->structure();
        neueDatei_ = ziel_ + QStringLiteral("PRUEFUNG.DBF");
        if (!context_.engine().create(neueDatei_, felder_, false)) {
            db_->closeUnchanged(); // nothing written yet
            problem(QStringLiteral("Die Datei konnte nicht erzeugt werden !"));
            return false;
        }
        protokoll(QString());
        neu_ = context_.engine().open(neueDatei_, tables::Share::Exclusive);
        if (!neu_) {
            db_->closeUnchanged(); // nothing written yet
            context_.ui().error(owner_, QStringLiteral("Fehler"),
                                QStringLiteral("Datei-Öffnungs-Fehler\r\n") + ziel_ +
                                    QStringLiteral("PRUEFUNG"));
            return false;
        }
        return true;
    }

    // The run's record in the data path, on the disk before anything is set aside; with the
    // folder held, so that a start meanwhile leaves the run alone.
    bool journalAnlegen()
    {
        laeuft_ = std::make_unique<tables::RunMark>(ziel_);
        journal_.ziel = ziel_;
        if (DATEI_ERSETZEN(context_, owner_, journal_.text(), auslagerungsJournalDatei(context_)))
            return true;
        // Nothing was moved: the new table goes again, the candidate table was not written.
        (void)neu_->close();
        for (const QString& datei : neueDateien())
            (void)dateiEntfernen(datei, "moveout");
        db_->closeUnchanged();
        return false;
    }

    // Every passed record up to the period starts the move of its chain: the records whose time
    // index begins with the same chain name, each attempt of a repeater.
    void saetze()
    {
        QString warum;
        if (tables::jederSatz(
                *db_, [this](tables::Db&) { return satz(); }, warum))
            return;
        // A record that could not be read: its chain is not known, so none after it moves.
        const QString halt = warum + kCrLf +
                             QStringLiteral("Die Auslagerung wurde angehalten: dieser und alle "
                                            "folgenden Datensätze bleiben in der "
                                            "Prüflingsdatenbank.");
        problem(halt);
        letzterFehler_ = halt + kCrLf;
        protokoll(halt + kCrLf);
    }

    // The record the walk stands on; false when the run is to stop.
    bool satz()
    {
        if (abbruch_.requested())
            return false;
        context_.ui().processEvents();
        if (!gespeichertBestanden(DbSatz(*db_)) || entscheidenderZeitraum() > period_)
            return true;
        Gruppe g{tables::kettenStamm(db_->str(QStringLiteral("TINDEX"))), {}};
        if (g.stamm.trimmed().isEmpty() || ketten_.contains(g.stamm))
            return true;
        ketten_.insert(g.stamm);
        // The chain goes whole or not at all: a lookup of it that could not be made (or
        // that misses the record the run stands on: the index disagrees with its table)
        // moves nothing more and stops the run, naming the file.
        if (!gruppeLesen(g)) {
            const QString halt = tables::ordnungFehltText(*db_, ordnungen_, kIntind) + kCrLf +
                                 QStringLiteral("Die Auslagerung wurde angehalten: die verbundenen "
                                                "Datensätze mit TInd > ") +
                                 g.stamm +
                                 QStringLiteral("< und alle folgenden bleiben in der "
                                                "Prüflingsdatenbank.");
            problem(halt);
            letzterFehler_ = halt + kCrLf;
            protokoll(halt + kCrLf);
            return false;
        }
        if (!g.saetze.empty())
            gruppeAuslagern(g);
        return true;
    }

    // The period that decides whether the record the table stands on is old enough: its Teil-2
    // period, or its Teil-1 period where it has none.
    QString entscheidenderZeitraum()
    {
        const QString teil2 = db_->str(QStringLiteral("JAHR_G"));
        return teil2.trimmed().isEmpty() ? db_->str(QStringLiteral("JAHR")) : teil2;
    }

    // The undeleted records of the chain `g.stamm` into `g.saetze`, in record order, read whole
    // through the time index; false when that could not be done.
    bool gruppeLesen(Gruppe& g)
    {
        const tables::Suche s = tables::durchlaufe(
            *db_, ordnungen_, kIntind, g.stamm,
            [&](tables::Db& d) {
                return tables::kettenStamm(d.str(QStringLiteral("TINDEX"))) == g.stamm;
            },
            [&](tables::Db& d) {
                if (!d.deleted())
                    g.saetze.push_back(d.recno());
            });
        std::sort(g.saetze.begin(), g.saetze.end());
        return s == tables::Suche::Gefunden;
    }

    void gruppeAuslagern(Gruppe& g)
    {
        g.kopiert.resize(g.saetze.size());
        g.abgelegt.resize(g.saetze.size());
        QString fehler = kopieren(g);
        if (fehler.isEmpty())
            fehler = beiseitelegen(g);
        if (fehler.isEmpty())
            vormerken(g);
        else
            zuruecknehmen(g, fehler);
    }

    // 1. Copy the chain's task tables and append its records to the new table (brought to the
    // disk at its close); nothing is removed yet. A table that two records of the chain name
    // (a repeat in the same period) is taken once. The reason of the first failure, empty when
    // everything was copied.
    QString kopieren(Gruppe& g)
    {
        QSet<QString> inGruppe;
        for (size_t i = 0; i < g.saetze.size(); ++i) {
            db_->goTo(g.saetze[i]);
            for (const Tabelle& t : tabellenDesSatzes(context_, groups_, *db_, ziel_, listen_)) {
                if (inGruppe.contains(t.alt))
                    continue;
                // Folders and copies in the target data path are open to all of its users.
                if (!ordnerAnlegen(QFileInfo(t.neu).absolutePath()) ||
                    !dateiKopieren(t.alt, t.neu, true))
                    return QStringLiteral("Die Tabelle\r\n") + t.datei + kCrLf +
                           QStringLiteral("vom Prüfling") +
                           db_->str(QStringLiteral("NAME")).trimmed() + kCrLf +
                           QStringLiteral("konnte nicht kopiert werden!");
                inGruppe.insert(t.alt);
                g.kopiert[i].push_back(t);
            }
            if (!neu_->appendBlank())
                return QStringLiteral("Der Datensatz >") + QString::number(g.saetze[i]) +
                       QStringLiteral("< konnte nicht angefügt werden: ") + neu_->lastError();
            g.angehaengt.push_back(neu_->recno());
            if (!kopiereFelder(*db_, *neu_, felder_))
                return QStringLiteral("Der Datensatz >") + QString::number(g.saetze[i]) +
                       QStringLiteral("< konnte nicht kopiert werden: ") + neu_->lastError();
            verweise_.kopiert(g.saetze[i], neu_->recno());
        }
        return {};
    }

    // The new table and its memo file.
    QStringList neueDateien() const
    {
        QStringList out{neueDatei_};
        for (const char* endung : {".FPT", ".DBT"})
            if (const QString memo = neueDatei_.chopped(4) + QLatin1String(endung);
                QFileInfo::exists(memo))
                out << memo;
        return out;
    }

    // 2. Set every original aside under a name beside it, so that a table which cannot leave
    // its folder is found before anything is removed. The reason of a failure, else empty.
    QString beiseitelegen(Gruppe& g)
    {
        for (size_t i = 0; i < g.saetze.size(); ++i)
            for (const Tabelle& t : g.kopiert[i]) {
                if (!context_.renameFile(t.alt, beiseite(t))) {
                    db_->goTo(g.saetze[i]);
                    return QStringLiteral("Die Tabelle\r\n") + t.alt + kCrLf +
                           QStringLiteral("vom Prüfling ") +
                           db_->str(QStringLiteral("NAME")).trimmed() + kCrLf +
                           QStringLiteral("konnte im Stammordner nicht gelöscht werden!");
                }
                g.abgelegt[i].push_back(t);
            }
        return {};
    }

    // Renames the set-aside originals of the chain's record `i` back, each name on the disk
    // before its copy goes.
    void zuruecklegen(Gruppe& g, size_t i)
    {
        for (const Tabelle& t : g.abgelegt[i])
            if (!context_.renameFile(beiseite(t), t.alt) ||
                !xbase::syncFolderOf(QFile::encodeName(t.alt).toStdString()))
                text_ += QStringLiteral("Tabelle ") + t.alt +
                         QStringLiteral(" liegt im Stammordner als ") + beiseite(t) + kCrLf;
        g.abgelegt[i].clear();
    }

    // Removes the copies of tables whose originals stay; a copy that cannot go is named.
    void kopienWeg(const std::vector<Tabelle>& kopiert)
    {
        for (const Tabelle& t : kopiert) {
            xbase::FileStepFailure fehler;
            if (!dateiEntfernen(t.neu, "moveout", &fehler))
                text_ += QStringLiteral("Die Kopie ") + t.neu +
                         QStringLiteral(" konnte nicht gelöscht werden: ") +
                         dateiSchrittText(fehler) + kCrLf;
        }
    }

    // 3a. Put the originals back and take the copies back; the chain stays in the candidate
    // table.
    void zuruecknehmen(Gruppe& g, const QString& fehler)
    {
        for (size_t i = 0; i < g.saetze.size(); ++i)
            zuruecklegen(g, i);
        for (const auto& liste : g.kopiert)
            kopienWeg(liste);
        for (const uint32_t a : g.angehaengt)
            if (neu_->goTo(a) && neu_->deleteRecord())
                neueZurueck_ = true;
        problem(fehler);
        letzterFehler_ = fehler + kCrLf;
        text_ += fehler + kCrLf + QStringLiteral("Die verbundenen Datensätze mit TInd > ") +
                 g.stamm + QStringLiteral("< bleiben in der Prüflingsdatenbank.") + kCrLf;
        protokoll(std::exchange(text_, QString()));
    }

    // 3b. Everything of the chain is in the move-out folder: its records and set-aside
    // originals are noted for the closing, and its protocol lines written at once.
    void vormerken(Gruppe& g)
    {
        QString gruppenText =
            g.saetze.size() > 1 ? QStringLiteral("\r\nV**************V\r\n") : QString();
        for (size_t i = 0; i < g.saetze.size(); ++i) {
            db_->goTo(g.saetze[i]);
            gruppenText += satzZeile(*db_, g.saetze[i]);
            markieren_.push_back(g.saetze[i]);
            journal_.saetze.emplace_back(db_->str(QStringLiteral("TINDEX")),
                                         db_->str(QStringLiteral("AVNR")).trimmed());
            ++verschoben_;
            gruppenText += tabellenZeilen(g.kopiert[i]);
        }
        if (g.saetze.size() > 1)
            gruppenText += QStringLiteral("\r\n=**************=\r\n");
        protokoll(gruppenText);
    }

    // Notes the set-aside originals of a moved record; its protocol lines.
    QString tabellenZeilen(const std::vector<Tabelle>& kopiert)
    {
        QString zeilen;
        for (const Tabelle& t : kopiert) {
            listen_.weg.insert(t.alt);
            journal_.abgelegt << beiseite(t);
            ++(t.teil2 ? tabellen2_ : tabellen1_);
            zeilen += QStringLiteral("Tabelle ") + QFileInfo(t.alt).path() + QLatin1Char('/') +
                      t.datei + QStringLiteral(" wurde kopiert und im Stammordner gelöscht") +
                      kCrLf;
        }
        return zeilen + (!kopiert.empty() ? QString::number(kopiert.size()) +
                                                QStringLiteral(" Tabellen gefunden.") + kCrLf
                                          : QStringLiteral("keine Tabellen gefunden.\r\n"));
    }

    // A close that could not write what waited for it: told at once and at the top of the
    // closing box.
    void nichtGeschlossen(const QString& datei, const QString& warum, const QString& folge)
    {
        const QString fehler = QStringLiteral("Die Datei ") + datei +
                               QStringLiteral(" konnte nicht vollständig gespeichert werden: ") +
                               warum + kCrLf + folge;
        problem(fehler);
        letzterFehler_ += fehler + kCrLf;
    }

    // The new table is packed where records were taken back and closed (which brings it to the
    // disk); then the record says the run is to be finished, and only then the moved records
    // leave the candidate table, which is packed, and the set-aside originals go. A failure
    // before the record says so takes the whole run back; one after it leaves the finishing to
    // the next start or move-out. False when a close failed.
    bool schliessen()
    {
        const bool zu = abschliessen();
        context_.mainWindow().closeWaitBox();
        laeuft_.reset();
        return zu;
    }

    bool abschliessen()
    {
        // The new table's repeat links name its own records (a repeat's predecessor is moved with
        // it); its pack brings them along.
        const bool verwiesen = verweise_.schreiben(*neu_);
        if (verwiesen && neueZurueck_ && !tables::packen(*neu_))
            problem(QStringLiteral("Die Datei ") + neueDatei_ +
                    QStringLiteral(" konnte nicht gepackt werden. Zurückgenommene Sätze "
                                   "bleiben dort als gelöscht markiert."));
        const QString warumNeu = neu_->lastError();
        const bool neuZu = neu_->close() && verwiesen &&
                           xbase::syncFolderOf(QFile::encodeName(neueDatei_).toStdString());
        if (!neuZu || verschoben_ == 0) {
            db_->closeUnchanged(); // nothing written to it yet
            if (!neuZu)
                nichtGeschlossen(neueDatei_, verwiesen ? neu_->lastError() : warumNeu,
                                 QStringLiteral("Die Auslagerung wird zurückgenommen."));
            return allesZurueck(neuZu);
        }
        // The originals' new names are on the disk before the record names them.
        QSet<QString> ordner;
        for (const QString& abgelegt : journal_.abgelegt)
            ordner.insert(QFileInfo(abgelegt).path());
        for (const QString& o : ordner)
            if (!xbase::syncFolderOf(QFile::encodeName(o + QStringLiteral("/x")).toStdString())) {
                db_->closeUnchanged(); // nothing written to it yet
                nichtGeschlossen(o, QString::fromLocal8Bit(std::strerror(errno)),
                                 QStringLiteral("Die Auslagerung wird zurückgenommen."));
                return allesZurueck(false);
            }
        journal_.fertig = true;
        if (!DATEI_ERSETZEN(context_, owner_, journal_.text(),
                            auslagerungsJournalDatei(context_))) {
            db_->closeUnchanged(); // nothing written to it yet
            letzterFehler_ += QStringLiteral("Die Auslagerung wird zurückgenommen.") + kCrLf;
            return allesZurueck(false);
        }
        bool ok = true;
        for (const uint32_t r : markieren_)
            ok = ok && db_->goTo(r) && db_->deleteRecord();
        ok = ok && packenUndVerweisen(*db_, journal_.verweise);
        const QString warum = db_->lastError();
        ok = db_->close() && ok;
        if (!ok) {
            nichtGeschlossen(QStringLiteral("PRUEFUNG.DBF"), warum,
                             QStringLiteral("Die Auslagerung wird beim nächsten Start "
                                            "abgeschlossen."));
            return false;
        }
        // An original that cannot go keeps the record: the next start deletes it.
        bool alleWeg = true;
        for (const QString& abgelegt : journal_.abgelegt) {
            xbase::FileStepFailure fehler;
            if (!dateiEntfernen(abgelegt, "moveout", &fehler)) {
                alleWeg = false;
                text_ += QStringLiteral("Tabelle ") + abgelegt +
                         QStringLiteral(" konnte im Stammordner nicht gelöscht werden: ") +
                         dateiSchrittText(fehler) + kCrLf;
            }
        }
        if (!alleWeg)
            text_ +=
                QStringLiteral("Die Auslagerung wird beim nächsten Start abgeschlossen.") + kCrLf;
        return !alleWeg || journalWeg();
    }

    // The run ends with nothing moved: with `ok` (nothing was moved) its record goes; else the
    // whole run is taken back.
    bool allesZurueck(bool ok)
    {
        if (ok)
            return journalWeg();
        journal_.fertig = false;
        laeuft_.reset();
        (void)auslagerungZuruecknehmen(context_, owner_, journal_);
        verschoben_ = tabellen1_ = tabellen2_ = 0;
        return false;
    }

    bool journalWeg()
    {
        xbase::FileStepFailure fehler;
        if (dateiEntfernen(auslagerungsJournalDatei(context_), "moveout", &fehler))
            return true;
        letzterFehler_ += dateiSchrittText(fehler) + kCrLf;
        problem(dateiSchrittText(fehler));
        return false;
    }

    // The indexes and the candidate window after a move, the protocol's end and the closing box;
    // after a failed close (`zu` false) the box is an error and nothing is re-indexed: the run
    // was taken back, or its finishing is left to the next start.
    void abschluss(bool zu)
    {
        if (verschoben_ > 0 && zu) {
            tables::REINDEX(context_, owner_, false);
            if (auto* b = dynamic_cast<candidates::PrueflingsListe*>(owner_ ? owner_->parentWidget()
                                                                            : nullptr))
                b->SETUP(true, 1, QString(), b->GPTEIL());
        }
        const QString summe = letzterFehler_ + QStringLiteral("Es wurden ") +
                              QString::number(verschoben_) +
                              QStringLiteral(" Prüflings-Datensätze ausgelagert.") + kCrLf +
                              QStringLiteral("Es wurden ") + QString::number(tabellen1_) +
                              QStringLiteral(" zugehörige Teil1-Tabellen ausgelagert.") + kCrLf +
                              QStringLiteral("Es wurden ") + QString::number(tabellen2_) +
                              QStringLiteral(" zugehörige Teil2-Tabellen ausgelagert.");
        // The move-out is done whether its protocol could be written or not; a failed write told
        // its own box. The protocol is on the disk before the closing box says the run is over.
        protokoll(text_ + kCrLf + summe + kCrLf);
        if (!protokollFehler_ && QFileInfo(protokoll_).isFile()) {
            xbase::FileStepFailure fehler;
            if (!dateiSyncen(protokoll_, "moveout", &fehler)) {
                protokollFehler_ = true;
                problem(dateiSchrittText(fehler));
            }
        }
        if (zu)
            context_.ui().information(owner_, QStringLiteral("Fertig"), summe);
        else
            context_.ui().error(owner_, QStringLiteral("Fehler"), summe);
        if (!protokollFehler_ && QFileInfo(protokoll_).isFile())
            context_.mainWindow().callExplorer(owner_, protokoll_);
    }
};

} // namespace

bool auslagern(RunContext& context, groups::Services& groups, QWidget* owner,
               const Pruefungswahl& wahl, CancelToken& abbruch)
{
    return Auslagerung(context, groups, owner, wahl, abbruch).lauf();
}

} // namespace edk::tools
