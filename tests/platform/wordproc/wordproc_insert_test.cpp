// Forms inserted into one document as the print run builds it, checked with python-docx, lxml
// and LibreOffice: ids stay unique, bookmarks are replaced per form, the pages come out right,
// and .dot/.doc go through LibreOffice, a .dot once while it stays unchanged.
#include "platform/wordproc/document.h"
#include "platform/wordproc/docx_peers.h"
#include "support/fake_office.h"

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

// Appends `bytes` to `file` and sets its modification time to `msecs` since the epoch.
void writeAt(const QString& file, const QByteArray& bytes, qint64 msecs)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(bytes);
    f.flush();
    ASSERT_TRUE(
        f.setFileTime(QDateTime::fromMSecsSinceEpoch(msecs), QFileDevice::FileModificationTime));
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
    // A .dot made from a sample by LibreOffice (tests/fixtures/wordproc/make_dot.sh) is inserted
    // like the .dotx.
    const QString dot = QStringLiteral(EDK_FIXTURES "/wordproc/Zeugnis_nb.dot");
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

// A .dot is converted once while it stays the same file with the same size and time, whatever
// path names it and whether the document was opened from it; any change converts it again.
TEST(WordprocInsert, LegacyFileIsConvertedOncePerUnchangedFile)
{
    enum class Then { Same, ViaLink, Touched, Longer, LongerOneMsLater };
    struct Case {
        const char* name;
        bool openFirst; // the document is opened from the .dot, else a blank one inserts it
        Then then;      // what happens before the second insert
        int starts;
    };
    const Case cases[] = {
        {"inserted twice", false, Then::Same, 1},
        {"opened from it, then inserted", true, Then::Same, 1},
        {"inserted again through a link to it", false, Then::ViaLink, 1},
        {"touched in between", false, Then::Touched, 2},
        {"one byte longer at the same time", false, Then::Longer, 2},
        // Size and time both odd now: a stamp that mixes the two into one number misses this.
        {"one byte longer and one millisecond later", false, Then::LongerOneMsLater, 2},
        {"opened from it, then touched and inserted", true, Then::Touched, 2},
    };
    const qint64 t0 = 1700000000000; // an even time, as the size 4
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString docx = dir.file(QStringLiteral("umgewandelt.docx"));
        auto converted = Document::blank();
        converted->typeText(QStringLiteral("Umgewandelter Text"));
        ASSERT_TRUE(converted->save(docx, false));
        const testsupport::FakeOffice office(dir, docx);
        const QString dot = dir.file(QStringLiteral("vorlage.dot"));
        writeAt(dot, QByteArray("\xD0\xCF\x11\xE0"), t0);
        QString err;
        std::unique_ptr<Document> doc;
        if (c.openFirst) {
            doc = Document::open(dot, &err);
        } else {
            doc = Document::blank();
            ASSERT_TRUE(doc && doc->insertFile(dot, &err)) << err.toStdString();
        }
        ASSERT_TRUE(doc) << err.toStdString();
        EXPECT_EQ(office.starts(), 1);
        QString second = dot;
        switch (c.then) {
        case Then::Same:
            break;
        case Then::ViaLink:
            second = dir.file(QStringLiteral("verweis.dot"));
            ASSERT_TRUE(QFile::link(dot, second));
            break;
        case Then::Touched:
            writeAt(dot, {}, t0 + 1000);
            break;
        case Then::Longer:
            writeAt(dot, QByteArray("x"), t0);
            break;
        case Then::LongerOneMsLater:
            writeAt(dot, QByteArray("x"), t0 + 1);
            break;
        }
        EXPECT_TRUE(doc->insertFile(second, &err)) << err.toStdString();
        EXPECT_EQ(office.starts(), c.starts);
        EXPECT_EQ(doc->plainText().count(QStringLiteral("Umgewandelter Text")), 2);
    }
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
