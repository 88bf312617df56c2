// A stand-in for what the database tools area offers the others: records every structure viewer
// asked for.
#pragma once

#include "examdesk/support/services_stubs.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace edk::toolstest
{

class FakeToolServices final : public servicestest::ToolServicesStub
{
  public:
    QStringList structureShown; // the files, in order
    int databaseToolsOpened = 0;
    std::vector<uint32_t> personnelNumbersOpened; // the record numbers, in order

    void showFileStructure(QWidget*, const QString& file) override { structureShown << file; }
    void openDatabaseTools(QWidget*) override { ++databaseToolsOpened; }
    void openPersonnelNumbers(QWidget*, uint32_t recordNumber) override
    {
        personnelNumbersOpened.push_back(recordNumber);
    }
};

} // namespace edk::toolstest
