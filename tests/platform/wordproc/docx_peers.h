// Independent readers of the documents the word-processing layer writes: python-docx with lxml
// (tests/fixtures/docx_check.py) and LibreOffice's text and PDF export.
#pragma once

#include "support/temp_env.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace peers
{

// Runs a Python script of Debian's Python with arguments and parses what it prints as JSON.
inline QJsonDocument pythonJson(const QString& script, const QStringList& args)
{
    QString out;
    const int rc = testsupport::runProgram(testsupport::systemPython(),
                                           QStringList{QStringLiteral("-c"), script} + args, &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    return QJsonDocument::fromJson(out.trimmed().toUtf8());
}

// The JSON summary of docx_check.py; an empty object when the reader failed (out has why).
inline QJsonObject docxSummary(const QString& file, const QString& secret = {},
                               QString* out = nullptr)
{
    QString text;
    QStringList args{QStringLiteral(EDK_FIXTURES "/docx_check.py"), file};
    if (!secret.isEmpty())
        args << secret;
    const int rc = testsupport::runProgram(testsupport::systemPython(), args, &text);
    if (out)
        *out = text;
    if (rc != 0)
        return {};
    return QJsonDocument::fromJson(text.trimmed().toUtf8()).object();
}

inline bool haveOffice()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

// Converts `files` with one start of LibreOffice into `outDir` and returns the produced files, in
// the order of `files` (empty where one failed). Their names must differ without the suffix.
inline QStringList officeConvertAll(const QStringList& files, const QString& filter,
                                    const QString& ext, const QString& outDir)
{
    static QTemporaryDir profile;
    testsupport::runProgram(QStringLiteral("soffice"),
                            QStringList{QStringLiteral("-env:UserInstallation=") +
                                            QUrl::fromLocalFile(profile.path()).toString(),
                                        QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                        QStringLiteral("--convert-to"), filter,
                                        QStringLiteral("--outdir"), outDir} +
                                files,
                            nullptr, 180000 * int(files.size()));
    QStringList out;
    for (const QString& file : files) {
        const QString produced =
            outDir + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QLatin1Char('.') + ext;
        out << (QFileInfo::exists(produced) ? produced : QString());
    }
    return out;
}

// Converts with LibreOffice into `outDir` and returns the produced file (empty on failure).
inline QString officeConvert(const QString& file, const QString& filter, const QString& ext,
                             const QString& outDir)
{
    return officeConvertAll({file}, filter, ext, outDir).value(0);
}

inline QString officeText(const QString& file, const QString& outDir)
{
    const QString txt = officeConvert(file, QStringLiteral("txt:Text (encoded):UTF8"),
                                      QStringLiteral("txt"), outDir);
    QFile f(txt);
    if (txt.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

inline int pdfPages(const QString& file, const QString& outDir)
{
    const QString pdf = officeConvert(file, QStringLiteral("pdf"), QStringLiteral("pdf"), outDir);
    if (pdf.isEmpty())
        return -1;
    QString info;
    testsupport::runProgram(QStringLiteral("pdfinfo"), {pdf}, &info);
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// A JSON array of texts as a list.
inline QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const auto& x : v.toArray())
        out << x.toString();
    return out;
}

inline QString sample(const QString& name)
{
    return QStringLiteral(EDK_SOURCE_DIR "/resources/program/Formular/") + name;
}

} // namespace peers
