// What the database tools area offers the other areas. The program's implementation lives with the
// composition root (examdesk/startup/ToolServices); tests hand in a stand-in.
#pragma once

namespace edk::tools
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

} // namespace edk::tools
