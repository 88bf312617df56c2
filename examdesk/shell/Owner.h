// What a window offers to the windows it opens: an owner that shows table data implements
// UPDATE, and a run that changed those data asks it to show them again; an owner that can load
// itself afresh implements SETUP (the candidate window reloads its settings and its list). No
// interface on the owner means no call.
#pragma once

#include <QWidget>

namespace edk::shell
{

class HasUpdate
{
  public:
    virtual ~HasUpdate() = default;
    virtual void UPDATE() = 0;
};

// Calls UPDATE of `owner` when it offers it.
inline void updateOwner(QWidget* owner)
{
    if (auto* a = dynamic_cast<HasUpdate*>(owner))
        a->UPDATE();
}

class HasSetup
{
  public:
    virtual ~HasSetup() = default;
    virtual void SETUP() = 0;
};

// Calls SETUP of `owner` when it offers it.
inline void setUpOwner(QWidget* owner)
{
    if (auto* e = dynamic_cast<HasSetup*>(owner))
        e->SETUP();
}

} // namespace edk::shell
