// In-memory records for the expression and index tests: a field list, rows of values and a
// RecordSource over them.
#pragma once

#include "platform/xbase/index.h"
#include "platform/xbase/value.h"

#include <string>
#include <vector>

namespace xbase_test
{

class MemRecord : public xbase::RecordView
{
  public:
    const std::vector<xbase::FieldInfo>* fields = nullptr;
    std::vector<xbase::Value> values;
    uint32_t no = 1;
    bool del = false;

    const std::vector<xbase::FieldInfo>& fieldInfos() const override { return *fields; }
    xbase::Value value(int i) const override { return values.at(size_t(i)); }
    uint32_t recno() const override { return no; }
    bool deleted() const override { return del; }
};

class MemTable : public xbase::RecordSource
{
  public:
    std::vector<xbase::FieldInfo> fields;
    std::vector<std::vector<xbase::Value>> rows;

    uint32_t recordCount() const override { return uint32_t(rows.size()); }
    const xbase::RecordView& at(uint32_t recno) override
    {
        cur_.fields = &fields;
        cur_.values = rows.at(recno - 1);
        cur_.no = recno;
        return cur_;
    }
    MemRecord record(uint32_t recno)
    {
        MemRecord r;
        r.fields = &fields;
        r.values = rows.at(recno - 1);
        r.no = recno;
        return r;
    }

  private:
    MemRecord cur_;
};

// A character value padded to the field width, as the table hands it over.
inline xbase::Value padded(std::string s, size_t width)
{
    s.resize(width, ' ');
    return xbase::Value::character(s);
}

} // namespace xbase_test
