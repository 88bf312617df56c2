// Inserting other documents and objects into a Document: forms, alternative-format chunks,
// pictures, tables, text boxes and footer page numbers.
#include "platform/wordproc/document.h"
#include "platform/wordproc/document_impl.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cstring>
#include <set>

namespace wordproc
{

using namespace ooxml;

namespace
{
bool endsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Eight upper-case hex digits, as paragraph ids are written: 26 gives "0000001A". The mask keeps
// the value below 0x80000000, the limit for these ids.
std::string hex8(long long v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08llX", v & 0x7fffffffLL);
    return buf;
}

std::string lower(std::string s)
{
    // The cast matters because `tolower` is undefined for negative values, which a plain `char`
    // can hold for non-ASCII bytes.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Expects the ending in lower case and without its dot; an unknown one is described as plain
// binary data.
std::string mimeOf(const std::string& ext)
{
    static const std::map<std::string, std::string> known = {
        {"png", "image/png"},     {"jpg", "image/jpeg"},     {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},     {"bmp", "image/bmp"},      {"tif", "image/tiff"},
        {"tiff", "image/tiff"},   {"emf", "image/x-emf"},    {"wmf", "image/x-wmf"},
        {"svg", "image/svg+xml"}, {"xml", "application/xml"}};
    auto it = known.find(ext);
    return it == known.end() ? std::string("application/octet-stream") : it->second;
}

// Puts a run holding `xml` at the caret, after declaring the namespaces it uses on the root.
void runAtCaret(DocumentImpl& d, const std::string& xml,
                std::initializer_list<std::pair<const char*, const char*>> namespaces)
{
    // The fragment carries prefixes without declaring them. The parser does not resolve prefixes,
    // so it accepts this, and the declarations are added to the document root instead, where a
    // prefix already present keeps its URI.
    pugi::xml_document frag;
    frag.load_string(xml.c_str());
    pugi::xml_node root = d.doc.document_element();
    for (auto [pre, uri] : namespaces)
        if (!root.attribute(pre))
            root.append_attribute(pre).set_value(uri);
    Pos p = d.selStart;
    if (!(d.selStart == d.selEnd))
        p = d.deleteRange(d.selStart, d.selEnd);
    // The run is inserted in front of `p.before`, so `p` needs no adjusting and stands behind the
    // new object when it becomes the caret.
    pugi::xml_node r =
        p.before ? p.box.insert_child_before("w:r", p.before) : p.box.append_child("w:r");
    r.append_copy(frag.document_element());
    d.setCaret(p);
}

constexpr std::pair<const char*, const char*> NS_WP{
    "xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"};
constexpr std::pair<const char*, const char*> NS_A{
    "xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"};
} // namespace

std::string DocumentImpl::addRelationship(const std::string& type, const std::string& target,
                                          bool external)
{
    // The id comes from a growing counter and is returned for use in an `r:id` or `r:embed`
    // attribute. `target` is relative to the folder of the main part unless it is external.
    std::string id = "rId" + std::to_string(nextRelId++);
    pugi::xml_node r = rels.document_element().append_child("Relationship");
    r.append_attribute("Id").set_value(id.c_str());
    r.append_attribute("Type").set_value(type.c_str());
    r.append_attribute("Target").set_value(target.c_str());
    // Marks the target as an address outside the package; without it the target would be looked up
    // as a part.
    if (external)
        r.append_attribute("TargetMode").set_value("External");
    return id;
}

void DocumentImpl::addDefaultType(const std::string& ext, const std::string& type)
{
    // A default applies to every part with that ending, so an existing entry is left as it is.
    // Endings are compared without regard to case.
    const std::string e = lower(ext);
    for (auto dflt : types.document_element().children("Default"))
        if (lower(dflt.attribute("Extension").value()) == e)
            return;
    pugi::xml_node n = types.document_element().prepend_child("Default");
    n.append_attribute("Extension").set_value(e.c_str());
    n.append_attribute("ContentType").set_value(type.c_str());
}

void DocumentImpl::addOverrideType(const std::string& part, const std::string& type)
{
    pugi::xml_node n = types.document_element().append_child("Override");
    // Part names in the content types begin with a slash, while the keys of `pkg.parts` have none.
    n.append_attribute("PartName").set_value(("/" + part).c_str());
    n.append_attribute("ContentType").set_value(type.c_str());
}

std::string DocumentImpl::uniquePartName(const std::string& folder, const std::string& stem,
                                         const std::string& ext)
{
    std::string name;
    // The counter is shared by all kinds of parts, so numbers may have gaps within one kind. With
    // the counter at 4, "word/media/", "image" and "png" give "word/media/image4.png"; names
    // already taken are skipped.
    do
        name = folder + stem + std::to_string(nextPartNo++) + (ext.empty() ? "" : "." + ext);
    while (pkg.has(name));
    // Creates an empty entry, so the name counts as taken before the caller has filled in its
    // data.
    pkg.parts[name]; // reserve
    return name;
}

pugi::xml_node DocumentImpl::ensureNumbering()
{
    // The first call creates the part and registers it twice, as a relationship of the main part
    // and in the content types, since a reader needs both to find it. Later calls just return the
    // root.
    if (numberingPart.empty()) {
        numberingPart = "word/numbering.xml";
        numbering.reset();
        numbering.append_child("w:numbering").append_attribute("xmlns:w").set_value(NS_W);
        addRelationship(std::string(REL_BASE) + "numbering", "numbering.xml", false);
        addOverrideType(
            numberingPart,
            "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml");
    }
    return numbering.document_element();
}

Source* DocumentImpl::source(const QString& path, QString* error)
{
    // Sources are cached under their real path and reused while size and modification time match.
    // A changed file is read again and replaces its entry, which frees the old `Source`, so the
    // returned pointer must not be kept across calls.
    const FileStamp stamp = FileStamp::of(path);
    const QString key = stamp.path;
    auto it = sources.find(key);
    if (it != sources.end() && it->second->stamp == stamp)
        return it->second.get();
    auto src = std::make_unique<Source>();
    src->stamp = stamp;
    // The source is stored at the very end, so a failed attempt leaves nothing in the cache and
    // the next call tries again.
    const QString file = converted(path, error);
    if (file.isEmpty() || !src->package.read(file, error))
        return nullptr;
    auto bad = [&]() {
        if (error)
            *error = QStringLiteral("Die Datei ist kein lesbares Textdokument: ") + path;
        return nullptr;
    };
    pugi::xml_document pkgRels;
    // The main part has no fixed name. The package's root relationships point to it, and a package
    // without them cannot be opened here.
    if (!src->package.has("_rels/.rels") || !parse(pkgRels, src->package.parts["_rels/.rels"]))
        return bad();
    for (auto r : pkgRels.document_element().children("Relationship"))
        if (endsWith(r.attribute("Type").value(), "/officeDocument"))
            src->mainPart = resolveTarget("", r.attribute("Target").value());
    if (src->mainPart.empty() || !src->package.has(src->mainPart) ||
        !parse(src->doc, src->package.parts[src->mainPart]) ||
        !src->doc.document_element().child("w:body"))
        return bad();
    const std::string relsName = relsPathOf(src->mainPart);
    // A document without links, images or styles may lack this part. If it is there, it must be
    // parseable.
    if (src->package.has(relsName) && !parse(src->rels, src->package.parts[relsName]))
        return bad();
    if (src->package.has("[Content_Types].xml"))
        parse(src->types, src->package.parts["[Content_Types].xml"]);
    for (auto r : src->rels.document_element().children("Relationship")) {
        const std::string type = r.attribute("Type").value();
        const std::string part = resolveTarget(src->mainPart, r.attribute("Target").value());
        // Styles and numbering are optional: when one is absent or cannot be parsed its flag stays
        // false, and the body can still be inserted.
        if (endsWith(type, "/styles") && src->package.has(part))
            src->hasStyles = parse(src->styles, src->package.parts[part]);
        else if (endsWith(type, "/numbering") && src->package.has(part))
            src->hasNumbering = parse(src->numbering, src->package.parts[part]);
    }
    // The pointer is taken before the move, which leaves `src` empty. The map owns the object from
    // then on.
    Source* raw = src.get();
    sources[key] = std::move(src);
    return raw;
}

bool Document::insertFile(const QString& path, QString* error)
{
    // Reading and checking come before any edit of the body, so a file that cannot be read leaves
    // the text and the selection as they were.
    Source* src = d->source(path, error);
    return src && d->insertSource(*src, error);
}

bool DocumentImpl::insertSource(Source& src, QString* error)
{
    (void)error;
    pugi::xml_node srcRoot = src.doc.document_element();
    pugi::xml_node dstRoot = doc.document_element();

    // Namespaces the inserted markup uses must be declared here too.
    std::string ignorable = dstRoot.attribute("mc:Ignorable").value();
    for (pugi::xml_attribute a : srcRoot.attributes()) {
        const std::string n = a.name();
        // Prefixes are matched by name, and one this document already declares keeps its own URI.
        if (n.rfind("xmlns:", 0) == 0 && !dstRoot.attribute(n.c_str()))
            dstRoot.append_attribute(n.c_str()).set_value(a.value());
    }
    for (const std::string& pre : [&] {
             std::vector<std::string> v;
             std::string s = srcRoot.attribute("mc:Ignorable").value(), w;
             // The attribute is a list of prefixes separated by spaces; the space added at the end
             // flushes the last one. "w14 w15" here and "w14 wp14" in the source give "w14 w15
             // wp14". The comparison puts spaces round both sides so that "w1" is not found within
             // "w14".
             for (char c : s + " ")
                 if (c == ' ') {
                     if (!w.empty())
                         v.push_back(w);
                     w.clear();
                 } else
                     w += c;
             return v;
         }())
        if ((" " + ignorable + " ").find(" " + pre + " ") == std::string::npos)
            ignorable += (ignorable.empty() ? "" : " ") + pre;
    // Each prefix listed as ignorable must also be declared, or a word processor rejects the file.
    // That is why the source's namespaces were copied before this.
    if (!ignorable.empty()) {
        if (!dstRoot.attribute("xmlns:mc"))
            dstRoot.append_attribute("xmlns:mc")
                .set_value("http://schemas.openxmlformats.org/markup-compatibility/2006");
        if (!dstRoot.attribute("mc:Ignorable"))
            dstRoot.append_attribute("mc:Ignorable");
        dstRoot.attribute("mc:Ignorable").set_value(ignorable.c_str());
    }

    // Where the body goes: the paragraph at the caret is split; `after` takes what followed.
    const Pos after = blockInsertPoint();
    // Remembered now, because after the insertion the previous sibling of `after.box` is the last
    // inserted block.
    pugi::xml_node before = after.box.previous_sibling(); // the first half
    pugi::xml_node container = after.box.parent();

    std::vector<pugi::xml_node> added;
    pugi::xml_node srcBody = srcRoot.child("w:body");
    for (pugi::xml_node c : srcBody.children()) {
        // The section properties at the end of the source body are left out, so this document's
        // final page set-up stays in force. Those inside paragraphs come along with their
        // paragraph.
        if (std::strcmp(c.name(), "w:sectPr") == 0 || c.type() != pugi::node_element)
            continue;
        // Inserting each block before the same node keeps the source order. Copying leaves the
        // source tree unchanged for the next insertion.
        added.push_back(container.insert_copy_before(c, after.box));
    }

    // Numbering the inserted paragraphs use: fresh list instances for this copy.
    std::map<std::string, std::string> numMap;
    auto mapNum = [&](const std::string& oldId) -> std::string {
        // List id 0 means "no list" and needs no counterpart here.
        if (oldId == "0" || !src.hasNumbering)
            return oldId;
        // The map lasts for one insertion. Four paragraphs of source list 3 all get the same new
        // id, say 12, while a second insertion of the form gets another one and counts from the
        // start again.
        auto it = numMap.find(oldId);
        if (it != numMap.end())
            return it->second;
        pugi::xml_node srcNum = src.numbering.document_element().find_child_by_attribute(
            "w:num", "w:numId", oldId.c_str());
        // A list the source does not define becomes 0, so the paragraph is simply not numbered.
        if (!srcNum)
            return numMap[oldId] = "0";
        pugi::xml_node num = ensureNumbering();
        const std::string absOld = srcNum.child("w:abstractNumId").attribute("w:val").value();
        pugi::xml_node srcAbs = src.numbering.document_element().find_child_by_attribute(
            "w:abstractNum", "w:abstractNumId", absOld.c_str());
        const std::string absNew = std::to_string(nextAbstractNumId++);
        if (srcAbs) {
            // The schema wants all abstract definitions before the first list instance, so the
            // copy goes in front of that instance when there is one.
            pugi::xml_node firstNum = num.child("w:num");
            pugi::xml_node a =
                firstNum ? num.insert_copy_before(srcAbs, firstNum) : num.append_copy(srcAbs);
            a.attribute("w:abstractNumId").set_value(absNew.c_str());
            // Word uses this value to recognise lists that belong together, so each copy gets its
            // own. With the counter now at 5 it becomes "10000005".
            if (pugi::xml_node nsid = a.child("w:nsid"))
                nsid.attribute("w:val").set_value(hex8(0x10000000 + nextAbstractNumId).c_str());
        }
        const std::string newId = std::to_string(nextNumId++);
        // The instance is copied whole, including any level overrides, and then tied to the new
        // definition through the two ids below.
        pugi::xml_node n = num.append_copy(srcNum);
        n.attribute("w:numId").set_value(newId.c_str());
        n.child("w:abstractNumId").attribute("w:val").set_value(absNew.c_str());
        return numMap[oldId] = newId;
    };

    // Relationships the inserted markup names: carried once per source.
    auto mapRel = [&](const std::string& oldId) -> std::string {
        // This map lives in the source, not in the insertion, so a logo in a form inserted a
        // hundred times is stored once. An empty entry records that the id has no usable target.
        auto it = src.relMap.find(oldId);
        if (it != src.relMap.end())
            return it->second;
        pugi::xml_node r = src.rels.document_element().find_child_by_attribute("Relationship", "Id",
                                                                               oldId.c_str());
        if (!r)
            return src.relMap[oldId] = "";
        const std::string type = r.attribute("Type").value();
        const std::string target = r.attribute("Target").value();
        // A link to the outside needs a relationship but no part to be copied.
        if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
            return src.relMap[oldId] = addRelationship(type, target, true);
        const std::string part = resolveTarget(src.mainPart, target);
        auto data = src.package.parts.find(part);
        if (data == src.package.parts.end())
            return src.relMap[oldId] = "";
        // "word/media/image1.png" is taken apart into "image1" and "png" and stored under a name
        // such as "word/media/image1_7.png". Without a slash `rfind` gives npos, and npos + 1 is
        // 0, so the whole name is used.
        const auto slash = part.rfind('/');
        const std::string file = part.substr(slash + 1);
        const auto dot = file.rfind('.');
        const std::string ext = dot == std::string::npos ? "" : file.substr(dot + 1);
        const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
        const std::string folder = dirOf(resolveTarget(mainPart, target));
        const std::string name =
            uniquePartName(folder.empty() ? dirOf(mainPart) : folder, stem + "_", ext);
        pkg.parts[name] = data->second;
        // Its content type: the source's override for the part, else its default.
        bool typed = false;
        // An override belongs to one part name, and the copy has a new name, so the entry has to
        // be made again for it.
        for (auto o : src.types.document_element().children("Override"))
            if (std::string(o.attribute("PartName").value()) == "/" + part) {
                addOverrideType(name, o.attribute("ContentType").value());
                typed = true;
            }
        if (!typed) {
            std::string type;
            for (auto dflt : src.types.document_element().children("Default"))
                if (lower(dflt.attribute("Extension").value()) == lower(ext))
                    type = dflt.attribute("ContentType").value();
            if (type.empty()) // the source names none: the usual type of the ending
                type = mimeOf(lower(ext));
            addDefaultType(ext, type);
        }
        // Cuts off the folder of the main part, because targets are relative to it:
        // "word/media/image1_7.png" becomes "media/image1_7.png".
        const std::string rel = name.substr(dirOf(mainPart).size());
        return src.relMap[oldId] = addRelationship(type, rel, false);
    };

    // Ids: bookmarks (a source mark replaces an earlier one of its name), drawings, paragraphs.
    std::map<std::string, std::string> bmIds;
    std::vector<pugi::xml_node> drop;
    // One pass in document order rewrites every id in the copies. Nodes to be removed are only
    // noted in `drop`, because removing the current node would break the step to the next one.
    for (pugi::xml_node top : added) {
        for (pugi::xml_node n = top; n; n = next(n, top)) {
            if (n.type() != pugi::node_element)
                continue;
            const char* name = n.name();
            if (std::strcmp(name, "w:bookmarkStart") == 0) {
                const std::string bm = n.attribute("w:name").value();
                // The earlier bookmark of this name goes now, while the inserted marks are not yet
                // in the index; they are entered after the pass with their final ids.
                dropBookmark(bm);
                const std::string id = std::to_string(nextBookmarkId++);
                // Start and end of a bookmark are paired by id alone, so the old id is remembered
                // until the matching end turns up.
                bmIds[n.attribute("w:id").value()] = id;
                n.attribute("w:id").set_value(id.c_str());
            } else if (std::strcmp(name, "w:bookmarkEnd") == 0) {
                auto it = bmIds.find(n.attribute("w:id").value());
                // An end without a start seen before it has no partner to point to, so it is
                // dropped.
                if (it == bmIds.end())
                    drop.push_back(n);
                else
                    n.attribute("w:id").set_value(it->second.c_str());
            } else if (std::strcmp(name, "wp:docPr") == 0 || std::strcmp(name, "pic:cNvPr") == 0) {
                // Drawing ids have to differ within a document, so each drawing takes the next
                // number. The id of the picture inside it is set to 0, as in `insertPicture`.
                if (std::strcmp(name, "wp:docPr") == 0)
                    n.attribute("id").set_value(nextDocPrId++);
                else
                    n.attribute("id").set_value(0);
            } else if (std::strcmp(name, "w:commentRangeStart") == 0 ||
                       std::strcmp(name, "w:commentRangeEnd") == 0) {
                drop.push_back(n); // comments are not carried
            } else if (std::strcmp(name, "w:commentReference") == 0 ||
                       std::strcmp(name, "w:footnoteReference") == 0 ||
                       std::strcmp(name, "w:endnoteReference") == 0) {
                // The notes themselves lie in parts that are not copied, so a reference kept here
                // would point to nothing or to a note of this document.
                drop.push_back(n);
            } else if (std::strcmp(name, "w:numId") == 0 &&
                       std::strcmp(n.parent().name(), "w:numPr") == 0) {
                // The parent is checked because `w:numId` has this meaning only inside the
                // numbering properties of a paragraph.
                n.attribute("w:val").set_value(mapNum(n.attribute("w:val").value()).c_str());
            } else if (std::strcmp(name, "w:sectPr") == 0) {
                // Inner sections keep their page set-up but not the source's headers.
                dropHeaderFooterRefs(n);
            } else if (std::strcmp(name, "w:id") == 0 &&
                       std::strcmp(n.parent().name(), "w:sdtPr") == 0) {
                // Content controls need distinct ids as well; they draw on the drawing counter,
                // which only grows.
                n.attribute("w:val").set_value(nextDocPrId++);
            }
            // Paragraph ids have to be unique in the document, and the same form may be inserted
            // many times. Both attributes share one counter.
            if (auto a = n.attribute("w14:paraId"))
                a.set_value(hex8(nextParaId++).c_str());
            if (auto a = n.attribute("w14:textId"))
                a.set_value(hex8(nextParaId++).c_str());
            // Names are collected and removed after the loop, since removing an attribute while
            // iterating would invalidate the iteration.
            std::vector<std::string> unlinked;
            for (pugi::xml_attribute a : n.attributes())
                if (std::strncmp(a.name(), "r:", 2) == 0) {
                    const std::string mapped = mapRel(a.value());
                    if (mapped.empty())
                        unlinked.push_back(a.name()); // its target is not in the source
                    else
                        a.set_value(mapped.c_str());
                }
            for (const std::string& a : unlinked)
                n.remove_attribute(a.c_str());
        }
    }
    for (pugi::xml_node n : drop) {
        // The parent has to be fetched before the removal, after which the node can no longer be
        // asked for it.
        pugi::xml_node parent = n.parent();
        parent.remove_child(n);
        // A run left empty by a dropped reference goes too.
        if (std::strcmp(parent.name(), "w:r") == 0) {
            // A run holding nothing but its properties counts as empty. When a run has two dropped
            // references, the second still counts as content at the first removal, so the run goes
            // with the last one.
            bool empty = true;
            for (pugi::xml_node c : parent.children())
                if (std::strcmp(c.name(), "w:rPr") != 0)
                    empty = false;
            if (empty)
                parent.parent().remove_child(parent);
        }
    }
    for (pugi::xml_node top : added)
        indexBookmarks(top);

    // Styles the source has and this document lacks; this document's win on a clash.
    if (!src.stylesMerged && src.hasStyles) {
        // Merging once per source is enough, since later copies use the same style ids. A file
        // read again after a change starts with the flag unset and adds the styles still missing.
        src.stylesMerged = true;
        if (stylesPart.empty()) {
            stylesPart = "word/styles.xml";
            styles.reset();
            styles.append_child("w:styles").append_attribute("xmlns:w").set_value(NS_W);
            addRelationship(std::string(REL_BASE) + "styles", "styles.xml", false);
            addOverrideType(
                stylesPart,
                "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
        }
        std::set<std::string> have;
        for (auto s : styles.document_element().children("w:style"))
            have.insert(s.attribute("w:styleId").value());
        for (auto s : src.styles.document_element().children("w:style")) {
            if (have.count(s.attribute("w:styleId").value()))
                continue;
            pugi::xml_node c = styles.document_element().append_copy(s);
            // There may be one default style of each type, and this document has its own say in
            // that, so a style brought along must not claim the role.
            c.remove_attribute("w:default");
            // A style can name a list too. It is mapped through this insertion's lists, and as
            // styles are merged once, it keeps that list for later insertions.
            if (pugi::xml_node nid = c.child("w:pPr").child("w:numPr").child("w:numId"))
                nid.attribute("w:val").set_value(mapNum(nid.attribute("w:val").value()).c_str());
        }
    }

    // The first half of the split paragraph, when it holds no text, joins the first inserted
    // paragraph (a page break typed before the form then opens the form's first line).
    bool hasText = false;
    // Breaks and bookmark marks do not count as text, so a half that holds just these is still
    // merged. Text, drawings, tabs and objects prevent it.
    for (pugi::xml_node n = before; n; n = next(n, before))
        if (std::strcmp(n.name(), "w:t") == 0 || std::strcmp(n.name(), "w:drawing") == 0 ||
            std::strcmp(n.name(), "w:tab") == 0 || std::strcmp(n.name(), "w:object") == 0)
            hasText = true;
    // Both sides must be paragraphs. If the form begins with a table, the first half stays as a
    // paragraph of its own above it.
    if (!hasText && !added.empty() && std::strcmp(added.front().name(), "w:p") == 0 &&
        std::strcmp(before.name(), "w:p") == 0) {
        pugi::xml_node target = added.front();
        // The anchor is the first content of the form's paragraph. Moving each node in front of it
        // keeps their order: a page break and a bookmark start, joined to a paragraph with run R,
        // give break, bookmark start, R. The form's paragraph keeps its own properties.
        pugi::xml_node anchor;
        for (pugi::xml_node c = target.first_child(); c; c = c.next_sibling())
            if (std::strcmp(c.name(), "w:pPr") != 0) {
                anchor = c;
                break;
            }
        for (pugi::xml_node c = before.first_child(); c;) {
            pugi::xml_node nx = c.next_sibling();
            if (std::strcmp(c.name(), "w:pPr") != 0) {
                if (anchor)
                    target.insert_move_before(c, anchor);
                else
                    target.append_move(c);
            }
            c = nx;
        }
        if (pugi::xml_node sect = before.child("w:pPr").child("w:sectPr"))
            putChild(child(target, "w:pPr", {"w:pPr"}), sect, ORDER_PPR);
        container.remove_child(before);
    }
    // The caret goes behind the form, to what followed it before, so consecutive insertions line
    // up in order. Pending formatting is cleared.
    setCaret(after);
    return true;
}

bool Document::insertAltChunk(const QString& path, QString* error)
{
    QFile f(path);
    // The file is opened before anything is changed, so a failure leaves the document as it was.
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Die Datei kann nicht gelesen werden: ") + path;
        return false;
    }
    const QByteArray data = f.readAll();
    // The ending alone decides the content type that is declared; the content is not examined. A
    // .docx file uses the default set below.
    const std::string ext = lower(QFileInfo(path).suffix().toStdString());
    std::string type =
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
    if (ext == "rtf")
        type = "application/rtf";
    else if (ext == "htm" || ext == "html")
        type = "text/html";
    else if (ext == "txt")
        type = "text/plain";
    else if (ext == "docm" || ext == "dotm" || ext == "dotx")
        type = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
    // A file without an ending is stored as ".bin", as a part name should have one.
    const std::string name = d->uniquePartName("word/", "afchunk", ext.empty() ? "bin" : ext);
    // The bytes are embedded unchanged, and the word processor merges them when it opens the
    // document. Until then the chunk's text and bookmarks are not part of the body held here.
    d->pkg.parts[name] = data.toStdString();
    d->addOverrideType(name, type);
    const std::string rid =
        d->addRelationship(std::string(REL_BASE) + "aFChunk", name.substr(5), false);
    const Pos after = d->blockInsertPoint();
    // A chunk is a block like a paragraph or table, so it stands between the two halves of the
    // split paragraph.
    pugi::xml_node chunk = after.box.parent().insert_child_before("w:altChunk", after.box);
    chunk.append_attribute("r:id").set_value(rid.c_str());
    d->setCaret(after);
    return true;
}

bool Document::insertPicture(const QString& path, QString* error)
{
    QImageReader reader(path);
    // An invalid size means no image format was recognised. That is checked together with the file
    // access, before the package or the text is touched.
    const QSize px = reader.size();
    QFile f(path);
    if (!px.isValid() || !f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Das Bild kann nicht gelesen werden: ") + path;
        return false;
    }
    std::string ext = lower(QFileInfo(path).suffix().toStdString());
    const std::string mime = mimeOf(ext);
    const std::string name = d->uniquePartName("word/media/", "image", ext);
    d->pkg.parts[name] = f.readAll().toStdString();
    d->addDefaultType(ext, mime);
    const std::string rid =
        d->addRelationship(std::string(REL_BASE) + "image", name.substr(5), false);
    // 96 dpi when the file names none: 9525 EMU per pixel.
    const long long cx = static_cast<long long>(px.width()) * 9525;
    // An inch has 914400 EMU, and 914400 / 96 = 9525, so 100 pixels become 952500. The cast comes
    // before the multiplication so that large pictures do not overflow an int.
    const long long cy = static_cast<long long>(px.height()) * 9525;
    const long long id = d->nextDocPrId++;
    // The size appears twice with the same values: `wp:extent` reserves the space in the line,
    // `a:ext` scales the picture itself. The file name is escaped because it may contain
    // characters such as & that would break the markup.
    const std::string xml =
        "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
        "<wp:extent cx=\"" +
        std::to_string(cx) + "\" cy=\"" + std::to_string(cy) +
        "\"/>"
        "<wp:docPr id=\"" +
        std::to_string(id) + "\" name=\"Bild " + std::to_string(id) +
        "\"/>"
        "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
        "<a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
        "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"" +
        QFileInfo(path).fileName().toHtmlEscaped().toStdString() +
        "\"/>"
        "<pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" +
        rid +
        "\"/>"
        "<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
        "y=\"0\"/>"
        "<a:ext cx=\"" +
        std::to_string(cx) + "\" cy=\"" + std::to_string(cy) +
        "\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
        "</a:graphic></wp:inline></w:drawing>";
    runAtCaret(*d, xml,
               {NS_WP,
                NS_A,
                {"xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
                {"xmlns:r", NS_R}});
    return true;
}

void Document::insertTable(int rows, int columns, double columnWidthPt)
{
    // Counts below 1 are raised to 1, since a table needs at least one row and one cell.
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    const Pos after = d->blockInsertPoint();
    // The table is placed before the second half, so a paragraph always follows it, even when the
    // caret was at the very end.
    pugi::xml_node tbl = after.box.parent().insert_child_before("w:tbl", after.box);
    pugi::xml_node pr = tbl.append_child("w:tblPr");
    // Type "auto" leaves the total width to be worked out from the columns.
    pr.append_child("w:tblW").append_attribute("w:w").set_value("0");
    pr.child("w:tblW").append_attribute("w:type").set_value("auto");
    pr.append_child("w:tblLook").append_attribute("w:val").set_value("04A0");
    // The same width goes into the grid and into every cell so that the two agree. Type "dxa"
    // means twips, so 72 pt are written as 1440.
    const std::string w = twips(columnWidthPt);
    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    for (int c = 0; c < columns; ++c)
        grid.append_child("w:gridCol").append_attribute("w:w").set_value(w.c_str());
    for (int r = 0; r < rows; ++r) {
        pugi::xml_node tr = tbl.append_child("w:tr");
        for (int c = 0; c < columns; ++c) {
            pugi::xml_node tc = tr.append_child("w:tc");
            pugi::xml_node tcw = tc.append_child("w:tcPr").append_child("w:tcW");
            tcw.append_attribute("w:w").set_value(w.c_str());
            tcw.append_attribute("w:type").set_value("dxa");
            // A cell has to contain at least one paragraph; without it Word reports the file as
            // damaged.
            tc.append_child("w:p");
        }
    }
    // Kept for `hasCell`, and for `setTableBorder` when the caret has left the table.
    d->lastTable = tbl;
    // The paragraph before the table stays only when it holds something.
    pugi::xml_node first = tbl.previous_sibling();
    // "Empty" is taken strictly: even paragraph properties or a bookmark mark keep the paragraph.
    // It also stays when it is the first block, so a table at the very start has a paragraph above
    // it.
    if (first && std::strcmp(first.name(), "w:p") == 0 && !first.first_child() &&
        first.previous_sibling())
        first.parent().remove_child(first);
    d->setCaret(d->startOfBlock(tbl));
}

void Document::setTableBorder()
{
    // Climbs from the caret, so within nested tables the innermost one gets the border. Outside a
    // table the one made last is used, and with neither the call does nothing.
    pugi::xml_node tbl = d->selStart.box;
    while (tbl && std::strcmp(tbl.name(), "w:tbl") != 0)
        tbl = tbl.parent();
    if (!tbl)
        tbl = d->lastTable;
    if (!tbl)
        return;
    pugi::xml_node pr = tbl.child("w:tblPr");
    pugi::xml_node borders = pr.child("w:tblBorders");
    // The children of the table properties have a fixed order in which the borders come after the
    // width.
    if (!borders)
        borders = pr.child("w:tblW") ? pr.insert_child_after("w:tblBorders", pr.child("w:tblW"))
                                     : pr.append_child("w:tblBorders");
    pugi::xml_node top = borders.child("w:top");
    // The top border is the first in the order of the border elements, hence the prepend.
    if (!top)
        top = borders.prepend_child("w:top");
    // Clearing first lets repeated calls replace the border instead of adding the attributes
    // twice.
    top.remove_attributes();
    top.append_attribute("w:val").set_value("single");
    // Border widths are in eighths of a point: 18 / 8 = 2.25 pt.
    top.append_attribute("w:sz").set_value("18");
    top.append_attribute("w:space").set_value("0");
    top.append_attribute("w:color").set_value("auto");
}

bool Document::hasCell(int row, int column) const
{
    if (!d->lastTable || row < 1 || column < 1)
        return false;
    // Direct rows and cells are counted, so a table nested in a cell does not add to them. In a
    // table of 2 rows and 3 columns, (2,3) is found; for (2,4) the cells run out and the result is
    // false.
    int r = 0;
    for (auto tr : d->lastTable.children("w:tr"))
        if (++r == row) {
            int c = 0;
            for (auto tc : tr.children("w:tc"))
                if (++c == column)
                    return static_cast<bool>(tc);
        }
    return false;
}

void Document::insertTextBox(int orientation, double left, double top, double width, double height)
{
    const long long emu = 12700; // per point
    // This number serves as the id, in the name and in the stacking height, so a box made later
    // lies above an earlier one.
    const long long id = d->nextDocPrId++;
    // Converts points to EMU and cuts off fractions: 72 pt become 914400.
    auto L = [&](double pt) { return std::to_string(static_cast<long long>(pt * emu)); };
    // Orientations 2 and 5 turn the text; every other value gives horizontal text.
    const std::string vert = orientation == 5 || orientation == 2 ? "vert" : "horz";
    // Readers that know the `wps` markup use the first branch, others the fallback, which is an
    // empty picture and shows nothing. The offsets are measured from the page edges, not from the
    // paragraph that holds the anchor. The box starts with one empty paragraph, and the caret
    // stays in the body.
    const std::string xml =
        "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>"
        "<wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" "
        "relativeHeight=\"" +
        std::to_string(251659264 + id) +
        "\" behindDoc=\"0\" locked=\"0\" "
        "layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
        "<wp:positionH relativeFrom=\"page\"><wp:posOffset>" +
        L(left) +
        "</wp:posOffset></wp:positionH>"
        "<wp:positionV relativeFrom=\"page\"><wp:posOffset>" +
        L(top) +
        "</wp:posOffset></wp:positionV>"
        "<wp:extent cx=\"" +
        L(width) + "\" cy=\"" + L(height) +
        "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
        "<wp:wrapNone/><wp:docPr id=\"" +
        std::to_string(id) + "\" name=\"Textfeld " + std::to_string(id) +
        "\"/>"
        "<wp:cNvGraphicFramePr/><a:graphic><a:graphicData "
        "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>"
        "<wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
        L(width) + "\" cy=\"" + L(height) +
        "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
        "<a:noFill/><a:ln><a:noFill/></a:ln></wps:spPr><wps:txbx><w:txbxContent><w:p/></"
        "w:txbxContent>"
        "</wps:txbx><wps:bodyPr rot=\"0\" vert=\"" +
        vert +
        "\" wrap=\"square\" anchor=\"t\"/>"
        "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
        "<mc:Fallback><w:pict/></mc:Fallback></mc:AlternateContent>";
    // `Requires` names its namespace by prefix, so `wps` has to be declared on the root for the
    // first branch to be chosen.
    runAtCaret(*d, xml,
               {NS_WP,
                NS_A,
                {"xmlns:wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
                {"xmlns:mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"}});
}

void Document::addPageNumbers()
{
    const std::string name = d->uniquePartName("word/", "footer", "xml");
    // The number is a PAGE field made of begin, instruction, separator, result and end. The "1" is
    // a stored result that the word processor replaces on each page.
    d->pkg.parts[name] =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n") +
        "<w:ftr xmlns:w=\"" + NS_W +
        "\"><w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr>"
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
        "PAGE </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:ftr>";
    d->addOverrideType(name,
                       "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml");
    const std::string rid =
        d->addRelationship(std::string(REL_BASE) + "footer", name.substr(5), false);
    // The footer is attached to the final section; the references of earlier sections are not
    // changed.
    pugi::xml_node sect = d->finalSectPr();
    for (pugi::xml_node ref = sect.child("w:footerReference"); ref;) {
        pugi::xml_node nx = ref.next_sibling("w:footerReference");
        // A section may have one footer of each type, so the old primary one has to go. Footers
        // for first or even pages stay.
        if (std::strcmp(ref.attribute("w:type").value(), "default") == 0)
            sect.remove_child(ref);
        ref = nx;
    }
    // After the loop any reference still here is of another type. With a "first" footer present
    // the new one is put behind it; with none, a fresh element is filled in.
    pugi::xml_node ref = child(sect, "w:footerReference", ORDER_SECTPR);
    if (ref.attribute("w:type")) // another footer type exists: add a new one beside it
        ref = sect.insert_child_after("w:footerReference", ref);
    ref.append_attribute("w:type").set_value("default");
    ref.append_attribute("r:id").set_value(rid.c_str());
    // The `r:id` just written needs this prefix, which a document without any relationships in its
    // text may not have declared.
    if (!d->doc.document_element().attribute("xmlns:r"))
        d->doc.document_element().append_attribute("xmlns:r").set_value(NS_R);
}

} // namespace wordproc
