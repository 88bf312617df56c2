#include "examdesk/tools/Window_AVNRDAT_Modell.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/groups/Services.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <functional>

namespace edk::tools
{

namespace
{

const QString kTab = QStringLiteral(".TAB");

const QStringList kTeil1 = {"JAHR", "PNR", "PGRP", "P1", "P2",  "P3", "G1",
                            "G2",   "G3",  "G4",   "G5", "GGW", "PP"};

QStringList teil2Felder()
{
    QStringList out;
    for (const QString& f : kTeil1)
        out << (f == QLatin1String("JAHR") ? QStringLiteral("JAHR_G") : f + QStringLiteral("_G"));
    return out;
}

// One field value as read, kept by its type.
struct Wert {
    char typ;
    QString s;
    double n = 0;
    bool l = false;
    QDate d{};
};

QList<QPair<QString, Wert>> lesen(tables::Db& db, const QStringList& namen)
{
    QList<QPair<QString, Wert>> out;
    const tables::Structure st = db.structure();
    for (const tables::StructField& f : st) {
        if (!namen.isEmpty() && !namen.contains(f.name))
            continue;
        Wert w{f.type, {}};
        switch (f.type) {
        case 'N':
            w.n = db.num(f.name);
            break;
        case 'L':
            w.l = db.log(f.name);
            break;
        case 'D':
            w.d = db.date(f.name);
            break;
        default:
            w.s = db.str(f.name);
            break;
        }
        out.append({f.name, w});
    }
    return out;
}

[[nodiscard]] bool schreiben(tables::Db& db, const QList<QPair<QString, Wert>>& werte)
{
    bool ok = true;
    for (const auto& [name, w] : werte) {
        switch (w.typ) {
        case 'N':
            ok = db.putNum(name, w.n) && ok;
            break;
        case 'L':
            ok = db.putLog(name, w.l) && ok;
            break;
        case 'D':
            ok = db.putDate(name, w.d) && ok;
            break;
        default:
            ok = db.putStr(name, w.s) && ok;
            break;
        }
    }
    return ok;
}

// Position, lock, write, flush, unlock; false when the lock was refused or a write failed.
[[nodiscard]] bool unterSperre(RunContext& context, QWidget* owner, tables::Db& db, uint32_t recno,
                               const std::function<bool(tables::Db&)>& schritt)
{
    if (!db.goTo(recno) || !tables::LOCK(context, owner, &db, QStringLiteral("R")))
        return false;
    const bool ok = schritt(db) && db.flush();
    // The unlock may be where the record reaches the disk: its failure fails the step.
    const bool entsperrt = db.unlockAll();
    return ok && entsperrt;
}

// Copies the chosen part sets whose old GGW/GGW_G is filled; a refused lock clears `fertig`.
void teileKopieren(RunContext& context, QWidget* owner, tables::Db& db, uint32_t alterSatz,
                   uint32_t neuerSatz, bool teil1, bool teil2, UebernahmeErgebnis& r)
{
    r.fertig = true;
    const auto teilKopie = [&](bool gewaehlt, const char* ggw, const QStringList& felder,
                               bool& kopiert) {
        if (!gewaehlt || !db.goTo(alterSatz) || db.str(QLatin1String(ggw)).trimmed().isEmpty())
            return;
        const auto werte = lesen(db, felder);
        if (unterSperre(context, owner, db, neuerSatz,
                        [&](tables::Db& d) { return schreiben(d, werte); }))
            kopiert = true;
        else
            r.fertig = false;
    };
    teilKopie(teil1, "GGW", kTeil1, r.teil1);
    teilKopie(teil2, "GGW_G", teil2Felder(), r.teil2);
}

} // namespace

AvnrSeite leseSeite(const RunContext& context, tables::Db& db, uint32_t recno)
{
    AvnrSeite s;
    if (!db.goTo(recno))
        return s;
    s.recno = recno;
    s.name = db.str(QStringLiteral("NAME")).trimmed();
    s.avnrGespeichert = db.str(QStringLiteral("AVNR"));
    s.avnr = s.avnrGespeichert.trimmed();
    s.persnr = db.str(QStringLiteral("PERSNR")).trimmed();
    s.beruf = tables::berufName(context, db.str(QStringLiteral("BERUF")));
    s.jahr = db.str(QStringLiteral("JAHR"));
    s.jahrG = db.str(QStringLiteral("JAHR_G"));
    s.zu1 = db.log(QStringLiteral("ZU1"));
    s.zu2 = db.log(QStringLiteral("ZU2"));
    s.teil1 = !db.str(QStringLiteral("GGW")).trimmed().isEmpty();
    s.teil2 = !db.str(QStringLiteral("GGW_G")).trimmed().isEmpty();
    s.wiederholer = !db.str(QStringLiteral("WH")).trimmed().isEmpty();
    s.vrecno = uint32_t(db.num(QStringLiteral("VRECNO")));
    return s;
}

PaarPruefung paarPruefen(const AvnrSeite& alt, AvnrSeite& neu)
{
    PaarPruefung p;
    if (neu.zu1 || neu.zu2) {
        p.verweigert = true;
        p.grund = QStringLiteral("Der gewählte Datensatz ist im Teil 1 und/oder Teil 2 bereits "
                                 "gegen weitere Bearbeitung gesperrt!\r\nMöglicherweise "
                                 "existiert bereits ein Folgesatz, bzw. Wiederholersatz.");
    }
    if (alt.avnr == neu.avnr) {
        p.verweigert = true;
        p.grund += QStringLiteral("-Die Ausbildungsvertragsnummer ist gleich- ");
    }
    if (p.verweigert)
        return p;
    p.grund = QStringLiteral("Unterschiedlicher ");
    if (alt.name != neu.name) {
        p.grund += QStringLiteral("-Name- ");
        p.verweigert = true;
    }
    if (alt.beruf != neu.beruf) {
        p.grund += QStringLiteral("-Berufs-Eintrag- ");
        p.verweigert = true;
    }
    const auto zeitraum = [&p](const QString& a, QString& n, const QString& teil) {
        if (a == n)
            return;
        if (n.trimmed() == QLatin1String("2000SO")) {
            n = a;
            p.grund += QStringLiteral("-Zeitraum %1 aus vorherigem Satz übernommen- ").arg(teil);
        } else {
            p.grund += QStringLiteral("-Zeitraum %1- ").arg(teil);
            p.verweigert = true;
        }
    };
    zeitraum(alt.jahr, neu.jahr, QStringLiteral("T1"));
    zeitraum(alt.jahrG, neu.jahrG, QStringLiteral("T2"));
    return p;
}

QString avnrEingabeFehler(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < 4)
        return QStringLiteral("Die AV-Nummer muss mindestens 4 Zeichen lang sein.");
    for (const QChar c : t)
        if (c.isSpace())
            return QStringLiteral("Die AV-Nummer darf keine Leerzeichen enthalten.");
    if (t.contains(QLatin1Char('/')) || t.contains(QLatin1Char('\\')) ||
        t.contains(QLatin1String("..")) || DATEINAMENTEXT(nullptr, t).isEmpty())
        return QStringLiteral("Die AV-Nummer enthält Zeichen, die in einem Dateinamen nicht "
                              "erlaubt sind.");
    return {};
}

QFileInfoList TABELLENFIND(groups::Services& groups, const AvnrSeite& alt)
{
    QFileInfoList out;
    QSet<QString> gesehen;
    const QString teile[2][2] = {{QStringLiteral("1"), alt.jahr}, {QStringLiteral("2"), alt.jahrG}};
    for (const auto& t : teile)
        for (const QFileInfo& fi : groups.candidateTables(t[0], t[1], alt.name, alt.avnr))
            if (!gesehen.contains(fi.absoluteFilePath())) {
                gesehen.insert(fi.absoluteFilePath());
                out << fi;
            }
    return out;
}

int TABELLENCOPY(groups::Services& groups, const AvnrSeite& alt, const QString& neueAvnr)
{
    if (!avnrEingabeFehler(neueAvnr).isEmpty())
        return 0;
    const QString altKey = groups.taskTableKey(alt.name, alt.avnr) + kTab;
    const QString neuKey = groups.taskTableKey(alt.name, neueAvnr) + kTab;
    int n = 0;
    for (const QFileInfo& fi : TABELLENFIND(groups, alt)) {
        const QString name = fi.fileName();
        const QString neuName = name.left(name.size() - altKey.size()) + neuKey;
        const QString ziel = pfadInnerhalb(fi.absolutePath(), neuName);
        if (ziel.isEmpty() || ziel == fi.absoluteFilePath())
            continue;
        // Put in place whole and on the disk (a table there is replaced only by the whole copy).
        if (dateiKopieren(fi.absoluteFilePath(), ziel, true)) {
            // Whoever may write the table may write its copy.
            wieDasErsetzte(ziel, fi.absoluteFilePath());
            ++n;
        }
    }
    return n;
}

UebernahmeErgebnis uebernehmen(RunContext& context, QWidget* owner, uint32_t alterSatz,
                               uint32_t neuerSatz, bool manuell, const QString& neueAvnr,
                               bool teil1, bool teil2)
{
    UebernahmeErgebnis r;
    // A typed number names the copies of the task tables: one that breaks the rule is never
    // written.
    if (manuell && !avnrEingabeFehler(neueAvnr).isEmpty())
        return r;
    // The takeover's own table: the waits and questions of its locks let other windows (the
    // pick list) open and close the table's shared slot.
    const std::unique_ptr<tables::Db> eigen = tables::openOwn(context, QStringLiteral("PRUEFUNG"));
    if (!eigen)
        return r;
    r.geoeffnet = true;
    tables::Db& db = *eigen;
    // Every index file of PRUEFUNG (INNAME too: an appended record must reach all of them).
    const tables::Ordnungen orders =
        tables::ordnungenDerTabelle(context, db, QStringLiteral("PRUEFUNG"));
    const QString typed = neueAvnr.trimmed();

    if (db.goTo(alterSatz)) {
        r.persnr = db.str(QStringLiteral("PERSNR"));
        r.tindex = db.str(QStringLiteral("TINDEX"));
    }

    if (manuell) {
        // The uniqueness test, the append, the full copy with the new number and the closing of
        // the old record all happen under one file lock: no copy with the old number exists at
        // any time, and of two workstations typing the same number only one succeeds.
        if (!tables::LOCK(context, owner, &db, QStringLiteral("F"))) {
            db.closeUnchanged();
            return r;
        }
        bool ok = false;
        const bool gelesen = db.goTo(alterSatz);
        const auto werte = lesen(db, {});
        // Through INAVNR, or a pass over every record while that file is missing or refused: a
        // lookup that could not look appends nothing (the number may be taken).
        const tables::Suche vorhanden = tables::gleicheSaetze(
            context, owner, db, orders, QStringLiteral("INAVNR"), QStringLiteral("AVNR"), typed,
            [](tables::Db&) {}, r.ungeprueft);
        if (vorhanden == tables::Suche::Gefunden) {
            r.vorhanden = true;
        } else if (vorhanden == tables::Suche::NichtGefunden && gelesen && db.setOrder(0) &&
                   db.appendBlank()) {
            const uint32_t neu = db.recno();
            ok = schreiben(db, werte) && db.putStr(QStringLiteral("AVNR"), typed) &&
                 db.putNum(QStringLiteral("VRECNO"), alterSatz) &&
                 db.putLog(QStringLiteral("ZU1"), false) &&
                 db.putLog(QStringLiteral("ZU2"), false) && db.flush();
            if (!ok)
                (void)db.discardAppended(); // take-back; the caller reports the failure
            else if (db.goTo(alterSatz) && db.putLog(QStringLiteral("ZU1"), true) &&
                     db.putLog(QStringLiteral("ZU2"), true) && db.flush())
                r.neuerSatz = neu;
            else
                ok = false;
        } else if (vorhanden == tables::Suche::NichtGefunden && gelesen) {
            r.angehaengt = false;
        }
        db.setOrder(0);
        // The records appended and changed under the file lock reach the table at its unlock.
        if (!db.unlockAll()) {
            ok = false;
            r.neuerSatz = 0;
        }
        r.fertig = ok;
        db.closeUnchanged(); // the writes were checked at the unlock
        return r;
    }

    r.neuerSatz = neuerSatz;
    // Without its link to the old record the new one is no successor: nothing is copied and the
    // old record is not closed; the caller reports the failure.
    if (!unterSperre(context, owner, db, neuerSatz, [&](tables::Db& d) {
            return d.putNum(QStringLiteral("VRECNO"), alterSatz);
        })) {
        r.fertig = false;
        db.closeUnchanged();
        return r;
    }
    teileKopieren(context, owner, db, alterSatz, neuerSatz, teil1, teil2, r);
    if (r.teil1 || r.teil2)
        if (!unterSperre(context, owner, db, alterSatz, [](tables::Db& d) {
                return d.putLog(QStringLiteral("ZU1"), true) &&
                       d.putLog(QStringLiteral("ZU2"), true);
            }))
            r.fertig = false;
    db.closeUnchanged();
    return r;
}

QString abschlussText(bool teil1, bool teil2, int tabellen, uint32_t alt, uint32_t neu)
{
    const QString crlf = QStringLiteral("\r\n");
    const auto teil = [&](bool kopiert, int n) {
        if (!kopiert)
            return QString();
        const QString vorne =
            QStringLiteral("Die Teil %1-Daten aus dem vorherigen Datensatz ").arg(n);
        if (alt == 0)
            return vorne + QStringLiteral("wurden in den neuen Datensatz übernommen.");
        return vorne + QStringLiteral(">%1< wurden in den neuen Datensatz >%2< übernommen.")
                           .arg(alt)
                           .arg(neu);
    };
    return teil(teil1, 1) + crlf + teil(teil2, 2) + crlf +
           (tabellen > 0 ? QStringLiteral("Es wurden %1 Tabellen mit vorheriger- zu neuer "
                                          "AV-Nummer kopiert.")
                               .arg(tabellen)
                         : QString()) +
           crlf + crlf +
           QStringLiteral(
               "Bitte berechnen Sie vorsorglich im Teil 1- und Teil 2-Dialog des neuen "
               "Datensatzes die Werte neu, da möglicherweise andere Wichtungen greifen.");
}

UebernahmeErgebnis punkteUebernehmen(RunContext& context, QWidget* owner, uint32_t alterSatz,
                                     uint32_t neuerSatz, bool teil1, bool teil2)
{
    UebernahmeErgebnis r;
    // The takeover's own table: its lock question lets other windows (the pick list) open and
    // close the table's shared slot meanwhile.
    const std::unique_ptr<tables::Db> eigen = tables::openOwn(context, QStringLiteral("PRUEFUNG"));
    if (!eigen)
        return r;
    r.geoeffnet = true;
    r.neuerSatz = neuerSatz;
    tables::Db& db = *eigen;
    (void)tables::ordnungenDerTabelle(context, db, QStringLiteral("PRUEFUNG"));
    teileKopieren(context, owner, db, alterSatz, neuerSatz, teil1, teil2, r);
    db.closeUnchanged();
    return r;
}

QString persnrStamm(const QString& persnr)
{
    const QString t = persnr.trimmed();
    const int i = t.lastIndexOf(QLatin1Char('_'));
    return i < 0 ? t : t.left(i + 1);
}

Verknuepfung verknuepfungPruefen(RunContext& context, uint32_t alterSatz, uint32_t untererSatz)
{
    Verknuepfung v;
    if (tables::OPENDB(context, QStringLiteral("PRUEFUNG"))) {
        v.unten = leseSeite(context, *context.runTables().SERVER_PRUEFUNG, untererSatz);
        context.runTables().SERVER_PRUEFUNG->closeUnchanged();
        if (v.unten.recno != 0 && v.unten.vrecno == alterSatz) {
            v.stand = Verknuepfung::Stand::SchonVerkoppelt;
            return v;
        }
    }
    // Record numbers compare as numbers; an unread record counts as 0 and is refused.
    if (alterSatz >= v.unten.recno)
        v.stand = Verknuepfung::Stand::FalscheReihe;
    else
        v.stand = Verknuepfung::Stand::Bereit;
    return v;
}

VerknuepfungsErgebnis verknuepfen(RunContext& context, QWidget* owner, uint32_t alterSatz,
                                  uint32_t untererSatz)
{
    VerknuepfungsErgebnis r;
    const tables::FolgenErgebnis kette = tables::FOLGENUMMER(context, owner, false, alterSatz);
    // The link's own table, as above.
    const std::unique_ptr<tables::Db> eigen =
        kette.folge.empty() ? nullptr : tables::openOwn(context, QStringLiteral("PRUEFUNG"));
    if (!eigen)
        return r;
    tables::Db& db = *eigen;
    (void)tables::ordnungenDerTabelle(context, db, QStringLiteral("PRUEFUNG"));
    const int n = int(kette.folge.size());
    const tables::FolgeGlied& erster = kette.folge.front();
    const QString stamm = persnrStamm(erster.persnr);
    const bool ohneStrich = !erster.persnr.contains(QLatin1Char('_'));
    if (!db.goTo(untererSatz) || !tables::LOCK(context, owner, &db, QStringLiteral("R"))) {
        r.gesperrt = true;
        db.closeUnchanged();
        return r;
    }
    bool ok = true;
    const QString eigenerStamm = persnrStamm(db.str(QStringLiteral("PERSNR")));
    // An empty stem counts as differing: the record then joins under the chain's number.
    if (eigenerStamm.isEmpty() || eigenerStamm != stamm)
        ok = db.putStr(QStringLiteral("PERSNR"),
                       stamm + (ohneStrich ? QStringLiteral("_") : QString()) +
                           QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'))) &&
             ok;
    ok = db.putStr(QStringLiteral("TINDEX"),
                   erster.tindex.left(22) + QLatin1Char('_') +
                       QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'))) &&
         ok;
    ok = db.flush() && ok;
    // The unlock may be where the record reaches the disk: its failure fails the write.
    ok = db.unlockAll() && ok;
    r.geschrieben = ok;
    r.persnr = db.str(QStringLiteral("PERSNR")).trimmed();
    r.tindex = db.str(QStringLiteral("TINDEX")).trimmed();
    db.closeUnchanged();
    return r;
}

} // namespace edk::tools
