/*
 * Builds a filter expression for the table engine clause by clause. GET_ART turns a term, a field
 * with its type letter and a list entry into a clause, or shows an error box and returns nothing;
 * the caller then appends the clause. Modifiers, brackets and connectors act on the last clause in
 * the list, so they have to follow the append. Text is produced only when ausdruck() renders the
 * clauses, which is why a clause can still be changed or removed until then.
 */
#include "examdesk/tools/Filterbau.h"

#include "common/foundation/RunContext.h"
#include "platform/ui/ui.h"

#include <QDate>
#include <QRegularExpression>

namespace edk::tools
{

namespace
{

const QString kCrLf = QStringLiteral("\r\n");

// The term in a literal delimiter it does not contain; empty when it holds all three.
std::optional<QString> literal(const QString& t)
{
    if (!t.contains(QLatin1Char('"')))
        return QLatin1Char('"') + t + QLatin1Char('"');
    if (!t.contains(QLatin1Char('\'')))
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    if (!t.contains(QLatin1Char(']')))
        return QLatin1Char('[') + t + QLatin1Char(']');
    return std::nullopt;
}

// The leading number of a text (a decimal comma or point), written with a decimal point; "0"
// when the text does not begin with one.
QString zahl(const QString& t)
{
    // Leading zeros and trailing zeros of the fraction are dropped, and text after the number is
    // ignored: "007,50" becomes "7.5" and "12abc" becomes "12". A minus sign before a plain zero
    // is dropped too, so "-0,0" gives "0".
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d+)(?:[.,](\\d+))?"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return QStringLiteral("0");
    QString digits = m.captured(2);
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    QString frac = m.captured(3);
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString out = digits + (frac.isEmpty() ? QString() : QLatin1Char('.') + frac);
    if (m.captured(1) == QLatin1String("-") && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

bool istNumerischerTyp(QChar y)
{
    return QStringLiteral("NFIYB").contains(y);
}

} // namespace

QStringList vergleichsListe()
{
    // The last two characters of an entry are its key: GET_ART cuts them off and removes the
    // blank, so " =" becomes "=" and "<>" stays. A changed or new entry must end in its operator,
    // with a blank before a one-character one.
    return {QStringLiteral("gleich (fast)   ="), QStringLiteral("gleich (genau) =="),
            QStringLiteral("ungleich-nicht <>"), QStringLiteral("ungleich-(genau) !="),
            QStringLiteral("größer-gleich  >="), QStringLiteral("kleiner-gleich <="),
            QStringLiteral("Inhalt von      $"), QStringLiteral("nicht Inhalt   !$"),
            QStringLiteral("leer           __"), QStringLiteral("nicht leer     ##")};
}

QStringList verknuepfungsListe()
{
    return {QStringLiteral("       UND     .and."), QStringLiteral("      ODER     .or.")};
}

bool NUMERISCH(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

std::optional<Klausel> Filterbau::GET_ART(RunContext& context, QWidget* owner, const QString& term,
                                          const QString& feldUndTyp, const QString& vergleich,
                                          bool* zahlenwert)
{
    using Art = Klausel::Art;
    const QString t = term.trimmed();
    // The last character is the type letter and the rest is the field name, so "NAMEC" gives NAME
    // and C. The minimum keeps the cut within range for an empty text, which leaves the type null.
    const QString f =
        feldUndTyp.chopped(std::min<qsizetype>(1, feldUndTyp.size())).trimmed().toUpper();
    const QChar y = feldUndTyp.isEmpty() ? QChar() : feldUndTyp.back().toUpper();
    QString key = vergleich.right(2);
    key.remove(QLatin1Char(' '));
    if (zahlenwert)
        *zahlenwert = false;

    // Only the field name was put in capitals, so the match is case-sensitive: for the field NAME
    // the term "NAME" is refused, while "name" passes.
    if (f == t) {
        context.ui().error(owner, QStringLiteral("Fehler"),
                           QStringLiteral("Der Suchbegriff ist exakt gleich dem Feldnamen.") +
                               kCrLf +
                               QStringLiteral("Das kann zu Problemen in der Suchroutine führen !"));
        return std::nullopt;
    }
    const bool text = y == QLatin1Char('C') || y == QLatin1Char('M');
    const bool nurText = key == QLatin1String("$") || key == QLatin1String("!$") ||
                         key == QLatin1String("__") || key == QLatin1String("##");
    if (!text && nurText) {
        context.ui().error(
            owner, QStringLiteral("Fehler"),
            QStringLiteral("Die gewählte Funktion ist nur in Zeichenketten (Strings) "
                           "möglich !"));
        return std::nullopt;
    }
    Klausel k;
    k.feld = f;
    k.term = t;
    k.op = QLatin1Char(' ') + key + QLatin1Char(' ');
    if (text) {
        if (key == QLatin1String("__") || key == QLatin1String("##")) {
            k.art = key == QLatin1String("__") ? Art::Leer : Art::NichtLeer;
        } else {
            const std::optional<QString> lit = literal(t);
            if (!lit) {
                context.ui().error(owner, QStringLiteral("Fehler"),
                                   QStringLiteral("Der Suchbegriff darf nicht zugleich \", ' und ] "
                                                  "enthalten."));
                return std::nullopt;
            }
            // The keys left for Operator are <>, !=, >= and <=. They are rendered without alltrim,
            // unlike = and ==.
            k.wert = *lit;
            k.art = key == QLatin1String("=")    ? Art::AlltrimGleich
                    : key == QLatin1String("==") ? Art::AlltrimGenau
                    : key == QLatin1String("$")  ? Art::Enthalten
                    : key == QLatin1String("!$") ? Art::NichtEnthalten
                                                 : Art::Operator;
        }
        // Stays false for the two containment tests, which are rendered with the text literal even
        // when Val wraps the field, and for fields that are not text.
        if (zahlenwert)
            *zahlenwert = k.art != Art::Enthalten && k.art != Art::NichtEnthalten;
        return k;
    }
    if (y == QLatin1Char('D')) {
        const QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid()) {
            context.ui().error(owner, QStringLiteral("Fehler"),
                               QStringLiteral("Falsche Datumeingabe !"));
            return std::nullopt;
        }
        k.art = Art::Datum;
        // The date is written again from the parsed value, not copied from the input, so no
        // delimiter check is needed as for text.
        k.wert = QStringLiteral("ctod(\"") + d.toString(QStringLiteral("dd.MM.yyyy")) +
                 QStringLiteral("\")");
        return k;
    }
    if (istNumerischerTyp(y)) {
        k.art = Art::Zahl;
        k.wert = zahl(t);
        return k;
    }
    // Any other type: the term as typed; it still reaches only the expression evaluator.
    k.art = Art::Roh;
    k.wert = t;
    return k;
}

QString Filterbau::render(const Klausel& k)
{
    using Art = Klausel::Art;
    QString fr = k.feld;
    bool val = false;
    // Each pass wraps the result of the one before, so the order of ticking decides the nesting.
    // What follows the comma in an entry becomes further arguments after the field: "Substr,2,3"
    // on NAME gives Substr(NAME,2,3), and a later "Upper" gives Upper(Substr(NAME,2,3)).
    for (const QString& h : k.huellen) {
        const int comma = h.indexOf(QLatin1Char(','));
        if (comma < 0)
            fr = h + QLatin1Char('(') + fr + QLatin1Char(')');
        else
            fr = h.left(comma) + QLatin1Char('(') + fr + h.mid(comma) + QLatin1Char(')');
        val = val || h == QLatin1String("Val");
    }
    QString body;
    switch (k.art) {
    case Art::Feld:
        body = fr;
        break;
    case Art::AlltrimGleich:
    case Art::AlltrimGenau:
        // With the numeric value the field's number is compared with the term's number.
        body = val ? QLatin1Char(' ') + fr + k.op + zahl(k.term)
                   : QStringLiteral(" alltrim(") + fr + QLatin1Char(')') + k.op + k.wert;
        break;
    case Art::Operator:
        body = fr + k.op + (val ? zahl(k.term) : k.wert);
        break;
    case Art::Enthalten:
        body = k.wert + QStringLiteral(" $ ") + fr;
        break;
    case Art::NichtEnthalten:
        body = QStringLiteral(" ! ") + k.wert + QStringLiteral(" $ ") + fr;
        break;
    case Art::Leer:
        body = QStringLiteral(" empty(") + fr + QLatin1Char(')');
        break;
    case Art::NichtLeer:
        body = QStringLiteral(" ! empty(") + fr + QLatin1Char(')');
        break;
    case Art::Datum:
    case Art::Zahl:
    case Art::Roh:
        body = fr + k.op + k.wert;
        break;
    }
    // The brackets enclose the whole clause, including a leading negation, and the connector stays
    // outside them.
    return k.auf + body + k.zu + k.verknuepfung;
}

void Filterbau::anhaengen(const Klausel& k)
{
    eintraege_.push_back(k);
}

void Filterbau::logischesFeld(const QString& feld)
{
    Klausel k;
    k.art = Klausel::Art::Feld;
    k.feld = feld.trimmed().toUpper();
    eintraege_.push_back(k);
}

void Filterbau::modifikator(Modifikator m, bool an, const QString& start, const QString& laenge)
{
    if (eintraege_.empty())
        return;
    Klausel& last = eintraege_.back();
    // Unticking restores the whole clause as it was before the tick, so later modifiers, brackets
    // or a connector set since then go with it.
    if (!an) {
        if (mem_[m])
            last = *mem_[m];
        return;
    }
    mem_[m] = last;
    switch (m) {
    case MOD_UPPER:
        last.huellen << QStringLiteral("Upper");
        break;
    case MOD_VAL:
        last.huellen << QStringLiteral("Val");
        break;
    case MOD_SUBSTR: {
        // A start that is empty, zero, not made of digits or too large for an int falls back to 1.
        // A length of that kind is left out, so the call has only the start argument.
        const QString from = NUMERISCH(start) && start.toInt() > 0 ? start : QStringLiteral("1");
        QString h = QStringLiteral("Substr,") + QString::number(from.toInt());
        if (NUMERISCH(laenge) && laenge.toInt() > 0)
            h += QLatin1Char(',') + QString::number(laenge.toInt());
        last.huellen << h;
        break;
    }
    }
}

void Filterbau::klammerAuf()
{
    // The bracket is assigned, not added, so a second call leaves a single one.
    if (!eintraege_.empty())
        eintraege_.back().auf = QStringLiteral("(");
}

void Filterbau::klammerZu()
{
    if (!eintraege_.empty())
        eintraege_.back().zu = QStringLiteral(")");
}

void Filterbau::verknuepfen(const QString& listenEintrag)
{
    if (eintraege_.empty())
        return;
    // Seven characters hold the longest connector, ".and.", and its padding, but none of the word
    // before it. Choosing again replaces the earlier connector.
    QString conn = listenEintrag.right(7);
    conn.remove(QLatin1Char(' '));
    eintraege_.back().verknuepfung = QLatin1Char(' ') + conn + QLatin1Char(' ');
}

bool Filterbau::delEintrag()
{
    if (!eintraege_.empty())
        eintraege_.pop_back();
    if (eintraege_.empty())
        return false;
    // The connector pointed to the removed clause and would otherwise end the expression without a
    // right-hand side.
    eintraege_.back().verknuepfung.clear();
    return true;
}

void Filterbau::reset()
{
    eintraege_.clear();
    feldGewaehlt();
}

void Filterbau::feldGewaehlt()
{
    // Each remembered clause belongs to the field it was taken from. If it were kept for the next
    // clause, unticking a modifier there would overwrite that clause with the older one.
    for (auto& m : mem_)
        m.reset();
}

QString Filterbau::ausdruck() const
{
    // No separator is added, since each clause brings its own connector: two clauses joined by UND
    // give alltrim(NAME) = "Abc" .and. ALTER >= 18. An empty list gives an empty text.
    QString out;
    for (const Klausel& k : eintraege_)
        out += render(k);
    return out;
}

} // namespace edk::tools
