// The bookmark operations of the word-processor automation object that certdesk's bookmark
// filler needs. The automation layer of the print run implements them over the output document;
// tests use a recording stand-in.
#pragma once

#include <QString>

namespace edk::certdesk
{

class VBA_WORD
{
  public:
    virtual ~VBA_WORD() = default;
    // True when the active document has a bookmark of that name (the name as given).
    virtual bool TEXTMARKEPRUEFEN(const QString& name) = 0;
    // Moves the selection to the bookmark when it exists; otherwise does nothing.
    virtual VBA_WORD& TEXTMARKEGEHE(const QString& name) = 0;
    // Types the text at the selection (CR LF gives a line break); an empty text types nothing.
    virtual VBA_WORD& TYPETEXT(const QString& text) = 0;
};

} // namespace edk::certdesk
