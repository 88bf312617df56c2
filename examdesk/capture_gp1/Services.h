// What the capture of the examiners' points (Teil 1 and Teil 2) area offers the other areas: the
// call-backs its windows answer and its services. The program's implementation of the services
// lives with the composition root (examdesk/startup/CaptureServices); tests hand in a stand-in.
#pragma once

#include "examdesk/candidates/Services.h"
#include "examdesk/groups/Services.h"

namespace edk::gp
{

// What the task-table window and the candidate window call back on a capture window.
class ErfassungsRueckrufe : public groups::AufgabentabelleErfassung,
                            public candidates::HasFenster,
                            public candidates::HasUpdateZeit,
                            public candidates::HasUpdateSle2,
                            public candidates::HasSuchRecno,
                            public candidates::HasMachrot,
                            public candidates::HasUpdateSet,
                            public candidates::HasPshSet
{
};

class Services
{
  public:
    virtual ~Services() = default;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::gp
