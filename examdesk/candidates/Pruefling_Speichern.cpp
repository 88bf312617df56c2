#include "examdesk/candidates/Pruefling_Speichern.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Satzschreiber.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Tabelle.h"
#include "examdesk/candidates/Pruefling_Tabellen.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"

#include <set>

namespace edk::candidates
{

namespace
{

using SE = SpeicherErgebnis;

SE frueh(const QString& fokus = {})
{
    SE r;
    r.art = SE::Abbruch;
    r.fokus = fokus;
    return r;
}

SE nichtGespeichert(QWidget* owner, const QString& why)
{
    ui::information(owner, QStringLiteral("Problem"),
                    why + QStringLiteral("\r\nDie Daten wurden NICHT gespeichert."));
    SE r;
    r.art = SE::NichtGespeichert;
    return r;
}

struct Treffer {
    uint32_t recno;
    QString pnr, name;
    bool zu;
};

// The records of an exam-number key (other than the record in edit).
void sammle(tables::Db& db, const std::map<QString, int>& orders, const QString& index,
            const QString& key, const char* jahrFeld, const char* pnrFeld, const char* zuFeld,
            uint32_t eigener, std::vector<Treffer>& out, std::set<uint32_t>& seen)
{
    if (!suche(db, orders, index, key))
        return;
    for (; !db.eof(); db.skip()) {
        const QString k = db.str(QLatin1String(jahrFeld)) + db.str(QLatin1String(pnrFeld));
        if (k != key)
            break;
        if (db.deleted() || db.str(QLatin1String(pnrFeld)).trimmed().isEmpty() ||
            db.recno() == eigener || !seen.insert(db.recno()).second)
            continue;
        out.push_back({db.recno(), db.str(QLatin1String(pnrFeld)).trimmed(),
                       db.str(QStringLiteral("NAME")).trimmed(), db.log(QLatin1String(zuFeld))});
    }
}

// Steps 10 and 11: true when the save may go on.
bool nummerFrei(QWidget* owner, tables::Db& db, const std::map<QString, int>& orders, int teil,
                const QString& period, QString& nummer, int stellen, uint32_t eigener)
{
    const bool t2 = teil == 2;
    std::vector<Treffer> hits;
    std::set<uint32_t> seen;
    const char* jahrFeld = t2 ? "JAHR_G" : "JAHR";
    const char* pnrFeld = t2 ? "PNR_G" : "PNR";
    const char* zuFeld = t2 ? "ZU2" : "ZU1";
    const QString index = t2 ? QStringLiteral("INNRG2") : QStringLiteral("INNR");
    const QString typed = nummer.trimmed().toUpper();
    sammle(db, orders, index, pruefKey(period, typed), jahrFeld, pnrFeld, zuFeld, eigener, hits,
           seen);
    // The number is stored padded: a record that already holds that form clashes as well.
    const QString stored = neuePruefnummer(nummer, stellen).toUpper();
    if (stored != typed)
        sammle(db, orders, index, pruefKey(period, stored), jahrFeld, pnrFeld, zuFeld, eigener,
               hits, seen);
    db.goTo(eigener);
    if (hits.empty())
        return true;
    QString text = QStringLiteral("WARNUNG ! Es ") +
                   (hits.size() > 1 ? QStringLiteral("sind") : QStringLiteral("ist")) +
                   QStringLiteral(" bereits ") + QString::number(hits.size()) +
                   QStringLiteral(" Prüflingsdaten mit gleicher Prüfnummer im Teil%1 ").arg(teil) +
                   period + QStringLiteral(" vorhanden.") + kCrLf;
    for (const Treffer& h : hits)
        text += QStringLiteral("Satz: ") + QString::number(h.recno) +
                QStringLiteral(" - Prüfnr: ") + h.pnr + QStringLiteral(" - Satz ") +
                (h.zu ? QStringLiteral(" gesperrt") : QStringLiteral(" aktiv")) + kCrLf +
                QStringLiteral("Name: ") + h.name + kCrLf;
    if (t2)
        text += kCrLf + QStringLiteral("Soll die Prüfnummer Teil 2 >") + nummer.trimmed() +
                QStringLiteral("< trotzdem dem aktuell gewählten Prüfling zugeordnet werden ?");
    else
        text += kCrLf + kCrLf + QStringLiteral("Soll die Prüfnummer Teil 1 > ") + nummer.trimmed() +
                QStringLiteral("< trotzdem dem aktuell gewählten Prüfling zugeordnet werden ?");
    if (ui::askYesNo(
            owner, t2 ? QStringLiteral("Suche im Index GP2") : QStringLiteral("Suche im Index GP1"),
            text))
        return true;
    nummer = eigener ? (db.goTo(eigener), db.str(QLatin1String(pnrFeld)).trimmed()) : QString();
    return false;
}

// Steps 16 and 19: the exam number of a part.
void schreibeNummer(QWidget* owner, tables::Db& db, tables::Satzschreiber& w, const char* feld,
                    const QString& typed, int stellen)
{
    const QString alt = db.str(QLatin1String(feld)).trimmed();
    if (alt == typed.trimmed())
        return;
    const QString neu = neuePruefnummer(typed, stellen);
    if (alt.isEmpty() || alt.size() == neu.size() ||
        ui::askYesNo(owner, QStringLiteral("Hinweis und Anfrage"),
                     QStringLiteral("Vorgabe der Stellenzahl der Prüfnummern geändert ?\r\nDie "
                                    "ursprüngliche Prüfnummer >") +
                         alt + QStringLiteral("< hat eine andere Länge als die neue Prüfnummer >") +
                         neu + QStringLiteral("<") + kCrLf + kCrLf +
                         QStringLiteral("Soll die Speicherung der neuen Prüfnummer dennoch "
                                        "durchgeführt werden ?")))
        w.text(QLatin1String(feld), neu);
}

// A blank record appended by this save that could not be filled is removed again; the text
// to add to the message when it stays.
QString leerenSatzEntfernen(tables::Db& db, uint32_t recno)
{
    const bool entfernt =
        db.goTo(recno) && db.lockRecord() && db.deleteRecord() && db.flush();
    db.unlockAll();
    return entfernt ? QString()
                    : QStringLiteral("\r\nDer angelegte leere Satz ") + QString::number(recno) +
                          QStringLiteral(" konnte nicht entfernt werden.");
}

QString automatisch(uint32_t n, int stellen)
{
    return QString::number(n).rightJustified(stellen, QLatin1Char('0'));
}

} // namespace

QDate gebDefault()
{
    return QDate(heute().year() - 20, 1, 1);
}

QString pruefKey(const QString& period, const QString& number)
{
    return period.leftJustified(6, QLatin1Char(' '), true) +
           number.leftJustified(5, QLatin1Char(' '), true);
}

QString neuePruefnummer(const QString& typed, int stellen)
{
    const QString t = typed.trimmed();
    if (!t.isEmpty() && t.size() < stellen)
        return t.rightJustified(stellen, QLatin1Char('0'));
    return t;
}

QString neuePersnr(const QString& avnr)
{
    return QStringLiteral("A") + avnr + QStringLiteral("_000");
}

SpeicherErgebnis PSHSAVE(QWidget* owner, PrueflingFormular& form, const FormZustand& st)
{
    if (!shell::requireRight(owner, 28757))
        return frueh();
    const QString avnr = form.avnr.trimmed();
    if (form.avnr.isEmpty()) {
        ui::information(owner, QStringLiteral("Fehler"),
                        QStringLiteral("Es ist keine Ausbildungsvertragsnummer erfasst !"));
        return frueh(QStringLiteral("SLE1"));
    }
    if (form.avnr.contains(QLatin1Char(' '))) {
        ui::information(owner, QStringLiteral("Fehler"),
                        QStringLiteral("Es ist ein unzulässiges Leerzeichen in der "
                                       "Ausbildungsvertragsnummer !"));
        return frueh(QStringLiteral("SLE1"));
    }
    // A record without a name cannot be found by name, listed or printed for anybody.
    if (form.name.trimmed().isEmpty()) {
        ui::information(owner, QStringLiteral("Fehler"),
                        QStringLiteral("Es ist kein Name des Prüflings erfasst !"));
        return frueh(QStringLiteral("SLE2"));
    }
    // The default of "Neu" is refused only while nobody picked it: a real birth date on that
    // day, picked or stored, is saved.
    if (form.gebDatum == gebDefault() && !form.gebGewaehlt) {
        ui::information(owner, QStringLiteral("Fehler"),
                        QStringLiteral("Das Geburtsdatum des Prüflings muss erfasst sein !"));
        return frueh(QStringLiteral("DTP1"));
    }
    if (!st.neu && st.recno == 0) {
        ui::information(owner, QStringLiteral("Hinweis"),
                        QStringLiteral("Es ist kein Prüfling zum Speichern ausgewählt.\r\n"
                                       "Wählen Sie einen Satz in der Liste oder legen Sie mit "
                                       "\"Neu\" einen Satz an."));
        return frueh();
    }

    if (!tables::OPENDB(QStringLiteral("PRUEFUNG"))) {
        ui::information(owner, QStringLiteral("Problem"),
                        QStringLiteral("Kann die Prüflingsdatenbank nicht öffnen !"));
        SE r;
        r.art = SE::NichtGespeichert;
        return r;
    }
    tables::Db& db = *tables::SERVER_PRUEFUNG;
    struct Schliessen {
        tables::Db& db;
        ~Schliessen() { db.close(); }
    } schliessen{db};
    const std::map<QString, int> orders = indexeAnhaengen(db);
    db.setOrder(0);

    // 5: the AVNR of a candidate with points changes only through the tools.
    if (st.recno > 0) {
        db.goTo(st.recno);
        const QString stored = db.str(QStringLiteral("AVNR")).trimmed();
        if ((zahlWert(db.str(QStringLiteral("PP"))) > 0 ||
             zahlWert(db.str(QStringLiteral("PP_G"))) > 0) &&
            avnr.compare(stored, Qt::CaseInsensitive) != 0) {
            ui::information(
                owner, QStringLiteral("Problem- Das geht so nicht !"),
                QStringLiteral("Sie haben die Ausbildungsvertrags-Nummer von\r\n") +
                    db.str(QStringLiteral("NAME")).trimmed() + kCrLf +
                    QStringLiteral("geändert, obwohl bereits Punkte für diesen Prüfling erfasst "
                                   "wurden.") +
                    kCrLf +
                    QStringLiteral("Die Nummer des Ausbildungsvertrags kann nur noch über "
                                   "-Menü-Optionen-Änderung der AVNR- umgeschrieben werden."));
            form.avnr = stored;
            return frueh(QStringLiteral("SLE1"));
        }
    }
    // 6
    if (avnr.size() < 4) {
        ui::information(owner, QStringLiteral("Hinweis"),
                        QStringLiteral("Die AVNR (Nr. des Ausbildungsvertrags) muss mindestens 4 "
                                       "Zeichen beinhalten."));
        return frueh(QStringLiteral("SLE1"));
    }
    auto clash = [&] {
        return !beideGesperrt(db) && db.str(QStringLiteral("WH")).trimmed().isEmpty() &&
               db.recno() != st.recno && !db.deleted();
    };
    // 7: a unique AVNR.
    if (suche(db, orders, QStringLiteral("INAVNR"), avnr)) {
        for (; !db.eof() && db.str(QStringLiteral("AVNR")).startsWith(avnr); db.skip()) {
            if (db.str(QStringLiteral("AVNR")).trimmed() != avnr || !clash())
                continue;
            ui::information(owner, QStringLiteral("Suche"),
                            QStringLiteral("Ein Datensatz mit der AVNR : ") + avnr +
                                QStringLiteral(" ist bereits vorhanden !") + kCrLf +
                                QStringLiteral("Die AVNR (Nr. des Ausbildungsvertrags) muss "
                                               "mindestens 4 stellig und eindeutig sein."));
            return frueh(QStringLiteral("SLE1"));
        }
    }
    // 8: the same name is a question.
    const QString nameKey = indexUpper(form.name.trimmed());
    if (!nameKey.isEmpty() && suche(db, orders, QStringLiteral("INNAME"), nameKey)) {
        for (; !db.eof() && indexUpper(db.str(QStringLiteral("NAME"))).startsWith(nameKey);
             db.skip()) {
            if (indexUpper(db.str(QStringLiteral("NAME")).trimmed()) != nameKey || !clash())
                continue;
            const QString other = db.str(QStringLiteral("AVNR")).trimmed();
            const QString note =
                other != avnr
                    ? QStringLiteral(", aber anderer AVNr. (") + other + QStringLiteral(")")
                    : QStringLiteral(" und gleicher AVNr. (") + avnr + QStringLiteral(")");
            if (!ui::askYesNo(
                    owner, QStringLiteral("Hinweis und Anfrage"),
                    QStringLiteral("Es ist noch mindestens ein weiterer Datensatz mit dem "
                                   "Namen : ") +
                        nameKey + note + QStringLiteral(" vorhanden !") + kCrLf + kCrLf +
                        QStringLiteral("Soll die Speicherung fortgesetzt werden ?  Nein = "
                                       "Abbruch, zwecks Prüfung der Namensgleichheit")))
                return frueh(QStringLiteral("SLE2"));
            break;
        }
    }
    db.setOrder(0);
    const int stellen1 = int(leadingNumber(form.stellen1));
    const int stellen2 = int(leadingNumber(form.stellen2));
    // 9
    if (st.neu) {
        if (form.auto1 && form.pnr.isEmpty())
            form.pnr = automatisch(db.recordCount() + 1, stellen1);
        if (form.auto2 && form.pnrG.isEmpty())
            form.pnrG = automatisch(db.recordCount() + 1, stellen2);
    }
    // 10, 11
    const QString jahr1 = zeitraumKennung(form.jahr1, form.winter1);
    const QString jahr2 = zeitraumKennung(form.jahr2, form.winter2);
    if (st.neu || jahr1 + form.pnr != st.cPrnr) {
        if (!nummerFrei(owner, db, orders, 1, jahr1, form.pnr, stellen1, st.recno)) {
            SE r = frueh(QStringLiteral("SLE9"));
            r.aenderungAus = true;
            return r;
        }
    }
    if (st.neu || jahr2 + form.pnrG != st.cPrnrG) {
        if (!nummerFrei(owner, db, orders, 2, jahr2, form.pnrG, stellen2, st.recno)) {
            SE r = frueh(QStringLiteral("SLE11"));
            r.aenderungAus = true;
            return r;
        }
    }
    db.setOrder(0);
    // 12
    SE r;
    uint32_t recno = st.recno;
    if (st.neu) {
        if (!tables::ADD_REC(owner, &db))
            return nichtGespeichert(owner, QStringLiteral("Der neue Datensatz konnte nicht "
                                                          "angelegt werden."));
        recno = db.recno();
        r.anzahl = db.recordCount();
        if (!tables::LOCK(owner, &db, QStringLiteral("R"))) {
            const QString rest = leerenSatzEntfernen(db, recno);
            return nichtGespeichert(owner, QStringLiteral("Der neue Datensatz konnte nicht "
                                                          "gesperrt werden.") +
                                               rest);
        }
    } else {
        db.goTo(recno);
    }
    // 13
    if (form.auto1 && form.pnr.isEmpty())
        form.pnr = QString::number(recno);
    if (form.auto2 && form.pnrG.isEmpty())
        form.pnrG = QString::number(recno);
    // 14
    if (beideGesperrt(db)) {
        ui::information(owner, QStringLiteral("Prüfungsabschluss"),
                        QStringLiteral("GP1 und GP2 sind abgeschlossen !\r\nDaten können nicht "
                                       "mehr gespeichert werden !"));
        return frueh();
    }
    // 15
    if (!st.neu && !tables::LOCK(owner, &db, QStringLiteral("R")))
        return nichtGespeichert(owner, QStringLiteral("Der Datensatz ist an einem anderen "
                                                      "Arbeitsplatz gesperrt."));
    if (!st.neu && (db.deleted() || db.str(QStringLiteral("TINDEX")) != st.cTindex ||
                    db.str(QStringLiteral("AVNR")).trimmed() != st.cAvnr)) {
        db.unlockAll();
        return nichtGespeichert(owner, QStringLiteral("Der Datensatz wurde inzwischen an einem "
                                                      "anderen Arbeitsplatz geändert oder "
                                                      "entfernt.\r\nBitte laden Sie die Liste "
                                                      "neu."));
    }
    // Every field of the save or none: a write or flush that fails puts the record back.
    tables::Satzschreiber w(db);
    if (st.neu) {
        w.text(QStringLiteral("PERSNR"), neuePersnr(form.avnr));
        w.text(QStringLiteral("TINDEX"), tables::neuerZeitindex(heute(), recno, jetzt().time()));
    }
    w.text(QStringLiteral("AVNR"), form.avnr);
    w.text(QStringLiteral("NAME"), PROPERB(form.name));
    w.text(QStringLiteral("STRASSE"), PROPERB(form.strasse));
    w.text(QStringLiteral("PLZ"), form.plz);
    w.text(QStringLiteral("ORT"), PROPERB(form.ort));
    w.text(QStringLiteral("FIRMA"), PROPERB(form.firma));
    w.text(QStringLiteral("ZUSATZ"), PROPERB(form.zusatz));
    w.datum(QStringLiteral("DATUM"), form.datum);
    w.text(QStringLiteral("PGRP"), form.pgrp);
    // 16 .. 19
    schreibeNummer(owner, db, w, "PNR", form.pnr, stellen1);
    const QString altJahr1 = db.str(QStringLiteral("JAHR")).trimmed();
    const QString altJahr2 = db.str(QStringLiteral("JAHR_G")).trimmed();
    const bool jahr1Neu = jahr1 != altJahr1;
    const bool jahr2Neu = jahr2 != altJahr2;
    if (jahr1Neu)
        w.text(QStringLiteral("JAHR"), jahr1);
    if (jahr2Neu)
        w.text(QStringLiteral("JAHR_G"), jahr2);
    w.text(QStringLiteral("PGRP_G"), form.pgrpG);
    schreibeNummer(owner, db, w, "PNR_G", form.pnrG, stellen2);
    // 20
    if (form.gebEingabe)
        w.datum(QStringLiteral("GEBDATUM"), form.gebDatum);
    if (db.str(QStringLiteral("BERUF")).trimmed().isEmpty())
        w.text(QStringLiteral("BERUF"), tables::beruf());
    w.text(QStringLiteral("VERSION"), QStringLiteral("VO2021"));
    const bool written = w.abschliessen();
    const QString ursache = db.lastError();
    db.unlockAll();
    if (!written)
        return nichtGespeichert(owner, ursache + (st.neu ? leerenSatzEntfernen(db, recno)
                                                         : QString()));
    // 21
    if (st.neu) {
        ui::information(
            owner, QStringLiteral("Hinweis"),
            QStringLiteral("Ein neuer Prüfling wurde gespeichert. Bitte vervollständigen "
                           "Sie die Eintragungen auf dem Dialog *erweiterte Daten*"));
    } else {
        const QString name = db.str(QStringLiteral("NAME")).trimmed();
        const QString storedAvnr = db.str(QStringLiteral("AVNR")).trimmed();
        const TabellenPflege& pflege = tabellenPflege();
        const bool keyChanged = !st.cName.isEmpty() && !st.cAvnr.isEmpty() &&
                                (storedAvnr != st.cAvnr || name != st.cName);
        if ((keyChanged || jahr1Neu || jahr2Neu) && pflege.nachSpeichern)
            pflege.nachSpeichern(owner, {st.cName, st.cAvnr, altJahr1, altJahr2},
                                 {keyChanged ? name : st.cName,
                                  keyChanged ? storedAvnr : st.cAvnr, jahr1, jahr2});
    }
    r.art = SE::Gespeichert;
    r.recno = recno;
    return r;
}

} // namespace edk::candidates
