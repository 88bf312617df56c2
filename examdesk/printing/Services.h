// What the printed lists and exports area offers the other areas. The program's implementation
// lives with the composition root (examdesk/startup/PrintingServices); tests hand in a stand-in.
#pragma once

#include <QString>

class QWidget;

namespace edk::printing
{

class Services
{
  public:
    virtual ~Services() = default;

    // The result-list print window (DRUCK_WND), modal: `recno` a candidate's record to start
    // from (0: the first), `period` and `part2` the period and part to preset (empty: the
    // window's own choice).
    virtual void openResultList(QWidget* owner, int recno, const QString& period, bool part2) = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::printing
