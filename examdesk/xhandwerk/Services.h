// What the xHandwerk exchange area offers the other areas. The program's implementation lives with
// the composition root (examdesk/startup/XhwServices); tests hand in a stand-in.
#pragma once

namespace edk::xhw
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

} // namespace edk::xhw
