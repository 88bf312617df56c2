/*
 * Reads, edits and writes a word processing package as XML trees, and keeps a selection over them.
 * DocumentImpl::load parses the parts named by the relationships, drops macro parts, raises the id
 * counters, indexes bookmarks and sets the caret; blank() and open() both pass through it. From
 * then on the trees hold the working state, and flushParts must turn them back into package bytes
 * before a write. A position is a box node plus the child it stands before, where an empty child
 * means the end of the box. Bookmarks, moves and reading methods all work on such positions and on
 * document-order walks.
 */
#include "platform/wordproc/document.h"
#include "platform/wordproc/document_impl.h"
#include "platform/wordproc/office.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>

namespace wordproc
{

using namespace ooxml;

int pointsToTwips(double points)
{
    return static_cast<int>(std::lround(points * 20.0));
}
std::string twips(double points)
{
    return std::to_string(pointsToTwips(points));
}

// Keeps the trailing slash so a relative target can be appended directly: "word/document.xml"
// gives "word/". A part at the package root gives an empty string.
std::string dirOf(const std::string& part)
{
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The relationships of a part lie in a _rels folder beside it: "word/document.xml" gives
// "word/_rels/document.xml.rels", and a root part "a.xml" gives "_rels/a.xml.rels".
std::string relsPathOf(const std::string& part)
{
    const auto slash = part.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return dir + "_rels/" + file + ".rels";
}

// Turns a relationship target into a package part name without a leading slash, the form used as
// key in pkg.parts. A target with a leading slash counts from the package root, any other from the
// folder of fromPart. From "word/document.xml", "../media/a.png" gives "media/a.png" and
// "/word/styles.xml" gives "word/styles.xml".
std::string resolveTarget(const std::string& fromPart, const std::string& target)
{
    std::string path =
        !target.empty() && target[0] == '/' ? target.substr(1) : dirOf(fromPart) + target;
    std::vector<std::string> segs;
    size_t i = 0;
    // The bound includes path.size(), so a path ending in a slash gets one last round with an
    // empty segment, which is dropped, and then leaves through the break.
    while (i <= path.size()) {
        const size_t j = path.find('/', i);
        const std::string s = path.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (s == "..") {
            // A ".." at the root is ignored, so the result cannot climb out of the package.
            if (!segs.empty())
                segs.pop_back();
        } else if (!s.empty() && s != ".") {
            segs.push_back(s);
        }
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    std::string out;
    for (size_t k = 0; k < segs.size(); ++k)
        out += (k ? "/" : "") + segs[k];
    return out;
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

namespace
{

// The Override entries must name the same parts that blank() puts into the package; a part added
// there needs its content type here, or it falls back to the plain xml default.
const char* BLANK_TYPES =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>)"
    R"(</Types>)";

// load() finds the main part through this relationship, so its target must match the key blank()
// uses for the document part.
const char* BLANK_PACKAGE_RELS =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Targets are relative to the word folder, so "styles.xml" resolves to "word/styles.xml".
const char* BLANK_DOC_RELS =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>)"
    R"(</Relationships>)";

// The page is A4 in twips: 11906 / 20 = 595.3 points, or 210 mm. The body already has one empty
// paragraph, which the caret needs, and ends in the section properties.
const char* BLANK_DOCUMENT =
    R"(<w:document xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
    R"(xmlns:o="urn:schemas-microsoft-com:office:office" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math" )"
    R"(xmlns:v="urn:schemas-microsoft-com:vml" )"
    R"(xmlns:wp14="http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing" )"
    R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
    R"(xmlns:w10="urn:schemas-microsoft-com:office:word" )"
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" )"
    R"(xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup" )"
    R"(xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" )"
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
    R"(xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" )"
    R"(mc:Ignorable="w14 wp14">)"
    R"(<w:body><w:p/><w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
    R"(<w:pgMar w:top="1417" w:right="1417" w:bottom="1134" w:left="1417" w:header="708" w:footer="708" w:gutter="0"/>)"
    R"(<w:cols w:space="708"/></w:sectPr></w:body></w:document>)";

// Font sizes are in half points, so 24 means 12 points. The style ids are German while w:name
// carries the built-in English names; code that refers to a style in the XML must use the id.
const char* BLANK_STYLES =
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman" w:eastAsia="Times New Roman" w:cs="Times New Roman"/>)"
    R"(<w:sz w:val="24"/><w:szCs w:val="24"/><w:lang w:val="de-DE" w:eastAsia="de-DE" w:bidi="ar-SA"/></w:rPr></w:rPrDefault>)"
    R"(<w:pPrDefault/></w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Standard"><w:name w:val="Normal"/><w:qFormat/></w:style>)"
    R"(<w:style w:type="character" w:default="1" w:styleId="Absatz-Standardschriftart"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/></w:style>)"
    R"(<w:style w:type="table" w:default="1" w:styleId="NormaleTabelle"><w:name w:val="Normal Table"/><w:uiPriority w:val="99"/><w:semiHidden/><w:unhideWhenUsed/>)"
    R"(<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>)"
    R"(</w:styles>)";

// Serves blank documents and also ensureSettings(), which takes out the tab stop before using it.
const char* BLANK_SETTINGS =
    R"(<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:defaultTabStop w:val="708"/><w:hyphenationZone w:val="425"/><w:characterSpacingControl w:val="doNotCompress"/>)"
    R"(<w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat>)"
    R"(</w:settings>)";

// Relationship types whose parts are macros or belong to them: never carried.
bool isMacroType(const std::string& type)
{
    // Matching by substring makes the URI prefix of the relationship type irrelevant.
    return type.find("vbaProject") != std::string::npos ||
           type.find("wordVbaData") != std::string::npos ||
           type.find("keyMapCustomizations") != std::string::npos ||
           type.find("attachedToolbars") != std::string::npos;
}

// The length is tested first, because s.size() - n is unsigned and would wrap around for a string
// shorter than the tail.
bool endsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Reads ids written in hexadecimal, such as "0000001A" for 26. Text without leading hex digits
// gives 0, which leaves a counter that is already above it unchanged.
long long hexValue(const char* s)
{
    return std::strtoll(s, nullptr, 16);
}

} // namespace

// Builds the working state from pkg, which must be filled beforehand. The order matters: the main
// part gives the path of its relationships, these give the styles, numbering and settings parts,
// and the caret can be set only once a paragraph is sure to exist. On false the object is half
// loaded, and both callers throw it away.
bool DocumentImpl::load(QString* error)
{
    // Returns false so that a failing check can report and leave in one statement. The error
    // pointer may be null.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    pugi::xml_document pkgRels;
    if (!pkg.has("[Content_Types].xml") || !parse(types, pkg.parts["[Content_Types].xml"]) ||
        !pkg.has("_rels/.rels") || !parse(pkgRels, pkg.parts["_rels/.rels"]))
        return fail(QStringLiteral("Die Datei ist kein Textdokument im OOXML-Format."));
    // The target is resolved against the package root, so "word/document.xml" and
    // "/word/document.xml" name the same part. If several relationships match, the last one wins.
    mainPart.clear();
    for (auto r : pkgRels.document_element().children("Relationship"))
        if (endsWith(r.attribute("Type").value(), "/officeDocument"))
            mainPart = resolveTarget("", r.attribute("Target").value());
    if (mainPart.empty() || !pkg.has(mainPart) || !parse(doc, pkg.parts[mainPart]))
        return fail(QStringLiteral("Der Textteil des Dokuments fehlt oder ist beschädigt."));
    // Node names are compared with their prefix as written, here and in the rest of the code, so a
    // document that binds the main namespace to a prefix other than w is turned down at this
    // point.
    body = doc.document_element().child("w:body");
    if (!body)
        return fail(QStringLiteral("Der Textteil des Dokuments fehlt oder ist beschädigt."));
    // A document may lack a relationships part. It then starts with an empty root, so that
    // relationships can be added later and flushParts() has something to write.
    relsPart = relsPathOf(mainPart);
    if (pkg.has(relsPart)) {
        if (!parse(rels, pkg.parts[relsPart]))
            return fail(QStringLiteral("Die Verweise des Dokuments sind beschädigt."));
    } else {
        rels.append_child("Relationships")
            .append_attribute("xmlns")
            .set_value("http://schemas.openxmlformats.org/package/2006/relationships");
    }

    // A template or a macro document becomes a plain document; macro parts are dropped.
    for (auto o = types.document_element().child("Override"); o;) {
        // The next sibling is fetched first, because remove_child destroys the node and nothing
        // can be read from it afterwards.
        auto nextO = o.next_sibling("Override");
        const std::string part = o.attribute("PartName").value();
        const std::string ct = o.attribute("ContentType").value();
        // Override part names carry a leading slash, while mainPart does not.
        if (part == "/" + mainPart)
            o.attribute("ContentType").set_value(CT_MAIN);
        else if (ct.find("vbaData") != std::string::npos ||
                 ct.find("vbaProject") != std::string::npos ||
                 ct.find("keyMapCustomizations") != std::string::npos ||
                 ct.find("attachedToolbars") != std::string::npos)
            types.document_element().remove_child(o);
        o = nextO;
    }
    for (auto dflt = types.document_element().child("Default"); dflt;) {
        auto nextD = dflt.next_sibling("Default");
        if (std::string(dflt.attribute("ContentType").value()).find("vbaProject") !=
            std::string::npos)
            types.document_element().remove_child(dflt);
        dflt = nextD;
    }
    for (auto r = rels.document_element().child("Relationship"); r;) {
        auto nextR = r.next_sibling("Relationship");
        const std::string type = r.attribute("Type").value();
        if (isMacroType(type)) {
            const std::string part = resolveTarget(mainPart, r.attribute("Target").value());
            pkg.parts.erase(part);
            pkg.parts.erase(relsPathOf(part));
            rels.document_element().remove_child(r);
        } else if (endsWith(type, "/styles")) {
            // Only the path is noted here; the part itself is parsed after the loop. From
            // "word/document.xml" the target "styles.xml" becomes "word/styles.xml".
            stylesPart = resolveTarget(mainPart, r.attribute("Target").value());
        } else if (endsWith(type, "/numbering")) {
            numberingPart = resolveTarget(mainPart, r.attribute("Target").value());
        } else if (endsWith(type, "/settings")) {
            settingsPart = resolveTarget(mainPart, r.attribute("Target").value());
        }
        const std::string id = r.attribute("Id").value();
        if (id.rfind("rId", 0) == 0)
            nextRelId = std::max(nextRelId, std::atoll(id.c_str() + 3) + 1);
        r = nextR;
    }
    for (auto it = pkg.parts.begin(); it != pkg.parts.end();) {
        // Leftover macro parts that no relationship named.
        if (it->first.find("vbaProject") != std::string::npos ||
            it->first.find("vbaData") != std::string::npos)
            it = pkg.parts.erase(it);
        else
            ++it;
    }
    // An optional part that is missing or does not parse is no reason to refuse the document.
    // Clearing its path marks it as absent, and flushParts() then leaves whatever bytes the
    // package holds under that name alone.
    if (!stylesPart.empty() && (!pkg.has(stylesPart) || !parse(styles, pkg.parts[stylesPart])))
        stylesPart.clear();
    if (!numberingPart.empty() &&
        (!pkg.has(numberingPart) || !parse(numbering, pkg.parts[numberingPart])))
        numberingPart.clear();
    if (!settingsPart.empty() &&
        (!pkg.has(settingsPart) || !parse(settings, pkg.parts[settingsPart])))
        settingsPart.clear();
    if (!settingsPart.empty()) {
        // Attached templates and macro-related settings are not carried.
        auto s = settings.document_element();
        s.remove_child("w:attachedTemplate");
        s.remove_child("w:documentProtection");
    }

    // Ids handed out from here on lie above every id the document holds.
    for (pugi::xml_node n = body; n; n = next(n, body)) {
        if (n.type() != pugi::node_element)
            continue;
        const std::string name = n.name();
        if (name == "w:bookmarkStart" || name == "w:bookmarkEnd")
            nextBookmarkId = std::max(nextBookmarkId, n.attribute("w:id").as_llong() + 1);
        else if (name == "wp:docPr")
            nextDocPrId = std::max(nextDocPrId, n.attribute("id").as_llong() + 1);
        // Paragraph and text ids are hexadecimal and share one counter, so a new id differs from
        // both kinds met here. "0000001A" lifts nextParaId to at least 27.
        if (auto a = n.attribute("w14:paraId"))
            nextParaId = std::max(nextParaId, hexValue(a.value()) + 1);
        if (auto a = n.attribute("w14:textId"))
            nextParaId = std::max(nextParaId, hexValue(a.value()) + 1);
    }
    if (numbering) {
        // Abstract definitions and the w:num entries that point to them are numbered separately,
        // so each has its own counter. Without a numbering part the root is null and both loops do
        // nothing.
        for (auto a : numbering.document_element().children("w:abstractNum"))
            nextAbstractNumId =
                std::max(nextAbstractNumId, a.attribute("w:abstractNumId").as_llong() + 1);
        for (auto a : numbering.document_element().children("w:num"))
            nextNumId = std::max(nextNumId, a.attribute("w:numId").as_llong() + 1);
    }
    // The section properties must exist before the paragraph check below, which inserts the
    // missing paragraph in front of them. The schema wants w:sectPr as the last child of the body.
    if (!body.child("w:sectPr"))
        body.append_child("w:sectPr");
    if (!firstParagraph())
        body.insert_child_before("w:p", body.child("w:sectPr"));
    indexBookmarks(body);
    // Comes last, since it relies on the paragraph guaranteed above.
    setCaret(startOfBlock(firstParagraph()));
    return true;
}

// Writes every parsed tree over the bytes of its part. Edits made to the trees are not in
// pkg.parts until this has run. Optional parts with an empty path are passed over, so no empty
// styles, numbering or settings part appears.
void DocumentImpl::flushParts()
{
    pkg.parts[mainPart] = serialize(doc);
    pkg.parts[relsPart] = serialize(rels);
    pkg.parts["[Content_Types].xml"] = serialize(types);
    if (!stylesPart.empty())
        pkg.parts[stylesPart] = serialize(styles);
    if (!numberingPart.empty())
        pkg.parts[numberingPart] = serialize(numbering);
    if (!settingsPart.empty())
        pkg.parts[settingsPart] = serialize(settings);
}

Document::Document(std::unique_ptr<DocumentImpl> impl) : d(std::move(impl)) {}
// Defaulted here, where DocumentImpl is a complete type, which unique_ptr needs in order to delete
// it.
Document::~Document() = default;

// Fills a package in memory and sends it through the same load() as a file, so counters, bookmark
// index and caret are set up in one place. It has no numbering part, so numberingPart is not set
// by loading.
std::unique_ptr<Document> Document::blank()
{
    auto impl = std::make_unique<DocumentImpl>();
    impl->pkg.parts["[Content_Types].xml"] = BLANK_TYPES;
    impl->pkg.parts["_rels/.rels"] = BLANK_PACKAGE_RELS;
    impl->pkg.parts["word/document.xml"] = BLANK_DOCUMENT;
    impl->pkg.parts["word/_rels/document.xml.rels"] = BLANK_DOC_RELS;
    impl->pkg.parts["word/styles.xml"] = BLANK_STYLES;
    impl->pkg.parts["word/settings.xml"] = BLANK_SETTINGS;
    QString err;
    if (!impl->load(&err))
        return nullptr;
    return std::unique_ptr<Document>(new Document(std::move(impl)));
}

// Creates the settings part on first need and returns its root. Setting settingsPart is what makes
// flushParts() write the tree and keeps a second call from creating it again; the relationship and
// the content type make the new part known to readers.
pugi::xml_node DocumentImpl::ensureSettings()
{
    if (settingsPart.empty()) {
        settingsPart = "word/settings.xml";
        parse(settings, BLANK_SETTINGS);
        // Without this element the format's own default tab distance stays in force. Keeping it
        // would move the tabs of an existing document to 708 twips.
        settings.document_element().remove_child("w:defaultTabStop");
        addRelationship(std::string(REL_BASE) + "settings", "settings.xml", false);
        addOverrideType(
            "word/settings.xml",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
    }
    return settings.document_element();
}

// Decides by the file extension alone, in any case: "Brief.DOC" needs conversion, "brief.docx"
// does not. The content is not looked at.
bool Document::needsConversion(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("doc") || ext == QLatin1String("dot") ||
           ext == QLatin1String("rtf");
}

// The canonical path follows symbolic links, so one file reached by two paths gets the same stamp.
// It is empty for a file that does not exist; then the absolute path stands in and the size is -1.
FileStamp FileStamp::of(const QString& file)
{
    const QFileInfo fi(file);
    const QString real = fi.canonicalFilePath();
    return {real.isEmpty() ? fi.absoluteFilePath() : real, fi.exists() ? fi.size() : -1,
            fi.lastModified().toMSecsSinceEpoch()};
}

// Returns a path that can be read as a package: the given one if no conversion is needed,
// otherwise a converted copy. An empty string means failure.
QString DocumentImpl::converted(const QString& path, QString* error)
{
    if (!Document::needsConversion(path))
        return path;
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("Die Datei ist nicht vorhanden: ") + path;
        return {};
    }
    // Taken before the conversion: a file changed while LibreOffice reads it is converted again
    // the next time.
    const FileStamp stamp = FileStamp::of(path);
    // A copy is reused only if the stamp still matches and the converted file is still there;
    // after a change of the source file it is made anew.
    const auto known = conversions.find(stamp.path);
    if (known != conversions.end() && known->second.stamp == stamp &&
        QFileInfo(known->second.docx).isFile())
        return known->second.docx;
    // The temporary folder is created on the first conversion and deleted together with the
    // QTemporaryDir object, so the returned paths are good only as long as convertDir lives.
    if (!convertDir)
        convertDir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wp_docs_XXXXXX"));
    QString out;
    // Each file gets its own folder, so two files of one base name do not meet.
    const QString folder = QDir(convertDir->path()).filePath(QString::number(nextPartNo++));
    QDir().mkpath(folder);
    if (!convertWithOffice(path, QStringLiteral("docx"), QStringLiteral("docx"), folder, &out,
                           error))
        return {};
    // Entered only after success, so a failed conversion is tried again on the next call.
    conversions[stamp.path] = {stamp, out};
    return out;
}

// The steps run left to right and stop at the first failure, so a later step cannot overwrite the
// message of the one that failed.
std::unique_ptr<Document> Document::open(const QString& path, QString* error)
{
    auto impl = std::make_unique<DocumentImpl>();
    const QString file = impl->converted(path, error);
    if (file.isEmpty() || !impl->pkg.read(file, error) || !impl->load(error))
        return nullptr;
    return std::unique_ptr<Document>(new Document(std::move(impl)));
}

bool Document::save(const QString& path, bool replace, QString* error)
{
    d->flushParts();
    return d->pkg.write(path, replace, error);
}

// Goes through a .docx in a temporary folder that LibreOffice turns into .doc there; the target
// folder is touched only once the conversion has succeeded.
bool Document::saveLegacy(const QString& path, bool replace, QString* error)
{
    const QFileInfo target(path);
    // Asked before the slow conversion, so a refused target costs nothing.
    if (!replace && target.exists()) {
        if (error)
            *error = QStringLiteral("Die Datei ist bereits vorhanden: ") + path;
        return false;
    }
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/wp_save_XXXXXX"));
    const QString docx =
        QDir(work.path()).filePath(target.completeBaseName() + QStringLiteral(".docx"));
    QString out;
    if (!work.isValid() || !save(docx, true, error) ||
        !convertWithOffice(docx, QStringLiteral("doc:MS Word 97"), QStringLiteral("doc"),
                           work.path(), &out, error))
        return false;
    // Into the target folder under a temporary name, then renamed: never a partial file.
    const QString tmp = target.absolutePath() + QStringLiteral("/.wp_") + target.fileName() +
                        QStringLiteral(".tmp");
    // QFile::copy does not overwrite, so a leftover of the same name would make it fail. The
    // temporary file lies in the target folder so that the later rename stays on one volume.
    QFile::remove(tmp);
    if (!QFile::copy(out, tmp)) {
        if (error)
            *error = QStringLiteral("In den Ordner kann nicht geschrieben werden: ") +
                     target.absolutePath();
        return false;
    }
    if (replace)
        QFile::remove(path);
    else if (target.exists()) {
        QFile::remove(tmp);
        if (error)
            *error = QStringLiteral("Die Datei ist bereits vorhanden: ") + path;
        return false;
    }
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        if (error)
            *error = QStringLiteral("Die Datei kann nicht gespeichert werden: ") + path;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Positions

pugi::xml_node DocumentImpl::paragraphOf(pugi::xml_node n)
{
    // A null node has an empty name and a null parent in pugixml, so the loop needs no further
    // check.
    while (n && std::strcmp(n.name(), "w:p") != 0)
        n = n.parent();
    return n;
}

// These nodes take up no room in the text, so the emptiness test and the search for neighbouring
// blocks look past them.
bool DocumentImpl::isMarker(pugi::xml_node n)
{
    const char* name = n.name();
    return std::strcmp(name, "w:bookmarkStart") == 0 || std::strcmp(name, "w:bookmarkEnd") == 0 ||
           std::strcmp(name, "w:permStart") == 0 || std::strcmp(name, "w:permEnd") == 0;
}

// Skips the paragraph properties, which the schema wants in first place; inserting before them
// would break that order. An empty paragraph gives a null node, which as a position means its end.
pugi::xml_node firstContent(pugi::xml_node p)
{
    pugi::xml_node c = p.first_child();
    while (c && std::strcmp(c.name(), "w:pPr") == 0)
        c = c.next_sibling();
    return c;
}

// Takes the first paragraph at or after the start of the block in document order. For a table that
// is the first paragraph of its first cell. The walk is bounded by the body, not by the block, so
// a block without a paragraph leads to the next one behind it, and if there is none to the end of
// the last paragraph.
Pos DocumentImpl::startOfBlock(pugi::xml_node block) const
{
    for (pugi::xml_node n = block; n; n = next(n, body))
        if (std::strcmp(n.name(), "w:p") == 0)
            return {n, firstContent(n)};
    pugi::xml_node p = lastParagraph();
    return {p, {}};
}

Pos DocumentImpl::endOfBlock(pugi::xml_node block) const
{
    // A paragraph is its own end, even if it holds further paragraphs, for example in a text box.
    if (std::strcmp(block.name(), "w:p") == 0)
        return {block, {}};
    pugi::xml_node last;
    for (pugi::xml_node n = block; n; n = next(n, block))
        if (std::strcmp(n.name(), "w:p") == 0)
            last = n;
    // A block without any paragraph has no end of its own and falls back to the forward search.
    return last ? Pos{last, {}} : startOfBlock(block);
}

// Searches at every depth, so in a document that begins with a table the result lies inside a
// cell.
pugi::xml_node DocumentImpl::firstParagraph() const
{
    for (pugi::xml_node n = body.first_child(); n; n = next(n, body))
        if (std::strcmp(n.name(), "w:p") == 0)
            return n;
    return {};
}

// Goes through the top-level blocks from the back, which avoids a walk over the whole body. A
// top-level paragraph is taken as it is, a table gives the last paragraph inside it, and a block
// without paragraphs passes the search on to the one before.
pugi::xml_node DocumentImpl::lastParagraph() const
{
    for (pugi::xml_node b = body.last_child(); b; b = b.previous_sibling()) {
        if (std::strcmp(b.name(), "w:p") == 0)
            return b;
        if (std::strcmp(b.name(), "w:sectPr") == 0)
            continue;
        pugi::xml_node last;
        for (pugi::xml_node n = b; n; n = next(n, b))
            if (std::strcmp(n.name(), "w:p") == 0)
                last = n;
        if (last)
            return last;
    }
    return {};
}

// Only a w:sectPr in last place counts as the final one; those inside paragraph properties belong
// to earlier sections.
pugi::xml_node DocumentImpl::finalSectPr()
{
    pugi::xml_node s = body.last_child();
    if (!s || std::strcmp(s.name(), "w:sectPr") != 0)
        s = body.append_child("w:sectPr");
    return s;
}

std::vector<pugi::xml_node> DocumentImpl::runsInSelection() const
{
    std::vector<pugi::xml_node> runs;
    walk(selStart, selEnd, [&](pugi::xml_node n) {
        if (std::strcmp(n.name(), "w:r") == 0)
            runs.push_back(n);
    });
    return runs;
}

// The paragraph around the start is entered first, since the walk begins inside it. A selection
// from the middle of A to the middle of C gives A, B, C.
std::vector<pugi::xml_node> DocumentImpl::paragraphsInSelection() const
{
    std::vector<pugi::xml_node> paras{paragraphOf(selStart.box)};
    walk(selStart, selEnd, [&](pugi::xml_node n) {
        if (std::strcmp(n.name(), "w:p") == 0)
            paras.push_back(n);
    });
    const pugi::xml_node last = paragraphOf(selEnd.box);
    // Without this test the last paragraph could appear twice, for instance when the whole
    // selection lies in one paragraph.
    if (last != paras.back())
        paras.push_back(last);
    return paras;
}

// An element counts even if it holds no text, such as an empty w:r or a picture.
bool DocumentImpl::rangeHasContent(const Pos& a, const Pos& b) const
{
    bool any = false;
    walk(a, b, [&](pugi::xml_node n) {
        if (n.type() == pugi::node_element && !isMarker(n) && std::strcmp(n.name(), "w:pPr") != 0)
            any = true;
    });
    return any;
}

// ---------------------------------------------------------------------------------------------
// Bookmark index

void DocumentImpl::indexBookmarks(pugi::xml_node from)
{
    std::unordered_map<std::string, std::string> idToName;
    for (pugi::xml_node n = from; n; n = next(n, from)) {
        if (std::strcmp(n.name(), "w:bookmarkStart") == 0) {
            const std::string name = n.attribute("w:name").value();
            bookmarks[name] = {n, {}};
            idToName[n.attribute("w:id").value()] = name;
        } else if (std::strcmp(n.name(), "w:bookmarkEnd") == 0) {
            auto it = idToName.find(n.attribute("w:id").value());
            if (it != idToName.end())
                bookmarks[it->second].end = n;
        }
    }
    // Only the index entry goes; the marker node stays in the document.
    for (auto it = bookmarks.begin(); it != bookmarks.end();) {
        if (!it->second.end) // a start without its end is no usable range
            it = bookmarks.erase(it);
        else
            ++it;
    }
}

// Removes both markers and the index entry but leaves the enclosed text. An unknown name does
// nothing.
void DocumentImpl::dropBookmark(const std::string& name)
{
    auto it = bookmarks.find(name);
    if (it == bookmarks.end())
        return;
    // Copied because erase invalidates the iterator, while the nodes are still needed.
    Bookmark bm = it->second;
    bookmarks.erase(it);
    for (pugi::xml_node m : {bm.start, bm.end}) {
        // A position standing before a marker would keep a handle to a destroyed node. It moves on
        // to the next sibling; if that is the end marker, the second round moves it once more.
        if (selStart.before == m)
            selStart.before = m.next_sibling();
        if (selEnd.before == m)
            selEnd.before = m.next_sibling();
        m.parent().remove_child(m);
    }
}

void DocumentImpl::removeNode(pugi::xml_node n)
{
    // The index is cleaned before the subtree goes, because the names are read from nodes that
    // remove_child destroys.
    for (pugi::xml_node m = n; m; m = next(m, n))
        if (std::strcmp(m.name(), "w:bookmarkStart") == 0)
            bookmarks.erase(m.attribute("w:name").value());
    n.parent().remove_child(n);
}

bool Document::hasBookmark(const QString& name) const
{
    return d->bookmarks.count(name.toStdString()) != 0;
}

QStringList Document::bookmarkNames() const
{
    QStringList names;
    for (const auto& [name, bm] : d->bookmarks)
        names << QString::fromStdString(name);
    // Sorted so that the result does not depend on the order of the index.
    names.sort();
    return names;
}

namespace
{
// The position a bookmark marker stands for: right after a start, right before an end.
Pos markerPos(DocumentImpl& d, pugi::xml_node marker, bool isStart)
{
    pugi::xml_node parent = marker.parent();
    if (DocumentImpl::paragraphOf(parent)) // inside a paragraph (or an inline container)
        return {parent, isStart ? marker.next_sibling() : marker};
    // Between blocks: the start of the next paragraph or the end of the previous one.
    if (isStart) {
        // Other markers and non-element nodes are passed over until a real block turns up. If that
        // is the final w:sectPr, startOfBlock() finds no paragraph behind it and gives the end of
        // the last one.
        for (pugi::xml_node n = marker.next_sibling(); n; n = n.next_sibling())
            if (n.type() == pugi::node_element && !DocumentImpl::isMarker(n))
                return d.startOfBlock(n);
        return {d.lastParagraph(), {}};
    }
    for (pugi::xml_node n = marker.previous_sibling(); n; n = n.previous_sibling())
        if (n.type() == pugi::node_element && !DocumentImpl::isMarker(n))
            return d.endOfBlock(n);
    return d.startOfBlock(d.firstParagraph());
}
} // namespace

bool Document::goToBookmark(const QString& name)
{
    auto it = d->bookmarks.find(name.toStdString());
    if (it == d->bookmarks.end())
        return false;
    d->selStart = markerPos(*d, it->second.start, true);
    d->selEnd = markerPos(*d, it->second.end, false);
    // A collapsed mark: start and end stand for the same place, inside the mark.
    if (d->selStart.box == d->selEnd.box && d->selStart.before == it->second.end)
        d->selStart = d->selEnd;
    d->pending.reset();
    return true;
}

// Sets an empty bookmark at the start of the selection: both markers go in side by side, and
// selected text is not enclosed.
void Document::addBookmark(const QString& name)
{
    const std::string key = name.toStdString();
    // Must run before the position is copied, since it may shift selStart off a marker it removes.
    // It also keeps each name to a single pair of markers.
    d->dropBookmark(key);
    Pos p = d->selStart;
    // Both markers carry the same id, which is how indexBookmarks() pairs them when the document
    // is loaded again.
    const std::string id = std::to_string(d->nextBookmarkId++);
    pugi::xml_node s = p.before ? p.box.insert_child_before("w:bookmarkStart", p.before)
                                : p.box.append_child("w:bookmarkStart");
    s.append_attribute("w:id").set_value(id.c_str());
    s.append_attribute("w:name").set_value(key.c_str());
    pugi::xml_node e = p.box.insert_child_after("w:bookmarkEnd", s);
    e.append_attribute("w:id").set_value(id.c_str());
    d->bookmarks[key] = {s, e};
    // The caret stays after the new mark, so text typed next lands behind it.
    const Pos after{p.box, e.next_sibling()};
    d->selStart = d->selStart == p ? after : d->selStart;
    d->selEnd = d->selEnd == p ? after : d->selEnd;
}

// ---------------------------------------------------------------------------------------------
// Selection moves

void Document::homeKey()
{
    d->setCaret(d->startOfBlock(d->firstParagraph()));
}
void Document::endKey()
{
    d->setCaret({d->lastParagraph(), {}});
}

void Document::wholeStory()
{
    d->selStart = d->startOfBlock(d->firstParagraph());
    d->selEnd = {d->lastParagraph(), {}};
    d->pending.reset();
}

void Document::collapse(bool toEnd)
{
    d->setCaret(toEnd ? d->selEnd : d->selStart);
}

// Two different positions still count as empty if only markers lie between them.
bool Document::selectionEmpty() const
{
    return d->selStart == d->selEnd || !d->rangeHasContent(d->selStart, d->selEnd);
}

// Moves forward from the end of the selection or backward from its start and sets the caret at the
// start of the paragraph reached. Returns the number of paragraphs really passed, which is smaller
// than asked at either end of the document. With n = 0 the caret goes to the start of the
// paragraph around the selection end.
int Document::moveParagraphs(int n)
{
    pugi::xml_node p = DocumentImpl::paragraphOf(n >= 0 ? d->selEnd.box : d->selStart.box);
    int moved = 0;
    pugi::xml_node target = p;
    if (n > 0) {
        // The first step does not go down into p, so paragraphs nested in the current one are not
        // counted as the next.
        for (pugi::xml_node x = next(p, d->body, false); x && moved < n; x = next(x, d->body))
            if (std::strcmp(x.name(), "w:p") == 0) {
                target = x;
                ++moved;
            }
    } else if (n < 0) {
        // The paragraphs before p are collected in document order, so the nearest is at the back.
        // With A, B, C in front, n = -2 ends at B and returns 2, while n = -5 ends at A and
        // returns 3.
        std::vector<pugi::xml_node> before;
        for (pugi::xml_node x = d->body.first_child(); x && x != p; x = next(x, d->body))
            if (std::strcmp(x.name(), "w:p") == 0)
                before.push_back(x);
        while (moved < -n && !before.empty()) {
            target = before.back();
            before.pop_back();
            ++moved;
        }
    }
    d->setCaret({target, firstContent(target)});
    return moved;
}

// Moves through the cells of the innermost table row by row, running on into the next row. Outside
// a table it returns 0 and leaves the caret where it is.
int Document::moveCells(int n)
{
    pugi::xml_node tc = d->selStart.box;
    while (tc && std::strcmp(tc.name(), "w:tc") != 0)
        tc = tc.parent();
    if (!tc)
        return 0;
    pugi::xml_node tbl = tc.parent().parent();
    std::vector<pugi::xml_node> cells;
    size_t at = 0;
    // Only direct children are read, so the cells of a nested table do not count.
    for (auto tr : tbl.children("w:tr"))
        for (auto c : tr.children("w:tc")) {
            if (c == tc)
                at = cells.size();
            cells.push_back(c);
        }
    long long to = static_cast<long long>(at) + n;
    // Stops at the first and last cell instead of leaving the table. From index 2 of 6 cells, n =
    // 10 gives 12, is cut to 5, and the method returns 3. The sum is formed in long long so that a
    // large n cannot overflow.
    to = std::clamp<long long>(to, 0, static_cast<long long>(cells.size()) - 1);
    d->setCaret(d->startOfBlock(cells[static_cast<size_t>(to)]));
    return static_cast<int>(std::llabs(to - static_cast<long long>(at)));
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace
{
// Adds the text below n in document order and ends each paragraph with a line feed. Text counts
// only in w:t, so deleted text in w:delText and field codes in w:instrText stay out.
void collectText(pugi::xml_node n, QString& out)
{
    for (pugi::xml_node c : n.children()) {
        const char* name = c.name();
        if (std::strcmp(name, "w:t") == 0) {
            out += QString::fromUtf8(c.text().get());
        } else if (std::strcmp(name, "w:tab") == 0) {
            // The same element name also defines tab stops inside w:tabs; only directly in a run
            // is it a tab character.
            if (std::strcmp(n.name(), "w:r") == 0)
                out += QChar('\t');
        } else if (std::strcmp(name, "w:br") == 0) {
            // A page break becomes a form feed, any other break a vertical tab (11), so both stay
            // distinct from the line feed at the end of a paragraph.
            out +=
                std::strcmp(c.attribute("w:type").value(), "page") == 0 ? QChar('\f') : QChar(11);
        } else if (std::strcmp(name, "w:p") == 0) {
            collectText(c, out);
            out += QChar('\n');
        } else if (std::strcmp(name, "mc:Fallback") != 0 && std::strcmp(name, "w:pPr") != 0) {
            collectText(c, out);
        }
    }
}
} // namespace

QString Document::plainText() const
{
    QString out;
    collectText(d->body, out);
    return out;
}

// Counts explicit page breaks only. Pages that arise from the flow of the text need a layout,
// which is not computed here.
int Document::pageBreakCount() const
{
    int n = 0;
    for (pugi::xml_node x = d->body.first_child(); x; x = next(x, d->body))
        if (std::strcmp(x.name(), "w:br") == 0 &&
            std::strcmp(x.attribute("w:type").value(), "page") == 0)
            ++n;
    return n;
}

// Page number by explicit breaks alone: one plus the breaks that lie before the end of the
// selection, so two breaks ahead give 3.
int Document::caretPage() const
{
    int n = 1;
    // At the end of a box there is no child to stop at, so the walk stops at the first node behind
    // the box. If nothing follows, stop is null and the walk runs to the end of the body.
    const pugi::xml_node stop =
        d->selEnd.before ? d->selEnd.before : next(d->selEnd.box, d->body, false);
    for (pugi::xml_node x = d->body.first_child(); x && x != stop; x = next(x, d->body))
        if (std::strcmp(x.name(), "w:br") == 0 &&
            std::strcmp(x.attribute("w:type").value(), "page") == 0)
            ++n;
    return n;
}

} // namespace wordproc
