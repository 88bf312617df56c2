/*
 * Asks before typed input is dropped and clears the flag only on consent, so a refusal leads to
 * the same question next time.
 */
#include "common/foundation/UnsavedInput.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/RunContext.h"
#include "platform/ui/ui.h"

namespace edk
{

bool UnsavedInput::dropAsked(RunContext& context, QWidget* owner, const QString& afterwards)
{
    if (!pending_)
        return true;
    // The phrase is set between "verwerfen und" and the question mark, so `afterwards` must be a
    // German infinitive clause without end punctuation.
    const QString then =
        afterwards.isEmpty() ? QStringLiteral("das Fenster ohne Speichern schließen") : afterwards;
    const bool drop = context.ui().askAboutUnsavedInput(
        owner, QStringLiteral("Hinweis"),
        QStringLiteral("Es wurden Änderungen in den Eingabefeldern durchgeführt !") + kCrLf +
            QStringLiteral("Bitte speichern Sie erst die aktuellen Daten.") + kCrLf + kCrLf +
            QStringLiteral("Möchten Sie die Eingaben verwerfen und ") + then + QStringLiteral(" ?"),
        ui::Reply::No);
    if (drop)
        pending_ = false;
    return drop;
}

} // namespace edk
