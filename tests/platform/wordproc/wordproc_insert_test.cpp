// Forms inserted into one document as the print run builds it, checked with python-docx, lxml
// and LibreOffice: ids stay unique, bookmarks are replaced per form, the pages come out right,
// and .dot/.doc go through LibreOffice.
#include "platform/wordproc/document.h"
#include "platform/wordproc/docx_peers.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <iostream>

using wordproc::Document;

namespace
{
// The print run's steps: page break at "TAB" from the second form on, insert, mark the end,
// fill the values.
void buildForms(Document& doc, const QString& tpl, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            doc.goToBookmark(QStringLiteral("TAB"));
            doc.typeText(QString(QChar(12)));
        }
        ASSERT_TRUE(doc.insertFile(tpl));
        doc.addBookmark(QStringLiteral("TAB"));
        const QStringList names = {"AZUBI", "BERUF", "GEBDATUM", "NOTE0", "PT1", "PT2", "ORT"};
        for (const QString& name : names)
            if (doc.goToBookmark(name))
                doc.typeText(name + QStringLiteral("-Wert-%1").arg(i + 1));
    }
}

int count(const QString& text, const QString& what)
{
    return text.count(what);
}
} // namespace

TEST(WordprocInsert, ThreeHundredFormsKeepEveryIdUnique)
{
    testsupport::TempDir dir;
    auto doc = Document::blank();
    buildForms(*doc, peers::sample(QStringLiteral("Zeugnis.dotx")), 300);
    doc->wholeStory();
    doc->setFontName(QStringLiteral("Arial"));
    doc->protectCommentsOnly(QStringLiteral("Kennwort-fuer-Test-1"));
    doc->homeKey();
    const QString file = dir.file(QStringLiteral("300.docx"));
    ASSERT_TRUE(doc->save(file, false));
    QString raw;
    const QJsonObject s = peers::docxSummary(file, QStringLiteral("Kennwort-fuer-Test-1"), &raw);
    ASSERT_FALSE(s.isEmpty()) << raw.toStdString();
    EXPECT_TRUE(s["bookmark_ids_unique"].toBool());
    EXPECT_TRUE(s["bookmark_ends_match"].toBool());
    EXPECT_EQ(s["docpr_count"].toInt(), 300); // one seal picture per form
    EXPECT_TRUE(s["docpr_unique"].toBool());
    EXPECT_TRUE(s["paraid_unique"].toBool());
    EXPECT_TRUE(s["paraid_valid"].toBool());
    EXPECT_TRUE(s["rel_ids_unique"].toBool());
    EXPECT_TRUE(s["unknown_rel_refs"].toArray().isEmpty());
    EXPECT_TRUE(s["dangling_targets"].toArray().isEmpty());
    EXPECT_EQ(s["page_breaks"].toInt(), 299);
    EXPECT_FALSE(s["secret_found"].toBool());
    // Each name once: the marks of a form replace those of the form before.
    QStringList marks;
    for (const auto& m : s["bookmarks"].toArray())
        marks << m.toString();
    EXPECT_EQ(marks.count("AZUBI"), 1);
    EXPECT_EQ(marks.count("TAB"), 1);
    // Every form got its own values; the template's placeholder is gone.
    const QString text = QJsonDocument(s["paragraphs"].toArray()).toJson() +
                         QJsonDocument(s["cells"].toArray()).toJson();
    for (int i : {1, 150, 300}) {
        EXPECT_EQ(count(text, QStringLiteral("\"AZUBI-Wert-%1\"").arg(i)), 0); // not alone
        EXPECT_EQ(count(text, QStringLiteral("Prüfling: AZUBI-Wert-%1\"").arg(i)), 1);
        EXPECT_EQ(count(text, QStringLiteral("\"PT1-Wert-%1\"").arg(i)), 1);
        EXPECT_EQ(count(text, QStringLiteral("\"ORT-Wert-%1\"").arg(i)), 1);
    }
    EXPECT_EQ(count(text, QStringLiteral("Ort, Datum")), 0);
    EXPECT_EQ(count(text, QStringLiteral("bestanden.")), 300);
    EXPECT_EQ(count(text, QStringLiteral("\"...\"")), 0);
}

TEST(WordprocInsert, OfficeReadsTheValuesAndPages)
{
    if (!peers::haveOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    testsupport::TempDir dir;
    auto doc = Document::blank();
    buildForms(*doc, peers::sample(QStringLiteral("Zeugnis.dotx")), 3);
    const QString file = dir.file(QStringLiteral("drei.docx"));
    ASSERT_TRUE(doc->save(file, false));
    const QString text = peers::officeText(file, dir.path());
    for (int i = 1; i <= 3; ++i)
        for (const QString name : {"AZUBI", "BERUF", "GEBDATUM", "NOTE0", "PT1", "PT2", "ORT"})
            EXPECT_TRUE(text.contains(name + QStringLiteral("-Wert-%1").arg(i)))
                << name.toStdString() << i;
    EXPECT_EQ(peers::pdfPages(file, dir.path()), 3);
}

TEST(WordprocInsert, LegacyTemplateAndDocumentGoThroughOffice)
{
    if (!peers::haveOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    testsupport::TempDir dir;
    // A .dot made from a sample by LibreOffice is inserted like the .dotx.
    const QString dot = peers::officeConvert(peers::sample(QStringLiteral("Zeugnis_nb.dotx")),
                                             QStringLiteral("dot:MS Word 97 Vorlage"),
                                             QStringLiteral("dot"), dir.path());
    ASSERT_FALSE(dot.isEmpty());
    auto doc = Document::blank();
    buildForms(*doc, dot, 2);
    EXPECT_TRUE(doc->hasBookmark(QStringLiteral("FIRMA")));
    doc->protectCommentsOnly(QStringLiteral("Kennwort-fuer-Test-2"));
    // DOC out: read back by LibreOffice.
    const QString out = dir.file(QStringLiteral("ausgabe.doc"));
    QString err;
    ASSERT_TRUE(doc->saveLegacy(out, false, &err)) << err.toStdString();
    EXPECT_FALSE(doc->saveLegacy(out, false, &err)); // never over an existing file
    QDir sub(dir.path());
    sub.mkdir(QStringLiteral("back"));
    // Read back by LibreOffice through a DOCX export (one start): its text, and whether the
    // protection survives the DOC format.
    const QString again = peers::officeConvert(out, QStringLiteral("docx"), QStringLiteral("docx"),
                                               dir.file(QStringLiteral("back")));
    const QJsonObject s = peers::docxSummary(again);
    ASSERT_FALSE(s.isEmpty());
    const QString text =
        (peers::strings(s["paragraphs"]) + peers::strings(s["cells"])).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("AZUBI-Wert-2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("nicht bestanden"))) << text.toStdString();
    // Noted, not required: LibreOffice's Word 97 export drops the comments-only protection.
    const bool kept = s["protection"].toObject()["edit"].toString() == QLatin1String("comments");
    RecordProperty("protection_survives_doc", kept ? "yes" : "no");
    std::cout << "[ NOTE     ] comments-only protection in DOC output: " << (kept ? "kept" : "lost")
              << std::endl;
}

TEST(WordprocInsert, WithoutOfficeDocxWorksAndLegacyFormatsSayWhy)
{
    testsupport::TempDir dir;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit());
    auto doc = Document::blank();
    buildForms(*doc, peers::sample(QStringLiteral("Zeugnis.dotx")), 2);
    EXPECT_TRUE(doc->save(dir.file(QStringLiteral("ok.docx")), false));
    QString err;
    EXPECT_FALSE(doc->saveLegacy(dir.file(QStringLiteral("x.doc")), false, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("LibreOffice"))) << err.toStdString();
    QFile dot(dir.file(QStringLiteral("vorlage.dot")));
    ASSERT_TRUE(dot.open(QIODevice::WriteOnly));
    dot.write("\xD0\xCF\x11\xE0");
    dot.close();
    err.clear();
    EXPECT_FALSE(doc->insertFile(dot.fileName(), &err));
    EXPECT_TRUE(err.contains(QStringLiteral("LibreOffice")));
    EXPECT_EQ(Document::open(dot.fileName(), &err), nullptr);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("x.doc"))));
    qputenv("PATH", oldPath);
}
