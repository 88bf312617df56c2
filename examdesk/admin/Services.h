// What the administration (backup, restore, data path, trade areas, reorganisation) area offers the
// other areas. The program's implementation lives with the composition root
// (examdesk/startup/AdminServices); tests hand in a stand-in.
#pragma once

namespace edk::admin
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

} // namespace edk::admin
