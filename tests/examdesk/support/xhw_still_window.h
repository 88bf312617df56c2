// The xHandwerk export's window for a test that runs the export without one: it takes every
// call and keeps only the run's cancel request.
#pragma once

#include "common/foundation/CancelToken.h"
#include "examdesk/xhandwerk/XHW_Export.h"

namespace xhwtest
{

struct StillWindow : edk::xhw::ExportFenster {
    void SETCONTROLS(bool) override {}
    void setLaeuft(bool) override {}
    void zeigeGeschrieben(int) override {}
    void protokollVorhanden() override {}
    void fokusOrt() override {}
    void ereignisse() override {}
    void oeffnen(const QString&) override {}
    edk::CancelToken token;
    edk::CancelToken& abbruch() override { return token; }
};

} // namespace xhwtest
