#include "examdesk/tools/Plausibilitaet.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Anforderungen.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/tools/Erfassungstest.h"
#include "examdesk/tools/Werkzeug_Auswahl.h"
#include "platform/ui/ui.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace edk::tools
{

namespace
{

QString zahl(long long n)
{
    return QString::number(n);
}

QString links(long long n, int width)
{
    return zahl(n).rightJustified(width, QLatin1Char(' '));
}

// The candidate record the table stands on, as the grading reads records.
class DbSatz : public Satz
{
  public:
    explicit DbSatz(tables::Db& db) : db_(db) {}
    QString text(const QString& f) const override { return db_.str(f); }
    bool hasField(const QString& f) const override { return db_.hasField(f); }

  private:
    tables::Db& db_;
};

// A person's key from PERSNR: everything before the last "_"; without one, `ohne`.
QString personenSchluessel(const QString& persnr, const QString& ohne)
{
    const int at = persnr.lastIndexOf(QLatin1Char('_'));
    return at >= 0 ? persnr.left(at) : ohne;
}

class Lauf
{
  public:
    Lauf(RunContext& context, QWidget* owner, const PlausOptionen& o, tables::Db* db,
         const QString& file)
        : context_(context), owner_(owner), o_(o), db_(db), file_(file), adapter_(context, owner),
          gs_(gradingSettings(context))
    {
        period_ = zeitraumVon(o.jahr, o.winter);
        current_ = ZEITRAUM().left(6);
        n_ = db->recordCount();
        const QString dp = tables::dataPath(context);
        const QString ext = tables::indexExtension(context);
        ordAvnr_ = db->attachIndex(dp + QStringLiteral("INAVNR") + ext);
        ordName_ = db->attachIndex(dp + QStringLiteral("INNAME") + ext);
        ordNr_ = db->attachIndex(dp + QStringLiteral("INNR") + ext);
        ordNr2_ = db->attachIndex(dp + QStringLiteral("INNRG2") + ext);
    }

    long long satzpass(const std::function<void(long long)>& zaehler);
    void doppeltePruefnummern();
    void fehlendeZeitindexe();
    void doppelteAvnr();
    long long anzahl() const { return n_; }

  private:
    bool write(const QString& text) { return WRITE_STREAM(context_, owner_, text, file_); }
    bool gehoert()
    {
        if (o_.alle)
            return true;
        const QString a = db_->str(o_.teil1 ? QStringLiteral("JAHR") : QStringLiteral("JAHR_G"));
        const QString b = db_->str(o_.teil2 ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR"));
        return a == period_ || b == period_;
    }
    bool erster();
    bool naechster();
    void zurueck(uint32_t rec);
    QString doppelteNummer(uint32_t rec, int ord, const QString& jahr, const QString& pnr);
    bool unvollstaendig(bool teil2, const QString& zeitraum, bool& ohneParameter)
    {
        return erfassungUnvollstaendig(context_, adapter_, gs_, *db_, teil2, zeitraum,
                                       ohneParameter, &parameter_);
    }
    QString eintrag(uint32_t rec, bool& schreibenUndWeiter, bool& vergleichen);
    void personenVergleich(uint32_t rec);
    void personenAufbauen();

    RunContext& context_;
    QWidget* owner_;
    const PlausOptionen& o_;
    tables::Db* db_;
    QString file_, period_, current_;
    Tabellenadapter adapter_;
    GradingSettings gs_;
    uint32_t n_ = 0;
    std::vector<uint32_t> folge_; // record numbers in the list order
    size_t pos_ = 0;
    bool gebaut_ = false;
    int ordAvnr_ = 0, ordName_ = 0, ordNr_ = 0, ordNr2_ = 0;
    bool fehler_ = false;
    struct Person {
        uint32_t recno;
        QString avnr, name, vrecno;
    };
    QHash<QString, std::vector<Person>> personen_;
    Parametercache parameter_;
};

bool Lauf::erster()
{
    if (folge_.empty() && !gebaut_) {
        // The list order, taken once: the key of the order's index for every record, sorted
        // (ties in record order, as in the index).
        gebaut_ = true;
        std::vector<std::pair<QString, uint32_t>> keys;
        db_->setOrder(0);
        for (uint32_t r = 1; r <= n_; ++r) {
            if (!db_->goTo(r) || db_->deleted())
                continue;
            QString key;
            switch (o_.folge) {
            case Listfolge::AvNummer:
                key = db_->str(QStringLiteral("AVNR"));
                break;
            case Listfolge::Name:
                key = db_->str(QStringLiteral("NAME")).toUpper();
                break;
            case Listfolge::Zeitraum:
                key = o_.teil1
                          ? db_->str(QStringLiteral("JAHR")) + db_->str(QStringLiteral("PNR"))
                          : db_->str(QStringLiteral("JAHR_G")) + db_->str(QStringLiteral("PNR_G"));
                break;
            case Listfolge::Satzfolge:
                break;
            }
            keys.emplace_back(key, r);
        }
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& k : keys)
            folge_.push_back(k.second);
    }
    pos_ = 0;
    return pos_ < folge_.size() && db_->goTo(folge_[pos_]);
}

bool Lauf::naechster()
{
    while (++pos_ < folge_.size())
        if (db_->goTo(folge_[pos_]))
            return true;
    return false;
}

void Lauf::zurueck(uint32_t rec)
{
    db_->setOrder(0);
    db_->goTo(rec);
}

QString Lauf::doppelteNummer(uint32_t rec, int ord, const QString& jahr, const QString& pnr)
{
    QString found;
    if (ord > 0 && db_->setOrder(ord) && db_->seek(jahr + pnr)) {
        const QString jf = ord == ordNr_ ? QStringLiteral("JAHR") : QStringLiteral("JAHR_G");
        const QString pf = ord == ordNr_ ? QStringLiteral("PNR") : QStringLiteral("PNR_G");
        while (!db_->eof() && db_->deleted())
            db_->skip();
        if (!db_->eof() && db_->str(jf) == jahr && db_->str(pf) == pnr && db_->recno() != rec)
            found = db_->str(QStringLiteral("NAME")).trimmed();
    }
    zurueck(rec);
    return found;
}

QString Lauf::eintrag(uint32_t rec, bool& nurSchreiben, bool& vergleichen)
{
    fehler_ = false;
    nurSchreiben = false;
    vergleichen = true;
    tables::Db& db = *db_;
    const QString avnr = db.str(QStringLiteral("AVNR")).trimmed();
    const QString name = db.str(QStringLiteral("NAME")).trimmed();
    QString t = QStringLiteral("Satz >") + links(rec, 6) + QStringLiteral("< AVNr.>") + avnr +
                QStringLiteral("< >");
    if (name.isEmpty()) {
        t += QStringLiteral(" * fehlender Name * ");
        fehler_ = true;
    } else {
        t += name;
    }
    t = t.leftJustified(50, QLatin1Char(' '), true) + QLatin1Char('<');
    if (avnr.size() < 4) {
        t += QStringLiteral(" ( ! AVNR ") +
             (avnr.isEmpty() ? QStringLiteral("fehlt") : QStringLiteral("< 4 Zeichen")) +
             QStringLiteral(") ");
        fehler_ = true;
    }
    if (avnr.contains(QLatin1Char(' '))) {
        t += QStringLiteral(" ( ! AVNR enthält unzulässiges Lerrzeichen )");
        fehler_ = true;
    }
    const QString beruf = db.str(QStringLiteral("BERUF"));
    const long long code = zahlWert(beruf);
    // The codes are those of the trade-area table (a ninth area included).
    if (code < 1 || code > tables::BERUFSLISTE.size()) {
        t += QStringLiteral(" * Feld BERUF enthält unzulässiges Zeichen (") + beruf +
             QStringLiteral(") FATAL !!");
        fehler_ = true;
    }
    const QString version = db.str(QStringLiteral("VERSION"));
    const bool vo2021 = version.trimmed() == QLatin1String("VO2021");
    if (!vo2021) {
        t += QStringLiteral(" * Feld VERSION enthält unzulässiges Zeichen (") + version +
             QStringLiteral(") FATAL !!");
        fehler_ = true;
    }
    const QString jahr = db.str(QStringLiteral("JAHR"));
    const QString jahrG = db.str(QStringLiteral("JAHR_G"));
    if (o_.teil1) {
        if (jahr.trimmed().isEmpty()) {
            t += QStringLiteral(" (Zeit Teil1 fehlt) ");
            fehler_ = true;
        } else {
            t += QStringLiteral(" (") + jahr + QStringLiteral(") ");
        }
    }
    if (o_.teil2) {
        if (jahrG.trimmed().isEmpty()) {
            t += QStringLiteral(" (Zeit Teil2 fehlt) ");
            fehler_ = true;
        } else {
            t += QStringLiteral(" (") + jahrG + QStringLiteral(") ");
        }
    }
    t += (vo2021 ? QStringLiteral("-VO2021-") : QStringLiteral("-VO2008-")) + QStringLiteral("- ");
    if (db.log(QStringLiteral("ZU1")) && db.log(QStringLiteral("ZU2"))) {
        nurSchreiben = true;
        vergleichen = false;
        return t + QStringLiteral(" (** abgeschlossen **)") + kCrLf;
    }
    const QString wh = db.str(QStringLiteral("WH"));
    if (!wh.trimmed().isEmpty()) {
        const QString a = wh.left(1), b = wh.right(1);
        const long long va = zahlWert(a), vb = zahlWert(b);
        if (va < 1 || va > 3)
            t += QStringLiteral(" ** Fehler im Wiederholer-Kennzeichen. Ziffer 1 (zu "
                                "wiederholender Teil) kann nur 1 bis 3 enthalten. ** ");
        if (vb < 1 || vb > 3)
            t += QStringLiteral(" ** Fehler im Wiederholer-Kennzeichen. Ziffer 2 (Anzahl der "
                                "Wiederholung) kann nur 1 bis 3 enthalten. ** ");
        t += QStringLiteral(" ** Wiederholer Teil ") +
             (a == QLatin1String("3") ? QStringLiteral("1+2") : a) + QStringLiteral(" Folge ") + b +
             QStringLiteral(" **");
    }
    const double vrecno = db.num(QStringLiteral("VRECNO"));
    if (vrecno > 0)
        t += QStringLiteral(" - ** Folgesatz zu Satz > ") + zahl((long long)vrecno) +
             QStringLiteral(" ** - ");

    if (o_.teil1) {
        const QString pnr = db.str(QStringLiteral("PNR"));
        if (pnr.trimmed().isEmpty()) {
            t += QStringLiteral(" (Prüfnr.Teil1 fehlt) ");
            fehler_ = true;
        } else {
            const QString other = doppelteNummer(rec, ordNr_, jahr, pnr);
            if (!other.isEmpty()) {
                t += kCrLf + QStringLiteral(" *** Die Prüfnummer ") + pnr.trimmed() +
                     QStringLiteral(" ist in Teil1 ") + jahr + QStringLiteral(" Satz ") +
                     zahl(rec) + QLatin1Char(' ') + other +
                     QStringLiteral(" doppelt vorhanden !!") + kCrLf;
                fehler_ = true;
            }
        }
        if (jahr <= current_ && !jahr.trimmed().isEmpty()) {
            // A blank period has no weighting to test against; it is reported above.
            bool ohne = false;
            // The weightings of the record's own part-1 period, not the chosen one.
            const bool offen = unvollstaendig(false, jahr.trimmed(), ohne);
            if (ohne) {
                t += QStringLiteral(" - Wichtungen ") + jahr.trimmed() +
                     QStringLiteral(" für Teil 1 fehlen - ");
                fehler_ = true;
            } else if (offen) {
                const QString pp = db.str(QStringLiteral("PP")).trimmed();
                if (toDouble(pp) > 0)
                    t += QStringLiteral("(manuell erfasst ") + pp + QLatin1Char(')');
                if (jahr == current_) {
                    t += QStringLiteral("* akt.in Prüfung *");
                    fehler_ = true;
                }
            } else {
                bool leer = false;
                if (db.str(QStringLiteral("GGW")).trimmed().isEmpty()) {
                    t += QStringLiteral(" - Die Teil1-Ergebnisse im Feld GGW fehlen. ");
                    leer = true;
                }
                if (db.str(QStringLiteral("PP")).trimmed().isEmpty()) {
                    t += QStringLiteral(" - ") + formatPlain(context_.settings().WichtungT1) +
                         QStringLiteral("% Punkte Ergebnis Teil1 fehlt. ");
                    leer = true;
                }
                if (db.str(QStringLiteral("PP100")).trimmed().isEmpty()) {
                    t += QStringLiteral(" - 100% Punkte-Ergebnis Teil1 fehlt. ");
                    leer = true;
                }
                if (leer) {
                    fehler_ = true;
                    t += QStringLiteral(" - Datenerfassung komplett - Bitte T1-Dialog neu rechnen "
                                        "und abspeichern.");
                }
            }
        } else if (jahr > current_) {
            t += QStringLiteral(" - T1-Zeitraum liegt oberhalb des aktuellen Zeitraums. ");
        }
    }
    if (o_.teil2) {
        const QString pnr = db.str(QStringLiteral("PNR_G"));
        if (jahrG <= current_ && pnr.trimmed().isEmpty()) {
            t += QStringLiteral(" (Prüfnr.Teil2 fehlt) ");
            fehler_ = true;
        } else if (!pnr.trimmed().isEmpty()) {
            const QString other = doppelteNummer(rec, ordNr2_, jahrG, pnr);
            if (!other.isEmpty()) {
                t += kCrLf + QStringLiteral(" *** Die Prüfnummer ") + pnr.trimmed() +
                     QStringLiteral(" ist in Teil2 ") + jahrG + QStringLiteral(" Satz ") +
                     zahl(rec) + QLatin1Char(' ') + other +
                     QStringLiteral(" doppelt vorhanden !!") + kCrLf;
                fehler_ = true;
            }
        }
        if (jahrG <= current_ && !jahrG.trimmed().isEmpty()) {
            bool ohne = false;
            const bool offen = unvollstaendig(true, jahrG.trimmed(), ohne);
            if (context_.ABBRUCH_ANGEFORDERT)
                t += QStringLiteral("*** Abbruch der Prüfung in Satz >") + zahl(rec) +
                     QStringLiteral("< wegen eines gravierenden Fehlers (HoleGruppe -Zeitraum).") +
                     kCrLf;
            if (ohne) {
                t += QStringLiteral(" - Wichtungen ") + jahrG.trimmed() +
                     QStringLiteral(" für Teil 2 fehlen - ");
                fehler_ = true;
            } else if (offen) {
                t += QStringLiteral(" - die Datenerfassung Teil2 ist unvollständig. ");
                if (jahrG == current_) {
                    t += QStringLiteral("* akt.in Prüfung *");
                    fehler_ = true;
                }
            } else {
                const bool ggwLeer = db.str(QStringLiteral("GGW_G")).trimmed().isEmpty();
                const bool ppLeer = db.str(QStringLiteral("PP_G")).trimmed().isEmpty();
                if (ggwLeer)
                    t += QStringLiteral(" - Die Teil2-Ergebnisse im Feld GGW_G fehlen. ");
                if (ppLeer)
                    t += QStringLiteral(" - Punkte Ergebnis Teil2 fehlt. ");
                if (ggwLeer || ppLeer) {
                    fehler_ = true;
                    t += QStringLiteral(" - Datenerfassung komplett - Bitte T2-Dialog neu rechnen "
                                        "und abspeichern.");
                }
                if (!ppLeer) {
                    // The result test.
                    DbSatz satz(db);
                    const bool wiso = wisoBefreit(satz);
                    bool gespeichert = false;
                    for (int g = 1; g <= 4; ++g)
                        gespeichert =
                            gespeichert ||
                            toDouble(db.str(QStringLiteral("G%1_G").arg(g)).mid(91, 8)) != 0;
                    double kundenauftrag = 0;
                    if (!gespeichert) {
                        t += QStringLiteral(" - Die Werte der Wichtungen sind nicht gespeichert. "
                                            "Prüfung vor 2010.");
                    } else {
                        GruppenAbfrage a;
                        a.gruppe = QStringLiteral("1");
                        a.alle = true;
                        a.zeitraum = jahrG.trimmed();
                        a.teil2 = true;
                        a.beruf = db.str(QStringLiteral("BERUF"));
                        a.vo = version.trimmed();
                        const Textzeilen def =
                            HOLEGRUPPE(context_, adapter_, gs_, context_.ABBRUCH_ANGEFORDERT, a);
                        if (def.empty()) {
                            fehler_ = true;
                            nurSchreiben = true;
                            vergleichen = false;
                            return t + QStringLiteral(" - Gruppendefinitionsdatei ") + jahrG +
                                   QStringLiteral(" fehlt für den Zeitraum der Prüfung.") +
                                   QStringLiteral(" (** keine Berechnung mehr möglich **)") + kCrLf;
                        }
                        std::vector<double> w;
                        for (int row = 28; row <= 31; ++row)
                            w.push_back(roundCommercial(zellwert(def, row, 3), 2));
                        if (wiso)
                            w[3] = 0;
                        kundenauftrag = w[0];
                        const QString diff = WICHTUNGSVERGLEICH(w, satz, 2);
                        if (!diff.isEmpty()) {
                            t += QStringLiteral(
                                     " - Die Werte der Wichtungen stimmen nicht. Vermutlich wurde "
                                     "die Verordnung für diesen Prüfling umgeschaltet.") +
                                 kCrLf + diff;
                            fehler_ = true;
                        }
                    }
                    const Ergebniswerte v = gespeicherteErgebniswerte(satz);
                    ErgebnisOptionen eo;
                    eo.quiet = true;
                    eo.wisoBefreit = wiso;
                    eo.wichtungKundenauftrag = kundenauftrag;
                    eo.displayNull = context_.settings().DisplayNull;
                    const ErgebnisAntwort e = ERGEBNIS(context_, owner_, v, eo);
                    if (e.bestanden != db.log(QStringLiteral("OK"))) {
                        QString werte;
                        for (double x : v.v)
                            werte += formatPlain(x) + QLatin1Char(' ');
                        // The second text is the one the verdict box would show; no box here.
                        const Entscheidung d =
                            entscheide(v, kundenauftrag, wiso, context_.settings().DisplayNull);
                        t += QStringLiteral(" - Die Ergebnis-Berechnung ergibt : ") +
                             (e.bestanden ? QStringLiteral("BESTANDEN")
                                          : QStringLiteral("NICHT BESTANDEN")) +
                             QStringLiteral(" Das Datenbank-Feld ist gegensätzlich.") +
                             QStringLiteral(" Bitte prüfen Sie die Berechnung im T2-Dialog.") +
                             kCrLf + werte + kCrLf + db.str(QStringLiteral("G1_G")) + kCrLf +
                             db.str(QStringLiteral("G2_G")) + kCrLf +
                             db.str(QStringLiteral("G3_G")) + kCrLf +
                             db.str(QStringLiteral("G4_G")) + kCrLf + e.text + kCrLf +
                             (e.bestanden ? e.text : d.begruendung);
                        fehler_ = true;
                    } else {
                        t += e.bestanden ? QStringLiteral(" -BESTANDEN.")
                                         : QStringLiteral(" -NICHT BESTANDEN.");
                    }
                }
            }
        } else if (jahrG > current_) {
            t += QStringLiteral(" - T2-Zeitraum liegt oberhalb des aktuellen Zeitraums. ");
        }
    }
    if (!fehler_)
        t += QStringLiteral(" - OK - ");
    return t + kCrLf;
}

void Lauf::personenAufbauen()
{
    // One walk over every record number (deleted ones included) instead of one per record.
    for (uint32_t r = 1; r <= n_; ++r) {
        if (!db_->goTo(r))
            continue;
        const QString persnr = db_->str(QStringLiteral("PERSNR"));
        personen_[personenSchluessel(persnr, persnr.trimmed())].push_back(
            {r, db_->str(QStringLiteral("AVNR")).trimmed(),
             db_->str(QStringLiteral("NAME")).trimmed(),
             zahl((long long)db_->num(QStringLiteral("VRECNO")))});
    }
}

void Lauf::personenVergleich(uint32_t rec)
{
    const QString persnr = db_->str(QStringLiteral("PERSNR"));
    if (persnr.trimmed().isEmpty() || !db_->str(QStringLiteral("WH")).trimmed().isEmpty() ||
        db_->num(QStringLiteral("VRECNO")) != 0)
        return;
    const QString key = personenSchluessel(persnr, persnr);
    const QString avnr = db_->str(QStringLiteral("AVNR")).trimmed();
    const auto it = personen_.constFind(key);
    if (it == personen_.constEnd())
        return;
    for (const Person& p : *it) {
        if (p.recno == rec)
            continue;
        QString t = QStringLiteral("Satz >") + links(p.recno, 6) + QStringLiteral("< AVNr.>") +
                    p.avnr + QStringLiteral("< Prüfling >") +
                    p.name.leftJustified(12, QLatin1Char(' '), true) +
                    QStringLiteral("< - PersonalNr. >") + key +
                    QStringLiteral("< ist bereits vorhanden.") + kCrLf;
        if (p.avnr != avnr)
            t += QStringLiteral("** neue Ausb.Vertrags-Nummer ** ");
        if (p.vrecno == zahl(rec))
            t += QStringLiteral("- Satz >") + zahl(rec) + QStringLiteral("< ist mit Satz >") +
                 zahl(p.recno) + QStringLiteral("< verknüpft. -");
        else
            t += QStringLiteral("- Satz >") + zahl(rec) + QStringLiteral("< muss mit Satz >") +
                 zahl(p.recno) + QStringLiteral("< verknüpft werden. Bitte prüfen! -");
        if (!write(t + kCrLf))
            break;
    }
}

long long Lauf::satzpass(const std::function<void(long long)>& zaehler)
{
    personenAufbauen();
    long long geprueft = 0;
    for (bool ok = erster(); ok; ok = naechster()) {
        if (context_.ABBRUCH_ANGEFORDERT)
            break;
        context_.ui().processEvents();
        if (!gehoert())
            continue;
        const uint32_t rec = db_->recno();
        ++geprueft;
        if (zaehler)
            zaehler(geprueft);
        bool nurSchreiben = false, vergleichen = true;
        const QString text = eintrag(rec, nurSchreiben, vergleichen);
        zurueck(rec);
        if (!write(text))
            break;
        if (vergleichen)
            personenVergleich(rec);
        zurueck(rec);
    }
    QString summe = QStringLiteral("\r\n\r\nes wurden ") + zahl(geprueft) +
                    QStringLiteral(" von ") + zahl(n_) + QStringLiteral(" Datensätzen geprüft.") +
                    kCrLf;
    if (context_.ABBRUCH_ANGEFORDERT)
        summe += QStringLiteral("Abbruch der Prüfung wegen eines gravierenden Fehlers.") + kCrLf;
    write(summe);
    return geprueft;
}

void Lauf::doppeltePruefnummern()
{
    write(QStringLiteral("\r\n\r\nPrüfung auf doppelte Prüfnummern ") + umfangText(o_, true) +
          kCrLf + QStringLiteral("Die Prüfnummer muss in jedem Zeitraum eindeutig sein.") + kCrLf +
          QStringLiteral("Ausnahmen: AV-Nummer-Wechsel, neuer Datensatz bei dem selben Prüfling "
                         "z.B. Wiederholer.") +
          kCrLf + kCrLf);
    for (const bool teil2 : {false, true}) {
        if (teil2 ? !o_.teil2 : !o_.teil1)
            continue;
        const QString jf = teil2 ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR");
        const QString pf = teil2 ? QStringLiteral("PNR_G") : QStringLiteral("PNR");
        struct Ref {
            QString avnr, name;
            uint32_t recno;
        };
        QHash<QString, Ref> liste; // exact trimmed exam number -> the record that put it there
        long long besucht = 0, fehler = 0;
        QString t;
        for (uint32_t r = 1; r <= n_; ++r) {
            if (!db_->goTo(r) || db_->str(jf) != period_)
                continue;
            ++besucht;
            const QString pnr = db_->str(pf).trimmed();
            const auto it = liste.constFind(pnr);
            if (it != liste.constEnd()) {
                t += QStringLiteral("Satz >") + links(r, 4) + QStringLiteral("< AVNr.>") +
                     db_->str(QStringLiteral("AVNR")).trimmed() + QStringLiteral("< >") +
                     db_->str(QStringLiteral("NAME")).trimmed() + QStringLiteral("< ") +
                     QStringLiteral("doppelt vorhandene Prüfnummer >") + pnr +
                     QStringLiteral("< in Satz >") + zahl(it->recno) + QStringLiteral("< >") +
                     it->avnr + QStringLiteral("< ") + it->name + kCrLf;
                ++fehler;
            } else if (!db_->log(QStringLiteral("ZU2")) && !pnr.isEmpty()) {
                liste.insert(pnr, {db_->str(QStringLiteral("AVNR")).trimmed(),
                                   db_->str(QStringLiteral("NAME")).trimmed(), r});
            }
        }
        t += QStringLiteral("\r\nes wurden ") + zahl(besucht) + QStringLiteral(" von ") + zahl(n_) +
             (teil2 ? QStringLiteral(" Datensätze im Teil 2 geprüft. ")
                    : QStringLiteral(" Datensätze im Teil 1 geprüft. ")) +
             zahl(fehler) + QStringLiteral(" Fehler in der Prüfnummer Zuteilung.") + kCrLf + kCrLf;
        write(t);
    }
}

void Lauf::fehlendeZeitindexe()
{
    QString t = QStringLiteral("\r\n\r\nPrüfung auf fehlende TimeIndexe ") + umfangText(o_, true) +
                kCrLf +
                QStringLiteral("TimeIndex ist Verbindungs-und Identifizierungsnummer des Prüflings "
                               "und muss in allen Datensätzen vorhanden sein.") +
                kCrLf +
                QStringLiteral("Vermutlich wurde ein vorheriger Datensatz gelöscht oder nach "
                               "Löschung nicht neu eingelesen.") +
                kCrLf + kCrLf;
    long long besucht = 0, fehler = 0;
    for (uint32_t r = 1; r <= n_; ++r) {
        if (!db_->goTo(r) || !gehoert())
            continue;
        ++besucht;
        if (db_->str(QStringLiteral("TINDEX")).trimmed().isEmpty()) {
            t += QStringLiteral("- Satz >") + zahl(r) +
                 QStringLiteral("< mit Kennung auf vorherigen Satz >") +
                 zahl((long long)db_->num(QStringLiteral("VRECNO"))) +
                 QStringLiteral("< hat keinen Zeitindex(Folgemerkmal). Bitte prüfen! - ") +
                 db_->str(QStringLiteral("NAME")).trimmed() + kCrLf;
            ++fehler;
        }
    }
    t += QStringLiteral("\r\nes wurden ") + zahl(besucht) + QStringLiteral(" von ") + zahl(n_) +
         QStringLiteral(" Datensätze geprüft. ") + zahl(fehler) +
         QStringLiteral(" Fehler in der TimeIndex Zuteilung.") + kCrLf;
    write(t);
}

void Lauf::doppelteAvnr()
{
    write(QStringLiteral("\r\n\r\nPrüfung auf doppelte Ausbildungsvertragsnummern.") +
          umfangText(o_, true) + kCrLf +
          QStringLiteral("AVNR ist Verbindungs-und Identifizierungsnummer des Prüflings und darf "
                         "sich nur in Wiederholersätzen erneut vorfinden.") +
          kCrLf + kCrLf);
    // The records of every contract number in the order of INAVNR (equal keys in record order),
    // taken in one walk instead of one index look-up per record.
    struct Satz {
        uint32_t recno;
        QString name, wh;
        long long vrecno;
    };
    QHash<QString, std::vector<Satz>> nachAvnr;
    db_->setOrder(0);
    for (uint32_t r = 1; r <= n_; ++r)
        if (db_->goTo(r) && !db_->deleted())
            nachAvnr[db_->str(QStringLiteral("AVNR")).trimmed()].push_back(
                {r, db_->str(QStringLiteral("NAME")).trimmed(),
                 db_->str(QStringLiteral("WH")).trimmed(),
                 (long long)db_->num(QStringLiteral("VRECNO"))});
    long long besucht = 0, fehler = 0;
    for (uint32_t r = 1; r <= n_; ++r) {
        if (!db_->goTo(r) || !gehoert())
            continue;
        ++besucht;
        const QString a = db_->str(QStringLiteral("AVNR")).trimmed();
        const QString name = db_->str(QStringLiteral("NAME")).trimmed();
        const QString wh = db_->str(QStringLiteral("WH")).trimmed();
        if (a.isEmpty()) {
            write(links(r, 4) + QStringLiteral(" keine AVNR ! (gravierender Fehler) ") + name +
                  kCrLf);
            continue;
        }
        const auto it = nachAvnr.constFind(a);
        if (it == nachAvnr.constEnd() || it->empty())
            continue;
        if (it->front().vrecno > 0)
            write(QStringLiteral("vergleiche ") +
                  (wh.isEmpty() ? QString()
                                : QStringLiteral("Wiederholer(") + wh + QStringLiteral(")-")) +
                  QStringLiteral("Satz ") + zahl(r) + QLatin1Char(' ') + name +
                  QStringLiteral(" auf doppelte AVNR ") + a +
                  QStringLiteral(" -Nachfolge-Satz wegen AV-Nummer Änderung zu Satz ") +
                  zahl(it->front().vrecno) + kCrLf);
        if (!wh.isEmpty())
            continue;
        QString liste;
        int gelistet = 0;
        for (const Satz& s : *it) {
            if (s.recno == r || !s.wh.isEmpty())
                continue;
            liste += links(s.recno, 4) + QLatin1Char(' ') + a.rightJustified(30, QLatin1Char(' ')) +
                     QLatin1Char(' ') + s.name + kCrLf;
            ++gelistet;
        }
        if (gelistet > 0) {
            write(QStringLiteral("Doppelte AVNR sind in folgenden Sätzen enthalten:") + kCrLf +
                  QStringLiteral("SatzNr             AVNR") + QString(13, QLatin1Char(' ')) +
                  QStringLiteral("Name") + kCrLf + liste);
            ++fehler;
        }
    }
    write(QStringLiteral("\r\nes wurden ") + zahl(besucht) + QStringLiteral(" von ") + zahl(n_) +
          QStringLiteral(" Datensätze geprüft. ") + zahl(fehler) +
          QStringLiteral(" Fehler in der AVNR Zuteilung.") + kCrLf);
}

void anforderungen(RunContext& context, QWidget* owner, const QString& file)
{
    Tabellenadapter adapter(context, owner);
    const AnforderungsPruefung a = PRUEFANFORDERUNGEN(
        context, owner, adapter, gradingSettings(context), context.ABBRUCH_ANGEFORDERT);
    if (!a.protokoll.isEmpty())
        WRITE_STREAM(context, owner,
                     QStringLiteral("\r\n** Prüfung der Anforderungen je TAB **\r\n\r\n") +
                         a.protokoll + kCrLf +
                         QStringLiteral("** Starten Sie die Plausibilitätsprüfung !! **") + kCrLf,
                     file);
}

void wiederholer(RunContext& context, QWidget* owner, const QString& file)
{
    const tables::FolgenErgebnis f = tables::FOLGENUMMER(context, owner);
    QString t = QStringLiteral("\r\nPrüfung der Satzfolge bei Wiederholern:\r\n") +
                QStringLiteral(
                    "Feldfolge: Ausbildungsvertragsnummer | Name | Personalnummer | Zeitraum T2 | "
                    "Wiederholer-Folge | Zeitraum der vorherigen Prüfung | akt.Datensatz-Nummer | "
                    "vorherige Datensatznummer") +
                kCrLf + kCrLf;
    if (f.berichte.empty()) {
        t += QStringLiteral("Keine Fehler in der Satzfolge bei Wiederholern:") + kCrLf;
    } else {
        long long verknuepft = 0;
        for (const tables::FolgeBericht& b : f.berichte) {
            if (b.anzahl <= 1 || b.liste.isEmpty())
                continue;
            t += b.protokoll + kCrLf + QString(25, QLatin1Char('-')) + kCrLf + b.liste +
                 QString(30, QLatin1Char('*')) + kCrLf;
            ++verknuepft;
        }
        t += QStringLiteral("Es wurden ") + zahl(verknuepft) +
             QStringLiteral(" Prüflinge mit verknüpften Datensätzen erkannt.") + kCrLf;
    }
    WRITE_STREAM(context, owner, t + kCrLf, file);
}

} // namespace

QString folgeName(Listfolge f)
{
    switch (f) {
    case Listfolge::AvNummer:
        return QStringLiteral("AV-Nummer");
    case Listfolge::Name:
        return QStringLiteral("Name alphab.");
    case Listfolge::Zeitraum:
        return QStringLiteral("Zeitraum");
    case Listfolge::Satzfolge:
        return QStringLiteral("Satzfolge");
    }
    return {};
}

QString umfangText(const PlausOptionen& o, bool abschnitt)
{
    if (o.alle)
        return abschnitt ? QStringLiteral("in allen Datensätzen")
                         : QStringLiteral("alle Datensätze");
    const QString period = zeitraumVon(o.jahr, o.winter);
    QString t = QStringLiteral("bezogen auf Prüfungsteil ");
    if (o.teil1)
        t += QStringLiteral(" 1 ") + period;
    if (o.teil2)
        t += QStringLiteral(" 2 ") + period;
    return t;
}

PlausLauf plausibilitaet(RunContext& context, QWidget* owner, const PlausOptionen& o,
                         const std::function<void(long long)>& zaehler)
{
    PlausLauf out;
    context.ABBRUCH_ANGEFORDERT = false;
    QString file;
    if (tables::OPENDB(context, QStringLiteral("PRUEFUNG"))) {
        tables::Db* db = tables::SERVER_PRUEFUNG.get();
        const QDateTime now = jetzt();
        file = context.TEMPPFAD + QStringLiteral("Prot_Plaus_") +
               now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".TXT");
        out.protokoll = file;
        const QString kopf =
            QStringLiteral("Protokoll zur Plausibilitätsprüfung der Prüflingsdatenbank") + kCrLf +
            now.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" Zeit:") +
            now.toString(QStringLiteral("HH:mm:ss")) + kCrLf + QStringLiteral("Modus: ") +
            folgeName(o.folge) + QStringLiteral(" Ausgabe: ") + umfangText(o, false) + kCrLf +
            kCrLf;
        if (!WRITE_STREAM(context, owner, kopf, file, true, true)) {
            db->close();
            context.ui().information(owner, QStringLiteral("Fehler"),
                                     QStringLiteral("Kann Protokolldatei nicht schreiben !"));
            out.protokoll.clear();
            out.kopfFehler = true;
            return out;
        }
        Lauf run(context, owner, o, db, file);
        out.anzahl = run.anzahl();
        out.geprueft = run.satzpass(zaehler);
        if (!o.alle)
            run.doppeltePruefnummern();
        run.fehlendeZeitindexe();
        if (o.doppelteAvnr)
            run.doppelteAvnr();
        db->close();
    }
    anforderungen(context, owner, file);
    if (o.wiederholer)
        wiederholer(context, owner, file);
    return out;
}

} // namespace edk::tools
