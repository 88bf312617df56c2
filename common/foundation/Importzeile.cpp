#include "common/foundation/Importzeile.h"

#include "common/foundation/Funktionen_Datum.h"

#include <algorithm>

namespace edk
{

namespace
{
// The earliest day an import takes: a day before it is a misread text, not a date.
constexpr int kFruehestesJahr = 1900;
} // namespace

ImportDatum importDatum(const QString& text, const QDate& nichtNach)
{
    QString t = text.trimmed();
    // The blank mask of an empty date ("  .  .    ") is an empty date too.
    if (std::none_of(t.cbegin(), t.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
        return {};
    // An XML date may carry a time or a zone after its ten characters ("-01:00" included).
    if (t.size() > 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-'))
        t.truncate(10);
    const QDate d = XSTRING2DATE(t, nichtNach);
    if (!d.isValid() || d.year() < kFruehestesJahr)
        return {QDate(), false};
    return {d, true};
}

QString datumBefund(const QString& feldText, const QString& text)
{
    return feldText + QStringLiteral(" >") + text.trimmed() +
           QStringLiteral("< ist kein gültiges Datum");
}

bool nameFehlt(const QString& name)
{
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

QString nameBefund()
{
    return QStringLiteral("kein Name angegeben");
}

void Zurueckgehaltene::merken(const QString& wer, const QString& befund)
{
    for (auto& [name, befunde] : zeilen_)
        if (name == wer) {
            if (!befunde.contains(befund))
                befunde << befund;
            return;
        }
    zeilen_.push_back({wer, {befund}});
}

QString Zurueckgehaltene::satz(int n, const QString& avnr)
{
    return QStringLiteral("Satz >") + QString::number(n) + QLatin1Char('<') +
           (avnr.trimmed().isEmpty()
                ? QString()
                : QStringLiteral(" (Ausb.VertragNr. >") + avnr.trimmed() + QStringLiteral("<)"));
}

QString Zurueckgehaltene::kastenText(const QString& protokoll) const
{
    if (zeilen_.empty())
        return {};
    const QString crlf = QStringLiteral("\r\n");
    const int n = anzahl();
    QString text = crlf + crlf + QString::number(n) +
                   (n == 1 ? QStringLiteral(" Datensatz wurde nicht übernommen:")
                           : QStringLiteral(" Datensätze wurden nicht übernommen:"));
    for (int i = 0; i < n && i < kImKasten; ++i)
        text += crlf + QStringLiteral("- ") + zeilen_[size_t(i)].first + QStringLiteral(": ") +
                zeilen_[size_t(i)].second.join(QStringLiteral(", "));
    if (n > kImKasten)
        text += crlf + QStringLiteral("- und ") + QString::number(n - kImKasten) +
                QStringLiteral(" weitere");
    if (!protokoll.isEmpty())
        text +=
            crlf + QStringLiteral("Das Protokoll nennt alle mit ihrem Grund:") + crlf + protokoll;
    return text;
}

} // namespace edk
