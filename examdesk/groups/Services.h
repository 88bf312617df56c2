// What the group configuration and task tables area offers the other areas. The program's
// implementation lives with the composition root (examdesk/startup/GroupServices); tests hand in a
// stand-in.
#pragma once

namespace edk::groups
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

} // namespace edk::groups
