// Outsourced copies of the candidate table written by an independent writer (python3-dbf), for
// the tests of every area that reads them.
#pragma once

#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Struktur.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>

namespace pydbftest
{

using Satz = std::map<QString, QString>; // field -> value; logicals "T"/"F"; "*" deletes

// Writes `file` with the candidate table's fields and `records`: `type` "fp" (FoxPro, FPT memo)
// or "db3" (dBase III, DBT memo). `extra` adds fields of its own; `breiten` widens or narrows
// character fields by name. python3-dbf stores a text without the blanks around it, so a packed
// group record that should begin with a blank is given with leading zeros ("090080070").
// `codepage` is python3-dbf's name of the code page the file is written in and marked with.
// `typen` gives fields another type ("GEBDATUM" -> "C(10)"), as a spreadsheet writes them. A
// date field's value is given as yyyymmdd.
inline void pyDbf(const QString& file, const QString& type, const std::vector<Satz>& records,
                  const QString& extra = {}, const std::map<QString, int>& breiten = {},
                  const QString& codepage = QStringLiteral("cp850"),
                  const std::map<QString, QString>& typen = {})
{
    QStringList felder;
    for (const tables::StructField& f : tables::DBSTRUC_PRUEFUNG()) {
        if (typen.count(f.name)) {
            felder << f.name + QLatin1Char(' ') + typen.at(f.name);
            continue;
        }
        switch (f.type) {
        case 'C':
            felder << QStringLiteral("%1 C(%2)")
                          .arg(f.name)
                          .arg(breiten.count(f.name) ? breiten.at(f.name) : f.length);
            break;
        case 'N':
            felder << QStringLiteral("%1 N(%2,%3)").arg(f.name).arg(f.length).arg(f.decimals);
            break;
        default:
            felder << f.name + QLatin1Char(' ') + QLatin1Char(f.type);
            break;
        }
    }
    if (!extra.isEmpty())
        felder << extra;
    QJsonArray recs;
    for (const Satz& r : records) {
        QJsonObject o;
        for (const auto& [k, v] : r)
            o[k] = v;
        recs.append(o);
    }
    const QString script = QStringLiteral(
        "import sys, json, dbf, datetime\n"
        "t = dbf.Table(sys.argv[1], sys.argv[3], dbf_type=sys.argv[2], codepage=sys.argv[5])\n"
        "t.open(dbf.READ_WRITE)\n"
        "logical = [n for n in t.field_names if t.field_info(n)[0] == ord('L')]\n"
        "dates = [n for n in t.field_names if t.field_info(n)[0] == ord('D')]\n"
        "def value(k, v):\n"
        "    if k in logical: return v == 'T'\n"
        "    if k in dates and v: return datetime.date(int(v[:4]), int(v[4:6]), int(v[6:8]))\n"
        "    return v\n"
        "for r in json.loads(sys.argv[4]):\n"
        "    d = {k.lower(): value(k.lower(), v) for k, v in r.items() if k != '*'}\n"
        "    t.append(d)\n"
        "    if '*' in r: dbf.delete(t[-1])\n"
        "t.close()\n");
    QDir().mkpath(QFileInfo(file).absolutePath());
    QString out;
    const int rc = testsupport::runProgram(
        testsupport::systemPython(),
        {QStringLiteral("-c"), script, file, type, felder.join(QStringLiteral("; ")),
         QString::fromUtf8(QJsonDocument(recs).toJson(QJsonDocument::Compact)), codepage},
        &out);
    ASSERT_EQ(rc, 0) << out.toStdString();
}

} // namespace pydbftest
