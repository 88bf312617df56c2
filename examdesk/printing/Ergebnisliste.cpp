#include "examdesk/printing/Ergebnisliste.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Kastenliste.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/DOC_TABELLE.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Tabellenzugang.h"
#include "common/grading/Wichtung.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/grading/Zahl.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <stdexcept>

namespace edk::printing
{

namespace
{

double wert(const QString& s)
{
    return toDouble(s);
}

} // namespace

QString nichtDruckbarText(RunContext& context, QWidget* owner,
                          const std::vector<NichtDruckbar>& kandidaten)
{
    QStringList zeilen;
    if (kandidaten.size() == 1) {
        const NichtDruckbar& k = kandidaten.front();
        zeilen << QStringLiteral("Die Ergebnis-Liste für den Prüfling") << k.name
               << QStringLiteral("AVNR. >") + k.avnr
               << QStringLiteral("Satz >") + QString::number(k.satz);
    } else {
        const QString anzahl = QString::number(kandidaten.size());
        QStringList namen;
        for (const NichtDruckbar& k : kandidaten)
            namen << k.name + QStringLiteral("  AVNR. >") + k.avnr + QStringLiteral("  Satz >") +
                         QString::number(k.satz);
        zeilen << QStringLiteral("Die Ergebnis-Liste für die ") + anzahl +
                      QStringLiteral(" Prüflinge")
               << kastenListe(context, owner, QStringLiteral("Ergebnisliste"),
                              QStringLiteral("Die Ergebnis-Liste für diese ") + anzahl +
                                  QStringLiteral(" Prüflinge kann nicht gedruckt werden:"),
                              namen);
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

void schattiere(DOC_TABELLE& t, int c1, int r1, int c2, int r2, int zweiteZeile)
{
    t.WAEHLE_FARBE(11);
    t.WAEHLE_FARB_PINSEL();
    t.WAEHLE_FARBE(7);
    t.TAB_RAHMEN(c1, r1, c2, r2, 5, 5, 2, 1 | 16);
    if (zweiteZeile > 0)
        t.TAB_RAHMEN(c1, zweiteZeile, c2, zweiteZeile, 5, 5, 2, 1 | 16);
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
    const QString ordnung = teil2 ? QStringLiteral("INNRG2") : QStringLiteral("INNR");
    QList<int> out;
    auto nimm = [&] {
        if (db.deleted() ||
            (!beruf.isNull() && db.str(QStringLiteral("BERUF")).trimmed() != beruf.trimmed()))
            return;
        if ((ohneErsetzte && db.log(zuFeld)) || (auch && !auch(db)))
            return;
        out << static_cast<int>(db.recno());
    };
    // The period's records in exam-number order: without that order (missing, refused, or
    // unreadable part-way) no list is made, rather than one that lacks records.
    const tables::Ordnungen orders = tables::ordnungenAnhaengen(context, db, {ordnung});
    const tables::Suche s = tables::durchlaufe(
        db, orders, ordnung, period, [&](tables::Db& d) { return d.str(jahrFeld) == period; },
        [&](tables::Db&) { nimm(); });
    // Why the order could not be used, read while the table is open.
    const QString warum = tables::ordnungFehltText(s, db, orders, ordnung);
    db.closeUnchanged();
    context.runTables().SERVER_PRUEFUNG.reset();
    if (s == tables::Suche::OrdnungFehlt) {
        tables::ordnungFehltMelden(context, nullptr, warum, tables::listeNichtErstellt());
        return std::nullopt;
    }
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

// ---- the run ------------------------------------------------------------------------------------

Listenergebnis Ergebnisliste::DRUCKLISTE(const Listenauftrag& auftrag)
{
    Listenergebnis res;
    a_ = auftrag;
    gs_ = gradingSettings(context_);
    gruppen_.clear();
    matrixGruppen_.emplace([this](int g) -> Textzeilen { return gruppe(g, QString()); });
    definitionen_.clear();
    gemeldet_.clear();
    logoDa_.reset();
    zahlen_.reset(gs_.displayNull);
    abbruch_.reset();
    y_ = 0;

    auto ende = [&] { abbruch_.reset(); };
    if (!a_.einzeln && a_.liste.isEmpty()) {
        keinerGefunden();
        return res;
    }
    if (!PRUEFGRUPPE(context_, owner_, db_, gs_, a_.zeitraum, a_.teil2) ||
        !PRUEFWICHTUNG(context_, owner_, db_, a_.zeitraum, Wichtungsumfang::teil(a_.teil2)))
        return res;
    doc_ = std::make_shared<AUSGABE>(context_, QStringLiteral("GP"));
    if (!doc_->DOC_DRUCKER_DIALOG(owner_, 1022, nullptr) || !doc_->DOC_DRUCKEN_TRUE()) {
        ende();
        return res;
    }
    // The page set-up as the print dialog leaves it ("Eigenschaften..." may have changed it).
    ps_ = listPrintSettings(context_, kSpaltenBreite);
    context_.settings().SName = ps_.SName; // in memory only, for the rest of the run of the program
    seite_ = pageValues(ps_, ps_.SG2, lineHeight(ps_.SG2));
    fussY_ = seite_.DRUCK_SEITENHOEHE;
    breite_ = seite_.DRUCK_SEITENBREITE;
    if (seitenweise)
        doc_->streamPages();
    const QList<int> liste = a_.einzeln ? QList<int>{a_.recno} : a_.liste;
    // Candidates that cannot be printed are told in one box when the run ends, not one box each.
    std::vector<NichtDruckbar> ohnePunkte;
    QString unlesbar; // why a candidate of the list could not be read: nothing is printed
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
                // A deleted record is named below; one that cannot be read ends the run.
                if (!erreichbar && !(unlesbar = t->lesefehler()).isEmpty())
                    break;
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
                // A Teil-2 definition that cannot grade the candidate has been told once for
                // the run, with every candidate it leaves out: nothing more is said of them.
                if (a_.teil2 && erreichbar && !pruefeTeil2(*t)) {
                    res.abgearbeitet = i + 1;
                    continue;
                }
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
                if (a_.teil2)
                    wichtungVergleichen(*t);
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
    if (!unlesbar.isEmpty()) {
        // A list without a candidate it could not read is no list: nothing goes out.
        tables::ordnungFehltMelden(context_, owner_, unlesbar, tables::druckNichtErstellt());
        doc_.reset();
        ende();
        return res;
    }
    if (!ohnePunkte.empty())
        context_.ui().information(owner_, QStringLiteral("Hinweis"),
                                  nichtDruckbarText(context_, owner_, ohnePunkte));
    res.abgebrochen = abbruch_.requested();
    if (res.fehler) {
        context_.ui().error(
            owner_, QStringLiteral("Fehler"),
            QStringLiteral("Beim Aufbau der Ergebnis-Liste ist ein Fehler aufgetreten.") + kCrLf +
                QStringLiteral("Es wird nichts ausgegeben."));
    } else if (abbruch_.requested()) {
        context_.ui().information(nullptr, QStringLiteral("Abbruch"),
                                  QStringLiteral("Druckvorgang abgebrochen"));
    } else if (liste.size() < 2 && res.gedruckt == 0 && gemeldet_.empty() && ohnePunkte.empty()) {
        // The one candidate of the list is not in the period or group chosen.
        keinerGefunden();
    }
    if (!res.fehler && !abbruch_.requested() && res.gedruckt > 0)
        res.ausgegeben = doc_->DOC_VERARBEITEN();
    // The count comes once the output is done (the file written, the printer fed): a run that
    // printed nothing after a box said why gives no count that says it again, and an output
    // that failed has told its own failure.
    if (!res.fehler && !abbruch_.requested() && liste.size() >= 2 &&
        (res.gedruckt > 0 ? res.ausgegeben : gemeldet_.empty() && ohnePunkte.empty())) {
        context_.ui().information(owner_, QStringLiteral("Hinweis"),
                                  QString::number(res.gedruckt) + QStringLiteral(" Berichte von ") +
                                      QString::number(res.abgearbeitet) +
                                      QStringLiteral(" ausgegeben."));
    }
    doc_.reset();
    ende();
    return res;
}

void Ergebnisliste::keinerGefunden()
{
    QString wahl = QStringLiteral("Zeitraum ") + a_.zeitraum;
    if (!a_.gruppe.trimmed().isEmpty())
        wahl += QStringLiteral(", Gruppe ") + a_.gruppe.trimmed();
    context_.ui().information(owner_, QStringLiteral("Hinweis"),
                              QStringLiteral("Für die gewählte Prüfung (") + wahl +
                                  QStringLiteral(") wurde kein Prüfling gefunden !") + kCrLf +
                                  QStringLiteral("Es wird nichts gedruckt."));
}

// One group's (Teil 1) or examination area's (Teil 2) block of the list, step by step: the
// table of tasks and examiner points, the oral rows, the weighting, the rows of an area kept
// from an earlier attempt and the closing result row. It writes the group's sums for the
// summary into the list's `summen_`.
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
        gruppenblock(t, g);
    zusammenfassung(t);
    if (!a_.teil2)
        teil1Schreiben(t);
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
