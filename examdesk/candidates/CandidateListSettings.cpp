/*
 * Maps each list switch and each part's number length to a named value in the user's hive and
 * reads or writes it on the spot; the class keeps no copy, so every query goes back to the
 * settings. Reading and writing take the value's name from the same helper, so the two sides of a
 * setting cannot drift apart. A typed length passes a range check before it is stored.
 */
#include "examdesk/candidates/CandidateListSettings.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "platform/ui/ui.h"

namespace edk::candidates
{

namespace
{

// SortByName leaves the switch by its break, so the return at the end serves that case and also
// gives the function a value on every path without a default label.
QString switchName(CandidateListSettings::Switch s)
{
    switch (s) {
    case CandidateListSettings::Switch::OwnTradeAreaOnly:
        return QStringLiteral("BerufSelekt");
    case CandidateListSettings::Switch::ShowLocked:
        return QStringLiteral("PrSperre");
    case CandidateListSettings::Switch::SortByName:
        break;
    }
    return QStringLiteral("SortName");
}

QString lengthName(bool part2)
{
    return part2 ? QStringLiteral("PruefNrLaengeT2") : QStringLiteral("PruefNrLaengeT1");
}

const QString kDefaultLength = QStringLiteral("2");

} // namespace

bool CandidateListSettings::isOn(Switch s) const
{
    // Any text other than TRUE counts as off, an empty one included.
    return GETREG_EINZELWERT(context_, owner_, QStringLiteral("HKCU"), QString(), switchName(s),
                             false)
               .toUpper() == QLatin1String("TRUE");
}

void CandidateListSettings::set(Switch s, bool on) const
{
    SAVEREG_EINZELWERT(context_, owner_, QStringLiteral("HKCU"), QString(), switchName(s),
                       on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

QString CandidateListSettings::numberLength(bool part2) const
{
    const QString v = GETREG_EINZELWERT(context_, owner_, QStringLiteral("HKCU"), QString(),
                                        lengthName(part2), false);
    return v.isEmpty() ? kDefaultLength : v;
}

QString CandidateListSettings::storeNumberLength(bool part2, const QString& typed) const
{
    auto tell = [this](const QString& caption, const QString& text) {
        context_.ui().box(owner_, ui::Kind::Information, caption, text, ui::Buttons::Ok,
                          ui::Reply::Ok);
    };
    tell(QStringLiteral("Wichtiger Hinweis"),
         QStringLiteral("Die neue Eingabe >") + typed +
             (part2 ? QStringLiteral("< wird für Teil 2 als Standard gespeichert.")
                    : QStringLiteral("< wird für Teil 1 als Standard gespeichert.")) +
             kCrLf +
             QStringLiteral("Bei erneuter Speicherung eines Prüflings wird die zugehörige "
                            "Prüfnummer auf diese Länge gesetzt."));
    QString stored = typed;
    // With 7 typed, the second message appears and "2" is stored; with 4 typed, the text is stored
    // as it was entered.
    const int v = int(leadingNumber(typed));
    if (v < 1 || v > 5) {
        tell(QStringLiteral("Hinweis"), QStringLiteral("nur 1 bis 5 erlaubt"));
        stored = kDefaultLength;
    }
    SAVEREG_EINZELWERT(context_, owner_, QStringLiteral("HKCU"), QString(), lengthName(part2),
                       stored);
    return stored;
}

QString CandidateListSettings::nextNumber(std::size_t listed, const QString& lengthText)
{
    // With 11 listed and length "3" the result is "012". The padding never shortens: 99 listed
    // with length "2" gives "100".
    return QString::number(listed + 1)
        .rightJustified(int(leadingNumber(lengthText)), QLatin1Char('0'));
}

} // namespace edk::candidates
