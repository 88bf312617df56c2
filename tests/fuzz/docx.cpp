// Fuzz driver: a DOCX/DOTX template opened, filled (text, a bookmark, a table), saved and
// opened again; damaged templates end with a message.
#include "fuzz_support.h"
#include "platform/wordproc/document.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto dir = fuzzsupport::leererOrdner("docx");
    fuzzsupport::schreiben(dir / "Vorlage.dotx",
                           std::string_view(reinterpret_cast<const char*>(data), size));
    const QString vorlage = QString::fromStdString((dir / "Vorlage.dotx").string());
    QString err;
    auto doc = wordproc::Document::open(vorlage, &err);
    if (!doc)
        return 0;
    if (doc->hasBookmark(QStringLiteral("Name")))
        doc->goToBookmark(QStringLiteral("Name"));
    doc->typeText(QStringLiteral("Eva Beispiel\r\nZeile zwei\tmit Tab"));
    doc->endKey();
    doc->insertTable(2, 2, 100);
    doc->addBookmark(QStringLiteral("Ende"));
    doc->insertFile(vorlage, &err);
    const QString aus = QString::fromStdString((dir / "Ausgabe.docx").string());
    if (doc->save(aus, true, &err))
        (void)wordproc::Document::open(aus, &err);
    return 0;
}
