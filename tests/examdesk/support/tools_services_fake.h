// A stand-in for what the database tools area offers the others: records every structure viewer
// asked for.
#pragma once

#include "examdesk/tools/Services.h"

#include <QString>
#include <QStringList>

namespace edk::toolstest
{

class FakeToolServices final : public tools::Services
{
  public:
    QStringList structureShown; // the files, in order

    void showFileStructure(QWidget*, const QString& file) override { structureShown << file; }
};

} // namespace edk::toolstest
