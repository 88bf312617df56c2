// What the printed lists and exports area offers the others, as the program provides it.
#pragma once

#include "examdesk/printing/Services.h"

namespace edk::startup
{

class Composition;

class PrintingServices final : public printing::Services
{
  public:
    explicit PrintingServices(Composition& composition) : composition_(composition) {}

    void openResultList(QWidget* owner, int recno, const QString& period, bool part2) override;

  private:
    Composition& composition_;
};

} // namespace edk::startup
