// An append from another table (the reorganisation's copy) looks at every value before the first
// record goes in, as the target will hold it: a note going into a number, date or logical field
// is taken as a value of that type (never cut to the field's width), and a character the target's
// code page has no place for is named, never stored as "?". Sources written by Python's dbf
// module (scripts/dbf_write.py).
#include "table_test_util.h"

#include "platform/xbase/table.h"
#include "support/case_name.h"
#include "support/temp_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <string>

using namespace xbase;
using namespace table_test;

namespace
{

struct Fall {
    const char* label;
    const char* field; // of the target (sampleFields), and of the source
    const char* type;  // the source field's type as the writer names it ("M", "C(20)")
    const char* value; // UTF-8
    CodePage target;   // the target's code page (the source is CP1252)
    const char* taken; // the target field's bytes afterwards, trimmed; nullptr: refused
    ErrorCode code;    // the refusal's
    const char* named; // a part of the refusal
};

const Fall kFaelle[] = {
    {"a note naming a number", "BETRAG", "M", "12.5", CodePage::Ansi1252, "12.50", ErrorCode::None,
     ""},
    {"a note with places into a whole number", "ANZAHL", "M", "12.5", CodePage::Ansi1252, nullptr,
     ErrorCode::ValueTooLong, "12.5"},
    {"a note too wide for its number field", "ANZAHL", "M", "1234567", CodePage::Ansi1252, nullptr,
     ErrorCode::ValueTooLong, "1234567"},
    {"a note that names no number", "BETRAG", "M", "zwölf", CodePage::Ansi1252, nullptr,
     ErrorCode::TypeMismatch, "zwölf"},
    {"a note naming a date", "GEBDAT", "M", "20250307", CodePage::Ansi1252, "20250307",
     ErrorCode::None, ""},
    {"a note that names no date", "GEBDAT", "M", "20251345", CodePage::Ansi1252, nullptr,
     ErrorCode::TypeMismatch, "20251345"},
    {"a note naming a logical", "AKTIV", "M", "T", CodePage::Ansi1252, "T", ErrorCode::None, ""},
    {"a note that names no logical", "AKTIV", "M", "vielleicht", CodePage::Ansi1252, nullptr,
     ErrorCode::TypeMismatch, "vielleicht"},
    {"a text the target's code page holds", "ORT", "C(20)", "Straße", CodePage::Oem850,
     "Stra\xE1"
     "e",
     ErrorCode::None, ""},
    {"a text with a sign the target lacks", "ORT", "C(20)", "Euro €", CodePage::Oem850, nullptr,
     ErrorCode::TypeMismatch, "Das Zeichen \"€\""},
    {"a note with a sign the target lacks into a text", "ORT", "M", "Euro €", CodePage::Oem850,
     nullptr, ErrorCode::TypeMismatch, "Das Zeichen \"€\""},
    {"a note with a sign the target lacks into a note", "NOTIZ", "M", "Euro €", CodePage::Oem850,
     nullptr, ErrorCode::TypeMismatch, "Das Zeichen \"€\""},
};

class TableAppendNote : public ::testing::TestWithParam<Fall>
{
  protected:
    // The source: NAME and the case's field, one record per value ("" leaves it blank).
    void quelle(const std::vector<QString>& werte)
    {
        const Fall& f = GetParam();
        QJsonObject spec;
        spec["spec"] = QStringLiteral("NAME C(30); %1 %2")
                           .arg(QString::fromLatin1(f.field), QString::fromLatin1(f.type));
        QJsonArray records;
        for (const QString& w : werte) {
            QJsonObject r{{"NAME", "Neu"}};
            if (!w.isEmpty())
                r[QString::fromLatin1(f.field)] = w;
            records.append(r);
        }
        spec["records"] = records;
        const QString specFile = dir.file("spec.json");
        {
            QFile out(specFile);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(QJsonDocument(spec).toJson());
        }
        int code = 0;
        QString errors;
        runCapture(
            testsupport::systemPython(),
            {scriptPath("dbf_write.py"), QString::fromStdString(source), "db3", "cp1252", specFile},
            code, &errors);
        ASSERT_EQ(code, 0) << errors.toStdString();
    }
    // The target of the sample's fields in the case's code page, with one record.
    void ziel()
    {
        ASSERT_TRUE(Table::create(target, sampleFields(), TableFormat::FoxPro2, GetParam().target,
                                  err, Table::CreateMode::Replace))
            << err.message;
        Table t;
        ASSERT_TRUE(t.open(target, ShareMode::Exclusive, false, err)) << err.message;
        ASSERT_TRUE(t.appendBlank(err) && t.putString("NAME", "Vorher", err) && t.close(&err))
            << err.message;
    }
    // Appends the source to the target as the reorganisation does; whether it went through,
    // with the target's record count and the case's field of its last record.
    bool append(uint32_t& count, std::string& field)
    {
        return appendTable(target, source, GetParam().field, ShareMode::Exclusive, count, field,
                           err);
    }

    testsupport::TempDir dir;
    std::string target = dir.file("ZIEL.DBF").toStdString();
    std::string source = dir.file("QUELLE.DBF").toStdString();
    Error err;
};

// The value alone, and after two records that go in: a refused value appends nothing before it.
TEST_P(TableAppendNote, EveryValueIsTakenAsTheTargetHoldsItBeforeTheFirstRecord)
{
    const Fall& f = GetParam();
    const QString wert = QString::fromUtf8(f.value);
    for (const std::vector<QString>& werte :
         {std::vector<QString>{wert}, std::vector<QString>{"", "", wert}}) {
        SCOPED_TRACE(werte.size());
        QFile::remove(QString::fromStdString(target));
        QFile::remove(QString::fromStdString(source));
        ASSERT_NO_FATAL_FAILURE(ziel());
        ASSERT_NO_FATAL_FAILURE(quelle(werte));
        uint32_t count = 0;
        std::string field;
        const bool ok = append(count, field);
        if (f.taken) {
            ASSERT_TRUE(ok) << err.message;
            ASSERT_EQ(count, 1u + werte.size());
            EXPECT_EQ(field, f.taken);
            continue;
        }
        EXPECT_FALSE(ok) << "the append reported done, the field holds \"" << field << "\"";
        EXPECT_EQ(err.code, f.code) << err.message;
        EXPECT_NE(err.message.find(f.named), std::string::npos) << err.message;
        EXPECT_NE(err.message.find("Satz " + std::to_string(werte.size())), std::string::npos)
            << err.message;
        EXPECT_EQ(count, 1u) << "a refused append appended records";
    }
}

INSTANTIATE_TEST_SUITE_P(Values, TableAppendNote, ::testing::ValuesIn(kFaelle),
                         testsupport::ByLabel{});

} // namespace
