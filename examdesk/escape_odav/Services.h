// What the ESCAPE and ODAV exchange area offers the other areas. The program's implementation lives
// with the composition root (examdesk/startup/EscapeServices); tests hand in a stand-in.
#pragma once

class QWidget;

namespace edk::escape
{

class Services
{
  public:
    virtual ~Services() = default;

    // --- for candidates ---
    // SCHNITT_WND "Schnittstellen-Zugang", opened from the candidate window; it sets its owner
    // up again after an import.
    virtual void openInterfaceChooser(QWidget* owner) = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::escape
