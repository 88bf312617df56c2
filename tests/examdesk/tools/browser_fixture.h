// The table browser's fixture: tables of another program written by python3-dbf, and the
// move commands' enable states.
#pragma once

#include "tools_fixture.h"

#include "examdesk/tools/Window_STD_DTA.h"
#include "support/run_context.h"

#include <array>

namespace browsertest
{

using edk::tools::STDDATAWINDOW;

class Browser : public toolstest::ToolsTest
{
  protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        makeCandidates({}); // the closing re-index finds the program's tables
    }
    // A table of another program written by python3-dbf with the fields `spec`.
    QString fremd(const QString& name, const QString& spec, const QString& kind,
                  const QString& codepage, const QString& records, const QString& deleted = {})
    {
        const QString path = dp + name;
        const QString json = path + ".json";
        importstest::writeAll(json, QStringLiteral("{\"spec\": \"%1\", \"records\": [%2], "
                                                   "\"delete\": [%3]}")
                                        .arg(spec, records, deleted)
                                        .toUtf8());
        QString out;
        const int rc = testsupport::runProgram(
            testsupport::systemPython(),
            {QStringLiteral(EDK_SOURCE_DIR "/tests/platform/xbase/scripts/dbf_write.py"), path,
             kind, codepage, json},
            &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return path;
    }
    // A table written by python3-dbf: NAME C(10), ZAHL N(5,0), AM D, JA L, NOTIZ M.
    QString make(const QString& name, const QString& kind, const QString& codepage,
                 const QString& records, const QString& deleted = {})
    {
        return fremd(name, "NAME C(10); ZAHL N(5,0); AM D; JA L; NOTIZ M", kind, codepage, records,
                     deleted);
    }
    QString standard(const QString& kind = "fp", const QString& cp = "cp1252")
    {
        return make(
            "T.DBF", kind, cp,
            R"({"NAME": "Müller", "ZAHL": 5, "AM": "20240101", "JA": "T", "NOTIZ": "erste"},)"
            R"({"NAME": "Weg", "ZAHL": 7},)"
            R"({"NAME": "Schmidt", "ZAHL": 15, "JA": "F"},)"
            R"({"NAME": "Bauer", "ZAHL": 50, "AM": ""})",
            "1");
    }
    static std::array<bool, 4> moves(STDDATAWINDOW& w)
    {
        return {w.enabled(1248), w.enabled(1249), w.enabled(1250), w.enabled(1251)};
    }
};

} // namespace browsertest
