// A print document with a fixed frame for documents that describe their header, footer and pages
// in hooks of a subclass. INIT offers the print dialog and then calls the definition hooks in a
// fixed order; a new page calls an end-of-page and a start-of-page hook around it; the end of
// the document calls the last end-of-page and an end-of-document hook. It also keeps the number
// and text of an error the subclass reports with DOC_FEHLER; such an error blocks the output.
//
// C++ dispatches to a subclass's hooks only after its construction, so the document is built in
// two steps: construct (with the name), then INIT(owner, flags). makeStandardPaper does both.
#pragma once

#include "common/foundation/print/AUSGABE.h"

#include <optional>

namespace edk
{

class STANDARDPAPIER : public AUSGABE
{
  public:
    STANDARDPAPIER(edk::RunContext& context, const QString& name);

    // With an owner: the print dialog (flags default 1023), whose result decides whether to go
    // on; without one the document goes on without a dialog. Then ONSET, the header, the footer
    // and the pages, each step only while no error was reported.
    void INIT(QWidget* owner, std::optional<std::uint32_t> enableFlags = std::nullopt);

    bool ONERROR(std::int32_t number, const QString& text) override;
    std::int32_t DOC_ENDE_BEHANDLUNG() override;
    std::int32_t SEITE_NEUE_SEITE() override;
    bool ONDRUCKEN(const QString& pages, std::int32_t copies) override;
    bool ONDRUCKOK() override;
    bool ONDRUCKCANCEL() override;

    // Reports an error: the error box, the document error flag, the number and text kept.
    // True when the number is not 0.
    virtual bool DOC_FEHLER(std::int32_t number, const QString& text);
    virtual std::int32_t DOC_GET_FEHLERNUMMER() const;
    virtual QString DOC_GET_FEHLERTEXT() const;
    virtual bool ONENDDOKUMENT() { return true; }
    virtual bool ONENDSEITE(std::int32_t /*page*/, bool /*last*/) { return true; }
    virtual bool ONSTARTDOKUMENT() { return true; }
    virtual bool ONSTARTSEITE(std::int32_t /*page*/) { return true; }
    virtual bool ONSET() { return true; }
    virtual bool DEFINIEREFUSSZEILE() { return true; }
    virtual bool DEFINIEREKOPFZEILE() { return true; }
    virtual bool DEFINIERESEITEN() { return true; }

  private:
    QString errorText_;
    std::int32_t errorNumber_ = 0;
};

// Makes a standard-paper document of type T (constructed from `args`) and builds it.
template <class T, class... Args>
std::shared_ptr<T> makeStandardPaper(QWidget* owner, std::optional<std::uint32_t> enableFlags,
                                     Args&&... args)
{
    auto doc = std::make_shared<T>(std::forward<Args>(args)...);
    doc->INIT(owner, enableFlags);
    return doc;
}

} // namespace edk
