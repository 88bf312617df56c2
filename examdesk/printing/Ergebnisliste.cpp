#include "examdesk/printing/Ergebnisliste.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/DOC_TABELLE.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Noten.h"
#include "common/grading/Seite.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Tabellenzugang.h"
#include "common/grading/Wichtung.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/printing/Prueflingsliste.h"
#include "platform/ui/ui.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <stdexcept>

namespace edk::printing
{

namespace
{

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kRechts = -200000; // the right edge of the printable area

// Text positions of the group block (left edges and right edges).
constexpr int kNrX1 = 5, kNrX2 = 150, kTitelX1 = 155, kTitelX2 = 645, kGewX1 = 650;
constexpr int kPSumX1 = 1170, kPSumX2 = 1300, kProzX1 = 1430, kProzX2 = 1560;
constexpr int kMarkeX1 = 1600;
int prueferX1(int k)
{
    return 780 + 130 * (k - 1);
}

int zeilenhoehe(int h)
{
    return h + h / 7;
}

double wert(const QString& s)
{
    return toDouble(s);
}

} // namespace

QString nichtDruckbarText(const std::vector<NichtDruckbar>& kandidaten)
{
    QStringList zeilen;
    if (kandidaten.size() == 1) {
        const NichtDruckbar& k = kandidaten.front();
        zeilen << QStringLiteral("Die Ergebnis-Liste für den Prüfling") << k.name
               << QStringLiteral("AVNR. >") + k.avnr
               << QStringLiteral("Satz >") + QString::number(k.satz);
    } else {
        zeilen << QStringLiteral("Die Ergebnis-Liste für die Prüflinge");
        for (const NichtDruckbar& k : kandidaten)
            zeilen << k.name + QStringLiteral("  AVNR. >") + k.avnr + QStringLiteral("  Satz >") +
                          QString::number(k.satz);
    }
    zeilen << QStringLiteral("kann nicht gedruckt werden !") << QStringLiteral("Mögliche Ursachen:")
           << QStringLiteral("a) Es sind keine Teil 2 Ergebnis-Punkte berechnet.")
           << QStringLiteral("b) Es sind keine Teil 1 Ergebnis-Punkte berechnet.")
           << QStringLiteral("c) Der Datensatz ist löschmarkiert.")
           << QStringLiteral("Speichern Sie den Satz erneut im T1/T2 Dialog ab.");
    return zeilen.join(kCrLf);
}

QString zeitraumVon(int year, bool winter)
{
    return QString::number(year).rightJustified(4, QLatin1Char('0')) +
           (winter ? QStringLiteral("WI") : QStringLiteral("SO"));
}

QString saisonText(bool winter)
{
    return winter ? QStringLiteral("WINTER [S]") : QStringLiteral("SOMMER [W]");
}

QString teilText(bool teil2)
{
    return teil2 ? QStringLiteral("Gesellenprüfung Teil 2  [1]")
                 : QStringLiteral("Gesellenprüfung Teil 1  [2]");
}

void schattiere(DOC_TABELLE& t, int c1, int r1, int c2, int r2)
{
    t.WAEHLE_FARBE(11);
    t.WAEHLE_FARB_PINSEL();
    t.WAEHLE_FARBE(7);
    t.TAB_RAHMEN(c1, r1, c2, r2, 5, 5, 2, 1 | 16);
    t.WAEHLE_FARBE(6);
    t.WAEHLE_FARB_PINSEL();
    t.WAEHLE_FARBE(7);
}

std::optional<QList<int>> kandidatenDesZeitraums(edk::RunContext& context, const QString& period,
                                                 bool teil2, const QString& beruf,
                                                 bool ohneErsetzte,
                                                 const std::function<bool(tables::Db&)>& auch)
{
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG")))
        return std::nullopt;
    tables::Db& db = *context.runTables().SERVER_PRUEFUNG;
    const QString jahrFeld = teil2 ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR");
    const QString zuFeld = teil2 ? QStringLiteral("ZU2") : QStringLiteral("ZU1");
    const QString index = tables::dataPath(context) +
                          (teil2 ? QStringLiteral("INNRG2") : QStringLiteral("INNR")) +
                          tables::indexExtension(context);
    QList<int> out;
    auto nimm = [&] {
        if (db.deleted() ||
            (!beruf.isNull() && db.str(QStringLiteral("BERUF")).trimmed() != beruf.trimmed()))
            return;
        if ((ohneErsetzte && db.log(zuFeld)) || (auch && !auch(db)))
            return;
        out << static_cast<int>(db.recno());
    };
    const int order = QFileInfo::exists(index) ? db.attachIndex(index) : 0;
    if (order > 0 && db.setOrder(order)) {
        db.seek(period);
        while (!db.eof() && db.str(jahrFeld) == period) {
            nimm();
            if (!db.skip())
                break;
        }
    } else {
        // No usable index: the same selection in record order.
        const uint32_t n = db.recordCount();
        for (uint32_t r = 1; r <= n; ++r)
            if (db.goTo(r) && db.str(jahrFeld) == period)
                nimm();
    }
    db.close();
    context.runTables().SERVER_PRUEFUNG.reset();
    return out;
}

Ergebnisliste::Ergebnisliste(edk::RunContext& context, QWidget* owner, Tabellenzugang& db,
                             CancelToken* abbruch)
    : context_(context), owner_(owner), db_(db), abbruch_(abbruch ? *abbruch : eigenerAbbruch_)
{
}

Ergebnisliste::~Ergebnisliste() = default;

void Ergebnisliste::font(int height, bool bold)
{
    seite_.DRUCK_SCHRIFTHOEHE = height;
    doc_->WAEHLE_SCHRIFT(ps_.SName, height, 48, bold ? 1 : 0);
}

void Ergebnisliste::text(int x1, int x2, int y, int align, const QString& s)
{
    doc_->TXT_BEREICH(x1, y, x2, y + 50, align, s);
}

QString Ergebnisliste::nt(double v, int decimals) const
{
    return zahlen_(decimals > 0 ? Number(v) : rounded(v, 2), decimals);
}

QString Ergebnisliste::nt(const QString& v, int decimals) const
{
    if (v == QLatin1String(" "))
        return v;
    return nt(toDouble(v), decimals);
}

int Ergebnisliste::neueSeite()
{
    return seiteMitKopf(*doc_, a_.kopfJedeSeite, satz_ ? &kopf_ : nullptr);
}

const Textzeilen& Ergebnisliste::gruppe(int g, const QString& vo)
{
    const std::pair<QString, int> key(vo, g);
    auto it = gruppen_.find(key);
    if (it != gruppen_.end())
        return it->second;
    bool abbruch = false;
    GruppenAbfrage q;
    q.gruppe = QString::number(g);
    q.zeitraum = a_.zeitraum;
    q.teil2 = a_.teil2;
    q.vo = vo;
    Textzeilen t = HOLEGRUPPE(context_, db_, gs_, abbruch, q);
    abbruch_.requestIf(abbruch);
    if (t.empty())
        return keineGruppe_;
    return gruppen_[key] = std::move(t);
}

// ---- page head and group grid -----------------------------------------------------------------

Ergebnisliste::Kopf Ergebnisliste::kopfVon(const Satz& record) const
{
    auto feld = [&](const char* name) { return record.text(QLatin1String(name)); };
    auto feld2 = [&](const char* t1, const char* t2) { return feld(a_.teil2 ? t2 : t1); };
    Kopf k;
    k.name = feld("NAME").trimmed();
    k.pnr = feld2("PNR", "PNR_G").trimmed();
    k.wh = feld("WH");
    k.jahr = feld2("JAHR", "JAHR_G");
    k.firma = feld("FIRMA").trimmed();
    k.innung = feld("INNUNG").trimmed();
    k.strasse = feld("STRASSE").trimmed();
    k.plzOrt = feld("PLZ") + QLatin1Char(' ') + feld("ORT").trimmed();
    k.avnr = feld("AVNR").trimmed();
    const QDate datum = readDate(feld("DATUM"));
    k.datum = datum.isValid() ? datum.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    k.pruefer = {feld2("P1", "P1_G"), feld2("P2", "P2_G"), feld2("P3", "P3_G")};
    return k;
}

int Ergebnisliste::SEITENEU(AUSGABE& doc, bool full, const Satz* record)
{
    if (!record)
        return seiteMitKopf(doc, full, nullptr);
    const Kopf kopf = kopfVon(*record);
    return seiteMitKopf(doc, full, &kopf);
}

int Ergebnisliste::seiteMitKopf(AUSGABE& doc, bool full, const Kopf* kopf)
{
    beginListPage(doc, ps_);
    const int w = seite_.DRUCK_SEITENBREITE;
    const QString face = ps_.SName;
    auto fontOn = [&](int h, std::uint32_t flags) {
        seite_.DRUCK_SCHRIFTHOEHE = h;
        doc.WAEHLE_SCHRIFT(face, h, 48, flags);
    };
    auto zeile = [&](int x1, int x2, int y, const QString& s) {
        doc.TXT_BEREICH(x1, y, x2, y + zeilenhoehe(seite_.DRUCK_SCHRIFTHOEHE), 1, s);
    };
    const int lH = zeilenhoehe(ps_.SG2);
    if (!full) {
        fontOn(ps_.SG2, 1);
        doc.TXT_ABSOLUT(0, 0, QStringLiteral("Name:"));
        zeile(150, 750, 0, kopf ? kopf->name : QString());
        zeile(800, 945, 0, QStringLiteral("Prüf-Nr:"));
        zeile(950, 1100, 0, kopf ? kopf->pnr : QString());
        fontOn(ps_.SG2, 0);
        return 2 * lH;
    }
    fontOn(ps_.SG1, 1);
    const QString logo = context_.PROGRAMMPFAD + QStringLiteral("ruvo100.bmp");
    if (!logoDa_)
        logoDa_ = QFileInfo::exists(logo);
    if (*logoDa_)
        doc.DI_BITMAP_BLT(w - 100, 70, 100, 122, logo);
    QString titel = QStringLiteral("Gesellenprüfung Teil ") +
                    (a_.teil2 ? QStringLiteral("2") : QStringLiteral("1"));
    const QString wh = kopf ? kopf->wh : QString();
    if (toDouble(wh.left(1)) > 0)
        titel += QStringLiteral("  Wiederholung ") + wh.trimmed().right(1);
    doc.TXT_ABSOLUT(0, 0, titel);
    const QString jahr = kopf ? kopf->jahr : QString();
    const QString zeit = kopf ? (jahr.right(2) == QLatin1String("WI") ? QStringLiteral("WINTER")
                                                                      : QStringLiteral("SOMMER")) +
                                    QLatin1Char(' ') + jahr.left(4)
                              : QString();
    doc.TXT_GERICHTET(0, 2, zeit);
    const int code = gs_.beruf.toInt();
    const QString berufName = code >= 1 && code <= context_.runTables().BERUFSLISTE.size()
                                  ? context_.runTables().BERUFSLISTE[code - 1].trimmed()
                                  : QString();
    doc.TXT_ABSOLUT(0, 60, QStringLiteral("Fachrichtung ") + berufName);

    fontOn(ps_.SG2, 1);
    const struct {
        int row;
        QString left;
        QString mid;
    } labels[] = {{0, QStringLiteral("Name:"), QStringLiteral("Firma:")},
                  {1, QStringLiteral("Prüf-Nr:"), QStringLiteral("Zusatz:")},
                  {2, QStringLiteral("Strasse:"), QString()},
                  {3, QStringLiteral("Plz-Ort:"), QStringLiteral("Ausb.Nr:")},
                  {4, QStringLiteral("Erfasst:"), QString()}};
    for (const auto& l : labels) {
        const int y = 150 + l.row * lH;
        doc.TXT_ABSOLUT(0, y, l.left);
        if (!l.mid.isNull())
            zeile(800, 945, y, l.mid);
    }
    doc.TXT_GERICHTET(150 + 4 * lH, 2,
                      QStringLiteral("Datum: ") +
                          a_.druckdatum.toString(QStringLiteral("dd.MM.yyyy")));
    doc.GDI_LINE(0, 160 + 5 * lH, kRechts, 160 + 5 * lH);
    const int yP = 170 + 5 * lH;
    zeile(0, 150, yP, QStringLiteral("Prüfer 1:"));
    zeile(600, 750, yP, QStringLiteral("Prüfer 2:"));
    zeile(1200, 1350, yP, QStringLiteral("Prüfer 3:"));
    if (!kopf) {
        fontOn(ps_.SG2, 0);
        return 150 + 2 * lH;
    }
    zeile(150, 750, 150, kopf->name);
    zeile(950, 1600, 150, kopf->firma);
    zeile(150, 750, 150 + lH, kopf->pnr);
    zeile(950, 1600, 150 + lH, kopf->innung);
    zeile(150, 750, 150 + 2 * lH, kopf->strasse);
    zeile(150, 750, 150 + 3 * lH, kopf->plzOrt);
    zeile(950, 1600, 150 + 3 * lH, kopf->avnr);
    zeile(150, 750, 150 + 4 * lH, kopf->datum);
    zeile(160, 580, yP, kopf->pruefer[0]);
    zeile(760, 1180, yP, kopf->pruefer[1]);
    zeile(1360, w, yP, kopf->pruefer[2]);
    fontOn(ps_.SG2, 0);
    return 170 + 7 * lH;
}

int Ergebnisliste::TABELLE(AUSGABE& doc, int y, const QString& title, int rows,
                           const QString& flags, bool teil2, bool extra)
{
    const int n = rows;
    int r = n == 0 ? (extra ? 4 : 3) : n == 1 ? 3 : n + 4;
    // The extra-row title shares the row below the sub-area rows and their average with the
    // second caption row; the extra rows and their sums follow it.
    const int zweiteKopfzeile = flags.contains(QLatin1Char('T')) ? r : 0;
    if (zweiteKopfzeile) {
        r += teil2 ? 2 : 6;
        if (flags.left(1) == QLatin1String("T"))
            ++r;
        if (flags.mid(1, 1) == QLatin1String("T"))
            ++r;
    }
    seite_.DRUCK_SCHRIFTHOEHE = 30;
    doc.WAEHLE_SCHRIFT(ps_.SName, 30, 48, 1);
    static const QString captions[] = {QStringLiteral("%"),    QStringLiteral("P1"),
                                       QStringLiteral("P2"),   QStringLiteral("P3"),
                                       QStringLiteral("PSum"), QString(),
                                       QStringLiteral("/3x%")};
    const struct {
        int x, cols, width, rows;
    } tabs[] = {{0, 1, 150, r}, {150, 1, 500, r}, {650, 7, 130, r}, {1560, 1, 240, 1}};
    for (int t = 0; t < 4; ++t) {
        DOC_TABELLE tab(doc, tabs[t].x, y, tabs[t].cols, tabs[t].rows);
        tab.TAB_SPALTENBREITE(tabs[t].width);
        tab.TAB_ZEILENHOEHE(50);
        if (t == 3) {
            tab.TAB_RAHMEN(1, 1, 1, 1, 0, 0, 1, 15);
            tab.TAB_RAHMEN(1, 1, 1, 1, 5, 5, 5, 1 | 8);
            tab.TAB_SETZE_ZELLE(1, 1, 5, title, 1);
            continue;
        }
        tab.TAB_RAHMEN(1, 1, tabs[t].cols, tabs[t].rows, 0, 0, 1, 15);
        tab.TAB_RAHMEN(1, 1, tabs[t].cols, tabs[t].rows, 5, 5, 2, 1 | 2);
        schattiere(tab, 1, 1, tabs[t].cols, 1);
        if (t > 0 && zweiteKopfzeile > 0 && zweiteKopfzeile <= tabs[t].rows)
            schattiere(tab, 1, zweiteKopfzeile, tabs[t].cols, zweiteKopfzeile);
        if (t == 0)
            tab.TAB_SETZE_ZELLE(1, 1, 5, QStringLiteral("Nr."), 1);
        else if (t == 1)
            tab.TAB_SETZE_ZELLE(1, 1, 5, QStringLiteral("Teilbereiche"), 1);
        else
            for (int c = 1; c <= 7; ++c) {
                tab.TAB_SETZE_ZELLE(c, 1, 0, captions[c - 1], 3);
                if (zweiteKopfzeile)
                    tab.TAB_SETZE_ZELLE(c, zweiteKopfzeile, 0, captions[c - 1], 3);
            }
    }
    seite_.DRUCK_SCHRIFTHOEHE = 40;
    doc.WAEHLE_SCHRIFT(ps_.SName, 40, 48, 0);
    return y;
}

// ---- the run ------------------------------------------------------------------------------------

Listenergebnis Ergebnisliste::DRUCKLISTE(const Listenauftrag& auftrag)
{
    Listenergebnis res;
    a_ = auftrag;
    gs_ = gradingSettings(context_);
    ps_ = printSettings(context_);
    ps_.SName = QStringLiteral("ARIAL");
    context_.settings().SName = ps_.SName; // in memory only, for the rest of the run of the program
    gruppen_.clear();
    matrixGruppen_.emplace([this](int g) -> Textzeilen { return gruppe(g, QString()); });
    definitionen_.clear();
    gemeldet_.clear();
    logoDa_.reset();
    zahlen_.reset(gs_.displayNull);
    abbruch_.reset();
    const int lH = zeilenhoehe(ps_.SG2);
    seite_ = pageValues(ps_, ps_.SG2, lH);
    fussY_ = seite_.DRUCK_SEITENHOEHE;
    breite_ = seite_.DRUCK_SEITENBREITE;
    y_ = 0;

    auto ende = [&] { abbruch_.reset(); };
    if (!PRUEFGRUPPE(context_, owner_, db_, gs_, a_.zeitraum, a_.teil2) ||
        !PRUEFWICHTUNG(context_, owner_, db_, a_.zeitraum, Wichtungsumfang::teil(a_.teil2)))
        return res;
    doc_ = std::make_shared<AUSGABE>(context_, QStringLiteral("GP"));
    if (!doc_->DOC_DRUCKER_DIALOG(owner_, 1022, nullptr) || !doc_->DOC_DRUCKEN_TRUE()) {
        ende();
        return res;
    }
    if (seitenweise)
        doc_->streamPages();
    const QList<int> liste = a_.einzeln ? QList<int>{a_.recno} : a_.liste;
    // Candidates that cannot be printed are told in one box when the run ends, not one box each.
    std::vector<NichtDruckbar> ohnePunkte;
    std::unique_ptr<Tabelle> t = db_.open(QStringLiteral("PRUEFUNG"));
    if (t) {
        if (a_.einzeln) {
            doc_->DOC_FUSSZEILEN_MODUS();
            doc_->WAEHLE_SCHRIFT(ps_.SName, seite_.DRUCK_SCHRIFTHOEHE, 48, 0);
            doc_->TXT_GERICHTET(fussY_, 2, QStringLiteral("Seite %s von %g"));
        }
        doc_->DOC_SEITEN_MODUS();
        try {
            // The windows stay alive and a cancel is heard: pending events are let in before the
            // first candidate and then once 50 ms have passed, not after every candidate.
            QElapsedTimer seitEreignissen;
            for (int i = 0; i < liste.size(); ++i) {
                if (i == 0 || seitEreignissen.hasExpired(50)) {
                    context_.ui().processEvents();
                    seitEreignissen.start();
                }
                if (nachEreignissen)
                    nachEreignissen(i + 1);
                const int rec = liste[i];
                const bool erreichbar = t->goTo(rec);
                if (!a_.einzeln && erreichbar) {
                    const QString grp =
                        t->text(a_.teil2 ? QStringLiteral("PGRP_G") : QStringLiteral("PGRP"));
                    const QString jahr =
                        t->text(a_.teil2 ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR"));
                    if ((!a_.gruppe.trimmed().isEmpty() && wert(a_.gruppe) != wert(grp)) ||
                        jahr != a_.zeitraum) {
                        res.abgearbeitet = i + 1;
                        continue;
                    }
                }
                if (abbruch_.requested())
                    break;
                const QString pp =
                    erreichbar ? t->text(a_.teil2 ? QStringLiteral("PP_G") : QStringLiteral("PP"))
                               : QString();
                if (!erreichbar || wert(pp) <= 0) {
                    // A deleted record cannot be reached: the table may still stand on another
                    // record, so its fields are not read.
                    auto feld = [&](const QString& f) {
                        return erreichbar ? t->text(f).trimmed() : QString();
                    };
                    ohnePunkte.push_back(
                        {feld(QStringLiteral("NAME")), feld(QStringLiteral("AVNR")), rec});
                    res.abgearbeitet = i + 1;
                    continue;
                }
                if (a_.teil2 && !pruefeTeil2(*t)) {
                    res.abgearbeitet = i + 1;
                    continue;
                }
                // Only a candidate that is printed counts.
                ++res.gedruckt;
                kandidat(*t);
                res.abgearbeitet = i + 1;
            }
        } catch (const std::exception&) {
            res.fehler = true;
        }
        satz_ = nullptr;
        t.reset();
    }
    if (!ohnePunkte.empty())
        context_.ui().information(owner_, QStringLiteral("Hinweis"), nichtDruckbarText(ohnePunkte));
    res.abgebrochen = abbruch_.requested();
    if (res.fehler) {
        context_.ui().error(
            owner_, QStringLiteral("Fehler"),
            QStringLiteral("Beim Aufbau der Ergebnis-Liste ist ein Fehler aufgetreten.") + kCrLf +
                QStringLiteral("Es wird nichts ausgegeben."));
    } else if (abbruch_.requested()) {
        context_.ui().information(nullptr, QStringLiteral("Abbruch"),
                                  QStringLiteral("Druckvorgang abgebrochen"));
    } else if (liste.size() >= 2) {
        context_.ui().information(owner_, QStringLiteral("Hinweis"),
                                  QString::number(res.gedruckt) + QStringLiteral(" Berichte von ") +
                                      QString::number(res.abgearbeitet) +
                                      QStringLiteral(" ausgegeben."));
    }
    if (!res.fehler && !abbruch_.requested() && res.gedruckt > 0)
        res.ausgegeben = doc_->DOC_VERARBEITEN();
    doc_.reset();
    ende();
    return res;
}

// One group's (Teil 1) or examination area's (Teil 2) block of the list, step by step: the
// table of tasks and examiner points, the oral rows, the weighting, the rows of an area kept
// from an earlier attempt and the closing result row. It writes the group's sums for the
// summary into the list's `summen_`.
class Ergebnisliste::Gruppenblock
{
  public:
    Gruppenblock(Ergebnisliste& l, Tabelle& t, int g)
        : l_(l), y_(l.y_), g_(g), teil2_(l.a_.teil2), nurZ_(l.a_.nurZusammenfassung),
          satz_(t.text(QStringLiteral("G") + QString::number(g) +
                       (teil2_ ? QStringLiteral("_G") : QString()))),
          flags_(slice(satz_, 64, 2)), hatT_(flags_.contains(QLatin1Char('T'))),
          uebernommen_(teil2_ && slice(l.uebernahme_, g, 1) == QLatin1String("1")),
          apr_(l.gruppe(g, l.vo_)), gewicht_(roundCommercial(zellwert(apr_, 8, 3), 5)),
          anzahl_(static_cast<int>(zellwert(apr_, 7, 3))),
          ain_(LIESDATEN(satz_, uebernommen_ && l.ggw_.trimmed().isEmpty())),
          aout_(RECHNEARRAY(ain_, apr_, teil2_, uebernommen_)),
          sum_(l.summen_[static_cast<size_t>(g - 1)])
    {
        lFlags_ = flags_.size();
        while (lFlags_ > 0 && flags_[lFlags_ - 1] == QLatin1Char(' '))
            --lFlags_;
        if (g == 1)
            l.gewichtKundenauftrag_ = gewicht_;
    }

    void drucke()
    {
        if (!nurZ_)
            tabelle();
        sum_ = {e(25), e(26), e(22), e(23), e(24)};
        y_ += 50;
        klein();
        if (hatT_) {
            if (!nurZ_ && !uebernommen_)
                muendlich();
            sum_ = {e(48), e(49), e(45), e(46), e(47)};
        }
        sum_[0] = roundCommercial(sum_[0] * gewicht_ / 100, 3);
        sum_[1] = roundCommercial(sum_[1] * gewicht_ / 100, 3);
        if (uebernommen_)
            uebernahme();
        if (!nurZ_)
            ergebniszeile();
        y_ += 50;
        if (y_ + 500 >= l_.fussY_)
            y_ = l_.neueSeite();
    }

  private:
    Ergebnisliste& l_;
    int& y_; // the list's current line
    const int g_;
    const bool teil2_, nurZ_;
    const QString satz_;  // the group's packed field G<g> / G<g>_G
    const QString flags_; // its two flags (oral parts)
    int lFlags_ = 0;      // their length without trailing blanks
    const bool hatT_;
    const bool uebernommen_; // a Teil-2 area kept from an earlier attempt
    const Textzeilen& apr_;
    const double gewicht_;
    const int anzahl_; // task lines
    const Gruppenpunkte ain_;
    const Seitenergebnis aout_;
    std::array<double, 5>& sum_;

    double e(int i) const { return aout_(i); }
    void klein() { l_.font(l_.ps_.SG2, false); }
    void fett40() { l_.font(40, true); }
    void text(int x1, int x2, int y, int align, const QString& s) { l_.text(x1, x2, y, align, s); }
    QString nt(double v, int decimals = 0) const { return l_.nt(v, decimals); }
    QString nt(const QString& v, int decimals = 0) const { return l_.nt(v, decimals); }
    void pruefer(int k, int y, const QString& s)
    {
        text(prueferX1(k), prueferX1(k) + 130, y, 3, s);
    }
    void psum(int y, const QString& s) { text(kPSumX1, kPSumX2, y, 3, s); }
    void proz(int y, const QString& s) { text(kProzX1, kProzX2, y, 3, s); }
    void gew(int y, const QString& s, int x2 = 780) { text(kGewX1, x2, y, 3, s); }
    void label(int y, const QString& s) { text(kTitelX1, kTitelX2, y, 2, s); }

    // The grid with the task lines, the examiner points per task and the written average.
    void tabelle()
    {
        if (y_ + 50 * anzahl_ + 100 * lFlags_ + 300 >= l_.fussY_)
            y_ = l_.neueSeite();
        const QString titel = teil2_ && g_ == 1 ? l_.matrix_(10, 1) : l_.matrix_(2 * g_ - 1, 1);
        const int zeilen = uebernommen_ ? 0 : anzahl_ + (teil2_ && g_ == 1 ? 1 : 0);
        l_.TABELLE(*l_.doc_, y_, titel, zeilen, uebernommen_ ? QStringLiteral("  ") : flags_,
                   teil2_, hatT_ || g_ == 1);
        klein();
        if (uebernommen_)
            return;
        for (int i = 1; i <= anzahl_; ++i) {
            const int y = y_ + 50 * i;
            text(kNrX1, kNrX2, y, 1, zelltext(apr_, i, 1));
            text(kTitelX1, kTitelX2, y, 1, zelltext(apr_, i, 2));
            gew(y, nt(zelltext(apr_, i, 3)), 770);
        }
        fett40();
        y_ += 50;
        for (int r = 1; r <= std::min(anzahl_, 5); ++r) {
            for (int k = 1; k <= 3; ++k)
                pruefer(k, y_, ain_.punkte[static_cast<size_t>(3 * r - 3 + k - 1)]);
            psum(y_, nt(e(r)));
            proz(y_, nt(e(13 + r)));
            y_ += 50;
        }
        if (anzahl_ >= 2)
            schnittSchriftlich();
        else
            y_ -= 50;
    }

    // "gw.Schnitt je Prüfer S" and, for the Kundenauftrag, the same on the ESCAPE scale.
    void schnittSchriftlich()
    {
        y_ += 50;
        label(y_, QStringLiteral("gw.Schnitt je Prüfer S"));
        gew(y_, nt(zelltext(apr_, 6, 3)));
        for (int k = 1; k <= 3; ++k)
            pruefer(k, y_, nt(e(21 + k), 2));
        psum(y_, nt(e(25), 2));
        proz(y_, nt(e(26)));
        if (teil2_ && g_ != 1) {
            text(kMarkeX1, 1650, y_, 1, QStringLiteral("*S"));
        } else if (teil2_) {
            klein();
            text(kMarkeX1, 1750, y_, 1,
                 QStringLiteral("*S ") + nt(zelltext(apr_, 6, 3)) + QStringLiteral("%"));
            const double s = zellwert(apr_, 6, 3);
            label(y_ + 50, QStringLiteral("dto. Eingabe ESCAPE S"));
            gew(y_ + 50, QStringLiteral("100"));
            for (int k = 1; k <= 3; ++k)
                pruefer(k, y_ + 50, nt(divOrZero(e(21 + k), s) * 100, 2));
            text(kMarkeX1, 1750, y_ + 50, 1, QStringLiteral("*S 100%"));
        } else if (!hatT_) {
            text(kMarkeX1, 1650, y_, 3, QStringLiteral("*S"));
        }
    }

    // The oral rows (Fachgespräch, oral supplement, situative talk) and the combined average.
    void muendlich()
    {
        if (teil2_) {
            if (g_ == 1) {
                text(kTitelX1, kTitelX2, y_ + 50, 1, QStringLiteral("Fachgespräch"));
                y_ += 50;
            } else {
                text(kTitelX1, kTitelX2, y_, 1, QStringLiteral("mündl.Ergänzungsprüfung"));
            }
        } else {
            text(kTitelX1, kTitelX2, y_, 1, QStringLiteral("situative Gesprächsphase"));
        }
        if (flags_.left(1) == QLatin1String("T") || g_ == 1) {
            y_ += 50;
            gew(y_, nt(zelltext(apr_, 6, 1)));
            if (teil2_)
                text(kMarkeX1, 1650, y_, 1, QStringLiteral("*M"));
            fett40();
            if (g_ == 1)
                gew(y_, nt(zelltext(apr_, 9, 1)));
            for (int k = 1; k <= 3; ++k)
                pruefer(k, y_, ain_.punkte[static_cast<size_t>(15 + k - 1)]);
            psum(y_, nt(e(6)));
            proz(y_, nt(e(27)));
        }
        klein();
        if (flags_.mid(1, 1) == QLatin1String("T")) {
            y_ += 50;
            gew(y_, nt(zelltext(apr_, 7, 1)));
            fett40();
            for (int k = 1; k <= 3; ++k)
                pruefer(k, y_, ain_.punkte[static_cast<size_t>(18 + k - 1)]);
            psum(y_, nt(e(7)));
            proz(y_, nt(e(28)));
        }
        fett40();
        y_ += 50;
        if (!teil2_)
            summenTeil1();
        label(y_, QStringLiteral("gw.Schnitt je Prüfer S+M"));
        for (int k = 1; k <= 3; ++k)
            pruefer(k, y_, nt(e(44 + k), 2));
        psum(y_, nt(e(48), 2));
        proz(y_, nt(e(49)));
        if (!teil2_)
            text(kMarkeX1, 1650, y_, 3, QStringLiteral("*S"));
        y_ += 50;
    }

    // Teil 1: the sums of the oral part, of written and oral together and the adjusted sum.
    void summenTeil1()
    {
        const QString digits = formatPlain(roundCommercial(e(50), 2)).remove(QLatin1Char(','));
        const struct {
            QString label;
            QString gewicht;
            int p, s, x;
            bool zwei;
        } rows[] = {
            {QStringLiteral("Summe M"), nt(e(50)), 11, 20, 29, false},
            {QStringLiteral("gw.Schnitt je Prüfer M"), QString(), 30, 33, 34, true},
            {QStringLiteral("Summe S+M"), nt(e(50) + zellwert(apr_, 6, 3)), 35, 38, 39, true},
            {QStringLiteral("Summe bereinigt /1,") + digits, QString(), 40, 43, 44, false},
        };
        for (const auto& row : rows) {
            label(y_, row.label);
            if (!row.gewicht.isNull())
                gew(y_, row.gewicht);
            const int d = row.zwei ? 2 : 0;
            for (int k = 0; k < 3; ++k)
                pruefer(k + 1, y_, nt(e(row.p + k), d));
            psum(y_, nt(e(row.s), d));
            proz(y_, nt(e(row.x)));
            y_ += 50;
        }
    }

    // One row of values of a kept area (printed unless only the summary is wanted).
    void zeile(const QString& titel, const std::array<double, 3>& v, int d, bool mitDrittel)
    {
        if (nurZ_)
            return;
        l_.font(40, false);
        label(y_, titel);
        fett40();
        double s = 0;
        for (int k = 0; k < 3; ++k) {
            pruefer(k + 1, y_, nt(v[static_cast<size_t>(k)], d));
            s += v[static_cast<size_t>(k)];
        }
        psum(y_, nt(s, d));
        if (mitDrittel)
            proz(y_, nt(s / 3, d));
        y_ += 50;
    }

    double ggw(int pos) const { return toDouble(slice(l_.ggw_, pos, 7)); }

    // An area kept from an earlier attempt: its stored sums and the values of that attempt.
    void uebernahme()
    {
        auto& sum = sum_;
        const bool ggwDa = !l_.ggw_.trimmed().isEmpty();
        sum[0] = toDouble(slice(satz_, 72, 8));
        sum[1] = roundCommercial(sum[0] / 3, 2);
        if (g_ == 1) {
            if (ggwDa)
                sum[2] = ggw(1), sum[3] = ggw(8), sum[4] = ggw(15);
            zeile(QStringLiteral("ESCAPE Kundenauftrag"), {sum[2], sum[3], sum[4]}, 2, false);
            if (ggwDa)
                sum[2] = ggw(22), sum[3] = ggw(29), sum[4] = ggw(36);
            zeile(QStringLiteral("Fachgespräch"), {sum[2], sum[3], sum[4]}, 0, false);
            // The stored Kundenauftrag sums are already weighted by their share; only the
            // Fachgespräch takes its weight here, as the capture shows a kept area.
            if (ggwDa)
                for (int k = 0; k < 3; ++k)
                    sum[static_cast<size_t>(2 + k)] = roundCommercial(
                        ggw(1 + 7 * k) + sum[static_cast<size_t>(2 + k)] * l_.fgAnteil_, 2);
        } else {
            if (ggwDa) {
                for (int k = 0; k < 3; ++k)
                    sum[static_cast<size_t>(2 + k)] = ggw(21 * g_ + 1 + 7 * k);
                zeile(QStringLiteral("Werte vorherige Prüfung"), {sum[2], sum[3], sum[4]}, 0, true);
            }
            if (hatT_) {
                std::array<double, 3> m{};
                for (int k = 0; k < 3; ++k) {
                    m[static_cast<size_t>(k)] = ain_.wert(16 + k);
                    sum[static_cast<size_t>(2 + k)] = roundCommercial(
                        (sum[static_cast<size_t>(2 + k)] * 2 + m[static_cast<size_t>(k)]) / 3, 2);
                }
                zeile(QStringLiteral("mündlich"), m, 0, false);
            }
        }
    }

    // "Gruppe bewertet ..%" with the weighted sum and percentage.
    void ergebniszeile()
    {
        fett40();
        const QString w =
            teil2_ && g_ == 4 && l_.wiso_ ? QString() : formatPlain(roundCommercial(gewicht_, 3));
        text(kTitelX1, kTitelX2, y_, 1,
             QStringLiteral("Gruppe bewertet ") + w + QStringLiteral("%"));
        psum(y_, nt(roundCommercial(sum_[0], 2)));
        proz(y_, nt(roundCommercial(sum_[1], 2)));
        if (uebernommen_ && (g_ == 1 || hatT_))
            for (int k = 1; k <= 3; ++k)
                pruefer(k, y_, nt(sum_[static_cast<size_t>(1 + k)]));
        y_ += 50;
    }
};

void Ergebnisliste::kandidat(Tabelle& t)
{
    satz_ = &t;
    kopf_ = kopfVon(t);
    y_ = seiteMitKopf(*doc_, true, &kopf_);
    font(seite_.DRUCK_SCHRIFTHOEHE, true);
    summen_ = {};
    vo_ = t.text(QStringLiteral("VERSION")).trimmed();
    if (a_.teil2)
        uebernahme_ = t.text(QStringLiteral("G5_G")).left(4);
    else
        wiso_ = false;
    ggw_ = t.text(QStringLiteral("GGW_G"));
    // The matrix takes its group definitions from the run's cache (installation's trade area,
    // current regulation); the blocks take those of the record's regulation.
    matrix_ = AUSGABEWERTE(t, a_.teil2, *matrixGruppen_, gs_);
    if (matrix_.empty())
        matrix_ = Matrixwerte::leer(a_.teil2 ? 13 : 11);
    const int groups = a_.teil2 ? 4 : 5;
    for (int g = 1; g <= groups; ++g)
        Gruppenblock(*this, t, g).drucke();
    zusammenfassung(t);
    if (!a_.teil2)
        teil1Schreiben(t);
}

void Ergebnisliste::zusammenfassung(Tabelle& t)
{
    const bool teil2 = a_.teil2;
    const int groups = teil2 ? 4 : 5;
    const int lH = zeilenhoehe(ps_.SG2);
    auto m = [&](int r, int c) { return matrix_(r, c); };
    auto zz = [&](int x1, int x2, int y, const QString& s) { text(x1, x2, y, 1, s); };
    auto rg = [&](int g) { return teil2 && g == 1 ? 10 : 2 * g; };
    auto tg = [&](int g) { return teil2 && g == 1 ? 10 : 2 * g - 1; };
    const QString t2 = formatPlain(gs_.wichtungT2);
    const QString t1 = formatPlain(gs_.wichtungT1);

    if (y_ + 600 >= fussY_)
        y_ = neueSeite();
    font(ps_.SG2, true);
    zz(0, 1200, y_, QStringLiteral("Zusammenfassung und Benotung"));
    y_ += 2 * lH;
    const struct {
        int x1, x2;
        const char* s;
    } head[] = {{550, 670, "P1"},          {680, 800, "P2"},         {810, 930, "P3"},
                {1000, 1195, "bw.Punkte"}, {1200, 1395, "max.Pkt."}, {1400, 1595, "Bew.%"},
                {1600, 1795, "Note"}};
    for (const auto& h : head)
        zz(h.x1, h.x2, y_, QString::fromUtf8(h.s));
    for (int g = 1; g <= groups; ++g) {
        const int y = y_ + 50 * g;
        const auto& s = summen_[static_cast<size_t>(g - 1)];
        if (!(teil2 && g == 4 && wiso_))
            zz(0, 540, y, nt(m(rg(g), 16)) + QStringLiteral(" % ") + m(tg(g), 1));
        if (teil2 && g == 2)
            doc_->GDI_LINE(0, y_ + 90, kRechts, y_ + 90);
        for (int k = 0; k < 3; ++k)
            zz(550 + 130 * k, 670 + 130 * k, y, nt(s[static_cast<size_t>(2 + k)]));
    }
    for (int g = 1; g <= groups; ++g) {
        const int y = y_ + 50 * g;
        if (teil2 && g == 4 && wiso_)
            matrix_.setzeText(8, 16, QStringLiteral("0"));
        const auto& s = summen_[static_cast<size_t>(g - 1)];
        zz(1000, 1195, y, nt(roundCommercial(s[0], 2)));
        zz(1200, 1395, y, nt(toDouble(m(rg(g), 16)) * 3));
        zz(1400, 1595, y, nt(m(rg(g), 12), 2));
        zz(1600, 1795, y, m(rg(g), 13));
        if (teil2 && g == 4) {
            y_ += 50;
            const int yb = y_ + 200;
            zz(0, 540, yb, QStringLiteral("Summe Block 2"));
            zz(1000, 1195, yb, nt(m(9, 5), 3));
            zz(1200, 1395, yb, nt(toDouble(m(9, 16)) * 3));
            zz(1400, 1595, yb, nt(m(9, 12), 2));
            zz(1600, 1795, yb, m(9, 13));
        }
    }
    y_ += teil2 ? 250 : 300;
    y_ += 10;
    doc_->GDI_LINE(0, y_, kRechts, y_);
    y_ += 10;
    summen_ = {};
    if (teil2) {
        zz(160, 995, y_, QStringLiteral("Summe bew.Punkte KA + Block2 "));
        zz(1000, 1195, y_, nt(m(11, 10), 3));
    } else {
        zz(160, 995, y_,
           QStringLiteral("Summe bew.Punkte ") + nt(m(11, 11)) + QStringLiteral("/ % / Note"));
        zz(1000, 1195, y_, nt(m(11, 10), 2));
    }
    zz(1200, 1395, y_, nt(m(11, 11)));
    zz(1400, 1595, y_, nt(m(11, 12), 2));
    zz(1600, 1795, y_, m(11, 13));
    const double f = wiso_ ? 0.9 : 1.0;
    const QString pp = t.text(QStringLiteral("PP"));
    if (teil2) {
        y_ += 50;
        zz(160, 1400, y_,
           QStringLiteral("Wichtung KA + Block2  (") + nt(m(10, 12), 2) + QStringLiteral(" x ") +
               nt(m(10, 16)) + QStringLiteral(" / ") + t2 + QStringLiteral(")") +
               QStringLiteral(" + (") + nt(m(9, 12), 2) + QStringLiteral(" x ") +
               nt(gs_.wichtungT2 - toDouble(m(10, 16))) + QStringLiteral(" / ") + t2 +
               QStringLiteral(") = "));
        if (wiso_)
            zz(1200, 1395, y_, QStringLiteral("(") + nt(m(11, 5), 2) + QStringLiteral(")"));
        zz(1400, 1500, y_, nt(toDouble(m(9, 4)) + toDouble(m(11, 5)), 2));
        y_ += 50;
        zz(160, 995, y_, QStringLiteral("Anrechnung zur Gesellenprüfung "));
        QString s = nt(m(11, 3), 2) + QStringLiteral(" bei ") + t2 + QStringLiteral(" %");
        if (wiso_)
            s +=
                QStringLiteral(" > (") + nt(m(11, 4)) + QStringLiteral(" / 0,9) weil WiSo befreit");
        zz(1000, 1800, y_, s);
        y_ += 50;
        zz(160, 995, y_, QStringLiteral("Anrechnung zur Gesellenprüfung aus Teil 1 "));
        s = nt(toDouble(pp) / f, 2) + QStringLiteral(" bei ") + t1 + QStringLiteral(" %");
        if (wiso_)
            s += QStringLiteral(" > (") + nt(pp) + QStringLiteral(" / 0,9) weil WiSo befreit");
        zz(1000, 1800, y_, s);
    } else {
        y_ += 50;
        zz(160, 995, y_, QStringLiteral("Anrechnung zur Gesellenprüfung "));
        zz(1000, 1400, y_,
           nt(m(11, 3), 2) + QStringLiteral(" Punkte bei ") + nt(toDouble(m(11, 2)) * 100, 1) +
               QStringLiteral(" %"));
        return;
    }

    if (y_ + 100 >= fussY_)
        y_ = neueSeite();
    font(ps_.SG2, true);
    y_ += 50;
    zz(160, 995, y_, QStringLiteral("Gesamtergebnis der Gesellenprüfung "));
    zz(1000, 1400, y_, nt(m(13, 12), 2) + QStringLiteral(" bei 100 %"));
    y_ += 50;
    const QString note = m(13, 13);
    zz(160, 995, y_, QStringLiteral("Gesamt-Note der Gesellenprüfung "));
    zz(1000, 1400, y_, note);
    if (t.text(QStringLiteral("OK")) != QLatin1String("T") && toDouble(note) < 5) {
        y_ += 50;
        doc_->TXT_GERICHTET(
            y_, 3,
            QStringLiteral("obwohl Gesamtnote ") + note +
                QStringLiteral(" ist die Prüfung nicht bestanden, siehe Folgetext."));
    }
    y_ += 50;
    // The verdict on the values the matrix decided on: the points and maxima of the current
    // attempt, mapped as the Teil-2 capture maps its panel (ergebniswerteDesVersuchs).
    ErgebnisOptionen o;
    o.quiet = true;
    o.wisoBefreit = wiso_;
    o.wichtungKundenauftrag = gewichtKundenauftrag_;
    o.displayNull = gs_.displayNull;
    const QString urteil = ERGEBNIS(context_, owner_, matrix_.ergebniswerte, o).text;
    // Every line of the verdict is printed, wrapped between words at 100 characters as the
    // report's texts are; the wrapped lines count in the page-break test.
    const QStringList zeilen = umbrechen(urteil, 100);
    if (y_ + 50 * zeilen.size() >= fussY_)
        y_ = neueSeite();
    font(ps_.SG2, true);
    y_ += 50;
    for (int i = 0; i < zeilen.size(); ++i)
        doc_->TXT_GERICHTET(y_ + 50 * (i + 1), 1, zeilen[i]);
    y_ += 50 * zeilen.size();
}

void Ergebnisliste::teil1Schreiben(Tabelle& t)
{
    const QString g5 = t.text(QStringLiteral("G5_G"));
    if (!a_.schreiben && !slice(g5, 66, 100).trimmed().isEmpty())
        return;
    const QString prozent = nt(matrix_(11, 12));
    const QString gewicht = formatFixed(gs_.wichtungT1, 0, 3);
    // Computed from the record as it is stored under the lock, so a change another workstation
    // made meanwhile to the first 65 characters is kept.
    t.modify(QStringLiteral("G5_G"), [&](const Satz& now) -> std::optional<QString> {
        const QString kopf = now.text(QStringLiteral("G5_G")).left(65).leftJustified(65);
        return kopf + gewicht + now.text(QStringLiteral("PP")).trimmed().rightJustified(7) +
               QLatin1Char(' ') + prozent;
    });
}

} // namespace edk::printing
