#include "examdesk/escape_odav/ESC_Import.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Reindex.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/escape_odav/ESC_Ordner.h"
#include "examdesk/shell/Besitzer.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/ui/ui.h"

#include <QFileInfo>
#include <QHash>
#include <map>
#include <set>

namespace edk::escape
{

namespace
{
const QString CRLF = QStringLiteral("\r\n");

EscWiederholerFenster& wiederholerSlot()
{
    static EscWiederholerFenster f;
    return f;
}
EscKandidatenNeuLaden& neuLadenSlot()
{
    static EscKandidatenNeuLaden f;
    return f;
}

QString satzText(uint32_t recno)
{
    return QString::number(recno).rightJustified(6);
}
QString nameText(const QString& name)
{
    return name.trimmed().leftJustified(12, QLatin1Char(' '), true);
}
// Part before the last "_" (the whole text without one).
QString stamm(const QString& persnr)
{
    const qsizetype i = persnr.lastIndexOf(QLatin1Char('_'));
    return i < 0 ? persnr : persnr.left(i);
}
// A number with the decimal comma and without trailing zeros ("22,5").
QString kommaZahl(double v)
{
    QString s = QString::number(v, 'f', 2);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}
// The first record of `saetze` per key.
QHash<QString, const PhSatz*> ersteJeSchluessel(const std::vector<PhSatz>& saetze,
                                                 const std::function<QString(const PhSatz&)>& key)
{
    QHash<QString, const PhSatz*> h;
    for (const PhSatz& s : saetze) {
        const QString k = key(s);
        if (!h.contains(k))
            h.insert(k, &s);
    }
    return h;
}
QString firmenSchluessel(const PhSatz& s)
{
    const auto teil = [&](const QString& f) {
        const QString v = s.roh.contains(f) ? s.roh.value(f) : s.t(f);
        return v.leftJustified(15, QLatin1Char(' '), true);
    };
    return teil(QStringLiteral("BETRIEBSNR")) + teil(QStringLiteral("VBNR"));
}
} // namespace

void setWiederholerFenster(EscWiederholerFenster f)
{
    wiederholerSlot() = std::move(f);
}

void setKandidatenNeuLaden(EscKandidatenNeuLaden f)
{
    neuLadenSlot() = std::move(f);
}

EscImportErgebnis ESCAPEIMPORTLAUF(QWidget* fenster, const EscImportAuftrag& a, bool* laeuft)
{
    EscImportErgebnis e;
    const bool teil2 = a.art.toUpper().contains(QLatin1String("GESELLE"));
    const int teil = teil2 ? 2 : 1;
    const QString sfx = teil2 ? QStringLiteral("_G") : QString();
    const QDateTime start = jetzt();
    e.protokoll = TEMPPFAD + QStringLiteral("Prot_ESCAPE_IMP_") +
                  start.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".TXT");
    const QString kopf = QStringLiteral("Protokoll zum ESCAPE-Import") + CRLF + DTOC(start.date()) +
                         QStringLiteral(" Zeit:") + start.time().toString(QStringLiteral("hh:mm:ss")) +
                         CRLF + QStringLiteral("Prüfkreis: ") + a.kreis.trimmed() +
                         QStringLiteral("   Prüfart: ") + a.art.trimmed() +
                         QStringLiteral("   Zeitraum: ") + a.jahr.trimmed() + QLatin1Char(' ') +
                         a.periode.trimmed() + CRLF + CRLF;
    if (!WRITE_STREAM(fenster, kopf, e.protokoll, true, true)) {
        ui::information(fenster, QStringLiteral("Fehler"),
                        QStringLiteral("Kann Protokolldatei nicht erzeugen !"));
        return e;
    }
    e.gestartet = true;
    const auto schreibe = [&](const QString& text) { return WRITE_STREAM(fenster, text, e.protokoll); };
    const auto schreibeNach = [&](const QString& text) {
        if (!schreibe(text))
            ui::information(fenster, QStringLiteral("Fehler"),
                            QStringLiteral("Kann nicht in die Protokolldatei schreiben !"));
    };
    const auto fertig = [&](bool reindex) {
        if (reindex)
            tables::REINDEX(fenster, false, {}, {}, false);
        schreibeNach(QStringLiteral("Ausdrucken und überprüfen !!") + CRLF);
        ui::information(fenster, QStringLiteral("FERTIG !"),
                        QString::number(e.gelesen) + QStringLiteral(" Datensätze gelesen,") + CRLF +
                            QString::number(e.zugefuegt) +
                            QStringLiteral(" Prüflings-Datensätze zugefügt"));
        ABBRUCH_ANGEFORDERT = false;
    };

    // INAVNR is rebuilt only while no other workstation has the table open.
    const QString ext = tables::indexExtension();
    const QString dp = tables::dataPath();
    if (auto excl = tables::engine().open(tables::tableFile(QStringLiteral("PRUEFUNG")),
                                          tables::Share::Exclusive)) {
        if (excl->isOpen() && !excl->createIndex(dp + QStringLiteral("INAVNR") + ext,
                                                 QStringLiteral("AVNR"), {}))
            ui::error(fenster, QString(),
                      QStringLiteral("Fehler bei Indizierung") + CRLF +
                          QStringLiteral("Datei PRUEFUNG") + CRLF + QStringLiteral("Index ") + dp +
                          QStringLiteral("INAVNR") + ext);
        excl->close();
    }
    if (!tables::OPENDB(QStringLiteral("PRUEFUNG"))) {
        fertig(false);
        return e;
    }
    tables::Db& db = *tables::SERVER_PRUEFUNG;
    for (const char* ix : {"INNAME", "INNR", "INNRG2", "INAVNR", "INTIND"}) {
        const QString f = dp + QLatin1String(ix) + ext;
        if (QFileInfo::exists(f))
            db.attachIndex(f);
    }
    QHash<QString, int> breite;
    for (const tables::StructField& f : db.structure())
        breite.insert(f.name.toUpper(), f.length);
    // Every write of the record in work; false once one of them failed.
    bool satzOk = true;
    const auto put = [&](const QString& feld, const QString& wert) {
        if (breite.contains(feld))
            satzOk = db.putStr(feld, wert.left(breite.value(feld))) && satzOk;
    };

    // The PH tables, read once.
    std::vector<PhSatz> llroll, adress, betrie, prteil;
    const std::vector<std::pair<QString, std::vector<PhSatz>*>> ph = {
        {QStringLiteral("PHLLROLL"), &llroll},
        {QStringLiteral("PHADRESS"), &adress},
        {QStringLiteral("PHBETRIE"), &betrie},
        {QStringLiteral("PHPRTEIL"), &prteil}};
    for (const auto& [name, ziel] : ph) {
        const QString pfad = a.ordner + name + QStringLiteral(".DBF");
        if (!phLesen(pfad, *ziel)) {
            db.close();
            ui::error(fenster, QString(), QStringLiteral("Datei-Öffnungs-Fehler") + CRLF + pfad);
            return e;
        }
        if (ziel->empty())
            ui::information(fenster, QStringLiteral("Wichtiger Hinweis"),
                            QStringLiteral("Keine Datensätze in") + CRLF + pfad);
    }
    const auto perKey = [](const PhSatz& s) { return s.t(QStringLiteral("PERSNUMMER")); };
    const auto person = ersteJeSchluessel(adress, perKey);
    const auto teilnehmer = ersteJeSchluessel(prteil, perKey);
    const auto firma = ersteJeSchluessel(betrie, firmenSchluessel);

    // The candidate table's lookups for the run.
    QHash<QString, uint32_t> nachAvnr;
    QHash<QString, uint32_t> nachPersnr;
    std::map<QString, std::set<uint32_t>> nachStamm;
    QHash<uint32_t, QString> persnrVon;
    const auto merkePersnr = [&](uint32_t r, const QString& persnr) {
        const auto alt = persnrVon.constFind(r);
        if (alt != persnrVon.cend()) {
            nachStamm[stamm(*alt)].erase(r);
            if (nachPersnr.value(*alt) == r)
                nachPersnr.remove(*alt);
        }
        persnrVon.insert(r, persnr);
        if (persnr.isEmpty())
            return;
        nachStamm[stamm(persnr)].insert(r);
        if (!nachPersnr.contains(persnr))
            nachPersnr.insert(persnr, r);
    };
    for (uint32_t r = 1, n = db.recordCount(); r <= n; ++r) {
        if (!db.goTo(r) || db.deleted())
            continue;
        const QString avnr = db.str(QStringLiteral("AVNR")).trimmed();
        if (!avnr.isEmpty() && !nachAvnr.contains(avnr))
            nachAvnr.insert(avnr, r);
        merkePersnr(r, db.str(QStringLiteral("PERSNR")).trimmed());
    }

    ABBRUCH_ANGEFORDERT = false;
    if (laeuft)
        *laeuft = true;
    const QString zeitraum = a.jahr.trimmed() + a.periode.trimmed().left(2).toUpper();
    const QString beruf = settings().Beruf.trimmed();
    std::vector<EscWiederholer> wiederholer;

    bool abbruch = false;
    const auto zeile = [&](const QString& text, const QString& meldung) {
        if (schreibe(text + CRLF))
            return true;
        ui::information(fenster, QStringLiteral("Fehler"), meldung);
        abbruch = true;
        return false;
    };
    const QString meldung = QStringLiteral("Kann nicht in die Protokolldatei schreiben !");
    if (llroll.size() != prteil.size())
        zeile(QStringLiteral("Hinweis: PHLLROLL enthält ") + QString::number(llroll.size()) +
                  QStringLiteral(" Datensätze, PHPRTEIL ") + QString::number(prteil.size()) +
                  QStringLiteral(". Alle Datensätze von PHLLROLL werden gelesen."),
              meldung);

    int pos = 0;
    for (const PhSatz& ll : llroll) {
        if (abbruch)
            break;
        ++pos;
        ++e.gelesen;
        const QString persnummer = ll.t(QStringLiteral("PERSNUMMER"));
        const QString avnr =
            ll.t(QStringLiteral("BAV_NR")) + QLatin1Char('_') + ll.t(QStringLiteral("BAV_INTERN"));
        const PhSatz* tn = persnummer.isEmpty() ? nullptr : teilnehmer.value(persnummer);
        const bool wdh = tn && tn->z(QStringLiteral("WIEDERHOLE")) > 0;
        const QString pnrEscape =
            tn ? mitNullen(qint64(tn->z(QStringLiteral("LFD_NUMMER"))), a.nrStellen) : QString();

        uint32_t ziel = nachAvnr.value(avnr);
        if (ziel && wdh) {
            db.goTo(ziel);
            zeile(QStringLiteral("Satz >") + satzText(ziel) + QStringLiteral("< AVNr.>") + avnr +
                      QStringLiteral("< Prüfling >") + nameText(db.str(QStringLiteral("NAME"))) +
                      QStringLiteral("< Daten haben Wiederholer-Kennzeichen ") +
                      tn->t(QStringLiteral("WIEDERHOLE")) + QStringLiteral(" !"),
                  meldung);
            wiederholer.push_back({QString::number(ziel), pnrEscape,
                                   tn->t(QStringLiteral("P_NUMMER")),
                                   tn->t(QStringLiteral("WIEDERHOLE"))});
            continue;
        }
        bool neu = false;
        if (!ziel) {
            if (!persnummer.isEmpty())
                if (const uint32_t p = nachPersnr.value(persnummer)) {
                    db.goTo(p);
                    if (!zeile(QStringLiteral("Datensatz ") + QString::number(pos) +
                                   QStringLiteral(" Ein Datensatz mit der Personal-Nummer ") +
                                   db.str(QStringLiteral("PERSNR")).trimmed() + QStringLiteral(" (") +
                                   db.str(QStringLiteral("NAME")).trimmed() +
                                   QStringLiteral(") ist unter einer anderen AV-Nummer ") +
                                   db.str(QStringLiteral("AVNR")).trimmed() +
                                   QStringLiteral(" gespeichert.  Bitte prüfen Sie die logische "
                                                  "Verknüpfung."),
                               QStringLiteral("Kann Datensatz nicht in die Protokolldatei "
                                              "schreiben !")))
                        break;
                }
            if (wdh) {
                zeile(QStringLiteral("Daten zu Prüfling mit Ausb.VertragNr. > ") + avnr +
                          QStringLiteral(" (Wiederholer) wurden nicht gefunden !"),
                      meldung);
                continue;
            }
            if (!tables::ADD_REC(fenster, &db)) {
                zeile(QStringLiteral("Datensatz ") + QString::number(pos) +
                          QStringLiteral(": Für Ausb.VertragNr. > ") + avnr +
                          QStringLiteral(" konnte kein neuer Satz angehängt werden, der Datensatz "
                                         "wurde übergangen !"),
                      meldung);
                continue;
            }
            neu = true;
            ziel = db.recno();
        }

        db.goTo(ziel);
        if (!tables::LOCK(fenster, &db, QStringLiteral("R"))) {
            zeile(QStringLiteral("Satz >") + satzText(ziel) + QStringLiteral("< AVNr.>") + avnr +
                      QStringLiteral("< konnte nicht verriegelt werden, die Daten wurden nicht "
                                     "geschrieben !"),
                  meldung);
            if (neu && db.lockRecord()) {
                // The blank record appended for the candidate goes; the closing re-index packs
                // it away. The line above has told the failure; a blank record left by a failing
                // take-back holds no data.
                (void)(db.deleteRecord() && db.flush());
                db.unlockAll();
            }
            continue;
        }
        satzOk = true;
        if (neu) {
            ++e.zugefuegt;
            nachAvnr.insert(avnr, ziel);
            if (!zeile(QStringLiteral("AVNummer nicht im Datenbestand gefunden, neuer Satz "
                                      "angehangen !"),
                       meldung)) {
                db.unlockAll();
                break;
            }
            put(QStringLiteral("VERSION"), QStringLiteral("VO2021"));
            satzOk = db.putNum(QStringLiteral("VRECNO"), 0) && satzOk;
            if (db.str(QStringLiteral("TINDEX")).trimmed().isEmpty()) {
                const QDate d = db.date(QStringLiteral("DATUM"));
                put(QStringLiteral("TINDEX"),
                    tables::neuerZeitindex(d.isValid() ? d : heute(), uint32_t(pos), jetzt().time()));
            }
        }

        // Writing, in the order of the fields.
        put(QStringLiteral("AVNR"), avnr);
        satzOk = db.putDate(QStringLiteral("LZ1DATUM"), ll.datum.value(QStringLiteral("A0_R_VON"))) &&
                 satzOk;
        satzOk = db.putDate(QStringLiteral("LZ2DATUM"), ll.datum.value(QStringLiteral("A0_R_BIS"))) &&
                 satzOk;
        if (const PhSatz* p = persnummer.isEmpty() ? nullptr : person.value(persnummer)) {
            QString anrede = p->t(QStringLiteral("ANREDE"));
            const qsizetype h = anrede.indexOf(QLatin1String("HERRN"), 0, Qt::CaseInsensitive);
            if (h >= 0)
                anrede.remove(h + 4, 1);
            put(QStringLiteral("ANREDE"), anrede);
            put(QStringLiteral("NAME"), p->t(QStringLiteral("NAME1")) + QStringLiteral(", ") +
                                            p->t(QStringLiteral("VNAME")));
            put(QStringLiteral("STRASSE"), p->t(QStringLiteral("STRASSE")));
            const bool postfach = !p->t(QStringLiteral("POSTFACH")).isEmpty();
            put(QStringLiteral("PLZ"), p->t(postfach ? QStringLiteral("PLZ_PF")
                                                     : QStringLiteral("PLZ_STR")));
            put(QStringLiteral("ORT"), p->t(QStringLiteral("ORT")));
            satzOk =
                db.putDate(QStringLiteral("GEBDATUM"), p->datum.value(QStringLiteral("GEBURTSTAG"))) &&
                satzOk;
        }
        if (const PhSatz* f = firma.value(firmenSchluessel(ll))) {
            put(QStringLiteral("FIRMA"), f->t(QStringLiteral("NAME1")));
            put(QStringLiteral("FIRMA2"), f->t(QStringLiteral("NAME2")));
            put(QStringLiteral("FSTRASSE"), f->t(QStringLiteral("STRASSE")));
            put(QStringLiteral("FPLZ"), f->t(QStringLiteral("PLZ_STR")));
            put(QStringLiteral("FORT"), f->t(QStringLiteral("ORT")));
            put(QStringLiteral("FINH"), f->t(QStringLiteral("INHABER")));
        }
        put(QStringLiteral("VERSION"), QStringLiteral("VO2021"));
        if (tn) {
            put(QStringLiteral("PERSNR"), persnummer + QLatin1Char('_') + tn->t(QStringLiteral("P_NUMMER")));
            if (teil2 && tn->z(QStringLiteral("T1_PUNKTE")) == 0)
                zeile(QStringLiteral("WARNUNG! Prüfling mit Ausb.VertragNr. > ") + avnr +
                          QStringLiteral(" hat den Wert 0,00 im Prüfungsteil 1"),
                      meldung);
            const double pp =
                db.str(QStringLiteral("PP")).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
            const double t1 = tn->z(QStringLiteral("T1_ERGEB"));
            if (pp == 0 && t1 > 0) {
                put(QStringLiteral("PP"), kommaZahl(t1));
                zeile(QStringLiteral("Prüfling mit Ausb.VertragNr. > ") + avnr +
                          QStringLiteral(", kein Eintrag T1 Punkte. Punkte Teil1 (unter Vorbehalt) "
                                         "aus ESCAPE übernommen."),
                      meldung);
            }
            if (a.nrEscape && tn->z(QStringLiteral("LFD_NUMMER")) > 0)
                put(QStringLiteral("PNR") + sfx, pnrEscape);
            double g = tn->z(QStringLiteral("GRUPPE2"));
            if (g == 0)
                g = tn->z(QStringLiteral("GRUPPE1"));
            if (a.gruppe && g > 0)
                put(QStringLiteral("PGRP") + sfx, mitNullen(qint64(g), a.gruppeStellen));
            if (istZeitraum(zeitraum))
                put(QStringLiteral("JAHR") + sfx, zeitraum);
        }
        const QString jahr = db.str(QStringLiteral("JAHR")).trimmed();
        if (!jahr.isEmpty() && db.str(QStringLiteral("JAHR_G")).trimmed().isEmpty())
            put(QStringLiteral("JAHR_G"), teil2Zeitraum(jahr));
        if (!a.zusatz.trimmed().isEmpty())
            put(QStringLiteral("INNUNG"), a.zusatz.trimmed());
        if (!db.date(QStringLiteral("DATUM")).isValid())
            satzOk = db.putDate(QStringLiteral("DATUM"), heute()) && satzOk;
        if (a.autoNr && db.str(QStringLiteral("PNR") + sfx).trimmed().isEmpty())
            put(QStringLiteral("PNR") + sfx, mitNullen(a.start + pos - 1, a.autoStellen));
        put(QStringLiteral("BERUF"), beruf);
        satzOk = db.flush() && satzOk;
        const QString grund = db.lastError();
        db.unlockAll();
        DATEN_GEAENDERT = true;
        if (!satzOk) {
            if (!zeile(QStringLiteral("Satz >") + satzText(ziel) + QStringLiteral("< AVNr.>") +
                           avnr +
                           QStringLiteral("< die Daten konnten nicht vollständig geschrieben "
                                          "werden: ") +
                           grund,
                       meldung))
                break;
            continue;
        }

        const QString persnr = db.str(QStringLiteral("PERSNR")).trimmed();
        const QString name = db.str(QStringLiteral("NAME"));
        const bool verknuepft = db.num(QStringLiteral("VRECNO")) != 0;
        merkePersnr(ziel, persnr);
        if (!zeile(QStringLiteral("Satz >") + satzText(ziel) + QStringLiteral("< AVNr.>") + avnr +
                       QStringLiteral("< Prüfling >") + nameText(name) +
                       QStringLiteral("< Daten wurden geschrieben: "),
                   meldung))
            break;

        // Same person under other records: the part before the last "_" compared exactly.
        if (persnr.isEmpty())
            continue;
        const QString s = stamm(persnr);
        for (const uint32_t anderer : nachStamm[s]) {
            if (anderer == ziel)
                continue;
            db.goTo(anderer);
            QString t = QStringLiteral("Satz >") + satzText(anderer) + QStringLiteral("< AVNr.>") +
                        db.str(QStringLiteral("AVNR")).trimmed() + QStringLiteral("< Prüfling >") +
                        nameText(db.str(QStringLiteral("NAME"))) +
                        QStringLiteral("< - PersonalNr. >") + s +
                        QStringLiteral("< ist bereits vorhanden!");
            if (!verknuepft)
                t += QStringLiteral(" Satz >") + QString::number(ziel) +
                     QStringLiteral("< muss mit Satz >") + QString::number(anderer) +
                     QStringLiteral("< manuell verknüpft werden! -");
            if (!zeile(t, meldung))
                break;
        }
    }

    if (laeuft)
        *laeuft = false;
    db.close();
    shell::besitzerAktualisieren(fenster ? fenster->parentWidget() : nullptr);
    schreibeNach(QString::number(e.gelesen) + QStringLiteral(" Datensätze gelesen.") + CRLF + CRLF);

    if (!wiederholer.empty()) {
        QString liste;
        for (const EscWiederholer& w : wiederholer)
            liste += w.recno + QLatin1Char('|') + w.pnr + QLatin1Char('|') + w.pNummer +
                     QLatin1Char('|') + w.wiederholung + QLatin1Char('|') + CRLF;
        ui::information(nullptr, QStringLiteral("Wiederholungsprüfung"),
                        QString::number(e.gelesen) + QStringLiteral(" Datensätze gelesen.") +
                            QStringLiteral(",") + CRLF + QStringLiteral("Es werden jetzt ") +
                            QString::number(wiederholer.size()) +
                            QStringLiteral(" Wiederholer-Datensätze zugefügt.") + CRLF + liste);
        QString bericht = QStringLiteral("Nachfolgende Wiederholer sollen zugefügt werden:") + CRLF +
                          liste + CRLF;
        int i = 0;
        for (const EscWiederholer& w : wiederholer) {
            ++i;
            const EscWiederholerFenster& f = wiederholerSlot();
            const int r = f ? f(fenster, w, teil) : -1;
            if (r == 1) {
                ++e.zugefuegt;
                ++e.wiederholerZugefuegt;
            }
            bericht += QString::number(i) +
                       QStringLiteral(". Dialog zu Wiederholer-Datensatz von Prüfling ") + w.recno +
                       QLatin1Char(' ') + w.pnr + QLatin1Char(' ') + w.pNummer + QLatin1Char(' ') +
                       w.wiederholung + QLatin1Char(' ') + QStringLiteral(" wurde ") +
                       (r < 0 ? QStringLiteral("nicht ") : QString()) + QStringLiteral("aufgerufen.") +
                       (r == 0 ? QStringLiteral(" Der Vorgang wurde aber nicht ausgeführt.")
                               : QString()) +
                       CRLF;
        }
        schreibeNach(bericht + CRLF + QString::number(e.wiederholerZugefuegt) +
                     QStringLiteral(" Wiederholer-Datensätze zur Datenbank hinzugefügt.") + CRLF +
                     CRLF);
        if (shell::STANDARDSHELLWINDOW* s = shell::GETSHELL(fenster))
            for (QWidget* w : s->childWindows())
                if (w->objectName().compare(QLatin1String("Such_wnd"), Qt::CaseInsensitive) == 0) {
                    if (neuLadenSlot())
                        neuLadenSlot()(w, teil2);
                    else
                        shell::besitzerEinrichten(w);
                }
    }
    fertig(true);
    return e;
}

} // namespace edk::escape
