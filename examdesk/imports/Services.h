// What the imports (CSV, DBF, ODAV, points) area offers the other areas. The program's
// implementation lives with the composition root (examdesk/startup/ImportServices); tests hand in a
// stand-in.
#pragma once

namespace edk::imports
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

} // namespace edk::imports
