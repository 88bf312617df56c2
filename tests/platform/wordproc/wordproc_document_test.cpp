// The document engine against independent readers: typing, bookmarks, formatting, page set-up,
// protection and the package rules (templates and macros), checked with python-docx and lxml.
#include "platform/wordproc/document.h"
#include "platform/wordproc/docx_peers.h"
#include "platform/wordproc/package.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

using wordproc::Document;

using peers::strings;

// Types one string into a blank document per case, saves it and compares what the independent
// reader finds. Line and page breaks both read as "\n", so the separate page break count is what
// tells them apart.
TEST(WordprocTyping, ControlCharactersBecomeStructure)
{
    struct Case {
        QString typed;
        QStringList paragraphs; // as python-docx reads them (line and page breaks read "\n")
        int pageBreaks;
    };
    // CR LF makes one paragraph break, and a lone CR or LF makes one each: "a\rb\nc" gives three
    // paragraphs. Character 11 breaks the line and character 12 the page, both inside one
    // paragraph. Empty input still leaves one empty paragraph.
    const Case cases[] = {
        {QStringLiteral("a\r\nb"), {"a", "b"}, 0},
        {QStringLiteral("a\rb\nc"), {"a", "b", "c"}, 0},
        {QStringLiteral("a") + QChar(11) + QStringLiteral("b"), {"a\nb"}, 0},
        {QStringLiteral("a\tb"), {"a\tb"}, 0},
        {QStringLiteral("a") + QChar(12) + QStringLiteral("b"), {"a\nb"}, 1},
        {QStringLiteral("  zwei Blanks  "), {"  zwei Blanks  "}, 0},
        {QStringLiteral("Größe & <Maß>"), {"Größe & <Maß>"}, 0},
        {QString(), {""}, 0},
    };
    testsupport::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        auto doc = Document::blank();
        doc->typeText(c.typed);
        // A new name per case, because save refuses a file that already exists.
        const QString file = dir.file(QStringLiteral("t%1.docx").arg(n++));
        ASSERT_TRUE(doc->save(file, false));
        const QJsonObject s = peers::docxSummary(file);
        EXPECT_EQ(strings(s["paragraphs"]), c.paragraphs) << c.typed.toStdString();
        EXPECT_EQ(s["page_breaks"].toInt(), c.pageBreaks) << c.typed.toStdString();
    }
}

// Follows one mark through filling, replacing, empty typing, failed jumps and moving; the saved
// text at the end shows the effect of all steps together.
TEST(WordprocBookmarks, GoToTypeAddAndMove)
{
    testsupport::TempDir dir;
    auto doc = Document::blank();
    doc->typeText(QStringLiteral("Ort: "));
    doc->addBookmark(QStringLiteral("ORT"));
    doc->typeText(QStringLiteral("\r\nEnde"));
    // Typing at a bookmark that holds text replaces the text.
    ASSERT_TRUE(doc->goToBookmark(QStringLiteral("ORT")));
    // The mark is still empty here. The text goes inside it, which is why the next jump finds a
    // selection.
    doc->typeText(QStringLiteral("alt"));
    ASSERT_TRUE(doc->goToBookmark(QStringLiteral("ORT")));
    EXPECT_FALSE(doc->selectionEmpty());
    doc->typeText(QStringLiteral("Musterstadt"));
    // An empty text types nothing, also over a selection.
    ASSERT_TRUE(doc->goToBookmark(QStringLiteral("ORT")));
    // The mark must survive the replacement, or this third jump would fail. Were the empty text to
    // delete the selection, "Musterstadt" would be missing from the saved paragraph.
    doc->typeText(QString());
    // A missing or empty name leaves the caret where it is.
    doc->endKey();
    EXPECT_FALSE(doc->goToBookmark(QStringLiteral("FEHLT")));
    EXPECT_FALSE(doc->goToBookmark(QString()));
    // The caret was put at the end before the two failed jumps, so "!" directly after "Ende"
    // proves that neither moved it.
    doc->typeText(QStringLiteral("!"));
    // Adding an existing name moves the mark.
    doc->addBookmark(QStringLiteral("ORT"));
    doc->typeText(QStringLiteral("?"));
    EXPECT_TRUE(doc->hasBookmark(QStringLiteral("ORT")));
    const QString file = dir.file(QStringLiteral("b.docx"));
    ASSERT_TRUE(doc->save(file, false));
    const QJsonObject s = peers::docxSummary(file);
    EXPECT_EQ(strings(s["paragraphs"]), QStringList({"Ort: Musterstadt", "Ende!?"}));
    // One entry only: the second addBookmark left no duplicate at the old place.
    EXPECT_EQ(strings(s["bookmarks"]), QStringList({"ORT"}));
    EXPECT_TRUE(s["bookmark_ends_match"].toBool());
}

// Formatting set at a caret holds for the text typed next, but a jump to a mark takes up the
// format found there.
TEST(WordprocTyping, TypedTextTakesTheFormatAtTheInsertionPoint)
{
    testsupport::TempDir dir;
    auto doc = Document::blank();
    doc->typeText(QStringLiteral("normal "));
    doc->setBold(true); // at a collapsed caret: for the text typed next
    doc->typeText(QStringLiteral("fett"));
    doc->addBookmark(QStringLiteral("M"));
    doc->setBold(false);
    doc->typeText(QStringLiteral(" wieder normal"));
    ASSERT_TRUE(doc->goToBookmark(QStringLiteral("M")));
    // The last format call switched bold off, yet this text is bold, because the mark stands
    // directly behind the bold "fett".
    doc->typeText(QStringLiteral(" auch fett"));
    const QString file = dir.file(QStringLiteral("f.docx"));
    ASSERT_TRUE(doc->save(file, false));
    const QJsonObject s = peers::docxSummary(file);
    EXPECT_EQ(strings(s["paragraphs"]), QStringList({"normal fett auch fett wieder normal"}));
    EXPECT_EQ(strings(s["bold_runs"]), QStringList({"fett", " auch fett"}));
}

TEST(WordprocPage, RunSetUpIsStoredInWholeTwips)
{
    testsupport::TempDir dir;
    auto doc = Document::blank();
    // Points per centimetre. A twip is a twentieth of a point, so 1 cm is 566.93 twips and is
    // stored as 567, 1.5 cm is 850.39 and becomes 850, and the 4 cm tab stop is 2267.7 and becomes
    // 2268.
    const double cm = 28.34645;
    doc->setMargins(1.0 * cm, 1.0 * cm, 1.5 * cm, 1.0 * cm);
    doc->setDefaultTabStop(4.0 * cm);
    doc->setFontName(QStringLiteral("Arial"));
    doc->setFontSize(10);
    doc->setSingleSpacing();
    doc->typeText(QStringLiteral("Text"));
    doc->wholeStory();
    doc->setFontName(QStringLiteral("Arial"));
    EXPECT_TRUE(doc->protectCommentsOnly(QStringLiteral("Geheim-Kennwort-0815")));
    // Index 2 is the third margin passed to setMargins. The value read back is the rounded one:
    // 850 / 20 = 42.5, not the 42.52 that was passed in.
    EXPECT_NEAR(doc->margin(2), 42.5, 0.01); // 850 twips
    const QString file = dir.file(QStringLiteral("p.docx"));
    ASSERT_TRUE(doc->save(file, false));
    // The password goes to the reader as the text to look for, so that secret_found below can show
    // that it is not stored in plain form.
    const QJsonObject s = peers::docxSummary(file, QStringLiteral("Geheim-Kennwort-0815"));
    EXPECT_EQ(s["margins"].toArray(), QJsonArray({567, 567, 850, 567}));
    EXPECT_EQ(s["page"].toArray(), QJsonArray({11906, 16838}));
    EXPECT_EQ(s["default_tab"].toInt(), 2268);
    EXPECT_EQ(strings(s["run_fonts"]), QStringList({"Arial"}));
    const QJsonObject prot = s["protection"].toObject();
    EXPECT_EQ(prot["edit"].toString(), "comments");
    EXPECT_EQ(prot["enforcement"].toString(), "1");
    EXPECT_EQ(prot["cryptAlgorithmSid"].toString(), "14"); // SHA-512
    // A SHA-512 digest is 512 bits, which makes 64 bytes once the Base64 is decoded.
    EXPECT_EQ(QByteArray::fromBase64(prot["hash"].toString().toLatin1()).size(), 64);
    EXPECT_EQ(QByteArray::fromBase64(prot["salt"].toString().toLatin1()).size(), 16);
    EXPECT_FALSE(s["secret_found"].toBool());
    // Schema order: protection before the default tab stop.
    const QStringList order = strings(s["settings_order"]);
    EXPECT_LT(order.indexOf("documentProtection"), order.indexOf("defaultTabStop"));
}

// A save onto an existing file must fail with a reason and keep the old bytes; a save into a
// missing folder must fail without creating anything.
TEST(WordprocPackage, SaveNeverReplacesAndLeavesNothingBehind)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("x.docx"));
    {
        // The inner block closes the file, so its content is on disk before save meets it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("fremd");
    }
    auto doc = Document::blank();
    QString err;
    EXPECT_FALSE(doc->save(file, false, &err));
    EXPECT_FALSE(err.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("fremd"));
    // A folder that does not exist: failure, and no file anywhere.
    EXPECT_FALSE(doc->save(dir.file(QStringLiteral("fehlt/y.docx")), false, &err));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also show
    // up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"x.docx"}));
}

TEST(WordprocPackage, DamagedOrForeignFilesAreRefusedWithAReason)
{
    testsupport::TempDir dir;
    const QString junk = dir.file(QStringLiteral("kaputt.dotx"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first four bytes are the signature of a ZIP entry, so a look at the start of the
        // file is not enough to refuse it.
        f.write("PK\x03\x04 kein echtes Archiv");
    }
    QString err;
    EXPECT_EQ(Document::open(junk, &err), nullptr);
    EXPECT_FALSE(err.isEmpty());
    auto doc = Document::blank();
    // Without clearing, the message left by open would satisfy the next check.
    err.clear();
    EXPECT_FALSE(doc->insertFile(junk, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(doc->insertFile(dir.file(QStringLiteral("fehlt.dotx")), &err));
}

// Opens a template that carries a macro part and saves it as a plain document: the macro bytes,
// the reference to them and the template's content type must all be gone, while the text can still
// be extended.
TEST(WordprocPackage, MacroTemplateOpensAsPlainDocumentWithoutMacros)
{
    testsupport::TempDir dir;
    const QString dotm = dir.file(QStringLiteral("Start.dotm"));
    // The script below changes the file, so it works on a copy and leaves the shared sample alone.
    ASSERT_TRUE(QFile::copy(peers::sample(QStringLiteral("Start.dotm")), dotm));
    // Give the sample a macro part, as a real macro template has.
    const QString script = QStringLiteral(
        "import sys,zipfile\n"
        "z=zipfile.ZipFile(sys.argv[1],'a')\n"
        "z.writestr('word/vbaProject.bin', b'MACRO-CODE')\n"
        "r=z.read('word/_rels/document.xml.rels').decode()\n"
        "z.close()\n"
        "import shutil\n"
        "src=zipfile.ZipFile(sys.argv[1]); dst=zipfile.ZipFile(sys.argv[1]+'.new','w')\n"
        "for i in src.infolist():\n"
        "  d=src.read(i.filename)\n"
        "  if i.filename=='word/_rels/document.xml.rels':\n"
        "    d=d.replace(b'</Relationships>', b'<Relationship Id=\"rIdVba\" "
        "Type=\"http://schemas.microsoft.com/office/2006/relationships/vbaProject\" "
        "Target=\"vbaProject.bin\"/></Relationships>')\n"
        "  if i.filename=='[Content_Types].xml':\n"
        "    d=d.replace(b'</Types>', b'<Default Extension=\"bin\" "
        "ContentType=\"application/vnd.ms-office.vbaProject\"/></Types>')\n"
        "  dst.writestr(i.filename, d)\n"
        "dst.close(); shutil.move(sys.argv[1]+'.new', sys.argv[1])\n");
    // The script appends the macro part, then copies all entries into a second archive, because
    // zipfile cannot change an entry in place. On the way it adds the relationship and the content
    // type that tie the part to the document.
    ASSERT_EQ(testsupport::runProgram(testsupport::systemPython(), {"-c", script, dotm}), 0);
    auto doc = Document::open(dotm);
    ASSERT_NE(doc, nullptr);
    doc->endKey();
    doc->typeText(QStringLiteral("\r\nweiter"));
    const QString file = dir.file(QStringLiteral("out.docx"));
    ASSERT_TRUE(doc->save(file, false));
    // The macro part's bytes serve as the search text, so the part would be noticed even under
    // another name.
    const QJsonObject s = peers::docxSummary(file, QStringLiteral("MACRO-CODE"));
    EXPECT_TRUE(s["macro_parts"].toArray().isEmpty());
    EXPECT_FALSE(s["secret_found"].toBool());
    EXPECT_TRUE(s["main_content_type_document"].toBool());
    EXPECT_TRUE(s["unknown_rel_refs"].toArray().isEmpty());
    // The typed line break starts a new paragraph at the end, so the last one holds only the typed
    // word.
    EXPECT_EQ(strings(s["paragraphs"]).last(), "weiter");
}

// Each case damages one piece of a valid package and writes it out. Opening must fail with a
// reason in every case; inserting into a blank document may succeed only where the case says so,
// and the receiving document must stay usable either way.
TEST(WordprocPackage, DamagedPartsAreRefusedNeverCrash)
{
    // A valid package taken apart one piece at a time.
    testsupport::TempDir dir;
    wordproc::Package good;
    ASSERT_TRUE(good.read(peers::sample(QStringLiteral("Zeugnis.dotx")), nullptr));
    struct Case {
        const char* name;
        std::function<void(wordproc::Package&)> damage;
        bool insertable = false; // the body alone is intact: inserting needs no more
    };
    const Case cases[] = {
        {"no content types", [](wordproc::Package& p) { p.parts.erase("[Content_Types].xml"); },
         true},
        {"no package relationships", [](wordproc::Package& p) { p.parts.erase("_rels/.rels"); }},
        {"no main part", [](wordproc::Package& p) { p.parts.erase("word/document.xml"); }},
        {"main part cut",
         [](wordproc::Package& p) {
             auto& d = p.parts["word/document.xml"];
             // Half of the XML leaves elements unclosed, so the part can no longer be parsed.
             d.resize(d.size() / 2);
         }},
        {"main part without body",
         [](wordproc::Package& p) {
             // This one is well-formed XML, so the refusal has to come from the missing body and
             // not from the parser.
             p.parts["word/document.xml"] = "<w:document xmlns:w=\"x\"/>";
         }},
        {"broken relationships",
         [](wordproc::Package& p) { p.parts["word/_rels/document.xml.rels"] = "<Relationships"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy per case keeps the damage from adding up.
        wordproc::Package p = good;
        c.damage(p);
        const QString file = dir.file(QString::fromLatin1(c.name) + QStringLiteral(".dotx"));
        // Writing does not check the content, which is what lets the damaged package reach the
        // disk.
        ASSERT_TRUE(p.write(file, false, nullptr));
        QString err;
        EXPECT_EQ(Document::open(file, &err), nullptr);
        EXPECT_FALSE(err.isEmpty());
        auto doc = Document::blank();
        err.clear();
        EXPECT_EQ(doc->insertFile(file, &err), c.insertable);
        // The message must be empty exactly when the insertion worked; a success that leaves a
        // message fails here too.
        EXPECT_EQ(err.isEmpty(), c.insertable);
        const QString out = dir.file(QString::fromLatin1(c.name) + QStringLiteral(".docx"));
        // After a refused insertion the document must still save to something the independent
        // reader accepts.
        ASSERT_TRUE(doc->save(out, false));
        EXPECT_FALSE(peers::docxSummary(out).isEmpty());
    }
}

namespace
{

// Appends the low `bytes` bytes of v, lowest first, as ZIP stores its numbers: 0x04034b50 with 4
// bytes gives 50 4B 03 04. `bytes` must not exceed 8, since a shift by 64 or more is undefined for
// a 64-bit value.
void le(std::string& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A one-entry ZIP file whose entry is stored as `data` while its central directory claims
// `declared` unpacked bytes through a zip64 extra field.
std::string zipClaiming(const std::string& name, const std::string& data, uint64_t declared)
{
    std::string local, central, out;
    // The extra field has tag 1 and a length of 16 for two 8-byte sizes, unpacked then packed.
    // With its 4-byte head it takes 20 bytes, the extra length written in both headers. Only the
    // unpacked size is false; the packed one matches the data.
    const auto zip64 = [&](std::string& s, uint64_t unpacked) {
        le(s, 1, 2);
        le(s, 16, 2);
        le(s, unpacked, 8);
        le(s, data.size(), 8);
    };
    le(local, 0x04034b50, 4);
    le(local, 45, 2);
    le(local, 0, 2);
    le(local, 0, 2); // stored
    le(local, 0, 4); // time, date
    le(local, 0, 4); // crc (unchecked: the claim is refused first)
    // All ones in both 32-bit size fields send the reader to the zip64 extra field for the real
    // values.
    le(local, 0xFFFFFFFF, 4);
    le(local, 0xFFFFFFFF, 4);
    le(local, name.size(), 2);
    le(local, 20, 2);
    local += name;
    zip64(local, declared);
    local += data;
    // The central entry repeats the local header's claim, so the two do not contradict each other.
    le(central, 0x02014b50, 4);
    le(central, 45, 2);
    le(central, 45, 2);
    le(central, 0, 2);
    le(central, 0, 2);
    le(central, 0, 4);
    le(central, 0, 4);
    le(central, 0xFFFFFFFF, 4);
    le(central, 0xFFFFFFFF, 4);
    le(central, name.size(), 2);
    le(central, 20, 2);
    le(central, 0, 2); // comment
    le(central, 0, 2); // disk
    le(central, 0, 2);
    le(central, 0, 4);
    le(central, 0, 4); // local header at 0
    central += name;
    zip64(central, declared);
    // The central directory follows the local entry directly, so its offset in the end record
    // below is local.size().
    out = local + central;
    le(out, 0x06054b50, 4);
    le(out, 0, 4);
    // One entry on this disk and one in total.
    le(out, 1, 2);
    le(out, 1, 2);
    le(out, central.size(), 4);
    le(out, local.size(), 4);
    le(out, 0, 2);
    return out;
}

} // namespace

// Runs packages that break one limit each through Package::read, plus one control that passes, and
// then gives the two worst files to Document::open.
TEST(WordprocPackage, OversizedPartsAreRefusedWithoutTheMemory)
{
    testsupport::TempDir dir;
    wordproc::Package good;
    ASSERT_TRUE(good.read(peers::sample(QStringLiteral("Zeugnis.dotx")), nullptr));
    const auto written = [&](const QString& name, const wordproc::Package& p) {
        const QString file = dir.file(name);
        EXPECT_TRUE(p.write(file, false, nullptr));
        return file;
    };
    // A main part that unpacks far beyond the part cap from a small file.
    wordproc::Package bomb = good;
    // Adds 67,108,865 spaces to the body. Such a run packs to very little, so the file itself
    // stays under 1 MiB, as checked below.
    bomb.parts["word/document.xml"].append((size_t(64) << 20) + 1, ' ');
    const QString bombFile = written(QStringLiteral("bombe.dotx"), bomb);
    // Releases the large part before the reading starts.
    bomb.parts.clear();
    ASSERT_LT(QFileInfo(bombFile).size(), 1 << 20);
    // Parts each under a small part cap that together pass a small total cap.
    wordproc::Package many = good;
    // Each added part has 3000 bytes, below the 4000 of the small part cap. The four make 12000,
    // exactly the small total, so the template's own parts push the sum over it.
    for (int i = 0; i < 4; ++i)
        many.parts["word/media/bild" + std::to_string(i) + ".bin"] = std::string(3000, 'x');
    const QString manyFile = written(QStringLiteral("viele.dotx"), many);
    const QString claimFile = dir.file(QStringLiteral("anspruch.dotx"));
    {
        QFile f(claimFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The entry really holds 13 bytes and claims 2^60, so only the declared size can give it
        // away.
        const std::string z = zipClaiming("word/document.xml", "<w:document/>", uint64_t(1) << 60);
        f.write(z.data(), qint64(z.size()));
    }
    wordproc::Package::Limits small;
    small.partBytes = 4000;
    small.totalBytes = 12000;
    wordproc::Package::Limits fewParts;
    // The four added pictures alone already exceed three entries.
    fewParts.parts = 3;
    struct Case {
        const char* name;
        QString file;
        wordproc::Package::Limits limits;
        bool readable;
    };
    // An empty limits value means the defaults. The file with the pictures appears three times,
    // and its readable case shows that the other two refusals come from the limits and not from
    // the file.
    const Case cases[] = {
        {"part unpacking past the cap", bombFile, {}, false},
        {"declared size of 2^60", claimFile, {}, false},
        {"parts together past the total", manyFile, small, false},
        {"same parts under the usual caps", manyFile, {}, true},
        {"more entries than allowed", manyFile, fewParts, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wordproc::Package p;
        QString err;
        EXPECT_EQ(p.read(c.file, &err, c.limits), c.readable);
        EXPECT_EQ(err.isEmpty(), c.readable) << err.toStdString();
        if (!c.readable) {
            // A refused read must not leave the parts it had already unpacked.
            EXPECT_TRUE(p.parts.empty());
        }
    }
    // The template loader reports both hostile files as unreadable documents.
    for (const QString& file : {bombFile, claimFile}) {
        QString err;
        EXPECT_EQ(Document::open(file, &err), nullptr);
        // Only the start is compared, as the reason that follows may differ between the two files.
        EXPECT_TRUE(err.startsWith(QStringLiteral("Der Teil word/document.xml des Dokuments ist "
                                                  "nicht lesbar")))
            << err.toStdString();
    }
}
