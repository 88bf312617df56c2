// Helpers of the table tests: running the peer readers and writers, and a sample data set.
#pragma once

#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <string>
#include <vector>

namespace table_test {

inline QString scriptPath(const char* name) {
    return QStringLiteral(EDK_SOURCE_DIR "/tests/platform/xbase/scripts/") + QString::fromLatin1(name);
}

// Runs a program; returns stdout, fills `errors` with stderr; exit code in `code`.
inline QByteArray runCapture(const QString& program, const QStringList& args, int& code, QString* errors = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        code = -1;
        return {};
    }
    code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return p.readAllStandardOutput();
}

// One record of the sample data, as text the way the peer readers normalise it.
struct SampleRow {
    std::string name;     // C(30)
    std::string ort;      // C(20)
    double betrag;        // N(10,2)
    double anzahl;        // N(5,0)
    std::string gebdat;   // D, "YYYYMMDD" or ""
    bool aktiv;           // L
    std::string notiz;    // M
    bool deleted;
};

inline std::vector<xbase::FieldInfo> sampleFields() {
    return {{"NAME", 'C', 30, 0}, {"ORT", 'C', 20, 0}, {"BETRAG", 'N', 10, 2}, {"ANZAHL", 'N', 5, 0},
            {"GEBDAT", 'D', 8, 0}, {"AKTIV", 'L', 1, 0}, {"NOTIZ", 'M', 10, 0}};
}

inline std::vector<SampleRow> sampleRows() {
    std::string longMemo;
    for (int i = 0; i < 40; ++i)
        longMemo += "Zeile " + std::to_string(i) + ": Prüfungsausschuss Größe Ärger Öl Übung ß\r\n";
    return {
        {"Müller, Jürgen", "Köln", 1234.5, 3, "19900307", true, "Erste Notiz\r\nmit Umlauten äöü ÄÖÜ ß", false},
        {"Ängström, Björn", "Düsseldorf", -17.25, 0, "", false, "", false},
        {"Weiß, Günther", "Straße 1", 0, 99999, "20241231", true, longMemo, true},
        {"Plain ASCII", "Berlin", 99999.99, -42, "20000229", false, "kurz", false},
    };
}

// Writes the sample rows into an open table; false with a failure text.
inline bool writeSample(xbase::Table& t, std::string& why) {
    xbase::Error err;
    for (const auto& r : sampleRows()) {
        bool ok = t.appendBlank(err) && t.putString("NAME", r.name, err) && t.putString("ORT", r.ort, err) &&
                  t.putDouble("BETRAG", r.betrag, err) && t.putDouble("ANZAHL", r.anzahl, err) &&
                  t.putDate("GEBDAT", r.gebdat, err) && t.putBool("AKTIV", r.aktiv, err) &&
                  t.putString("NOTIZ", r.notiz, err);
        if (ok && r.deleted)
            ok = t.deleteRecord(err);
        if (!ok) {
            why = err.message;
            return false;
        }
    }
    if (!t.flush(err)) {
        why = err.message;
        return false;
    }
    return true;
}

} // namespace table_test
