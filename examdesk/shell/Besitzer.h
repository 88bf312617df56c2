// What a window offers to the windows it opens: an owner that shows table data implements
// UPDATE, and a run that changed those data asks it to show them again. No interface on the
// owner means no call.
#pragma once

class QWidget;

namespace edk::shell
{

class Aktualisierbar
{
  public:
    virtual ~Aktualisierbar() = default;
    virtual void UPDATE() = 0;
};

// Calls UPDATE of `owner` when it offers it.
inline void besitzerAktualisieren(QWidget* owner)
{
    if (auto* a = dynamic_cast<Aktualisierbar*>(owner))
        a->UPDATE();
}

} // namespace edk::shell
