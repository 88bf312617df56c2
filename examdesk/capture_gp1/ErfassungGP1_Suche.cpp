// Search and load of a Teil-1 candidate: by exam number in the chosen period, by the beginning
// of the name, by a pick in the candidate window, or by record number (reload after a save).
#include "examdesk/capture/Kandidatensuche.h"
#include "examdesk/capture_gp1/ErfassungGP1.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

namespace edk::gp1
{

namespace
{

// Closes the load's candidate table on every way out of the load.
struct Schliesser {
    tables::Db& db;
    ~Schliesser() { db.closeUnchanged(); }
};

QString trimmed(tables::Db& db, const char* field)
{
    return db.str(QString::fromLatin1(field)).trimmed();
}

} // namespace

void ErfassungGP1::SUCHRECNO(const QString& recno)
{
    nrecnosuch_ = static_cast<int>(toDouble(recno));
}

void ErfassungGP1::UPDATESLE2(const QString& text)
{
    z_.setText(QStringLiteral("SLE2"), text);
}

int ErfassungGP1::aufgabentabellen(const QString& jahr, const QString& name) const
{
    if (!d_.tabellenSchluessel)
        return 0;
    return aufgabentabellenZahl(context_, QStringLiteral("1"), jahr,
                                d_.tabellenSchluessel(name, cavnr_));
}

void ErfassungGP1::PSHSUCH(int recno)
{
    abbruch_.reset();
    lturn_ = true;
    // A search that loads nobody leaves the candidate on display where it was: the name and
    // number fields name it again, so that nothing typed for the search suggests that a save
    // would write another record.
    const int vorher = nrecno_;
    // The unsaved input is asked about once per search: "Nein" gives it up for the candidate
    // searched, so no later step asks again; when nobody is loaded it is unsaved input again.
    bool aufgegeben = false;
    auto ende = [this, vorher, &aufgegeben]() {
        if (vorher > 0 && nrecno_ == vorher) {
            kopf_.zeigen(z_);
            if (aufgegeben) {
                eingabe_.mark();
                z_.setAktiv(QStringLiteral("PSHSAVE"), true);
            }
        }
        lturn_ = false;
    };
    if (eingabe_.pending()) {
        if (context_.ui().askAboutUnsavedInput(
                d_.besitzer, QStringLiteral("Anfrage"),
                QStringLiteral("Sie haben Daten erfasst bzw. geändert !") + kCrLf + kCrLf +
                    QStringLiteral("Möchten Sie die Daten vor der Wahl eines anderen "
                                   "Prüflings speichern ?"),
                ui::Reply::Yes)) {
            // Stored without a reload, so that the typed search goes on; a save that stored
            // nothing stops the search, keeps the input and says why.
            PSHSAVE(false);
            if (eingabe_.pending()) {
                nichtGewechseltMelden(context_, d_.besitzer, kopf_.name());
                return ende();
            }
        } else {
            eingabe_.clear();
            aufgegeben = true;
        }
    }
    const QString& sle1 = z_.text(QStringLiteral("SLE1"));
    if (lclear_ && !sle1.isEmpty() && !z_.text(QStringLiteral("SLE2")).isEmpty())
        PSHCLEAR();
    QString period = gewaehlterZeitraum();
    z_.setAktiv(QStringLiteral("PSHDRUCK"), false);
    if (!d_.pruefgruppe(period))
        return ende();
    if (z_.text(QStringLiteral("TXT100")) != zeitraumText(period)) {
        z_.setText(QStringLiteral("TXT100"), zeitraumText(period));
        seitenEinrichten(period, 1);
    }
    nrecnosuch_ = recno > 0 ? recno : 0;
    if (z_.text(QStringLiteral("SLE1")).isEmpty() && z_.text(QStringLiteral("SLE2")).isEmpty()) {
        PSHCLEAR();
        if (d_.suchFenster)
            d_.suchFenster(period);
        if (z_.text(QStringLiteral("SLE2")).isEmpty())
            return ende();
        period = gewaehlterZeitraum();
    }

    bool endwertAnders = false;
    // The load reads through a table object of its own: its boxes run while other windows live.
    if (const std::unique_ptr<tables::Db> eigene =
            tables::openOwn(context_, QStringLiteral("PRUEFUNG"))) {
        tables::Db& db = *eigene;
        Schliesser schliesser{db};
        const tables::Ordnungen orders = suchOrdnungen(context_, db, kSucheTeil1);
        if (nrecnosuch_ == 0) {
            nrecnosuch_ = sucheKandidat(context_, d_.besitzer, db, orders, kSucheTeil1, period,
                                        z_.text(QStringLiteral("SLE1")),
                                        z_.text(QStringLiteral("SLE2")), d_.auswahl);
            if (nrecnosuch_ == 0) {
                z_.setText(QStringLiteral("SLE1"), QString());
                z_.setText(QStringLiteral("SLE2"), QString());
                return ende();
            }
        }
        db.setOrder(0);
        if (!db.goTo(static_cast<uint32_t>(nrecnosuch_)) || db.deleted()) {
            nrecno_ = 0;
            return ende();
        }
        const int satz = static_cast<int>(db.recno());
        z_.setText(QStringLiteral("TXT25"), QString::number(satz));
        // "von": the table as it is now; others may have appended or removed records.
        z_.setText(QStringLiteral("TXT26"), QString::number(db.recordCount()));
        z_.setText(QStringLiteral("SLE2"), trimmed(db, "PNR"));
        z_.setText(QStringLiteral("SLE1"), trimmed(db, "NAME"));
        kopf_.merken(z_);
        const QString beruf = trimmed(db, "BERUF");
        cavnr_ = trimmed(db, "AVNR");
        pruefer_.ZEIGEPRUEFER({db.str(QStringLiteral("P1")), db.str(QStringLiteral("P2")),
                               db.str(QStringLiteral("P3"))});
        if (fachbereichAbgelehnt(context_, d_.besitzer, beruf)) {
            // Refused: no candidate counts as loaded, so no save can write the pages shown into
            // this record.
            nrecno_ = 0;
            z_.setAktiv(QStringLiteral("PSHSAVE"), false);
            z_.setAktiv(QStringLiteral("PSHCLEAR"), true);
            eingabe_.clear();
            return ende();
        }
        nrecno_ = satz;
        geladen_ = ladestand(db);
        ereignisse();
        const DbSatz satzSicht(db);
        for (int n = 1; n <= 5; ++n)
            seite(n).UPDATE(satzSicht);
        const QString jahr = db.str(QStringLiteral("JAHR"));
        z_.setText(QStringLiteral("TXT51"),
                   QString::number(aufgabentabellen(jahr, z_.text(QStringLiteral("SLE1")))));
        const QString txt7 = z_.text(QStringLiteral("TXT7"));
        const QString pp = db.str(QStringLiteral("PP"));
        if (toDouble(txt7) > 0 && toDouble(txt7) != toDouble(pp)) {
            context_.ui().information(
                d_.besitzer, QStringLiteral("Wichtiger Hinweis"),
                QStringLiteral("Der aktuell errechnete Punkte-Endwert ") + txt7 + kCrLf +
                    QStringLiteral("stimmt nicht mit dem bereits gespeicherten Wert ") + pp +
                    QStringLiteral(" überein !") + kCrLf +
                    QStringLiteral("Vergleichen Sie Ihre vorhandenen Dokumentationen "
                                   "zu diesem Prüfling.") +
                    kCrLf + QStringLiteral("Speichern Sie ggf. den aktuellen Wert !"));
            endwertAnders = true;
        }
        z_.setText(QStringLiteral("TXT300"), QStringLiteral("Daten: Erfassen/Drucken"));
        z_.setAktiv(QStringLiteral("PSHDRUCK"), true);
        MACHROT(static_cast<int>(db.str(QStringLiteral("NOTIZ")).trimmed().size() +
                                 db.str(QStringLiteral("DATEI")).trimmed().size()));
        z_.setAktiv(QStringLiteral("PSHNOTIZ"), true);
    }
    pruefer_.SETCB(true);
    z_.setAktiv(QStringLiteral("PSHSAVE"), endwertAnders);
    z_.setAktiv(QStringLiteral("PSHCLEAR"), true);
    seite(1).SETFOC();
    eingabe_.clear();
    lturn_ = false;
}

} // namespace edk::gp1
