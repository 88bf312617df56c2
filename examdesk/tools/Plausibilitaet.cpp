#include "examdesk/tools/Plausibilitaet.h"

#include "common/foundation/CancelToken.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Anforderungen.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/tools/Erfassungstest.h"
#include "examdesk/tools/Plausibilitaet_Lauf.h"
#include "examdesk/tools/Werkzeug_Auswahl.h"
#include "platform/ui/ui.h"

#include <QHash>
#include <algorithm>
#include <utility>
#include <vector>

namespace edk::tools
{

namespace plaus
{

bool Lauf::erster()
{
    if (folge_.empty() && !gebaut_) {
        // The list order, taken once from the keys the gathering walk took: sorted, ties in
        // record order, as in the index.
        gebaut_ = true;
        db_->setOrder(0);
        std::stable_sort(schluessel_.begin(), schluessel_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& k : schluessel_)
            folge_.push_back(k.second);
        schluessel_ = {};
    }
    pos_ = 0;
    return unlesbar_.isEmpty() && pos_ < folge_.size() && lies(folge_[pos_]);
}

bool Lauf::naechster()
{
    return ++pos_ < folge_.size() && lies(folge_[pos_]);
}

bool Lauf::lies(uint32_t r)
{
    if (db_->goTo(r))
        return true;
    if (unlesbar_.isEmpty())
        unlesbar_ = tables::satzNichtLesbarText(*db_, r);
    return false;
}

QString Lauf::folgeSchluessel(const QString& avnr, const QString& name)
{
    switch (o_.folge) {
    case Listfolge::AvNummer:
        return avnr;
    case Listfolge::Name:
        return name.toUpper();
    case Listfolge::Zeitraum:
        return o_.teil1 ? db_->strAt(p_.jahr) + db_->strAt(p_.pnr)
                        : db_->strAt(p_.jahr_g) + db_->strAt(p_.pnr_g);
    case Listfolge::Satzfolge:
        break;
    }
    return QString();
}

void Lauf::zurueck(uint32_t rec)
{
    // The entry's look-ups read other tables and the lists taken before, so the table
    // normally still stands on the record; reading it again would cost a file read.
    if (db_->recno() == rec)
        return;
    db_->setOrder(0);
    db_->goTo(rec);
}

QString Lauf::doppelteNummer(uint32_t rec, bool teil2, const QString& jahr, const QString& pnr)
{
    const QHash<QString, std::vector<Erster>>& nummern = nummern_[teil2 ? 1 : 0];
    const auto it = nummern.constFind(jahr + pnr);
    if (it == nummern.constEnd())
        return QString();
    for (const Erster& e : *it) {
        if (e.abgeschlossen && eineFolge(e.recno, rec))
            continue;
        return e.recno != rec ? e.name : QString();
    }
    return QString();
}

bool Lauf::eineFolge(uint32_t a, uint32_t b)
{
    if (a == b)
        return true;
    const Zeile za = zeileVon(a), zb = zeileVon(b);
    const QString ka = personenSchluessel(za.persnr, za.persnr.trimmed());
    if (!ka.trimmed().isEmpty() && ka == personenSchluessel(zb.persnr, zb.persnr.trimmed()) &&
        za.name == zb.name)
        return true;
    // Along the earlier attempts of one record to the other; a chain has at most n_ links.
    const auto fuehrtZu = [this](const Zeile& von, uint32_t zu) {
        double v = von.vrecno;
        for (uint32_t schritt = 0; schritt < n_ && v > 0 && v <= double(n_); ++schritt) {
            if (uint32_t(v) == zu)
                return true;
            v = zeileVon(uint32_t(v)).vrecno;
        }
        return false;
    };
    return fuehrtZu(za, b) || fuehrtZu(zb, a);
}

// One record's protocol entry, built a step at a time: the record's identity, its trade area,
// version and periods, the repeater mark and chain pointer, then per chosen part the exam number
// and the stored results. A step that ends the entry early (a closed record, a group definition
// missing for the result test) leaves the later steps and the person comparison out.
class Lauf::Eintrag
{
  public:
    Eintrag(Lauf& lauf, uint32_t rec, const Zeile& z)
        : l_(lauf), db_(*lauf.db_), p_(lauf.p_), rec_(rec), z_(z)
    {
    }

    QString text();
    // Whether the person comparison follows the entry.
    bool vergleichen() const { return !beendet_; }

  private:
    void kennung();
    void stammdaten();
    bool abgeschlossen();
    void wiederholer();
    void folgesatz();
    // A second record with the part's period and exam number.
    void doppelteNummer(bool teil2, const QString& jahr, const QString& pnr);
    void teil1();
    void ergebnisTeil1();
    void teil2();
    void ergebnisTeil2();
    // The result test of a Teil-2 record with stored points.
    void ergebnistest();
    // The stored weightings against the period's group definition; false when the definition is
    // missing (the entry has ended). `kundenauftrag` takes the weighting of the customer order.
    bool wichtungen(const Satz& satz, bool wiso, double& kundenauftrag);
    void urteil(const Satz& satz, bool wiso, double kundenauftrag);
    // A stored pass flag that is not the verdict of the stored parts, where the result test
    // did not name it already.
    void bestehensvermerk();
    void beenden(const QString& text);

    Lauf& l_;
    tables::Db& db_;
    const Felder& p_;
    const uint32_t rec_;
    const Zeile& z_;
    QString t_;
    QString version_, jahr_, jahrG_;
    bool fehler_ = false;
    bool beendet_ = false;
    bool vermerkGeprueft_ = false; // the result test compared the flag OK with its verdict
};

QString Lauf::Eintrag::text()
{
    kennung();
    stammdaten();
    if (!abgeschlossen()) {
        wiederholer();
        folgesatz();
        if (l_.o_.teil1)
            teil1();
        if (l_.o_.teil2)
            teil2();
    }
    if (beendet_)
        return t_;
    bestehensvermerk();
    if (!fehler_)
        t_ += QStringLiteral(" - OK - ");
    return t_ + kCrLf;
}

void Lauf::Eintrag::bestehensvermerk()
{
    if (vermerkGeprueft_)
        return;
    const bool gespeichert = db_.logAt(p_.ok);
    if (gespeichert == gespeichertBestanden(DbSatz(db_)))
        return;
    t_ += QStringLiteral(" - Das Datenbank-Feld OK sagt ") +
          (gespeichert ? QStringLiteral("BESTANDEN") : QStringLiteral("NICHT BESTANDEN")) +
          QStringLiteral(", die gespeicherten Ergebnisse ergeben ") +
          (gespeichert ? QStringLiteral("NICHT BESTANDEN") : QStringLiteral("BESTANDEN")) +
          QStringLiteral(". Listen, Exporte und Urkunden richten sich nach den Ergebnissen. Bitte "
                         "den Prüfling im T2-Dialog neu rechnen und abspeichern.");
    fehler_ = true;
}

void Lauf::Eintrag::beenden(const QString& text)
{
    t_ += text + kCrLf;
    beendet_ = true;
}

void Lauf::Eintrag::kennung()
{
    const QString& avnr = z_.avnr;
    const QString& name = z_.name;
    t_ = QStringLiteral("Satz >") + links(rec_, 6) + QStringLiteral("< AVNr.>") + avnr +
         QStringLiteral("< >");
    if (name.isEmpty()) {
        t_ += QStringLiteral(" * fehlender Name * ");
        fehler_ = true;
    } else {
        t_ += name;
    }
    t_ = t_.leftJustified(50, QLatin1Char(' '), true) + QLatin1Char('<');
    if (avnr.size() < 4) {
        t_ += QStringLiteral(" ( ! AVNR ") +
              (avnr.isEmpty() ? QStringLiteral("fehlt") : QStringLiteral("< 4 Zeichen")) +
              QStringLiteral(") ");
        fehler_ = true;
    }
    if (avnr.contains(QLatin1Char(' '))) {
        t_ += QStringLiteral(" ( ! AVNR enthält unzulässiges Lerrzeichen )");
        fehler_ = true;
    }
}

void Lauf::Eintrag::stammdaten()
{
    const QString beruf = db_.strAt(p_.beruf);
    const long long code = zahlWert(beruf);
    // The codes are those of the trade-area table (a ninth area included).
    if (code < 1 || code > l_.context_.runTables().BERUFSLISTE.size()) {
        t_ += QStringLiteral(" * Feld BERUF enthält unzulässiges Zeichen (") + beruf +
              QStringLiteral(") FATAL !!");
        fehler_ = true;
    }
    version_ = db_.strAt(p_.version);
    const bool vo2021 = version_.trimmed() == QLatin1String("VO2021");
    if (!vo2021) {
        t_ += QStringLiteral(" * Feld VERSION enthält unzulässiges Zeichen (") + version_ +
              QStringLiteral(") FATAL !!");
        fehler_ = true;
    }
    jahr_ = db_.strAt(p_.jahr);
    jahrG_ = db_.strAt(p_.jahr_g);
    if (l_.o_.teil1) {
        if (jahr_.trimmed().isEmpty()) {
            t_ += QStringLiteral(" (Zeit Teil1 fehlt) ");
            fehler_ = true;
        } else {
            t_ += QStringLiteral(" (") + jahr_ + QStringLiteral(") ");
        }
    }
    if (l_.o_.teil2) {
        if (jahrG_.trimmed().isEmpty()) {
            t_ += QStringLiteral(" (Zeit Teil2 fehlt) ");
            fehler_ = true;
        } else {
            t_ += QStringLiteral(" (") + jahrG_ + QStringLiteral(") ");
        }
    }
    t_ += (vo2021 ? QStringLiteral("-VO2021-") : QStringLiteral("-VO2008-")) + QStringLiteral("- ");
}

bool Lauf::Eintrag::abgeschlossen()
{
    if (!(db_.logAt(p_.zu1) && db_.logAt(p_.zu2)))
        return false;
    beenden(QStringLiteral(" (** abgeschlossen **)"));
    return true;
}

void Lauf::Eintrag::wiederholer()
{
    const QString wh = db_.strAt(p_.wh);
    if (wh.trimmed().isEmpty())
        return;
    const QString a = wh.left(1), b = wh.right(1);
    const long long va = zahlWert(a), vb = zahlWert(b);
    if (va < 1 || va > 3)
        t_ += QStringLiteral(" ** Fehler im Wiederholer-Kennzeichen. Ziffer 1 (zu "
                             "wiederholender Teil) kann nur 1 bis 3 enthalten. ** ");
    if (vb < 1 || vb > 3)
        t_ += QStringLiteral(" ** Fehler im Wiederholer-Kennzeichen. Ziffer 2 (Anzahl der "
                             "Wiederholung) kann nur 1 bis 3 enthalten. ** ");
    t_ += QStringLiteral(" ** Wiederholer Teil ") +
          (a == QLatin1String("3") ? QStringLiteral("1+2") : a) + QStringLiteral(" Folge ") + b +
          QStringLiteral(" **");
}

void Lauf::Eintrag::folgesatz()
{
    const double vrecno = z_.vrecno;
    if (vrecno <= 0)
        return;
    t_ += QStringLiteral(" - ** Folgesatz zu Satz > ") + zahl((long long)vrecno) +
          QStringLiteral(" ** - ");
    // A chain pointer must name another record of the table.
    if (vrecno > double(l_.n_) || vrecno == double(rec_)) {
        t_ += QStringLiteral(" ** Fehler: Verweis auf vorherigen Satz > ") +
              zahl((long long)vrecno) +
              (vrecno == double(rec_) ? QStringLiteral(" < zeigt auf den Satz selbst ** ")
                                      : QStringLiteral(" < gibt es nicht (") + zahl(l_.n_) +
                                            QStringLiteral(" Datensätze) ** "));
        fehler_ = true;
    }
}

void Lauf::Eintrag::doppelteNummer(bool teil2, const QString& jahr, const QString& pnr)
{
    const QString other = l_.doppelteNummer(rec_, teil2, jahr, pnr);
    if (other.isEmpty())
        return;
    t_ += kCrLf + QStringLiteral(" *** Die Prüfnummer ") + pnr.trimmed() +
          (teil2 ? QStringLiteral(" ist in Teil2 ") : QStringLiteral(" ist in Teil1 ")) + jahr +
          QStringLiteral(" Satz ") + zahl(rec_) + QLatin1Char(' ') + other +
          QStringLiteral(" doppelt vorhanden !!") + kCrLf;
    fehler_ = true;
}

void Lauf::Eintrag::teil1()
{
    const QString pnr = db_.strAt(p_.pnr);
    if (pnr.trimmed().isEmpty()) {
        t_ += QStringLiteral(" (Prüfnr.Teil1 fehlt) ");
        fehler_ = true;
    } else {
        doppelteNummer(false, jahr_, pnr);
    }
    // A blank period has no weighting to test against; it is reported above.
    if (jahr_ <= l_.current_ && !jahr_.trimmed().isEmpty())
        ergebnisTeil1();
    else if (jahr_ > l_.current_)
        t_ += QStringLiteral(" - T1-Zeitraum liegt oberhalb des aktuellen Zeitraums. ");
}

void Lauf::Eintrag::ergebnisTeil1()
{
    bool ohne = false;
    // The weightings of the record's own Teil-1 period, not the chosen one.
    const bool offen = l_.unvollstaendig(false, jahr_.trimmed(), ohne);
    if (ohne) {
        t_ += QStringLiteral(" - Wichtungen ") + jahr_.trimmed() +
              QStringLiteral(" für Teil 1 fehlen - ");
        fehler_ = true;
        return;
    }
    if (offen) {
        const QString pp = db_.strAt(p_.pp).trimmed();
        if (toDouble(pp) > 0)
            t_ += QStringLiteral("(manuell erfasst ") + pp + QLatin1Char(')');
        if (jahr_ == l_.current_) {
            t_ += QStringLiteral("* akt.in Prüfung *");
            fehler_ = true;
        }
        return;
    }
    // Results computed as zero are stored blank: nothing is missing then.
    if (nullErgebnis(DbSatz(db_), false))
        return;
    bool leer = false;
    if (db_.strAt(p_.ggw).trimmed().isEmpty()) {
        t_ += QStringLiteral(" - Die Teil1-Ergebnisse im Feld GGW fehlen. ");
        leer = true;
    }
    if (db_.strAt(p_.pp).trimmed().isEmpty()) {
        t_ += QStringLiteral(" - ") + formatPlain(l_.context_.settings().WichtungT1) +
              QStringLiteral("% Punkte Ergebnis Teil1 fehlt. ");
        leer = true;
    }
    if (db_.strAt(p_.pp100).trimmed().isEmpty()) {
        t_ += QStringLiteral(" - 100% Punkte-Ergebnis Teil1 fehlt. ");
        leer = true;
    }
    if (leer) {
        fehler_ = true;
        // A group without points keeps Teil 1 from a result however often it is saved: the
        // advice names the group and what gives the result.
        const QString gruppen = teil1GruppenOhnePunkteText(DbSatz(db_));
        if (!gruppen.isEmpty())
            t_ += QStringLiteral(" - ") + gruppen +
                  QStringLiteral(" Bitte die Punkte im Erfassungsfenster der Gesellenprüfung "
                                 "Teil 1 eintragen und abspeichern.");
        else
            t_ += QStringLiteral(" - Datenerfassung komplett - Bitte T1-Dialog neu rechnen "
                                 "und abspeichern.");
    }
}

void Lauf::Eintrag::teil2()
{
    const QString pnr = db_.strAt(p_.pnr_g);
    if (jahrG_ <= l_.current_ && pnr.trimmed().isEmpty()) {
        t_ += QStringLiteral(" (Prüfnr.Teil2 fehlt) ");
        fehler_ = true;
    } else if (!pnr.trimmed().isEmpty()) {
        doppelteNummer(true, jahrG_, pnr);
    }
    if (jahrG_ <= l_.current_ && !jahrG_.trimmed().isEmpty())
        ergebnisTeil2();
    else if (jahrG_ > l_.current_)
        t_ += QStringLiteral(" - T2-Zeitraum liegt oberhalb des aktuellen Zeitraums. ");
}

void Lauf::Eintrag::ergebnisTeil2()
{
    bool ohne = false;
    const bool offen = l_.unvollstaendig(true, jahrG_.trimmed(), ohne);
    if (l_.abbruch_.requested())
        t_ += QStringLiteral("*** Abbruch der Prüfung in Satz >") + zahl(rec_) +
              QStringLiteral("< wegen eines gravierenden Fehlers (HoleGruppe -Zeitraum).") + kCrLf;
    if (ohne) {
        t_ += QStringLiteral(" - Wichtungen ") + jahrG_.trimmed() +
              QStringLiteral(" für Teil 2 fehlen - ");
        fehler_ = true;
        return;
    }
    if (offen) {
        t_ += QStringLiteral(" - die Datenerfassung Teil2 ist unvollständig. ");
        if (jahrG_ == l_.current_) {
            t_ += QStringLiteral("* akt.in Prüfung *");
            fehler_ = true;
        }
        return;
    }
    // Results computed as zero are stored blank: nothing is missing then.
    const bool null = nullErgebnis(DbSatz(db_), true);
    const bool ggwLeer = !null && db_.strAt(p_.ggw_g).trimmed().isEmpty();
    const bool ppLeer = !null && db_.strAt(p_.pp_g).trimmed().isEmpty();
    if (ggwLeer)
        t_ += QStringLiteral(" - Die Teil2-Ergebnisse im Feld GGW_G fehlen. ");
    if (ppLeer)
        t_ += QStringLiteral(" - Punkte Ergebnis Teil2 fehlt. ");
    if (ggwLeer || ppLeer) {
        fehler_ = true;
        t_ += QStringLiteral(" - Datenerfassung komplett - Bitte T2-Dialog neu rechnen "
                             "und abspeichern.");
    }
    if (!ppLeer)
        ergebnistest();
}

void Lauf::Eintrag::ergebnistest()
{
    const DbSatz satz(db_);
    const bool wiso = wisoBefreit(satz);
    bool gespeichert = false;
    for (int g = 1; g <= 4; ++g)
        gespeichert = gespeichert || toDouble(db_.strAt(p_.g_g[g - 1]).mid(91, 8)) != 0;
    double kundenauftrag = 0;
    if (!gespeichert)
        t_ += QStringLiteral(" - Die Werte der Wichtungen sind nicht gespeichert. "
                             "Prüfung vor 2010.");
    else if (!wichtungen(satz, wiso, kundenauftrag))
        return;
    urteil(satz, wiso, kundenauftrag);
}

bool Lauf::Eintrag::wichtungen(const Satz& satz, bool wiso, double& kundenauftrag)
{
    GruppenAbfrage a;
    a.gruppe = QStringLiteral("1");
    a.alle = true;
    a.zeitraum = jahrG_.trimmed();
    a.teil2 = true;
    a.beruf = db_.strAt(p_.beruf);
    a.vo = version_.trimmed();
    bool fehlt = false;
    const Textzeilen def = HOLEGRUPPE(l_.context_, l_.adapter_, l_.gs_, fehlt, a);
    l_.abbruch_.requestIf(fehlt);
    if (def.empty()) {
        fehler_ = true;
        beenden(QStringLiteral(" - Gruppendefinitionsdatei ") + jahrG_ +
                QStringLiteral(" fehlt für den Zeitraum der Prüfung.") +
                QStringLiteral(" (** keine Berechnung mehr möglich **)"));
        return false;
    }
    std::vector<double> w;
    for (int row = 28; row <= 31; ++row)
        w.push_back(roundCommercial(zellwert(def, row, 3), 2));
    if (wiso)
        w[3] = 0;
    kundenauftrag = w[0];
    const QString diff = WICHTUNGSVERGLEICH(w, satz, 2);
    if (!diff.isEmpty()) {
        t_ += QStringLiteral(" - Die Werte der Wichtungen stimmen nicht. Vermutlich wurde "
                             "die Verordnung für diesen Prüfling umgeschaltet.") +
              kCrLf + diff;
        fehler_ = true;
    }
    return true;
}

void Lauf::Eintrag::urteil(const Satz& satz, bool wiso, double kundenauftrag)
{
    RunContext& context = l_.context_;
    // Without a result of Teil 1 there is no verdict to confirm; a pass flag stored all the same
    // (by an older program) is reported as contradicting it.
    vermerkGeprueft_ = true;
    if (!teil1Ergebnis(satz)) {
        t_ += QStringLiteral(" - ") + ohneTeil1KeinGesamtergebnis();
        if (db_.logAt(p_.ok)) {
            t_ += QStringLiteral(" Das Datenbank-Feld ist gegensätzlich.");
            fehler_ = true;
        }
        return;
    }
    const Ergebniswerte v = gespeicherteErgebniswerte(satz);
    ErgebnisOptionen eo;
    eo.quiet = true;
    eo.wisoBefreit = wiso;
    eo.wichtungKundenauftrag = kundenauftrag;
    eo.displayNull = context.settings().DisplayNull;
    const ErgebnisAntwort e = ERGEBNIS(context, l_.owner_, v, eo);
    if (e.bestanden == db_.logAt(p_.ok)) {
        t_ += e.bestanden ? QStringLiteral(" -BESTANDEN.") : QStringLiteral(" -NICHT BESTANDEN.");
        return;
    }
    QString werte;
    for (double x : v.v)
        werte += formatPlain(x) + QLatin1Char(' ');
    // The second text is the one the verdict box would show; no box here.
    const Entscheidung d = entscheide(v, kundenauftrag, wiso, context.settings().DisplayNull);
    t_ += QStringLiteral(" - Die Ergebnis-Berechnung ergibt : ") +
          (e.bestanden ? QStringLiteral("BESTANDEN") : QStringLiteral("NICHT BESTANDEN")) +
          QStringLiteral(" Das Datenbank-Feld ist gegensätzlich.") +
          QStringLiteral(" Bitte prüfen Sie die Berechnung im T2-Dialog.") + kCrLf + werte + kCrLf +
          db_.str(QStringLiteral("G1_G")) + kCrLf + db_.str(QStringLiteral("G2_G")) + kCrLf +
          db_.str(QStringLiteral("G3_G")) + kCrLf + db_.str(QStringLiteral("G4_G")) + kCrLf +
          e.text + kCrLf + (e.bestanden ? e.text : d.begruendung);
    fehler_ = true;
}

void Lauf::personenAufbauen()
{
    // One walk over every record number (deleted ones included) instead of one per record; it
    // also takes the list-order keys, the exam numbers of both parts, the records of each
    // contract number and what the table-wide sections report.
    personen_.reserve(n_);
    nachAvnr_.reserve(o_.doppelteAvnr ? n_ : 0);
    for (auto& nummern : nummern_)
        nummern.reserve(n_);
    zeilen_.reserve(n_);
    schluessel_.reserve(n_);
    for (uint32_t r = 1; r <= n_; ++r) {
        if (!lies(r))
            return;
        const Zeile& z = zeilen_.emplace_back(zeileLesen(r));
        const QString &name = z.name, &avnr = z.avnr, &wh = z.wh;
        const double vrecno = z.vrecno;
        personen_[personenSchluessel(z.persnr, z.persnr.trimmed())].push_back(
            {r, avnr, name, zahl((long long)vrecno)});
        if (db_->deleted())
            continue;
        schluessel_.emplace_back(folgeSchluessel(z.avnrRoh, z.nameRoh), r);
        if (o_.doppelteAvnr)
            nachAvnr_[avnr].push_back({r, name, wh, (long long)vrecno});
        // The walk reads every record: the check needs no index file (without INNR or INNRG2
        // it would say nothing about numbers it never looked at).
        const bool teile[] = {o_.teil1, o_.teil2};
        for (int teil = 0; teil < 2; ++teil) {
            if (!teile[teil])
                continue;
            const QString nummer = teil == 0 ? db_->strAt(p_.jahr) + db_->strAt(p_.pnr)
                                             : db_->strAt(p_.jahr_g) + db_->strAt(p_.pnr_g);
            nummern_[teil][nummer].push_back({r, name, db_->logAt(p_.zu1) && db_->logAt(p_.zu2)});
        }
    }
}

Lauf::Zeile Lauf::zeileLesen(uint32_t r)
{
    Zeile z{r,
            gehoert(),
            db_->strAt(p_.tindex).trimmed().isEmpty(),
            db_->strAt(p_.persnr),
            db_->strAt(p_.name),
            db_->strAt(p_.avnr),
            {},
            {},
            db_->strAt(p_.wh).trimmed(),
            db_->numAt(p_.vrecno),
            db_->dateAt(p_.gebdatum)};
    z.name = z.nameRoh.trimmed();
    z.avnr = z.avnrRoh.trimmed();
    return z;
}

Lauf::Zeile Lauf::zeileVon(uint32_t rec)
{
    const auto gelesen = std::lower_bound(zeilen_.begin(), zeilen_.end(), rec,
                                          [](const Zeile& z, uint32_t r) { return z.recno < r; });
    return gelesen != zeilen_.end() && gelesen->recno == rec ? *gelesen : zeileLesen(rec);
}

void Lauf::personenVergleich(uint32_t rec, const Zeile& z)
{
    const QString& persnr = z.persnr;
    if (persnr.trimmed().isEmpty() || !z.wh.isEmpty() || z.vrecno != 0)
        return;
    const QString key = personenSchluessel(persnr, persnr);
    const QString& avnr = z.avnr;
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
        // The chain repair joins only records whose names agree: two names are two people.
        else if (p.name != z.name)
            t += QStringLiteral("- Satz >") + zahl(rec) + QStringLiteral("< und Satz >") +
                 zahl(p.recno) +
                 QStringLiteral("< tragen verschiedene Namen und werden nicht verknüpft. Bitte "
                                "prüfen, ob die Personal-Nummer doppelt vergeben wurde! -");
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
    long long geprueft = 0, gelaufen = 0;
    for (bool ok = erster(); ok; ok = naechster()) {
        if (abbruch_.requested())
            break;
        // The window's events come in at the first record and every 64th after it: thousands of
        // records pass in a moment, and a look at the event queue costs a system call each.
        if (gelaufen++ % 64 == 0)
            context_.ui().processEvents();
        if (!gehoert())
            continue;
        const uint32_t rec = db_->recno();
        ++geprueft;
        if (zaehler)
            zaehler(geprueft);
        const Zeile z = zeileVon(rec);
        Eintrag eintrag(*this, rec, z);
        const QString text = eintrag.text();
        zurueck(rec);
        if (!write(text))
            break;
        if (eintrag.vergleichen())
            personenVergleich(rec, z);
        zurueck(rec);
    }
    QString summe = QStringLiteral("\r\n\r\nes wurden ") + zahl(geprueft) +
                    QStringLiteral(" von ") + zahl(n_) + QStringLiteral(" Datensätzen geprüft.") +
                    kCrLf;
    if (abbruch_.requested())
        summe += QStringLiteral("Abbruch der Prüfung wegen eines gravierenden Fehlers.") + kCrLf;
    if (!unlesbar_.isEmpty())
        summe += unlesbar_ + kCrLf + plausAbgebrochen() + kCrLf;
    write(summe);
    return geprueft;
}

} // namespace plaus

using plaus::Lauf;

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
                         CancelToken& abbruch, const std::function<void(long long)>& zaehler)
{
    PlausLauf out;
    abbruch.reset();
    QString file;
    // The check's own table: the events of its passes and its boxes let other windows (the
    // pick list) open and close the table's shared slot.
    if (const std::unique_ptr<tables::Db> eigen =
            tables::openOwn(context, QStringLiteral("PRUEFUNG"))) {
        tables::Db* db = eigen.get();
        const QDateTime now = jetzt();
        file = context.tempFolder() + QStringLiteral("Prot_Plaus_") +
               now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".TXT");
        out.protokoll = file;
        const QString kopf =
            QStringLiteral("Protokoll zur Plausibilitätsprüfung der Prüflingsdatenbank") + kCrLf +
            now.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" Zeit:") +
            now.toString(QStringLiteral("HH:mm:ss")) + kCrLf + QStringLiteral("Modus: ") +
            folgeName(o.folge) + QStringLiteral(" Ausgabe: ") + umfangText(o, false) + kCrLf +
            kCrLf;
        // A failed write is told by its own box.
        if (!WRITE_STREAM(context, owner, protokollAnsi(kopf), file, true, true)) {
            db->closeUnchanged();
            out.protokoll.clear();
            out.kopfFehler = true;
            return out;
        }
        Lauf run(context, owner, o, db, file, abbruch);
        out.anzahl = run.anzahl();
        out.geprueft = run.satzpass(zaehler);
        if (!o.alle && run.unlesbar().isEmpty())
            run.doppeltePruefnummern();
        if (!run.unlesbar().isEmpty()) {
            // Nothing is decided on a part of the records: no further section, no correction.
            run.ausgeben();
            db->closeUnchanged();
            out.abgebrochen = true;
            tables::ordnungFehltMelden(context, owner, run.unlesbar(), plaus::plausAbgebrochen());
            return out;
        }
        run.fehlendeZeitindexe();
        run.geburtsdaten();
        if (o.doppelteAvnr)
            run.doppelteAvnr();
        run.ausgeben();
        db->closeUnchanged();
    }
    // Corrections the user agreed to are saved candidate data: the end of the program offers a
    // backup for them as for every other save.
    bool geschrieben = plaus::anforderungen(context, owner, file, abbruch);
    if (o.wiederholer)
        geschrieben = plaus::wiederholer(context, owner, file) || geschrieben;
    if (geschrieben)
        context.mainWindow().noteDataSaved();
    return out;
}

} // namespace edk::tools
