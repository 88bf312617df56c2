// The row-by-row road of the DBF import run: the chosen source records are read completely before
// the first write; then, under the file lock of the shared target with every index file attached
// (or into a new table that replaces the target once every chosen row is in it), each row is
// checked (duplicates, refused values, exam numbers, its repeater chain), appended and filled, and
// named in the protocol. The steps are Zeilenimport's methods: reading, opening, writing and the
// end here (Dbfimport_Zeilenimport.cpp), the checks of a row and the chains that stay out in
// Dbfimport_Zeilenimport_Pruefen.cpp. The run calls only zeilenweise.
#pragma once

#include "examdesk/imports/dbf/Dbfimport_Lauf.h"

#include "common/tables/Importwerte.h"
#include "common/tables/Kettenverweise.h"
#include "common/tables/Pruefnummern.h"
#include "common/tables/Tabellen_Engine.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace edk::imports::dbflauf
{

struct Lauf;

// Row by row: into the shared target, or, when the target is to be emptied first, into a new
// table that replaces the target only once every chosen row is in it. False when the run ends
// here (its boxes have said why).
bool zeilenweise(Lauf& l);

// The row-by-row take-over, one method per step: the chosen source records read completely, the
// target opened (the shared table with its index files, or the new table that replaces it), per
// row the duplicate check, the new record and its protocol entry, and the end of the target.
class Zeilenimport
{
  public:
    explicit Zeilenimport(Lauf& lauf);
    // The run's own duplicate-check index goes with the run.
    ~Zeilenimport();
    Zeilenimport(const Zeilenimport&) = delete;
    Zeilenimport& operator=(const Zeilenimport&) = delete;

    bool lauf();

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
    std::unique_ptr<tables::Db> quelleOeffnen();

    void quelleUnlesbar();

    bool quelleLesen(tables::Db& q);

    // Each repeat's predecessor in the file, and the identity of each that is not chosen: such
    // a one is found in the target by what it holds. A repeat is a row whose VRECNO (as the
    // target's field takes it) names a record (1 or more); its predecessor is the record of its
    // chain (AVNR and time-index stem) right before it in the file, whatever number the file's
    // VRECNO gives (a file written with another table's numbers names strangers). False when the
    // file's chains cannot be read.
    bool vorgaengerLesen(tables::Db& q);

    // The new table alone, with an index of its own for the duplicate check.
    bool neueTabelleOeffnen();

    // The shared target; every index file of the target follows the appends.
    bool zielOeffnen();

    // The target field of each source field (by name), found once for every row.
    void zielFelderSuchen();

    // The trimmed text of a source row's field (by name, any case); empty when there is none.
    QString quellWert(const std::vector<QVariant>& s, const char* name) const;
    // The value as a protocol line names the row: a control character or line break by its
    // code, never written.
    QString genannt(const std::vector<QVariant>& s, const char* name) const;

    // The examiner entries of a candidate row's group fields that the capture windows would
    // refuse, each named with its field and value (the stored text, blanks kept, since the
    // entries stand by position).
    QStringList unzulaessig(const std::vector<QVariant>& s) const;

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
                   const QSet<QString>* vorgemerkt = nullptr);

    // A chain comes back whole or stays out whole: the rows are checked in the order they go in,
    // as they would be written, without a write, and every chain of more than one row with a
    // refused row is noted in bleibt_. A chain found refused no longer holds numbers for the
    // rows after it; the numbers its earlier rows held stay counted, so a row that met them is
    // refused here as in a run that took them.
    void kettenPruefen();

    // Why chain `kette` stays out, as the protocol names it with the row `s` of it: "die
    // Wiederholer-Folge der Datensätze 1, 2 (AVNummer K1) wird nur ganz übernommen, Datensatz 2
    // ist abgelehnt".
    QString folgeText(const QString& kette, const std::vector<QVariant>& s) const;

    // The protocol line of row `i` of a chain that stays out: the row named with the chain.
    QString ketteZeile(int i, const std::vector<QVariant>& s) const;

    // Row `i` of a chain that stays out (bleibt_): its own finding where it is refused, and the
    // chain named with each of its rows.
    bool ketteBleibt(int i, const std::vector<QVariant>& s);

    // Row `i` of a chain of more than one row did not go in (refused only now, or its write
    // failed: `warum`, after "Datensatz <i>"): the chain stays out whole. Its rows that went in
    // before are taken back, its later rows stay out (bleibt_), none brings its tables, and the
    // protocol names each row with the chain; a record that cannot be taken back is named with
    // what is left of the chain, in the protocol and in a box. False when the run ends here.
    bool ketteScheitert(int i, const std::vector<QVariant>& s, const QString& warum);

    // Row `i`: refused for a value the capture refuses, skipped as a duplicate or as part of a
    // chain that stays out, or appended with its protocol entry. False when the run ends here.
    bool zeile(int i, const std::vector<QVariant>& s);

    // What makes a row the record it goes in as (kSatzKennung), as the duplicate check compares.
    QStringList kennung(const std::vector<QVariant>& s) const;

    // The target's record of row `k`'s predecessor: the record its predecessor in the file
    // went in as (or was found as), else the stored record that holds what the file's record
    // holds; for a repeat whose chain has no record before it in the file, the target's record
    // of its chain right before it. 0, noted in `eintrag`, when there is none.
    uint32_t vorgaenger(size_t k, QString& eintrag);

    // The target's record of the chain of row `k` (a repeat with no predecessor in the file)
    // that comes right before it; 0, noted in `eintrag`, when there is none.
    uint32_t zielVorgaenger(size_t k, QString& eintrag);

    // The protocol entry of a stored examiner of exactly the row's name; empty when there is
    // none.
    QString prueferVorhanden(const std::vector<QVariant>& s, bool& gelesen);
    // Fills the new record of row `i`: every convertible value (the others named in `nicht`),
    // then the numbers the program needs, VRECNO the predecessor's record here (`vor`); the
    // protocol entry grows in `eintrag`.
    bool fuellen(int i, const std::vector<QVariant>& s, QStringList& nicht, QString& eintrag,
                 uint32_t vor);

    // The shared target is closed; the new table is written out and replaces the target.
    bool abschliessen();
};

} // namespace edk::imports::dbflauf
