#include "common/foundation/print/STANDARDPAPIER.h"

namespace edk
{

STANDARDPAPIER::STANDARDPAPIER(edk::RunContext& context, const QString& name)
    : AUSGABE(context, name)
{
}

void STANDARDPAPIER::INIT(QWidget* owner, std::optional<std::uint32_t> enableFlags)
{
    errorText_.clear();
    errorNumber_ = 0;
    if (owner && !DOC_DRUCKER_DIALOG(owner, enableFlags.value_or(1023), nullptr))
        return;
    ONSET();
    DOC_KOPFZEILEN_MODUS();
    DEFINIEREKOPFZEILE();
    if (documentError())
        return;
    DOC_FUSSZEILEN_MODUS();
    DEFINIEREFUSSZEILE();
    if (documentError())
        return;
    DOC_SEITEN_MODUS();
    ONSTARTDOKUMENT();
    DEFINIERESEITEN();
}

bool STANDARDPAPIER::ONERROR(std::int32_t number, const QString& text)
{
    return AUSGABE::ONERROR(number, text);
}

std::int32_t STANDARDPAPIER::DOC_ENDE_BEHANDLUNG()
{
    ONENDSEITE(DOC_ANZAHL_SEITEN(), true);
    ONENDDOKUMENT();
    return AUSGABE::DOC_ENDE_BEHANDLUNG();
}

std::int32_t STANDARDPAPIER::SEITE_NEUE_SEITE()
{
    const std::int32_t n = DOC_ANZAHL_SEITEN();
    if (n >= 1)
        ONENDSEITE(n, false);
    const std::int32_t result = AUSGABE::SEITE_NEUE_SEITE();
    ONSTARTSEITE(n + 1);
    return result;
}

bool STANDARDPAPIER::ONDRUCKEN(const QString& pages, std::int32_t copies)
{
    return AUSGABE::ONDRUCKEN(pages, copies);
}

bool STANDARDPAPIER::ONDRUCKOK()
{
    return AUSGABE::ONDRUCKOK();
}

bool STANDARDPAPIER::ONDRUCKCANCEL()
{
    return AUSGABE::ONDRUCKCANCEL();
}

bool STANDARDPAPIER::DOC_FEHLER(std::int32_t number, const QString& text)
{
    ONERROR(number, text);
    setDocumentError(true);
    errorText_ = text;
    errorNumber_ = number;
    return number != 0;
}

std::int32_t STANDARDPAPIER::DOC_GET_FEHLERNUMMER() const
{
    return documentError() ? errorNumber_ : 0;
}

QString STANDARDPAPIER::DOC_GET_FEHLERTEXT() const
{
    return documentError() ? errorText_ : QStringLiteral("Kein Fehler.");
}

} // namespace edk
