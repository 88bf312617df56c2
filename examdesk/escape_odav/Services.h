// What the ESCAPE and ODAV exchange area offers the other areas. The program's implementation lives
// with the composition root (examdesk/startup/EscapeServices); tests hand in a stand-in.
#pragma once

namespace edk::escape
{

class Services
{
  public:
    virtual ~Services() = default;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::escape
