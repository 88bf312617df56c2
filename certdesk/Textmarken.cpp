#include "certdesk/Textmarken.h"

namespace edk::certdesk
{

bool TEXTMARKE(VBA_WORD& word, const Werteliste& liste)
{
    bool fehlt = false;
    for (const Wertepaar& paar : liste) {
        if (!word.TEXTMARKEPRUEFEN(paar.name)) {
            fehlt = fehlt || !paar.freiwillig;
            continue;
        }
        word.TEXTMARKEGEHE(paar.name);
        // An empty value leaves the bookmark as the template has it.
        if (!paar.wert.isEmpty())
            word.TYPETEXT(paar.wert);
    }
    return fehlt;
}

QString VORKOMMA(const QString& text)
{
    const qsizetype komma = text.indexOf(QLatin1Char(','));
    return komma < 0 ? text : text.left(komma);
}

} // namespace edk::certdesk
