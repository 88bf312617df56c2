#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/imports/Gelistete_Saetze.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf_Schritte.h"
#include "examdesk/imports/dbf/Dbfimport_Zeilensaetze.h"

#include "common/grading/Tabellenadapter.h"
#include "common/tables/Kettenverweise.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Quelltexte.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace edk::imports
{

void hauptfensterTabellenLoeschen(QWidget* owner)
{
    for (QWidget* p = owner; p; p = p->parentWidget())
        if (auto* s = dynamic_cast<shell::STANDARDSHELLWINDOW*>(p)) {
            s->TABELLENLOESCH();
            break;
        }
}

namespace dbflauf
{

// The row-by-row take-over, one method per step: the chosen source records read completely, the
// target opened (the shared table with its index files, or the new table that replaces it), per
// row the duplicate check, the new record and its protocol entry, and the end of the target.
class Zeilenimport
{
  public:
    explicit Zeilenimport(Lauf& lauf) : l_(lauf), context_(lauf.context_), in_(lauf.in) {}
    // The run's own duplicate-check index goes with the run.
    ~Zeilenimport()
    {
        t_.reset();
        if (!arbeitsIndex_.isEmpty())
            context_.engine().removeIndexFile(arbeitsIndex_);
    }
    Zeilenimport(const Zeilenimport&) = delete;
    Zeilenimport& operator=(const Zeilenimport&) = delete;

    bool lauf()
    {
        // Every chosen source record is read before the first write.
        std::unique_ptr<tables::Db> q = quelleOeffnen();
        if (!q || !quelleLesen(*q))
            return false;
        l_.r.gefunden = int(saetze_.size());
        angehaengt_.assign(saetze_.size(), 0);
        if (!(in_.leeren ? neueTabelleOeffnen() : zielOeffnen()))
            return false;
        zielFelderSuchen();
        const bool vorgaengerGelesen = vorgaengerLesen(*q);
        q->closeUnchanged(); // only read
        if (!vorgaengerGelesen)
            return false;
        nummern_ = std::make_unique<tables::Pruefnummern>(t_.get());
        Laufsperre laufsperre(t_.get());
        l_.sperre = &laufsperre;
        const struct Ende {
            Laufsperre*& s;
            ~Ende() { s = nullptr; }
        } ende{l_.sperre};
        if (!l_.schreiben(QStringLiteral("Die Datenbank ") + l_.ziel + QStringLiteral(" enthält ") +
                          QString::number(t_->recordCount()) + QStringLiteral(" Datensätze.") +
                          kCrLf))
            return false;
        folge_ = einfuegeFolge(quellSatz_, vorSatz_);
        if (in_.kandidaten)
            kettenPruefen();
        for (const size_t k : folge_)
            if (!zeile(int(k + 1), entpacken(qs_, saetze_[k])))
                return false;
        return abschliessen();
    }

  private:
    Lauf& l_;
    RunContext& context_;
    const DbfLaufEingabe& in_;
    tables::Structure qs_;           // the source's fields
    std::vector<QByteArray> saetze_; // the chosen source records' values (packen)
    // Per row: the source fields (by position) whose notes cannot be read as written, each with
    // its finding (tables::Quelltexte); such a row is held back when the target takes the field.
    std::vector<std::vector<std::pair<size_t, QString>>> unlesbar_;
    // Found once for every row: each source field's position by its upper-case name (the first
    // of that name), and the source's group fields with their positions, Teil 1's first.
    QHash<QString, int> stelle_;
    std::vector<std::pair<QString, size_t>> gruppenStellen_;
    std::unique_ptr<tables::Db> t_; // the target
    int ordnung_ = 0;               // the target's order for duplicates, 0: none
    QString ordnungDatei_;          // its index file
    QString arbeitsIndex_; // the run's own duplicate-check index, when the target's is unusable
    tables::Structure ts_; // the target's fields
    tables::Importwerte pruefung_{{}, sys::CodePage::Oem850}; // the target's check of values
    std::vector<const tables::StructField*> ziele_; // the target field of each source field
    // The exam numbers taken per period: the target's and those of the rows taken so far.
    std::unique_ptr<tables::Pruefnummern> nummern_;
    // The rows (indexes into saetze_) in the order they go in: the list's, except that a
    // repeat's predecessor among the chosen rows goes in before it.
    std::vector<size_t> folge_;
    // Per row: its source record's number, its predecessor's in the file (found by its chain;
    // 0: none there), its chain (tables::kettenSchluessel; empty: none), and whether it is a
    // repeat (its VRECNO in the file names a record).
    std::vector<uint32_t> quellSatz_, vorSatz_;
    std::vector<QString> kette_;
    std::vector<char> wiederholung_;
    // The target's chains, read when a repeat's predecessor is not in the file.
    std::optional<tables::Ketten> zielKetten_;
    // The identity (kSatzKennung) of each predecessor that is not among the chosen rows.
    QHash<uint32_t, QStringList> vorKennung_;
    // Each chosen row's source record -> its record in the target, once it went in or was found
    // there already.
    QHash<uint32_t, uint32_t> neuVon_;
    // Per row: the target record this run appended for it (0: none, or taken back again).
    std::vector<uint32_t> angehaengt_;
    // The chains of more than one row in which a row is refused: none of their rows goes in.
    // Per chain, its refused rows with the protocol entry each got, and, for a chain whose row
    // failed while the run wrote it, what became of that row (else it counts as refused).
    QHash<QString, std::vector<std::pair<int, QString>>> bleibt_;
    QHash<QString, QString> gescheitert_;

    // The source, exclusively and read-only; nullptr (after the box) when it cannot be read.
    // A source that cannot be opened ends the run like one that cannot be read: nothing was
    // taken over, so no closing re-index and no "Import beendet".
    std::unique_ptr<tables::Db> quelleOeffnen()
    {
        std::unique_ptr<tables::Db> q =
            context_.engine().open(in_.datei, tables::Share::Exclusive, true);
        if (!q || !q->isOpen()) {
            quelleUnlesbar();
            return nullptr;
        }
        return q;
    }

    void quelleUnlesbar()
    {
        context_.ui().error(l_.w, QStringLiteral("Fehler"),
                            QStringLiteral("Datei ") + l_.quelle +
                                QStringLiteral(" konnte nicht eingelesen werden !"));
    }

    bool quelleLesen(tables::Db& q)
    {
        qs_ = q.structure();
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
            if (const QString g = gelisteteSaetzeGeaendert(q, l_.quelle, {&z.stand});
                !g.isEmpty()) {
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
            saetze_.push_back(packen(qs_, werte));
        }
        return true;
    }

    // Each repeat's predecessor in the file, and the identity of each that is not chosen: such
    // a one is found in the target by what it holds. A repeat is a row whose VRECNO (as the
    // target's field takes it) names a record (1 or more); its predecessor is the record of its
    // chain (AVNR and time-index stem) right before it in the file, whatever number the file's
    // VRECNO gives (a file written with another table's numbers names strangers). False when the
    // file's chains cannot be read.
    bool vorgaengerLesen(tables::Db& q)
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
            const bool zahl =
                v >= 0 && ziele_[size_t(v)] && umwandeln(s[size_t(v)], *ziele_[size_t(v)], wert);
            wiederholung_.push_back(zahl && wert.toDouble() >= 1);
            vorSatz_.push_back(wiederholung_.back()
                                   ? ketten->vorgaenger(quellWert(s, "AVNR"),
                                                        quellWert(s, "TINDEX"), quellSatz_[k])
                                   : 0);
        }
        for (const uint32_t vor : vorSatz_) {
            if (!vor || vorKennung_.contains(vor) ||
                std::find(quellSatz_.begin(), quellSatz_.end(), vor) != quellSatz_.end())
                continue;
            QStringList kennung;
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

    // The new table alone, with an index of its own for the duplicate check.
    bool neueTabelleOeffnen()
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

    // The shared target; every index file of the target follows the appends.
    bool zielOeffnen()
    {
        t_ = context_.engine().open(tables::dataPath(context_) + l_.ziel, tables::Share::Shared);
        if (!t_ || !t_->isOpen()) {
            context_.ui().error(l_.w, QStringLiteral("Fehler"),
                                QStringLiteral("Datei-Öffnungs-Fehler") + kCrLf + l_.ziel);
            return false;
        }
        const QString tabelle =
            in_.kandidaten ? QStringLiteral("PRUEFUNG") : QStringLiteral("PRUEFER");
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
            if (!context_.tempFolder().isEmpty()) {
                arbeitsIndex_ =
                    context_.tempFolder() +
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

    // The target field of each source field (by name), found once for every row.
    void zielFelderSuchen()
    {
        ts_ = t_->structure();
        pruefung_ = tables::Importwerte(ts_, t_->codePage());
        for (const tables::StructField& f : qs_)
            ziele_.push_back(feldIn(ts_, f.name));
    }

    // The trimmed text of a source row's field (by name, any case); empty when there is none.
    QString quellWert(const std::vector<QVariant>& s, const char* name) const
    {
        const int i = stelle_.value(QString::fromLatin1(name).toUpper(), -1);
        return i >= 0 ? s[size_t(i)].toString().trimmed() : QString();
    }
    // The value as a protocol line names the row: a control character or line break by its
    // code, never written.
    QString genannt(const std::vector<QVariant>& s, const char* name) const
    {
        return gezeigterWert(quellWert(s, name));
    }

    // The examiner entries of a candidate row's group fields that the capture windows would
    // refuse, each named with its field and value (the stored text, blanks kept, since the
    // entries stand by position).
    QStringList unzulaessig(const std::vector<QVariant>& s) const
    {
        QStringList out;
        for (const auto& [feld, k] : gruppenStellen_)
            out << unzulaessigePrueferwerte(feld, s[k].toString());
        return out;
    }

    // What the checks find of a row before anything of it is written.
    struct Befund {
        enum Art { Gut, Doppelt, Abgelehnt } art = Gut;
        QString text;                 // Doppelt, Abgelehnt: the row's protocol entry
        QString eintrag;              // Gut: the head of its entry (stored records of its AVNR)
        bool punkte = false;          // Abgelehnt for a value the capture refuses
        bool selbe = false;           // Doppelt: the same candidate under the same name is stored
        uint32_t satz = 0;            // Doppelt: the stored record
        tables::Pruefnummer nummer{}; // its exam numbers
    };

    // The checks of row `i` against the target and the exam numbers `nummern` holds; nothing is
    // written. `vorgemerkt`: the kSatzKennung of rows taken before it that are not written yet.
    Befund pruefen(int i, const std::vector<QVariant>& s, tables::Pruefnummern& nummern,
                   const QSet<QString>* vorgemerkt = nullptr)
    {
        Befund b;
        const QString nr = QStringLiteral("Datensatz ") + QString::number(i);
        if (const QStringList falsch = in_.kandidaten ? unzulaessig(s) : QStringList();
            !falsch.isEmpty()) {
            b.art = Befund::Abgelehnt;
            b.punkte = true;
            b.text = nr + QStringLiteral(", AVNummer ") + genannt(s, "AVNR") +
                     QStringLiteral(" ** ") + genannt(s, "NAME") + QStringLiteral(": ") +
                     falsch.join(QStringLiteral(", ")) +
                     QStringLiteral(" unzulässig, nicht zugefügt.") + kCrLf;
            return b;
        }
        // A text that would not arrive as written holds its row back, named, and so does a
        // number with digits its field cannot keep; the others go on.
        QString zeichen;
        const auto& unlesbar = unlesbar_[size_t(i - 1)];
        for (size_t k = 0; k < qs_.size(); ++k) {
            if (!ziele_[k])
                continue;
            const auto notiz = std::find_if(unlesbar.begin(), unlesbar.end(),
                                            [k](const auto& u) { return u.first == k; });
            if (notiz != unlesbar.end()) {
                zeichen += QLatin1Char(' ') + notiz->second; // names the field already
                continue;
            }
            QString f;
            if (const QString* t = alsText(s[k]))
                f = pruefung_.befund(*ziele_[k], *t);
            else if (s[k].typeId() == QMetaType::Double &&
                     (ziele_[k]->type == 'N' || ziele_[k]->type == 'F'))
                f = tables::zahlBefund(*ziele_[k], s[k].toDouble());
            else if (s[k].typeId() == QMetaType::QDate)
                f = pruefung_.datumBefund(*ziele_[k], s[k].toDate());
            if (!f.isEmpty())
                zeichen += QLatin1Char(' ') + tables::feldBefund(ziele_[k]->name, f);
        }
        if (!zeichen.isEmpty()) {
            b.art = Befund::Abgelehnt;
            b.text = nr +
                     (in_.kandidaten ? QStringLiteral(", AVNummer ") + genannt(s, "AVNR") +
                                           QStringLiteral(" ** ") + genannt(s, "NAME")
                                     : QStringLiteral(" ** ") + genannt(s, "PRNAME")) +
                     QStringLiteral(" nicht zugefügt:") + zeichen + kCrLf;
            return b;
        }
        if (ordnung_) {
            t_->setOrder(ordnung_);
            bool gelesen = true;
            b.text = in_.kandidaten ? kandidatVorhanden(*t_, kennung(s), quellWert(s, "NAME"),
                                                        b.eintrag, gelesen)
                                    : prueferVorhanden(s, gelesen);
            if (!gelesen) {
                b.art = Befund::Abgelehnt;
                b.text = nr + QStringLiteral(" ** ") +
                         genannt(s, in_.kandidaten ? "NAME" : "PRNAME") +
                         QStringLiteral(" nicht zugefügt: ") + indexUnlesbar(*t_, ordnungDatei_) +
                         QStringLiteral(", so dass nicht feststeht, ob er schon vorhanden ist. "
                                        "Nach \"Index neu\" kann der Import wiederholt werden.") +
                         kCrLf;
                return b;
            }
            if (!b.text.isEmpty()) {
                b.art = Befund::Doppelt;
                b.satz = t_->recno();
                b.selbe = in_.kandidaten &&
                          t_->str(QStringLiteral("NAME")).trimmed() == quellWert(s, "NAME");
                return b;
            }
        }
        if (vorgemerkt && vorgemerkt->contains(kennung(s).join(QLatin1Char('\t')))) {
            b.art = Befund::Doppelt;
            return b;
        }
        // A row whose exam number is taken in its period (by a record of another chain) stays
        // out, named; the others go on.
        b.nummer = {quellWert(s, "JAHR"),
                    quellWert(s, "PNR"),
                    quellWert(s, "JAHR_G"),
                    quellWert(s, "PNR_G"),
                    nr + QStringLiteral(" der Datei (") + quellWert(s, "NAME") + QLatin1Char(')'),
                    tables::kettenSchluessel(quellWert(s, "AVNR"), quellWert(s, "TINDEX"))};
        if (const QString befund = in_.kandidaten ? nummern.pruefen(b.nummer) : QString();
            !befund.isEmpty()) {
            b.art = Befund::Abgelehnt;
            b.text = nr + QStringLiteral(", AVNummer ") + quellWert(s, "AVNR") +
                     QStringLiteral(" ** ") + quellWert(s, "NAME") +
                     QStringLiteral(" nicht zugefügt: ") + befund;
        }
        return b;
    }

    // A chain comes back whole or stays out whole: the rows are checked in the order they go in,
    // as they would be written, without a write, and every chain of more than one row with a
    // refused row is noted in bleibt_. A chain found refused no longer holds numbers for the
    // rows after it; the numbers its earlier rows held stay counted, so a row that met them is
    // refused here as in a run that took them.
    void kettenPruefen()
    {
        QHash<QString, int> zeilen; // rows per chain
        bool ketten = false;        // a chain of more than one row is chosen
        for (const QString& k : kette_)
            if (!k.isEmpty())
                ketten = ++zeilen[k] > 1 || ketten;
        if (!ketten)
            return;
        tables::Pruefnummern nummern(t_.get());
        QSet<QString> vorgemerkt;
        for (const size_t k : folge_) {
            const QString& kette = kette_[k];
            if (!kette.isEmpty() && bleibt_.contains(kette))
                continue;
            const std::vector<QVariant> s = entpacken(qs_, saetze_[k]);
            const Befund b = pruefen(int(k + 1), s, nummern, &vorgemerkt);
            if (b.art == Befund::Abgelehnt && !kette.isEmpty() && zeilen.value(kette) > 1)
                bleibt_[kette].emplace_back(int(k + 1), b.text);
            if (b.art != Befund::Gut)
                continue;
            nummern.merken(b.nummer);
            vorgemerkt.insert(kennung(s).join(QLatin1Char('\t')));
        }
    }

    // Why chain `kette` stays out, as the protocol names it with the row `s` of it: "die
    // Wiederholer-Folge der Datensätze 1, 2 (AVNummer K1) wird nur ganz übernommen, Datensatz 2
    // ist abgelehnt".
    QString folgeText(const QString& kette, const std::vector<QVariant>& s) const
    {
        QStringList abgelehntNr, alle;
        for (const auto& [nr, befund] : bleibt_.value(kette))
            abgelehntNr << QString::number(nr);
        for (size_t k = 0; k < kette_.size(); ++k)
            if (kette_[k] == kette)
                alle << QString::number(k + 1);
        return imports::folgeText(quellWert(s, "AVNR"), alle, abgelehntNr,
                                  gescheitert_.value(kette, QStringLiteral(" ist abgelehnt")));
    }

    // The protocol line of row `i` of a chain that stays out: the row named with the chain.
    QString ketteZeile(int i, const std::vector<QVariant>& s) const
    {
        return ketteBleibtText(i, quellWert(s, "AVNR"), quellWert(s, "NAME"),
                               folgeText(kette_[size_t(i - 1)], s));
    }

    // Row `i` of a chain that stays out (bleibt_): its own finding where it is refused, and the
    // chain named with each of its rows.
    bool ketteBleibt(int i, const std::vector<QVariant>& s)
    {
        QString text;
        for (const auto& [nr, befund] : bleibt_[kette_[size_t(i - 1)]])
            if (nr == i)
                text += befund;
        return l_.schreiben(text + ketteZeile(i, s) + kCrLf);
    }

    // Row `i` of a chain of more than one row did not go in (refused only now, or its write
    // failed: `warum`, after "Datensatz <i>"): the chain stays out whole. Its rows that went in
    // before are taken back, its later rows stay out (bleibt_), none brings its tables, and the
    // protocol names each row with the chain; a record that cannot be taken back is named with
    // what is left of the chain, in the protocol and in a box. False when the run ends here.
    bool ketteScheitert(int i, const std::vector<QVariant>& s, const QString& warum)
    {
        const size_t k = size_t(i - 1);
        const QString& kette = kette_[k];
        if (!in_.kandidaten || kette.isEmpty() ||
            std::count(kette_.begin(), kette_.end(), kette) < 2)
            return true;
        bleibt_[kette].emplace_back(i, QString());
        gescheitert_.insert(kette, warum);
        // The records written under the run's file lock reach the table before they are taken
        // back each under its own record lock.
        if (l_.sperre)
            l_.sperre->freigeben();
        QString text;
        QStringList geblieben;
        for (const size_t j : folge_) {
            if (j == k)
                break;
            if (kette_[j] != kette)
                continue;
            const std::vector<QVariant> sj = entpacken(qs_, saetze_[j]);
            l_.genommen[j] = false;
            neuVon_.remove(quellSatz_[j]);
            const uint32_t satz = std::exchange(angehaengt_[j], 0);
            QString grund;
            bool weg = false;
            if (!satz || satzZuruecknehmen(context_, l_.w, *t_, satz, kennung(sj), weg, grund)) {
                text += ketteZeile(int(j + 1), sj);
                if (weg) {
                    text += QStringLiteral(" Sein Satz ") + QString::number(satz) +
                            QStringLiteral(" wurde wieder gelöscht.");
                    --l_.r.importiert;
                    nummern_->merken({}, satz); // its numbers are free again
                }
                text += kCrLf;
                continue;
            }
            const QString nr = QString::number(satz);
            geblieben << QStringLiteral("Datensatz ") + QString::number(j + 1) +
                             QStringLiteral(", AVNummer ") + genannt(sj, "AVNR") +
                             QStringLiteral(" ** ") + genannt(sj, "NAME") +
                             QStringLiteral(" bleibt in Satz ") + nr +
                             QStringLiteral(" der Datenbank ") + l_.ziel + QStringLiteral(": ") +
                             folgeText(kette, sj) + QStringLiteral(", und Satz ") + nr +
                             QStringLiteral(" konnte nicht wieder gelöscht werden") +
                             (grund.isEmpty() ? QString()
                                              : QStringLiteral(" (") + grund + QLatin1Char(')')) +
                             QStringLiteral(". Seine Tabellen bleiben in der Auslagerung.");
            text += geblieben.back() + kCrLf;
        }
        if (!l_.schreiben(text + ketteZeile(i, s) + kCrLf))
            return false;
        if (!geblieben.isEmpty())
            context_.ui().error(l_.w, QStringLiteral("Fehler"), geblieben.join(kCrLf + kCrLf));
        return true;
    }

    // Row `i`: refused for a value the capture refuses, skipped as a duplicate or as part of a
    // chain that stays out, or appended with its protocol entry. False when the run ends here.
    bool zeile(int i, const std::vector<QVariant>& s)
    {
        const size_t k = size_t(i - 1);
        // Stored exam numbers that could not be read free none: the run stops at this row,
        // naming the table (the protocol and a box), and writes nothing more.
        if (const QString warum = in_.kandidaten ? nummern_->unlesbar() : QString();
            !warum.isEmpty()) {
            (void)l_.schreiben(warum + kCrLf + tables::importAngehalten(i) + kCrLf);
            if (l_.sperre)
                l_.sperre->freigeben(); // the box waits for the user
            tables::ordnungFehltMelden(context_, l_.w, warum, tables::importAngehalten(i));
            return false;
        }
        Befund b = pruefen(i, s, *nummern_);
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
        if (in_.kandidaten && !kette_[k].isEmpty() && bleibt_.contains(kette_[k]))
            return ketteBleibt(i, s);
        if (b.art == Befund::Abgelehnt)
            return l_.schreiben(b.text) && ketteScheitert(i, s, QStringLiteral(" ist abgelehnt"));
        if (b.art == Befund::Doppelt) {
            // The same candidate under the same name stands in the table already (the way
            // back of a move-out done again after a cut-off one): the tables of its record
            // that are still missing come along; those there stay as they are.
            if (b.selbe) {
                l_.genommen[k] = true;
                neuVon_.insert(quellSatz_[k], b.satz);
            }
            return l_.schreiben(b.text);
        }
        QString eintrag = b.eintrag;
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
        if (zielKetten_)
            zielKetten_->eintragen(t_->recno(), quellWert(s, "AVNR"), quellWert(s, "TINDEX"));
        if (in_.kandidaten)
            nummern_->merken(tables::Pruefnummer::ausSatz(*t_), t_->recno());
        if (!nicht.isEmpty())
            eintrag += QStringLiteral("Nicht umwandelbar, nicht übernommen: ") +
                       nicht.join(QStringLiteral(", ")) + kCrLf;
        return l_.schreiben(eintrag);
    }

    // What makes a row the record it goes in as (kSatzKennung), as the duplicate check compares.
    QStringList kennung(const std::vector<QVariant>& s) const
    {
        QStringList teile;
        for (const char* f : kSatzKennung)
            teile << quellWert(s, f);
        return teile;
    }

    // The target's record of row `k`'s predecessor: the record its predecessor in the file
    // went in as (or was found as), else the stored record that holds what the file's record
    // holds; for a repeat whose chain has no record before it in the file, the target's record
    // of its chain right before it. 0, noted in `eintrag`, when there is none.
    uint32_t vorgaenger(size_t k, QString& eintrag)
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

    // The target's record of the chain of row `k` (a repeat with no predecessor in the file)
    // that comes right before it; 0, noted in `eintrag`, when there is none.
    uint32_t zielVorgaenger(size_t k, QString& eintrag)
    {
        const std::vector<QVariant> s = entpacken(qs_, saetze_[k]);
        if (!zielKetten_)
            zielKetten_ = tables::Ketten::lesen(*t_);
        const uint32_t satz =
            zielKetten_ ? zielKetten_->vorgaenger(quellWert(s, "AVNR"), quellWert(s, "TINDEX"),
                                                  tables::Ketten::kNeu)
                        : 0;
        if (!satz)
            eintrag += kettenVorgaengerFehltText(quellWert(s, "AVNR"), quellWert(s, "TINDEX"));
        return satz;
    }

    // The protocol entry of a stored examiner of exactly the row's name; empty when there is
    // none.
    QString prueferVorhanden(const std::vector<QVariant>& s, bool& gelesen)
    {
        const QString name = quellWert(s, "PRNAME");
        if (!gespeicherterPruefer(*t_, name, gelesen))
            return {};
        return QStringLiteral("Der Prüfer ") + name +
               QStringLiteral(" ist schon vorhanden, nicht zugefügt.") + kCrLf;
    }
    // Fills the new record of row `i`: every convertible value (the others named in `nicht`),
    // then the numbers the program needs, VRECNO the predecessor's record here (`vor`); the
    // protocol entry grows in `eintrag`.
    bool fuellen(int i, const std::vector<QVariant>& s, QStringList& nicht, QString& eintrag,
                 uint32_t vor)
    {
        bool gut = true;
        for (size_t k = 0; k < qs_.size(); ++k) {
            const tables::StructField* f = ziele_[k];
            if (!f)
                continue;
            QVariant v;
            if (!umwandeln(s[k], *f, v)) {
                nicht << f->name + QStringLiteral(" >") + s[k].toString().trimmed() +
                             QLatin1Char('<');
                continue;
            }
            if (!schonLeer(*f, v))
                gut = feldSchreiben(*t_, *f, v) && gut;
            if (in_.kandidaten &&
                qs_[k].name.compare(QLatin1String("VNEU"), Qt::CaseInsensitive) == 0)
                gut = t_->putStr("VERSION", QStringLiteral("VO2021")) && gut;
        }
        const QString nr = QString::number(t_->recno());
        if (!in_.kandidaten) {
            const double g = leadingNumber(t_->str("GRUPPE"));
            if (g < 1 || g > 3)
                gut = t_->putStr("GRUPPE", QStringLiteral("4")) && gut;
            eintrag += t_->str("PRNAME") + QStringLiteral(" wurde in Satz ") + nr +
                       QStringLiteral(" zugefügt.") + kCrLf;
            return gut;
        }
        if (t_->str("PERSNR").trimmed().isEmpty()) {
            gut = t_->putStr("PERSNR", QStringLiteral("D%1_000").arg(t_->recno(), 10, 10,
                                                                     QLatin1Char('0'))) &&
                  gut;
            eintrag += QStringLiteral("Die Personal-Nr. wurde ergänzt >") +
                       t_->str("PERSNR").trimmed() + kCrLf;
        }
        if (t_->str("TINDEX").trimmed().isEmpty() && t_->num("VRECNO") == 0)
            gut = t_->putStr("TINDEX", l_.tindex(*t_, i)) && gut;
        // A repeat's link names its predecessor's record here (0 where there is none); the
        // number the file gave is never kept.
        if (wiederholung_[size_t(i - 1)])
            gut = t_->putNum("VRECNO", vor) && gut;
        eintrag += t_->str("AVNR") + QLatin1Char(' ') + t_->str("NAME") +
                   QStringLiteral(" wurde in Satz ") + nr + QStringLiteral(" zugefügt.") + kCrLf;
        if (t_->str("VERSION").trimmed().isEmpty()) {
            gut = t_->putStr("VERSION", QStringLiteral("VO2021")) && gut;
            eintrag += QStringLiteral("Die Verordnungs-Version VO2021 wurde eingetragen.") + kCrLf;
        }
        // The pass flag is decided from the parts the record now holds, not taken from the file.
        return bestehenFestlegen(*t_) && gut;
    }

    // The shared target is closed; the new table is written out and replaces the target.
    bool abschliessen()
    {
        // The records written under the run's lock reach the table at its unlock: those that
        // did not are not counted, and named.
        if (l_.sperre) {
            l_.sperre->freigeben();
            l_.r.importiert -= l_.sperre->verloreneNeue();
            // Which rows were lost is not known: none of them brings its tables along.
            if (l_.sperre->verloreneNeue() > 0)
                l_.genommen.assign(l_.genommen.size(), false);
        }
        const QString verloren = l_.sperre ? verlorenZeile(*l_.sperre) : QString();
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
        const bool fest = t_->flush() && verloren.isEmpty();
        if (!fest)
            t_->closeUnchanged(); // the new table is dropped
        if (!fest || !l_.tausch.tauschen(std::move(t_))) {
            l_.nichtEingelesen();
            return false;
        }
        l_.getauscht = true;
        if (!l_.schreiben(QStringLiteral("Die Datenbank ") + l_.ziel +
                          QStringLiteral(" wurde erzeugt.") + kCrLf))
            return false;
        l_.nachDemLeeren();
        return true;
    }
};

// Row by row: into the shared target, or, when the target is to be emptied first, into a new
// table that replaces the target only once every chosen row is in it.
bool Lauf::zeilenweise()
{
    getauscht = false;
    const bool ok = Zeilenimport(*this).lauf();
    if (in.leeren && !getauscht) {
        tausch.freigeben();
        tausch.temporaerWeg();
    }
    return ok;
}

} // namespace dbflauf

DbfLaufErgebnis DBFIMPORT_LAUF(RunContext& context, QWidget* owner, const DbfLaufEingabe& eingabe,
                               groups::Services& gruppen, const TabellenLoeschen& tabellenLoeschen)
{
    dbflauf::Lauf l{context, gruppen, tabellenLoeschen, owner, eingabe, {}, {}, {}, {}, false};
    // A failed protocol write's box waits for the user: the target's file lock goes back first.
    l.protDatei.setVorDerBox([&l] {
        if (l.sperre)
            l.sperre->freigeben();
    });
    l.lauf();
    return l.r;
}

} // namespace edk::imports