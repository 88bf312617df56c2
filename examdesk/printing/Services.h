// What the printed lists and exports area offers the other areas. The program's implementation
// lives with the composition root (examdesk/startup/PrintingServices); tests hand in a stand-in.
#pragma once

namespace edk::printing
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

} // namespace edk::printing
