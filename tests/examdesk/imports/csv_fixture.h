// Set-up of the CSV import tests: CSV files written by Python's csv module (";" separated, the
// spreadsheet's quoting), in a chosen encoding.
#pragma once

#include "examdesk/imports/Csvimport.h"
#include "examdesk/support/imports_fixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace importstest
{

// Runs the Python `script` with `file` and `argumente` as its arguments: the script writes
// `file` (its folder is made first).
inline void pySchreiben(const QString& file, const QString& script, const QStringList& argumente)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QString out;
    const int rc =
        testsupport::runProgram(testsupport::systemPython(),
                                QStringList{QStringLiteral("-c"), script, file} + argumente, &out);
    ASSERT_EQ(rc, 0) << out.toStdString();
}

// Writes `rows` with Python's csv writer: `encoding` "cp1252", "cp850" or "utf-8-sig".
inline void pyCsv(const QString& file, const std::vector<QStringList>& rows,
                  const QString& encoding = QStringLiteral("cp1252"))
{
    QJsonArray a;
    for (const QStringList& r : rows)
        a.append(QJsonArray::fromStringList(r));
    pySchreiben(
        file,
        QStringLiteral("import sys, json, csv\n"
                       "with open(sys.argv[1], 'w', newline='', encoding=sys.argv[2]) as f:\n"
                       "    w = csv.writer(f, delimiter=';', lineterminator='\\r\\n')\n"
                       "    w.writerows(json.loads(sys.argv[3]))\n"),
        {encoding, QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact))});
}

// Writes the texts of `teile`, each encoded by Python's codec named beside it ("utf-8",
// "cp1252", "cp850"), one after the other: a file that mixes encodings, as another program
// leaves one.
inline void pyTeile(const QString& file, const std::vector<std::pair<QString, QString>>& teile)
{
    QJsonArray a;
    for (const auto& [text, codec] : teile)
        a.append(QJsonArray{text, codec});
    pySchreiben(
        file,
        QStringLiteral("import sys, json\n"
                       "with open(sys.argv[1], 'wb') as f:\n"
                       "    f.write(b''.join(t.encode(c) for t, c in json.loads(sys.argv[2])))\n"),
        {QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact))});
}

// The period folders from 2020 to 2030 with their weighting tables in the data path `dp`: an
// import gives its new records periods only where the data path has their weightings.
inline void zeitraumOrdner(const QString& dp)
{
    for (int jahr = 2020; jahr <= 2030; ++jahr)
        for (const char* saison : {"SO", "WI"}) {
            const QString periode = QString::number(jahr) + QLatin1String(saison);
            QDir().mkpath(dp + periode);
            ASSERT_TRUE(testsupport::context().engine().create(dp + periode + QLatin1Char('/') +
                                                                   periode.right(4) +
                                                                   QStringLiteral("_WICHTUNG.DBF"),
                                                               tables::DBSTRUC_WICHTUNG(), false));
        }
}

// Shows `w` and saves its picture as `name` into EDK_SCREENSHOT_DIR when that is set.
inline void bildSpeichern(QWidget& w, const QString& name)
{
    w.setAttribute(Qt::WA_DontShowOnScreen, false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QImage image = w.grab().toImage();
    ASSERT_FALSE(image.isNull());
    if (qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")) {
        EXPECT_TRUE(image.save(QDir(qEnvironmentVariable("EDK_SCREENSHOT_DIR")).filePath(name)));
    }
}

// `n` candidates whose AVNR, name and two-line note all begin with `prefix`.
inline std::vector<Satz> notierteSaetze(const QString& prefix, int n)
{
    std::vector<Satz> out;
    for (int i = 0; i < n; ++i)
        out.push_back({{"AVNR", prefix + QString::number(i)},
                       {"NAME", prefix + " Name " + QString::number(i)},
                       {"NOTIZ", "Notiz von " + prefix + QString::number(i) + "\r\nzweite"}});
    return out;
}

// Each record's AVNR with its note, as "AVNR=note".
inline QStringList avnrMitNotiz(const std::vector<Satz>& rows)
{
    QStringList out;
    for (const Satz& r : rows)
        out << r.at("AVNR") + "=" + r.at("NOTIZ");
    return out;
}

// The header and rows most tests import.
inline const QStringList kKopf = {"AVNR", "Name", "Vorname", "Strasse", "PLZ", "Ort", "GebDatum"};

// The CSV import window's model on a data path with an empty candidate table, set up as the
// window sets it up.
class ImportsCsvModell : public ImportsTest
{
  protected:
    edk::imports::CsvImport m{context};

    void SetUp() override
    {
        ImportsTest::SetUp();
        makePruefung({});
        m.setup();
    }
};

} // namespace importstest
