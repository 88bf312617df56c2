// Fuzz driver: a participant file scanned with the tag scanners in the order the xHandwerk
// import uses them: declaration, examination block, participant elements and their values.
#include "examdesk/xhandwerk/XML_Scanner.h"

using namespace edk::xhw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)TAGEINZEL2STRING(text, {"<?xml", "?>", true, {}});
    TagListe block{{"<Teilnahme", "</Teilnahme>", true, {}}};
    const QString teilnahme = TAGS2ARRAY(text, block).front().wert;
    (void)TAGEINZEL2STRING(text, {"<Teilnahme", ">", true, {}});
    const QStringList pruefling = TAGSLOOP(teilnahme, {"<Pruefling>", "</Pruefling>", true, {}});
    for (const QString& element : pruefling) {
        TagListe kinder{{"<Ausbildungsnummer>", "</Ausbildungsnummer>", false, {}},
                        {"<Nachname>", "</Nachname>", false, {}},
                        {"<Vorname>", "</Vorname>", false, {}},
                        {"<Geburtsdatum>", "</Geburtsdatum>", false, {}},
                        {"<Betrieb", "</Betrieb>", true, {}}};
        TAGS2ARRAY(element, kinder);
        (void)TAGSLOOP(element, {"<Uebernahme", "</Uebernahme>", true, {}});
        (void)TAGSLOOP(element, {"<AusbildungsnummerAlt>", "</AusbildungsnummerAlt>", false, {}});
        (void)TAGEINZEL2STRING(element, {"<Ablegung>", ">", false, {}});
        (void)TAGS2WERT(element);
    }
    // The self-closing fall-back over the whole text.
    (void)TAGSLOOP(text, {"<Ausbildungsberuf", "</Ausbildungsberuf>", false, {}});
    return 0;
}
