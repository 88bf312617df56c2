// The clause builder of the Boolean table query: clauses of the table engine's expression
// language made from a field, a typed term and a comparison, joined by connectors, with
// brackets and three modifiers (capitals, numeric value, part of the field).
//
// Each clause keeps its parts apart (brackets, the text before and after the field reference,
// the term's literal, the connector) until it is rendered, so that a modifier wraps only the
// field reference, never a piece of the term. A term goes into a literal delimiter that it does
// not contain ("...", '...', [...]); a term that holds all three is refused. The expression
// reaches nothing but the engine's own evaluator.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::tools
{

// The ten comparisons and two connectors of the lists, with their blanks.
QStringList vergleichsListe();
QStringList verknuepfungsListe();
// True for a non-empty text of the digits 0-9 only.
bool NUMERISCH(const QString& text);

enum Modifikator { MOD_UPPER = 0, MOD_VAL = 1, MOD_SUBSTR = 2 };

struct Klausel {
    enum class Art {
        Feld,
        AlltrimGleich,
        AlltrimGenau,
        Operator,
        Enthalten,
        NichtEnthalten,
        Leer,
        NichtLeer,
        Datum,
        Zahl,
        Roh
    };
    Art art = Art::Feld;
    QString feld;         // upper case
    QString op;           // " = ", " >= " ...
    QString term;         // trimmed search term
    QString wert;         // the rendered literal/number of the term
    QStringList huellen;  // the modifiers around the field, innermost first
    QString auf, zu;      // brackets
    QString verknuepfung; // " .and. " / " .or. " or empty
    bool operator==(const Klausel&) const = default;
};

class Filterbau
{
  public:
    // GET_ART: the clause for term, field name + type letter and a comparison entry, or nothing
    // after an error box (owner) that says why it was refused. `zahlenwert` (optional) tells
    // whether "nach Zahlenwert suchen" may be offered for it.
    static std::optional<Klausel> GET_ART(RunContext& context, QWidget* owner, const QString& term,
                                          const QString& feldUndTyp, const QString& vergleich,
                                          bool* zahlenwert = nullptr);
    static QString render(const Klausel& k);

    void anhaengen(const Klausel& k);
    void logischesFeld(const QString& feld);
    // Ticking puts the modifier around the last clause's field reference and remembers the
    // clause as it was; unticking puts the remembered clause back. No clause: no change.
    void modifikator(Modifikator m, bool an, const QString& start = {}, const QString& laenge = {});
    void klammerAuf();
    void klammerZu();
    void verknuepfen(const QString& listenEintrag);
    // Removes the last clause and the connector of the new last one; true when clauses remain.
    bool delEintrag();
    void reset();
    // A new field was chosen: the remembered clauses of the modifiers are forgotten.
    void feldGewaehlt();

    QString ausdruck() const;
    int anzahl() const { return int(eintraege_.size()); }
    const std::vector<Klausel>& eintraege() const { return eintraege_; }

  private:
    std::vector<Klausel> eintraege_;
    std::optional<Klausel> mem_[3];
};

} // namespace edk::tools
