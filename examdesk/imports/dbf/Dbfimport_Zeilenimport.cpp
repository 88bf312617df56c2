/*
 * Appends chosen records of a source table to a target table row by row and notes what became of
 * them in the run's protocol. lauf fixes the order: source values into memory, target opened,
 * fields matched, predecessors found, source closed, then the rows and the closing step. The
 * per-row vectors share one index, the row's place in the chosen list, while messages count from
 * 1. neuVon_ carries results from row to row, so that a repeat can link to the record its
 * predecessor received. A step that returns false ends the run.
 */
#include "examdesk/imports/dbf/Dbfimport_Zeilenimport.h"

#include "examdesk/imports/Gelistete_Saetze.h"
#include "examdesk/imports/dbf/Dbfimport_Ketten.h"
#include "examdesk/imports/dbf/Dbfimport_Laufzustand.h"
#include "examdesk/imports/dbf/Dbfimport_Rueckweg.h"
#include "examdesk/imports/dbf/Dbfimport_Werte.h"
#include "examdesk/imports/dbf/Dbfimport_Zeilensaetze.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Importzeile.h"
#include "common/grading/Erfassungsregeln.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Quelltexte.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Kontext.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <algorithm>

namespace edk::imports::dbflauf
{

Zeilenimport::Zeilenimport(Lauf& lauf) : l_(lauf), context_(lauf.context_), in_(lauf.in) {}

Zeilenimport::~Zeilenimport()
{
    // The table goes first, because it may still have the working index attached when that file is
    // removed.
    t_.reset();
    if (!arbeitsIndex_.isEmpty())
        context_.engine().removeIndexFile(arbeitsIndex_);
}

bool Zeilenimport::lauf()
{
    // Every chosen source record is read before the first write.
    std::unique_ptr<tables::Db> q = quelleOeffnen();
    if (!q || !quelleLesen(*q))
        return false;
    l_.r.gefunden = int(saetze_.size());
    angehaengt_.assign(saetze_.size(), 0);
    if (!(in_.leeren ? neueTabelleOeffnen() : zielOeffnen()))
        return false;
    // This has to come before vorgaengerLesen, which reads VRECNO as the target's field takes it
    // and so needs ziele_. The source is still open at this point because the chains and the
    // identities of predecessors that were not chosen are read from it.
    zielFelderSuchen();
    const bool vorgaengerGelesen = vorgaengerLesen(*q);
    q->closeUnchanged(); // only read
    if (!vorgaengerGelesen)
        return false;
    nummern_ = std::make_unique<tables::Pruefnummern>(t_.get());
    Laufsperre laufsperre(t_.get());
    l_.sperre = &laufsperre;
    // Declared after laufsperre and therefore destroyed before it: l_.sperre is back to null on
    // every way out before the lock object it points to is gone.
    const struct Ende {
        Laufsperre*& s;
        ~Ende() { s = nullptr; }
    } ende{l_.sperre};
    if (!l_.schreiben(QStringLiteral("Die Datenbank ") + l_.ziel + QStringLiteral(" enthält ") +
                      QString::number(t_->recordCount()) + QStringLiteral(" Datensätze.") + kCrLf))
        return false;
    // A predecessor has to go in before its repeat, since vorgaenger can only find it in neuVon_
    // once its own row is done.
    folge_ = einfuegeFolge(quellSatz_, vorSatz_);
    if (in_.kandidaten)
        kettenPruefen();
    // Rows may go in out of list order, but each keeps its number from the list: index 0 is named
    // as Datensatz 1 whenever its turn comes.
    for (const size_t k : folge_)
        if (!zeile(int(k + 1), entpacken(qs_, saetze_[k])))
            return false;
    return abschliessen();
}

std::unique_ptr<tables::Db> Zeilenimport::quelleOeffnen()
{
    std::unique_ptr<tables::Db> q =
        context_.engine().open(in_.datei, tables::Share::Exclusive, true);
    if (!q || !q->isOpen()) {
        quelleUnlesbar();
        return nullptr;
    }
    return q;
}

void Zeilenimport::quelleUnlesbar()
{
    context_.ui().error(l_.w, QStringLiteral("Fehler"),
                        QStringLiteral("Datei ") + l_.quelle +
                            QStringLiteral(" konnte nicht eingelesen werden !"));
}

// Adds one entry per chosen row to unlesbar_, quellSatz_, kette_ and saetze_. They must grow
// together, because the later steps use one index for all of them.
bool Zeilenimport::quelleLesen(tables::Db& q)
{
    qs_ = q.structure();
    // With a repeated field name the first position stays, so quellWert reads the first field of
    // that name.
    for (size_t k = 0; k < qs_.size(); ++k)
        if (const QString n = qs_[k].name.toUpper(); !stelle_.contains(n))
            stelle_.insert(n, int(k));
    for (const bool teil2 : {false, true})
        for (const QString& feld : gruppenfelder(teil2))
            for (size_t k = 0; k < qs_.size(); ++k)
                if (qs_[k].name.compare(feld, Qt::CaseInsensitive) == 0)
                    gruppenStellen_.emplace_back(feld, k);
    std::vector<int> stellen; // each source field's position, found once
    for (const tables::StructField& f : qs_)
        stellen.push_back(q.fieldPos(f.name));
    // Notes are read as notes: one that cannot be read as written is named.
    const tables::Quelltexte quelltexte(q);
    // The source is read whole and only read: its records come in windows, not one read
    // per record.
    const std::unique_ptr<tables::Db::Pass> pass = q.readPass();
    for (const DbfZeile& z : in_.gewaehlt) {
        if (!q.goTo(z.recno)) {
            quelleUnlesbar();
            return false;
        }
        // The run takes the record that was listed and checked, or nothing.
        if (const QString g = gelisteteSaetzeGeaendert(q, l_.quelle, {&z.stand}); !g.isEmpty()) {
            context_.ui().error(l_.w, QStringLiteral("Fehler"), g);
            return false;
        }
        std::vector<QVariant> werte;
        werte.reserve(qs_.size());
        std::vector<std::pair<size_t, QString>>& unlesbar = unlesbar_.emplace_back();
        for (size_t k = 0; k < qs_.size(); ++k) {
            QString befund;
            QVariant v = qs_[k].type == 'M' ? QVariant(quelltexte.text(qs_[k].name, befund))
                                            : lesen(q, qs_[k], stellen[k]);
            // t points into v, so the finding is formed from the undecoded text first and t must
            // not be used after v is assigned. A finding the note reader already gave is kept
            // rather than replaced.
            if (const QString* t = alsText(v)) {
                // A text the file's code page cannot be told for is held back, both
                // readings named.
                if (const QString b = dbfTextBefund(l_.zeichensatz, *t, l_.leseCodepage);
                    befund.isEmpty() && !b.isEmpty())
                    befund = tables::feldBefund(qs_[k].name, b);
                v = dbfText(*t, l_.leseCodepage, l_.zeichensatz);
            }
            if (!befund.isEmpty())
                unlesbar.emplace_back(k, befund);
            werte.push_back(std::move(v));
        }
        quellSatz_.push_back(z.recno);
        kette_.push_back(
            tables::kettenSchluessel(quellWert(werte, "AVNR"), quellWert(werte, "TINDEX")));
        // Packed only after the chain key has been taken from the decoded values; from here on the
        // row exists as a block and is unpacked again where it is needed.
        saetze_.push_back(packen(qs_, werte));
    }
    return true;
}

// Fills wiederholung_ and vorSatz_ in step with saetze_. VRECNO only decides whether a row is a
// repeat; the predecessor itself comes from the chain. A row with VRECNO 17 is thus a repeat, yet
// its vorSatz_ may be 9, or 0 when the file has no earlier record of its chain.
bool Zeilenimport::vorgaengerLesen(tables::Db& q)
{
    const int v = stelle_.value(QStringLiteral("VRECNO"), -1);
    const std::optional<tables::Ketten> ketten = tables::Ketten::lesen(q);
    if (!ketten) {
        quelleUnlesbar();
        return false;
    }
    for (size_t k = 0; k < saetze_.size(); ++k) {
        const std::vector<QVariant> s = entpacken(qs_, saetze_[k]);
        QVariant wert;
        // A source without VRECNO, a target without that field or a value that does not convert
        // makes the row no repeat.
        const bool zahl =
            v >= 0 && ziele_[size_t(v)] && umwandeln(s[size_t(v)], *ziele_[size_t(v)], wert);
        wiederholung_.push_back(zahl && wert.toDouble() >= 1);
        vorSatz_.push_back(
            wiederholung_.back()
                ? ketten->vorgaenger(quellWert(s, "AVNR"), quellWert(s, "TINDEX"), quellSatz_[k])
                : 0);
    }
    // Only predecessors outside the chosen rows need an identity; chosen ones are found through
    // neuVon_. Several repeats may share one predecessor, which is read once.
    for (const uint32_t vor : vorSatz_) {
        if (!vor || vorKennung_.contains(vor) ||
            std::find(quellSatz_.begin(), quellSatz_.end(), vor) != quellSatz_.end())
            continue;
        QStringList kennung;
        // A deleted record or a number past the end leaves the list empty. It is stored all the
        // same, and vorgaenger then skips the search and reports the predecessor as missing.
        if (vor <= q.recordCount() && q.goTo(vor) && !q.deleted())
            for (const char* f : kSatzKennung)
                kennung << (q.hasField(QString::fromLatin1(f))
                                ? dbfText(q.str(QString::fromLatin1(f)), l_.leseCodepage,
                                          l_.zeichensatz)
                                      .trimmed()
                                : QString());
        vorKennung_.insert(vor, kennung);
    }
    return true;
}

// Works on the temporary table of l_.tausch, so the real target stays untouched until abschliessen
// swaps the two. The duplicate index is built here, which makes its order number 1.
bool Zeilenimport::neueTabelleOeffnen()
{
    if (!l_.tausch.neuesZiel())
        return false;
    t_ = context_.engine().open(l_.tausch.temporaer() + ".DBF", tables::Share::Exclusive);
    if (!t_ || !t_->isOpen() ||
        !t_->createIndex(l_.tausch.temporaer() + QStringLiteral("_X") + indexEndung(context_),
                         l_.doppelSchluessel(), {})) {
        l_.nichtEingelesen();
        return false;
    }
    ordnung_ = 1;
    ordnungDatei_ = l_.tausch.temporaer() + QStringLiteral("_X") + indexEndung(context_);
    return true;
}

bool Zeilenimport::zielOeffnen()
{
    t_ = context_.engine().open(tables::dataPath(context_) + l_.ziel, tables::Share::Shared);
    if (!t_ || !t_->isOpen()) {
        context_.ui().error(l_.w, QStringLiteral("Fehler"),
                            QStringLiteral("Datei-Öffnungs-Fehler") + kCrLf + l_.ziel);
        return false;
    }
    const QString tabelle = in_.kandidaten ? QStringLiteral("PRUEFUNG") : QStringLiteral("PRUEFER");
    // Every index file listed for the table is attached, not just the one for duplicates: an index
    // left out would not receive the keys of the appended records. The order used for the
    // duplicate check is remembered on the way.
    for (const tables::IndexOrder& o : tables::indexOrders()) {
        if (o.table != tabelle)
            continue;
        const QString datei = tables::dataPath(context_) + o.order + indexEndung(context_);
        const int n = t_->attachIndex(datei);
        if (o.order == (in_.kandidaten ? QLatin1String("INAVNR") : QLatin1String("INPRNAME")))
            std::tie(ordnung_, ordnungDatei_) = std::pair(n, datei);
    }
    // Without the data path's order of its duplicate check (missing, or refused at the
    // open) every row would be taken for new: the check goes through an index of the run's
    // own in the temporary folder instead, kept current with the run's appends; where that
    // cannot be built, the run adds nothing and names the index file.
    if (!ordnung_) {
        const QString order =
            in_.kandidaten ? QStringLiteral("INAVNR") : QStringLiteral("INPRNAME");
        // The process id keeps the index files of two running programs apart: process 4120 gets
        // DBFIMP_4120_X plus the index ending. arbeitsIndex_ is set before the build, so the
        // destructor also clears up after a failed one.
        if (!context_.tempFolder().isEmpty()) {
            arbeitsIndex_ = context_.tempFolder() +
                            QStringLiteral("DBFIMP_%1_X").arg(QCoreApplication::applicationPid()) +
                            indexEndung(context_);
            if (t_->createIndex(arbeitsIndex_, l_.doppelSchluessel(), {}))
                std::tie(ordnung_, ordnungDatei_) =
                    std::pair(t_->attachIndex(arbeitsIndex_), arbeitsIndex_);
        }
        if (!ordnung_) {
            t_->closeUnchanged(); // nothing written
            t_.reset();
            context_.ui().error(
                l_.w, QStringLiteral("Fehler"),
                tables::ordnungFehltText(
                    {{}, {{order, tables::dataPath(context_) + order + indexEndung(context_)}}},
                    order));
            return false;
        }
    }
    return true;
}

// ziele_ runs parallel to qs_ and holds null where the target lacks the field. The pointers come
// from ts_, so ts_ must stay unchanged while they are in use.
void Zeilenimport::zielFelderSuchen()
{
    ts_ = t_->structure();
    pruefung_ = tables::Importwerte(ts_, t_->codePage());
    for (const tables::StructField& f : qs_)
        ziele_.push_back(feldIn(ts_, f.name));
}

QString Zeilenimport::quellWert(const std::vector<QVariant>& s, const char* name) const
{
    const int i = stelle_.value(QString::fromLatin1(name).toUpper(), -1);
    return i >= 0 ? s[size_t(i)].toString().trimmed() : QString();
}

QString Zeilenimport::genannt(const std::vector<QVariant>& s, const char* name) const
{
    return gezeigterWert(quellWert(s, name));
}

// True means that the run goes on, not that the row went in: refused and duplicate rows return
// true as well, as long as the protocol can be written. `i` counts from 1, and `k` is the index
// into the per-row vectors.
bool Zeilenimport::zeile(int i, const std::vector<QVariant>& s)
{
    const size_t k = size_t(i - 1);
    // Stored exam numbers that could not be read free none: the run stops at this row,
    // naming the table (the protocol and a box), and writes nothing more.
    if (const QString warum = in_.kandidaten ? nummern_->unlesbar() : QString(); !warum.isEmpty()) {
        (void)l_.schreiben(warum + kCrLf + tables::importAngehalten(i) + kCrLf);
        if (l_.sperre)
            l_.sperre->freigeben(); // the box waits for the user
        tables::ordnungFehltMelden(context_, l_.w, warum, tables::importAngehalten(i));
        return false;
    }
    Befund b = pruefen(i, s, *nummern_);
    // Only a run that replaces the target stops altogether here. When appending to the existing
    // table, the same finding falls through to the refusal below and costs just this row or its
    // chain.
    if (b.punkte && in_.leeren) {
        if (!l_.schreiben(b.text))
            return false;
        // The target is replaced only by every chosen row: it stays as it was.
        l_.nichtEingelesen(kCrLf + QStringLiteral("Datensatz ") + QString::number(i) +
                           QStringLiteral(" enthält unzulässige Punkte, die "
                                          "Datenbank ") +
                           l_.ziel + QStringLiteral(" bleibt unverändert."));
        return false;
    }
    // Has to stand before the duplicate and append branches: otherwise a row of a chain that stays
    // out could still be marked as taken and bring its tables along.
    if (in_.kandidaten && !kette_[k].isEmpty() && bleibt_.contains(kette_[k]))
        return ketteBleibt(i, s);
    if (b.art == Befund::Abgelehnt)
        return l_.schreiben(b.text) && ketteScheitert(i, s, QStringLiteral(" ist abgelehnt"));
    if (b.art == Befund::Doppelt) {
        // The same candidate under the same name stands in the table already (the way
        // back of a move-out done again after a cut-off one): the tables of its record
        // that are still missing come along; those there stay as they are.
        if (b.selbe) {
            // The record already stored stands in for this row, so a later repeat can link to it.
            // importiert is not raised, since nothing was appended.
            l_.genommen[k] = true;
            neuVon_.insert(quellSatz_[k], b.satz);
        }
        return l_.schreiben(b.text);
    }
    QString eintrag = b.eintrag;
    // Looked up before the append, because the search works on t_ itself, where fuellen needs the
    // new record to be the current one. It may also add a note to the entry.
    const uint32_t vor = in_.kandidaten ? vorgaenger(k, eintrag) : 0;
    QStringList nicht;
    QString grund;
    const bool ok = neuerSatz(
        context_, l_.w, *t_, [&] { return fuellen(i, s, nicht, eintrag, vor); }, {}, l_.sperre,
        &grund);
    if (!ok && in_.leeren) {
        // The target is replaced only by every chosen row: it stays as it was.
        l_.nichtEingelesen(kCrLf + QStringLiteral("Datensatz ") + QString::number(i) +
                           QStringLiteral(" konnte nicht angehängt werden, die Datenbank ") +
                           l_.ziel + QStringLiteral(" bleibt unverändert. Grund: ") + grund);
        return false;
    }
    if (!ok)
        return l_.schreiben(QStringLiteral("Datensatz ") + QString::number(i) +
                            QStringLiteral(" konnte nicht angehängt werden, nicht zugefügt. "
                                           "Grund: ") +
                            grund + kCrLf) &&
               ketteScheitert(i, s, QStringLiteral(" konnte nicht angehängt werden"));
    ++l_.r.importiert;
    l_.genommen[k] = true;
    neuVon_.insert(quellSatz_[k], t_->recno());
    angehaengt_[k] = t_->recno();
    // Chains that were already read are kept current, so the next row of the same chain finds this
    // record as its predecessor. If they have not been read yet, a later read covers it anyway.
    if (zielKetten_)
        zielKetten_->eintragen(t_->recno(), quellWert(s, "AVNR"), quellWert(s, "TINDEX"));
    // The numbers are taken from the record as stored, not from the source row, so they match what
    // the target really holds.
    if (in_.kandidaten)
        nummern_->merken(tables::Pruefnummer::ausSatz(*t_), t_->recno());
    if (!nicht.isEmpty())
        eintrag += QStringLiteral("Nicht umwandelbar, nicht übernommen: ") +
                   nicht.join(QStringLiteral(", ")) + kCrLf;
    return l_.schreiben(eintrag);
}

// Tries the row's own run first, then the stored records. If source record 9 went in as target
// record 340, a repeat whose predecessor is 9 gets 340. A file number is never returned as a link,
// because it means nothing in the target.
uint32_t Zeilenimport::vorgaenger(size_t k, QString& eintrag)
{
    if (!wiederholung_[k])
        return 0;
    const uint32_t vor = vorSatz_[k];
    if (!vor)
        return zielVorgaenger(k, eintrag);
    if (const auto n = neuVon_.constFind(vor); n != neuVon_.constEnd())
        return *n;
    uint32_t satz = 0;
    if (const auto v = vorKennung_.constFind(vor);
        v != vorKennung_.constEnd() && !v->isEmpty() && ordnung_) {
        t_->setOrder(ordnung_);
        int gezaehlt = 0;
        bool gelesen = true;
        satz = gespeicherterSatz(*t_, *v, gezaehlt, gelesen);
        // An index that cannot be read gets its own note, so that it is not mistaken for a
        // predecessor that is missing. The row still goes in, with its link set to 0.
        if (!gelesen) {
            eintrag += QStringLiteral("Der vorherige Satz ") + QString::number(vor) +
                       QStringLiteral(" der Datei kann nicht gesucht werden: ") +
                       indexUnlesbar(*t_, ordnungDatei_) +
                       QStringLiteral(". Der Verweis auf ihn wurde gelöscht.") + kCrLf;
            return 0;
        }
    }
    if (!satz)
        eintrag += vorgaengerFehltText(vor);
    return satz;
}

uint32_t Zeilenimport::zielVorgaenger(size_t k, QString& eintrag)
{
    const std::vector<QVariant> s = entpacken(qs_, saetze_[k]);
    // Read at the first need and kept for the rows after it. If the read fails, the row is treated
    // as having no predecessor and the next such row tries again.
    if (!zielKetten_)
        zielKetten_ = tables::Ketten::lesen(*t_);
    // kNeu stands where the other lookup passes a record number, as this row has none in the
    // target yet.
    const uint32_t satz =
        zielKetten_ ? zielKetten_->vorgaenger(quellWert(s, "AVNR"), quellWert(s, "TINDEX"),
                                              tables::Ketten::kNeu)
                    : 0;
    if (!satz)
        eintrag += kettenVorgaengerFehltText(quellWert(s, "AVNR"), quellWert(s, "TINDEX"));
    return satz;
}

// In the `gut = ... && gut` lines the write stands on the left, so it is carried out even after an
// earlier one failed; the result tells whether all of them succeeded. Values that do not convert
// are listed in `nicht` and do not make the result false.
bool Zeilenimport::fuellen(int i, const std::vector<QVariant>& s, QStringList& nicht,
                           QString& eintrag, uint32_t vor)
{
    bool gut = true;
    for (size_t k = 0; k < qs_.size(); ++k) {
        const tables::StructField* f = ziele_[k];
        if (!f)
            continue;
        QVariant v;
        if (!umwandeln(s[k], *f, v)) {
            nicht << f->name + QStringLiteral(" >") + s[k].toString().trimmed() + QLatin1Char('<');
            continue;
        }
        if (!schonLeer(*f, v))
            gut = feldSchreiben(*t_, *f, v) && gut;
        // Having the field counts here, not its value: VERSION is set once VNEU exists in both
        // tables and converts. A filled VERSION field that comes later in the source overwrites it
        // again.
        if (in_.kandidaten && qs_[k].name.compare(QLatin1String("VNEU"), Qt::CaseInsensitive) == 0)
            gut = t_->putStr("VERSION", QStringLiteral("VO2021")) && gut;
    }
    const QString nr = QString::number(t_->recno());
    if (!in_.kandidaten) {
        const double g = leadingNumber(t_->str("GRUPPE"));
        // Groups 1 to 3 are kept and anything else becomes 4: "2" stays, "7" turns into "4".
        if (g < 1 || g > 3)
            gut = t_->putStr("GRUPPE", QStringLiteral("4")) && gut;
        eintrag += t_->str("PRNAME") + QStringLiteral(" wurde in Satz ") + nr +
                   QStringLiteral(" zugefügt.") + kCrLf;
        return gut;
    }
    // The replacement is built from the record number, which keeps it distinct within the table:
    // record 57 gets D0000000057_000.
    if (t_->str("PERSNR").trimmed().isEmpty()) {
        gut = t_->putStr("PERSNR",
                         QStringLiteral("D%1_000").arg(t_->recno(), 10, 10, QLatin1Char('0'))) &&
              gut;
        eintrag += QStringLiteral("Die Personal-Nr. wurde ergänzt >") +
                   t_->str("PERSNR").trimmed() + kCrLf;
    }
    // Must run before VRECNO is rewritten below. Here the field still holds the file's number,
    // which keeps a repeat from getting a fresh time index; afterwards a repeat without a
    // predecessor would show 0 and look like a first attempt.
    if (t_->str("TINDEX").trimmed().isEmpty() && t_->num("VRECNO") == 0)
        gut = t_->putStr("TINDEX", l_.tindex(*t_, i)) && gut;
    // A repeat's link names its predecessor's record here (0 where there is none); the
    // number the file gave is never kept.
    if (wiederholung_[size_t(i - 1)])
        gut = t_->putNum("VRECNO", vor) && gut;
    eintrag += t_->str("AVNR") + QLatin1Char(' ') + t_->str("NAME") +
               QStringLiteral(" wurde in Satz ") + nr + QStringLiteral(" zugefügt.") + kCrLf;
    // Checked after the field loop, so a version from the file or one set through VNEU is kept.
    if (t_->str("VERSION").trimmed().isEmpty()) {
        gut = t_->putStr("VERSION", QStringLiteral("VO2021")) && gut;
        eintrag += QStringLiteral("Die Verordnungs-Version VO2021 wurde eingetragen.") + kCrLf;
    }
    // The pass flag is decided from the parts the record now holds, not taken from the file.
    return bestehenFestlegen(*t_) && gut;
}

bool Zeilenimport::abschliessen()
{
    // The records written under the run's lock reach the table at its unlock: those that
    // did not are not counted, and named.
    if (l_.sperre) {
        // The lock is released first, because only then is it known how many new records were
        // lost; the count, the marks in genommen and the protocol line all depend on that.
        l_.sperre->freigeben();
        l_.r.importiert -= l_.sperre->verloreneNeue();
        // Which rows were lost is not known: none of them brings its tables along.
        if (l_.sperre->verloreneNeue() > 0)
            l_.genommen.assign(l_.genommen.size(), false);
    }
    const QString verloren = l_.sperre ? verlorenZeile(*l_.sperre) : QString();
    // In the existing table the records that arrived stay there even if others were lost; the run
    // is then reported as failed, with the loss or the close error in the protocol.
    if (!in_.leeren) {
        const bool zu = t_->close();
        if (verloren.isEmpty() && zu)
            return true;
        (void)l_.schreiben(verloren +
                           (zu ? QString()
                               : QStringLiteral("Die Datenbank ") + l_.ziel +
                                     QStringLiteral(" konnte nicht geschlossen werden: ") +
                                     t_->lastError() + kCrLf));
        return false;
    }
    // The new table is all or nothing: one lost record or a failed flush is enough to drop it and
    // keep the old target.
    const bool fest = t_->flush() && verloren.isEmpty();
    if (!fest)
        t_->closeUnchanged(); // the new table is dropped
    // t_ is handed over here and is empty afterwards, so nothing below may use it.
    if (!fest || !l_.tausch.tauschen(std::move(t_))) {
        l_.nichtEingelesen();
        return false;
    }
    // Set straight after the swap and before the protocol write: if that write fails, zeilenweise
    // must not treat the run as one that never replaced the target.
    l_.getauscht = true;
    if (!l_.schreiben(QStringLiteral("Die Datenbank ") + l_.ziel +
                      QStringLiteral(" wurde erzeugt.") + kCrLf))
        return false;
    l_.nachDemLeeren();
    return true;
}

bool zeilenweise(Lauf& l)
{
    l.getauscht = false;
    // The importer is a temporary that is destroyed at the end of this statement, so its table is
    // closed before the temporary files are removed below.
    const bool ok = Zeilenimport(l).lauf();
    if (l.in.leeren && !l.getauscht) {
        l.tausch.freigeben();
        l.tausch.temporaerWeg();
    }
    return ok;
}

} // namespace edk::imports::dbflauf
