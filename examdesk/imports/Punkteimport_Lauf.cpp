#include "examdesk/imports/Punkteimport_Lauf.h"
#include "examdesk/imports/Gelistete_Saetze.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/INFOMLE_WND.h"
#include "common/grading/Erfassungsregeln.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Berufe.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Tabellenschluessel.h"
#include "examdesk/groups/Services.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_files.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

namespace edk::imports
{

namespace
{

const QStringList kFelderT1 = {"P1", "P2", "P3",    "G1", "G2", "G3",
                               "G4", "G5", "PP100", "PP", "GGW"};
// The pass flag OK is not taken from the file: it is decided from the record as the points
// leave it (bestehenFestlegen), whichever part came in.
const QStringList kFelderT2 = {"P1_G", "P2_G", "P3_G", "G1_G", "G2_G",
                               "G3_G", "G4_G", "G5_G", "PP_G", "GGW_G"};

QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

const tables::StructField* feldInfo(const tables::Structure& s, const QString& name)
{
    for (const tables::StructField& f : s)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

int feldPosition(const tables::Structure& s, const QString& name)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    return 0;
}

// A stored value as text for comparing and copying: character fields without trailing blanks,
// logicals "T"/"F", dates yyyymmdd, numbers as stored text.
QString wert(tables::Db& db, const tables::Structure& s, const QString& feld)
{
    const tables::StructField* f = feldInfo(s, feld);
    if (!f)
        return {};
    switch (f->type) {
    case 'L':
        return db.log(feld) ? QStringLiteral("T") : QStringLiteral("F");
    case 'D':
        return db.date(feld).toString(QStringLiteral("yyyyMMdd"));
    default:
        return rtrim(db.str(feld));
    }
}

bool schreibe(tables::Db& db, const tables::StructField& f, const QString& v)
{
    switch (f.type) {
    case 'L':
        return db.putLog(f.name, v == QLatin1String("T"));
    case 'D':
        return db.putDate(f.name, QDate::fromString(v, QStringLiteral("yyyyMMdd")));
    case 'N':
    case 'F':
        return db.putNum(f.name,
                         v.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
    default:
        return db.putStr(f.name, v);
    }
}

struct Lauf {
    RunContext& context_;
    groups::Services& gruppen;
    QWidget* owner;
    const PunkteLaufEingabe& in;
    PunkteLaufErgebnis r;
    bool t1 = false, t2 = false;
    bool gefragt = false, kopieren = true;
    std::unique_ptr<tables::Db> quelle{};
    tables::Structure qs{}, zs{};
    std::unique_ptr<DbTabelle> ziel{};
    tables::Ordnungen ordnungen{};                           // INAVNR of the target
    tables::Importwerte pruefung{{}, sys::CodePage::Oem850}; // the target's check of values
    bool wertZurueck = false; // a part of the row in work stayed out for a value that check refuses
    QString basis{};

    void zeile(const QString& s) { r.protokoll += s + kCrLf; }
    QString q(const char* feld) { return wert(*quelle, qs, QString::fromLatin1(feld)); }
    QString z(const char* feld) { return wert(ziel->db(), zs, QString::fromLatin1(feld)); }
    // How a protocol line names the row (a control character by its code, never written).
    QString kennung()
    {
        return gezeigterWert(q("AVNR").trimmed()) + QStringLiteral(" ** ") +
               gezeigterWert(q("NAME").trimmed());
    }

    bool gleich(const QStringList& felder)
    {
        for (const QString& f : felder)
            if (wert(*quelle, qs, f) != wert(ziel->db(), zs, f))
                return false;
        return true;
    }

    // The points of one part of the target record, under the record lock. Returns the note for
    // the protocol; `geschrieben` is set when the record was changed.
    QString teil(int n, bool& geschrieben)
    {
        const bool eins = n == 1;
        const QString tn = QString::number(n);
        const QString summe = eins ? QStringLiteral("PP") : QStringLiteral("PP_G");
        const QStringList& felder = eins ? kFelderT1 : kFelderT2;
        if (!(eins ? t1 : t2))
            return QStringLiteral("(T") + tn + QStringLiteral(" nicht übernommen, Datei für Teil") +
                   (eins ? QStringLiteral("2)") : QStringLiteral("1)"));
        if (leadingNumber(wert(*quelle, qs, summe)) <= 0)
            return QStringLiteral("(T") + tn + QStringLiteral("-Summe ist 0)");
        tables::Db& db = ziel->db();
        if (!tables::LOCK(context_, owner, &db, QStringLiteral("R")))
            return QStringLiteral("(T") + tn + QStringLiteral(" Satz gesperrt, nicht übernommen)");
        // The lock has re-read the record: compare with what is stored now.
        const QStringList vergleich =
            eins ? QStringList{"PP100", "PP", "GGW"} : QStringList{"PP_G", "GGW_G"};
        if (gleich(vergleich)) {
            (void)db.unlockAll(); // this lock wrote nothing: nothing waits for it
            return QStringLiteral("(T") + tn + QStringLiteral("-Summe [") +
                   wert(db, zs, summe).trimmed() + QStringLiteral("] keine Änderung)");
        }
        // Every value must go into its target field as it is (the check of every import)
        // before anything is written.
        for (const QString& f : felder) {
            if (!feldInfo(zs, f) || !feldInfo(qs, f)) {
                (void)db.unlockAll(); // this lock wrote nothing: nothing waits for it
                return QStringLiteral("(T") + tn + QStringLiteral(" Feld ") + f +
                       QStringLiteral(" fehlt, nicht übernommen)");
            }
            const QString text = wert(*quelle, qs, f);
            if (QString b = dbfTextBefund(in.zeichensatz, text, quelle->codePage());
                !b.isEmpty() || !(b = pruefung.befund(f, text)).isEmpty()) {
                (void)db.unlockAll(); // this lock wrote nothing: nothing waits for it
                wertZurueck = true;
                return QStringLiteral("(T") + tn + QLatin1Char(' ') + tables::feldBefund(f, b) +
                       QStringLiteral(", nicht übernommen)");
            }
        }
        // The flag decided below is put back with the points when the write fails.
        QStringList zurueck = felder;
        if (feldInfo(zs, QStringLiteral("OK")))
            zurueck << QStringLiteral("OK");
        QStringList alt;
        for (const QString& f : zurueck)
            alt << wert(db, zs, f);
        bool ok = true;
        for (const QString& f : felder)
            ok = ok && schreibe(db, *feldInfo(zs, f), wert(*quelle, qs, f));
        ok = ok && bestehenFestlegen(db);
        // The protocol names the decision for a repeater's record, whose earlier attempt the
        // import may have completed.
        const bool wiederholer = leadingNumber(db.str(QStringLiteral("WH")).left(1)) > 0;
        if (!ok) // put back what was there, so that no half-copied part stays
            for (int i = 0; i < zurueck.size(); ++i)
                schreibe(db, *feldInfo(zs, zurueck[i]), alt[i]);
        ok = db.flush() && ok;
        // The unlock may be where the values reach the disk: its failure fails the entry.
        ok = db.unlockAll() && ok;
        if (!ok)
            return QStringLiteral("(T") + tn + QStringLiteral(" Schreibfehler, nicht übernommen)");
        geschrieben = true;
        (eins ? r.eintraegeT1 : r.eintraegeT2)++;
        QString note = QStringLiteral("T") + tn + QStringLiteral("-Eintrag [") +
                       wert(db, zs, summe).trimmed() + QStringLiteral("] ");
        if (wiederholer)
            note += QStringLiteral("(Bestanden-Berechnung ") + tn + QStringLiteral(") ");
        return note;
    }

    // The task tables of one part of the target record.
    void tabellen(int n, const QString& schluessel)
    {
        const QString periode = rtrim(q(n == 1 ? "JAHR" : "JAHR_G")).trimmed();
        if (periode.isEmpty())
            return;
        const QString tn = QString::number(n);
        const QString kurz = tables::TAB_BERUF(context_);
        if (kurz.isEmpty()) {
            zeile(QStringLiteral("Teil") + tn + QStringLiteral("-Tabellen: Fachbereich >") +
                  tables::beruf(context_) +
                  QStringLiteral("< unbekannt, keine Tabelle übernommen."));
            return;
        }
        if (!istZeitraum(periode)) {
            zeile(QStringLiteral("Teil") + tn + QStringLiteral("-Tabellen: Zeitraum >") + periode +
                  QStringLiteral("< ungültig, keine Tabelle übernommen."));
            return;
        }
        const QString unterpfad = QStringLiteral("Tabellen/") + tables::beruf(context_) +
                                  QLatin1Char('_') + tables::cleanFolderPart(kurz) +
                                  QLatin1Char('/');
        const QString ordner = PFADNAME(in.datei);
        const QString von =
            ordner + periode + QLatin1Char('_') + basis + QLatin1Char('/') + unterpfad;
        const QString nach = tables::dataPath(context_) + periode + QLatin1Char('/') + unterpfad;
        if (!imPfad(ordner, von) || !tables::insideDataPath(context_, nach))
            return;
        const QFileInfoList liste = tables::HOLETABELLEN(context_, tn, periode, von);
        for (const QFileInfo& fi : liste) {
            const QString name = fi.fileName();
            if (!tables::isTaskTableOf(name, schluessel, Qt::CaseInsensitive))
                continue;
            if (!PFADPRUEF(context_, owner, nach))
                continue;
            // The copy takes the current form of the name; the candidate's table under either
            // form of its name counts as there, and one under the former name goes once the
            // copy stands in its place on the disk.
            const QString zielName = tables::currentTaskTableName(name);
            const QString da = tables::keyedTaskTableOnDisk(nach + zielName);
            if (!gefragt && !da.isEmpty()) {
                const QString text =
                    QStringLiteral("Die Prüflingstabelle") + kCrLf + QFileInfo(da).fileName() +
                    kCrLf + QStringLiteral("ist bereits auf dem Zielpfad vorhanden!") + kCrLf +
                    QStringLiteral("Sie haben die Wahl, alle vorhandenen Tabellen zu "
                                   "überschreiben (JA),") +
                    kCrLf +
                    QStringLiteral("oder den Tabellen-Kopiervorgang mit (NEIN) abzubrechen.") +
                    kCrLf + kCrLf +
                    QStringLiteral("Soll jede vorhandene Tabelle überschrieben werden ?");
                if (!context_.ui().askYesNo(owner, QStringLiteral("Achtung"), text, ui::Reply::No))
                    kopieren = false;
                gefragt = true;
            }
            if (!kopieren) {
                zeile(
                    QStringLiteral("Tabelle ") + name +
                    QStringLiteral(" bereits im Zielverzeichnis vorhanden. Keine Kopie erfolgt."));
                continue;
            }
            // The copy is written beside the table, brought to the disk and renamed over it;
            // a failed step is told with the file and why, and the table stands as it stood.
            xbase::FileStepFailure fehler;
            if (dateiKopieren(fi.absoluteFilePath(), nach + zielName, true, &fehler)) {
                (n == 1 ? r.tabellenT1 : r.tabellenT2)++;
                zeile(QStringLiteral("Tabelle ") + zielName +
                      QStringLiteral(" an Zielverzeichnis übergeben."));
                // Also when the table stood under both names (a run cut off before the former
                // one went): the copy is the candidate's table, the former name goes.
                const QString frueher = tables::formerTaskTable(nach + zielName);
                if (!frueher.isEmpty() && !tables::retireFormerTaskTable(nach + zielName))
                    zeile(QStringLiteral("Die Tabelle ") + QFileInfo(frueher).fileName() +
                          QStringLiteral(" mit dem früheren Namen konnte nicht entfernt werden."));
            } else {
                const QString warum = dateiSchrittText(fehler);
                zeile(QStringLiteral("Tabelle ") + name +
                      QStringLiteral(" konnte nicht in das Zielverzeichnis kopiert werden. Keine "
                                     "Kopie erfolgt.") +
                      kCrLf + warum);
                context_.ui().error(owner, QStringLiteral("Fehler"),
                                    QStringLiteral("Die Tabelle ") + name +
                                        QStringLiteral(" konnte nicht in das Zielverzeichnis ") +
                                        nach + QStringLiteral(" kopiert werden.") + kCrLf + warum);
            }
        }
    }

    // The values of the flagged parts of the source row that the capture windows refuse: an
    // examiner entry of a group record that is not up to three digits of at most 100 (in every
    // column, letters included), a percentage above 100, a part result above its part weight.
    // Each is named with its field and value; empty when every value passes.
    QStringList unzulaessig()
    {
        struct Grenze {
            const char* feld;
            double grenze;
        };
        std::vector<Grenze> grenzen;
        if (t1) {
            grenzen.push_back({"PP100", 100});
            grenzen.push_back({"PP", context_.settings().WichtungT1});
        }
        if (t2)
            grenzen.push_back({"PP_G", context_.settings().WichtungT2});
        QStringList out;
        const auto note = [&out](const QString& feld, const QString& v) {
            out << QStringLiteral("Feld ") + feld + QStringLiteral(" Wert >") + v +
                       QLatin1Char('<');
        };
        for (const Grenze& g : grenzen) {
            const QString v = q(g.feld).trimmed();
            if (!v.isEmpty() && !wertZulaessig(v, g.grenze))
                note(QString::fromLatin1(g.feld), v);
        }
        for (const bool teil2 : {false, true})
            if (teil2 ? t2 : t1)
                for (const QString& feld : gruppenfelder(teil2))
                    out << unzulaessigePrueferwerte(feld, wert(*quelle, qs, feld));
        return out;
    }

    // One marked row: find the target record, take over its points, copy its task tables. False
    // when the lookup of the row could not be made: the run stops there (the protocol and a box
    // name the index file), rather than call a stored candidate missing.
    bool satz(uint32_t recno)
    {
        // The run stops at this row, naming why (the protocol and a box): the row and the ones
        // after it are not read in. False.
        const auto angehalten = [&](const QString& warum) {
            zeile(warum);
            zeile(tables::importAngehalten(int(recno)));
            tables::ordnungFehltMelden(context_, owner, warum,
                                       tables::importAngehalten(int(recno)));
            return false;
        };
        if (!quelle->goTo(recno))
            return angehalten(tables::satzNichtLesbarText(*quelle, recno));
        if (quelle->deleted())
            return true;
        // A row that holds a value the capture refuses is a wrong result: nothing of it is taken.
        const QStringList falsch = unzulaessig();
        if (!falsch.isEmpty()) {
            zeile(QStringLiteral("Satz ") + QString::number(recno) + QStringLiteral(", AVNummer ") +
                  kennung() + QStringLiteral(": ") + falsch.join(QStringLiteral(", ")) +
                  QStringLiteral(" unzulässig, keine Daten an die Zieldatei übergeben."));
            ++r.abgelehnt;
            return true;
        }
        tables::Db& db = ziel->db();
        const QString avnr = quelle->str(QStringLiteral("AVNR"));
        const QString ordnung = QStringLiteral("INAVNR");
        const tables::Suche suche =
            tables::suche(context_, owner, db, ordnungen, ordnung, avnr.trimmed());
        if (suche == tables::Suche::OrdnungFehlt)
            return angehalten(tables::ordnungFehltText(db, ordnungen, ordnung));
        if (suche == tables::Suche::NichtGefunden) {
            zeile(QStringLiteral("AVNummer ") + kennung() +
                  QStringLiteral(" nicht im Datenbestand der Zieldatei gefunden !"));
            return true;
        }
        int gezaehlt = 0;
        bool treffer = false;
        uint32_t trefferSatz = 0;
        // The records of the AV number decide which one receives the points: a walk that could
        // not read them all stops the run here, as a lookup that could not be made does.
        const tables::Suche alle = tables::durchlaufe(
            db, ordnungen, ordnung, avnr.trimmed(),
            [&](tables::Db& d) { return !treffer && d.str(QStringLiteral("AVNR")) == avnr; },
            [&](tables::Db& d) {
                if (d.deleted())
                    return;
                ++gezaehlt;
                if ((t1 && d.log(QStringLiteral("ZU1"))) || (t2 && d.log(QStringLiteral("ZU2"))))
                    return;
                if (z("WH") != q("WH"))
                    return;
                if (t1 && (z("JAHR") != q("JAHR") || z("PNR") != q("PNR")))
                    return;
                if (t2 && (z("JAHR_G") != q("JAHR_G") || z("PNR_G") != q("PNR_G")))
                    return;
                treffer = true;
                trefferSatz = d.recno();
            });
        if (alle == tables::Suche::OrdnungFehlt)
            return angehalten(tables::ordnungFehltText(db, ordnungen, ordnung));
        if (treffer && !db.goTo(trefferSatz))
            return angehalten(tables::satzNichtLesbarText(db, trefferSatz));
        if (!treffer) {
            if (gezaehlt > 0) {
                zeile(QString::number(gezaehlt) + QStringLiteral(" Datensätze mit AVNummer ") +
                      kennung() +
                      QStringLiteral(" zwar gefunden, aber darin keine inhaltlich identischen "
                                     "Daten."));
                zeile(QStringLiteral("Möglicherweise wurde auf dem Rechner der Punkteerfassung "
                                     "eines der folgenden Felder geändert. * Zeitraum T1/T2, "
                                     "Prüfnummer T1/T2, WiederholerKZ *"));
            }
            return true;
        }
        const uint32_t zielSatz = db.recno();
        bool geschrieben = false;
        wertZurueck = false;
        QString note = teil(1, geschrieben);
        db.goTo(zielSatz);
        note += teil(2, geschrieben);
        db.goTo(zielSatz);
        if (wertZurueck)
            ++r.abgelehnt;
        QString s = QStringLiteral("AVNummer ") + kennung() + QStringLiteral(" gefunden,");
        if (geschrieben) {
            // Notes of a written part end in a blank, those in brackets do not.
            if (!note.endsWith(QLatin1Char(' ')))
                note += QLatin1Char(' ');
            s += QLatin1Char(' ') + note + QStringLiteral("Punkte an die Zieldatei übergeben.");
            ++r.geaendert;
        } else {
            s += QStringLiteral(" keine Punkte an die Zieldatei übergeben.") + note;
        }
        zeile(s);
        ++r.gefunden;
        const QString schluessel = gruppen.taskTableKey(z("NAME"), z("AVNR"));
        tabellen(1, schluessel);
        tabellen(2, schluessel);
        return true;
    }
};

} // namespace

PunkteLaufErgebnis PUNKTEIMPORT_LAUF(RunContext& context, QWidget* owner,
                                     const PunkteLaufEingabe& in, groups::Services& gruppen,
                                     const std::function<void(int)>& geaendert)
{
    Lauf l{context, gruppen, owner, in, {}};
    l.t1 = in.teil.contains(QLatin1String("Teil1"));
    l.t2 = in.teil.contains(QLatin1String("Teil2"));
    l.basis = DELEXPRESSION(FILENAME(in.datei));
    const QDateTime jetztZeit = jetzt();
    l.zeile(QStringLiteral("Protokoll zum Import von Punkten aus einer Auslagerungsdatei"));
    l.zeile(DTOC(jetztZeit.date()) + QStringLiteral(" Zeit:") +
            jetztZeit.time().toString(QStringLiteral("hh:mm:ss")));
    l.zeile(QStringLiteral("Dateiname: ") + in.datei);
    l.zeile(QString());

    const QString stamm = DELEXPRESSION(in.datei);
    bool memo = false;
    for (const char* e : {".DBT", ".FPT", ".dbt", ".fpt"})
        memo = memo || QFileInfo::exists(stamm + QLatin1String(e));
    if (!memo) {
        context.ui().information(owner, QStringLiteral("Fehler"),
                                 QStringLiteral("Zur Import-Datei ") + FILENAME(in.datei) +
                                     QStringLiteral(" fehlt die gleichnamige MEMO-Datei mit der "
                                                    "Erweiterung (.DBT oder .FTP), Abbruch !"));
        return l.r;
    }
    l.quelle = context.engine().open(in.datei, tables::Share::Exclusive, true);
    if (!l.quelle || !l.quelle->isOpen()) {
        context.ui().error(owner, QString(),
                           QStringLiteral("Datei-Öffnungs-Fehler") + kCrLf + in.datei);
        return l.r;
    }
    l.qs = l.quelle->structure();
    l.r.quellSaetze = l.quelle->recordCount();
    // The run takes the records that were listed and checked, or nothing.
    {
        std::vector<const tables::Satzstand*> staende;
        for (const tables::Satzstand& s : in.staende)
            staende.push_back(&s);
        if (const QString g = gelisteteSaetzeGeaendert(*l.quelle, in.datei, staende);
            !g.isEmpty()) {
            l.quelle->closeUnchanged(); // only read
            context.ui().error(owner, QStringLiteral("Fehler"), g);
            return l.r;
        }
    }

    bool zielOffen = false;
    if (tables::OPENDB(context, QStringLiteral("PRUEFUNG"))) {
        l.ziel = std::make_unique<DbTabelle>(context,
                                             std::move(context.runTables().SERVER_PRUEFUNG), owner);
        l.zs = l.ziel->db().structure();
        l.pruefung = tables::Importwerte(l.zs, l.ziel->db().codePage());
        const QString index =
            tables::dataPath(context) + QStringLiteral("INAVNR") + tables::indexExtension(context);
        l.ordnungen = tables::ordnungenAnhaengen(context, l.ziel->db(), {QStringLiteral("INAVNR")});
        const int order = l.ordnungen.von(QStringLiteral("INAVNR"));
        zielOffen = order > 0 && l.ziel->db().setOrder(order);
        if (!zielOffen)
            context.ui().error(owner, QString(),
                               QStringLiteral("Datei-Öffnungs-Fehler") + kCrLf + index);
    }
    if (zielOffen) {
        if (l.r.quellSaetze == 0 || feldPosition(l.qs, QStringLiteral("AVNR")) !=
                                        feldPosition(l.zs, QStringLiteral("AVNR"))) {
            l.ziel.reset();
            l.quelle->closeUnchanged(); // only read
            context.ui().information(
                owner, QStringLiteral("Fehler"),
                QStringLiteral("Die Import-Datei ist leer oder passt nicht zur "
                               "Prüflingsdatei ! Abbruch des Imports."));
            return l.r;
        }
        for (uint32_t recno : in.saetze) {
            const int vorher = l.r.gefunden;
            const bool weiter = l.satz(recno);
            if (l.r.gefunden != vorher && geaendert)
                geaendert(l.r.geaendert);
            if (!weiter)
                break;
        }
    }
    l.ziel.reset();
    l.quelle->closeUnchanged(); // only read

    const PunkteLaufErgebnis& r = l.r;
    l.zeile(QString());
    l.zeile(QStringLiteral("Es wurden ") + QString::number(r.gefunden) + QStringLiteral(" von ") +
            QString::number(r.quellSaetze) + QStringLiteral(" eingelesenen Datensätzen gefunden."));
    l.zeile(QStringLiteral("Davon wurden ") + QString::number(r.geaendert) +
            QStringLiteral(" Ziel-Datensätze bearbeitet."));
    l.zeile(QStringLiteral("Darin sind >") + QString::number(r.eintraegeT1) +
            QStringLiteral("< Teil1 Ergebnisse und >") + QString::number(r.eintraegeT2) +
            QStringLiteral("< Teil2 Ergebnisse eingetragen worden."));
    l.zeile(QStringLiteral("Es wurden ") + QString::number(r.abgelehnt) +
            QStringLiteral(" Datensätze mit unzulässigen Werten nicht übernommen."));
    l.zeile(QStringLiteral("Es wurden ") + QString::number(r.tabellenT1) +
            QStringLiteral(" zugehörige Teil1-Tabellen übernommen."));
    l.zeile(QStringLiteral("Es wurden ") + QString::number(r.tabellenT2) +
            QStringLiteral(" zugehörige Teil2-Tabellen Übernommen."));
    l.zeile(QString());
    l.zeile(QStringLiteral("Hinweis: Erfassungs-Punkte werden nur übernommen, wenn die "
                           "Punktesumme im Torvex-Programm des Erfassungs-Rechners berechnet "
                           "wurde."));
    l.zeile(QStringLiteral("Die Berechnung findet in Teil 1 nur bei kpl. ausgefüllten Feldern "
                           "aller Anforderungen statt (alle TABS grün)."));
    l.zeile(QStringLiteral("Die Berechnung findet in Teil2 bereits nach kpl. Erfassung des "
                           "theoretischen Teils statt."));
    l.r.gelaufen = true;

    const QString datei = context.tempFolder() + QLatin1String(kPunkteProtokoll);
    // Without a temp path there is no place for the protocol (never the working folder).
    l.r.geschrieben = !context.tempFolder().isEmpty() &&
                      WRITE_STREAM(context, owner, protokollAnsi(l.r.protokoll), datei, true, true);
    if (l.r.geschrieben) {
        INFOMLE_WND info(context, owner);
        info.SETUP(QStringLiteral("Import beendet. Beachten Sie die Angaben des nach diesem "
                                  "Hinweis erscheinenden Protokolls !") +
                       kCrLf + l.r.protokoll,
                   QString());
        context.ui().exec(info);
    } else if (context.tempFolder().isEmpty()) {
        // (a failed write told its own box, naming the file and why)
        context.ui().information(owner, QStringLiteral("Punkte Import"),
                                 QStringLiteral("Die Tabelle konnte nicht erzeugt werden !"));
    }
    if (!context.tempFolder().isEmpty() && QFileInfo(datei).isFile())
        context.mainWindow().callExplorer(owner, datei);
    return l.r;
}

} // namespace edk::imports
