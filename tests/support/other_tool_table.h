// A candidate table as another xBase tool writes it (python's dbf module, FoxPro with CP1252):
// a wider name and a record link with decimals, so that the current layout of the candidates
// would change values on their way in.
#pragma once

#include "platform/xbase/table_test_util.h"
#include "support/temp_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport
{

// The first record's name, 56 characters: the candidates' NAME holds 40.
inline const QString kOtherToolsLongName =
    QStringLiteral("Maximiliane-Josephine Freifrau von Hohenfels-Lichtenberg");

// `folder` + "PRUEFUNG.DBF" (with its FPT) with AVNR C(30), NAME C(60), VRECNO N(8,2), NOTIZ M and
// two records:
// {A-100, kOtherToolsLongName, 2.50} and {A-200, "Kurz, Anna", 7.00}.
inline void writeOtherToolsCandidates(const QString& folder)
{
    QJsonObject spec;
    spec["spec"] = "AVNR C(30); NAME C(60); VRECNO N(8,2); NOTIZ M";
    QJsonArray records;
    records.append(QJsonObject{{"AVNR", "A-100"}, {"NAME", kOtherToolsLongName}, {"VRECNO", 2.5}});
    records.append(QJsonObject{{"AVNR", "A-200"}, {"NAME", "Kurz, Anna"}, {"VRECNO", 7}});
    spec["records"] = records;
    const QString specFile = folder + QStringLiteral("spec.json");
    {
        QFile f(specFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(spec).toJson());
    }
    int code = 0;
    QString errors;
    table_test::runCapture(systemPython(),
                           {table_test::scriptPath("dbf_write.py"),
                            folder + QStringLiteral("PRUEFUNG.DBF"), "fp", "cp1252", specFile},
                           code, &errors);
    QFile::remove(specFile);
    ASSERT_EQ(code, 0) << errors.toStdString();
}

} // namespace testsupport
