// What the group configuration and task tables area offers the other areas. The program's
// implementation lives with the composition root (examdesk/startup/GroupServices); tests hand in a
// stand-in.
#pragma once

#include <QString>

namespace edk::groups
{

class Services
{
  public:
    virtual ~Services() = default;

    // --- for imports ---
    // The key that ends the file names of a candidate's task tables ("_" key ".TAB"), made of
    // the candidate's name and AVNR.
    virtual QString taskTableKey(const QString& name, const QString& avnr) const = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::groups
