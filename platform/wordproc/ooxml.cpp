/*
 * Edits WordprocessingML trees with pugixml so that child elements stay in the sequence the schema
 * fixes, and turns such trees into text and back. A constant name list per parent element gives
 * each child a rank, and insertion places a new element before the first sibling that ranks
 * higher. This works only if the existing children are already in order and the caller passes the
 * list that belongs to the parent. Reading drops the XML declaration and writing puts a fixed one
 * in front, so text that passes through both ends up with exactly one. The functions share no
 * mutable state.
 */
#include "platform/wordproc/ooxml.h"

#include <cstring>
#include <sstream>

namespace wordproc::ooxml
{

// Child sequence of w:rPr. The index of a name is its rank, so a new name must be entered at its
// schema position, not at the end. Names are stored with their prefix because they are compared as
// plain text with the names in the tree. The order lists are built during static initialisation,
// so an initialiser in another source file can't count on them being filled.
const std::vector<std::string> ORDER_RPR = {"w:rStyle",
                                            "w:rFonts",
                                            "w:b",
                                            "w:bCs",
                                            "w:i",
                                            "w:iCs",
                                            "w:caps",
                                            "w:smallCaps",
                                            "w:strike",
                                            "w:dstrike",
                                            "w:outline",
                                            "w:shadow",
                                            "w:emboss",
                                            "w:imprint",
                                            "w:noProof",
                                            "w:snapToGrid",
                                            "w:vanish",
                                            "w:webHidden",
                                            "w:color",
                                            "w:spacing",
                                            "w:w",
                                            "w:kern",
                                            "w:position",
                                            "w:sz",
                                            "w:szCs",
                                            "w:highlight",
                                            "w:u",
                                            "w:effect",
                                            "w:bdr",
                                            "w:shd",
                                            "w:fitText",
                                            "w:vertAlign",
                                            "w:rtl",
                                            "w:cs",
                                            "w:em",
                                            "w:lang",
                                            "w:eastAsianLayout",
                                            "w:specVanish",
                                            "w:oMath"};

// Child sequence of w:pPr. Some names also occur in the list for w:rPr at another rank: w:spacing
// is 21 here and 19 there, so passing the wrong list puts elements in the wrong place without any
// error. The paragraph mark's w:rPr, w:sectPr and w:pPrChange close the list, so a new w:jc (26)
// lands in front of an existing w:rPr (33).
const std::vector<std::string> ORDER_PPR = {"w:pStyle",
                                            "w:keepNext",
                                            "w:keepLines",
                                            "w:pageBreakBefore",
                                            "w:framePr",
                                            "w:widowControl",
                                            "w:numPr",
                                            "w:suppressLineNumbers",
                                            "w:pBdr",
                                            "w:shd",
                                            "w:tabs",
                                            "w:suppressAutoHyphens",
                                            "w:kinsoku",
                                            "w:wordWrap",
                                            "w:overflowPunct",
                                            "w:topLinePunct",
                                            "w:autoSpaceDE",
                                            "w:autoSpaceDN",
                                            "w:bidi",
                                            "w:adjustRightInd",
                                            "w:snapToGrid",
                                            "w:spacing",
                                            "w:ind",
                                            "w:contextualSpacing",
                                            "w:mirrorIndents",
                                            "w:suppressOverlap",
                                            "w:jc",
                                            "w:textDirection",
                                            "w:textAlignment",
                                            "w:textboxTightWrap",
                                            "w:outlineLvl",
                                            "w:divId",
                                            "w:cnfStyle",
                                            "w:rPr",
                                            "w:sectPr",
                                            "w:pPrChange"};

// Child sequence of w:sectPr. The header and footer references come first and, unlike the other
// names, may occur several times, one for each page type. A lookup by name alone finds just the
// first of them, whatever its w:type. Example for a single element: w:titlePg (15) added to a
// section holding w:cols (11) and w:docGrid (19) goes between the two.
const std::vector<std::string> ORDER_SECTPR = {"w:headerReference",
                                               "w:footerReference",
                                               "w:footnotePr",
                                               "w:endnotePr",
                                               "w:type",
                                               "w:pgSz",
                                               "w:pgMar",
                                               "w:paperSrc",
                                               "w:pgBorders",
                                               "w:lnNumType",
                                               "w:pgNumType",
                                               "w:cols",
                                               "w:formProt",
                                               "w:vAlign",
                                               "w:noEndnote",
                                               "w:titlePg",
                                               "w:textDirection",
                                               "w:bidi",
                                               "w:rtlGutter",
                                               "w:docGrid",
                                               "w:printerSettings",
                                               "w:sectPrChange"};

// Child sequence of w:settings. Two entries, m:mathPr and sl:schemaLibrary, come from other
// namespaces and are matched by these exact prefixes; the same element under another prefix would
// count as unknown.
const std::vector<std::string> ORDER_SETTINGS = {"w:writeProtection",
                                                 "w:view",
                                                 "w:zoom",
                                                 "w:removePersonalInformation",
                                                 "w:removeDateAndTime",
                                                 "w:doNotDisplayPageBoundaries",
                                                 "w:displayBackgroundShape",
                                                 "w:printPostScriptOverText",
                                                 "w:printFractionalCharacterWidth",
                                                 "w:printFormsData",
                                                 "w:embedTrueTypeFonts",
                                                 "w:embedSystemFonts",
                                                 "w:saveSubsetFonts",
                                                 "w:saveFormsData",
                                                 "w:mirrorMargins",
                                                 "w:alignBordersAndEdges",
                                                 "w:bordersDoNotSurroundHeader",
                                                 "w:bordersDoNotSurroundFooter",
                                                 "w:gutterAtTop",
                                                 "w:hideSpellingErrors",
                                                 "w:hideGrammaticalErrors",
                                                 "w:activeWritingStyle",
                                                 "w:proofState",
                                                 "w:formsDesign",
                                                 "w:attachedTemplate",
                                                 "w:linkStyles",
                                                 "w:stylePaneFormatFilter",
                                                 "w:stylePaneSortMethod",
                                                 "w:documentType",
                                                 "w:mailMerge",
                                                 "w:revisionView",
                                                 "w:trackRevisions",
                                                 "w:doNotTrackMoves",
                                                 "w:doNotTrackFormatting",
                                                 "w:documentProtection",
                                                 "w:autoFormatOverride",
                                                 "w:styleLockTheme",
                                                 "w:styleLockQFSet",
                                                 "w:defaultTabStop",
                                                 "w:autoHyphenation",
                                                 "w:consecutiveHyphenLimit",
                                                 "w:hyphenationZone",
                                                 "w:doNotHyphenateCaps",
                                                 "w:showEnvelope",
                                                 "w:summaryLength",
                                                 "w:clickAndTypeStyle",
                                                 "w:defaultTableStyle",
                                                 "w:evenAndOddHeaders",
                                                 "w:bookFoldRevPrinting",
                                                 "w:bookFoldPrinting",
                                                 "w:bookFoldPrintingSheets",
                                                 "w:drawingGridHorizontalSpacing",
                                                 "w:drawingGridVerticalSpacing",
                                                 "w:displayHorizontalDrawingGridEvery",
                                                 "w:displayVerticalDrawingGridEvery",
                                                 "w:doNotUseMarginsForDrawingGridOrigin",
                                                 "w:drawingGridHorizontalOrigin",
                                                 "w:drawingGridVerticalOrigin",
                                                 "w:doNotShadeFormData",
                                                 "w:noPunctuationKerning",
                                                 "w:characterSpacingControl",
                                                 "w:printTwoOnOne",
                                                 "w:strictFirstAndLastChars",
                                                 "w:noLineBreaksAfter",
                                                 "w:noLineBreaksBefore",
                                                 "w:savePreviewPicture",
                                                 "w:doNotValidateAgainstSchema",
                                                 "w:saveInvalidXml",
                                                 "w:ignoreMixedContent",
                                                 "w:alwaysShowPlaceholderText",
                                                 "w:doNotDemarcateInvalidXml",
                                                 "w:saveXmlDataOnly",
                                                 "w:useXSLTWhenSaving",
                                                 "w:saveThroughXslt",
                                                 "w:showXMLTags",
                                                 "w:alwaysMergeEmptyNamespace",
                                                 "w:updateFields",
                                                 "w:hdrShapeDefaults",
                                                 "w:footnotePr",
                                                 "w:endnotePr",
                                                 "w:compat",
                                                 "w:docVars",
                                                 "w:rsids",
                                                 "m:mathPr",
                                                 "w:attachedSchema",
                                                 "w:themeFontLang",
                                                 "w:clrSchemeMapping",
                                                 "w:doNotIncludeSubdocsInStats",
                                                 "w:doNotAutoCompressPictures",
                                                 "w:forceUpgrade",
                                                 "w:captions",
                                                 "w:readModeInkLockDown",
                                                 "w:smartTagType",
                                                 "sl:schemaLibrary",
                                                 "w:shapeDefaults",
                                                 "w:doNotEmbedSmartTags",
                                                 "w:decimalSymbol",
                                                 "w:listSeparator"};

namespace
{
// Linear search for the position of `name`. The result runs from 0 to order.size(), and the top
// value is shared by all unknown names, so these have no order among themselves.
size_t rank(const std::vector<std::string>& order, const char* name)
{
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == name)
            return i;
    return order.size(); // unknown names (extensions) stay behind the known ones
}
} // namespace

// Returns the first child called `name`, creating an empty one at its schema position if there is
// none. An existing child is returned where it stands, with its attributes and content untouched,
// so a caller that wants a clean element has to clear it. Example in w:rPr: with w:b (2) and w:sz
// (23) present, a new w:i (4) is inserted before w:sz.
pugi::xml_node child(pugi::xml_node parent, const char* name, const std::vector<std::string>& order)
{
    if (pugi::xml_node c = parent.child(name))
        return c;
    const size_t r = rank(order, name);
    // Text and comment nodes have an empty name and would rank as unknown, behind every listed
    // name, so without the type check a new element could be placed before a stray comment instead
    // of its proper sibling. The comparison is strict: an unknown `name` has the highest rank,
    // finds nothing above it and falls through to the append.
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && rank(order, c.name()) > r)
            return parent.insert_child_before(name, c);
    return parent.append_child(name);
}

// Puts a deep copy of `node` under `parent`, replacing the first child of the same name. The
// source stays as it is and may belong to another document. Further changes must go through the
// returned handle, since the one passed in still refers to the source.
pugi::xml_node putChild(pugi::xml_node parent, pugi::xml_node node,
                        const std::vector<std::string>& order)
{
    if (pugi::xml_node old = parent.child(node.name())) {
        // The old child serves as the anchor, so the copy has to be inserted before the removal.
        // That order also keeps the call valid when `node` is the old child itself or lies inside
        // it. Taking over the old place keeps the sequence intact without consulting the ranks.
        pugi::xml_node c = parent.insert_copy_before(node, old);
        parent.remove_child(old);
        return c;
    }
    // No child of that name exists, so the position is found by rank, as for a newly created
    // element: before the first element that ranks higher, otherwise at the end.
    const size_t r = rank(order, node.name());
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && rank(order, c.name()) > r)
            return parent.insert_copy_before(node, c);
    return parent.append_copy(node);
}

// Removes every header and footer reference directly under `sectPr` and leaves its other children
// alone. The parts the references point to are not touched here.
void dropHeaderFooterRefs(pugi::xml_node sectPr)
{
    // The child is looked up afresh after each removal, because a removed node's handle is no
    // longer valid and can't be asked for its next sibling. The inner loop ends when the lookup
    // returns a null node, which also covers a section without references.
    for (const char* name : {"w:headerReference", "w:footerReference"})
        for (pugi::xml_node ref = sectPr.child(name); ref; ref = sectPr.child(name))
            sectPr.remove_child(ref);
}

// One step of a walk in document order through the subtree of `root`; a null node marks the end.
// With `descend` false the children of `n` are skipped. That form also suits removing `n`: fetch
// the successor first, then remove, as the successor then lies outside the removed subtree.
pugi::xml_node next(pugi::xml_node n, pugi::xml_node root, bool descend)
{
    if (descend && n.first_child())
        return n.first_child();
    // Climbs until an ancestor has a next sibling. In a body with two paragraphs, the last text of
    // the first one has no sibling, nor has its run, so the climb reaches the first paragraph and
    // returns the second. The test against `root` comes before the sibling lookup; otherwise the
    // walk would run on into whatever follows `root`.
    while (n && n != root) {
        if (n.next_sibling())
            return n.next_sibling();
        n = n.parent();
    }
    return {};
}

// Replaces the content of `doc` with the tree read from `text`, which must be UTF-8. pugixml
// copies the buffer, so `text` need not outlive the call. After false, `doc` may hold the part
// read up to the error and should not be used.
bool parse(pugi::xml_document& doc, const std::string& text)
{
    // By default pugixml drops text that consists only of whitespace, which would lose the space
    // in <w:t> </w:t>. parse_ws_pcdata_single keeps such text where it is the only child of its
    // element, while indentation between elements is still dropped and doesn't turn up as extra
    // nodes.
    const auto r =
        doc.load_buffer(text.data(), text.size(),
                        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    return static_cast<bool>(r);
}

std::string serialize(const pugi::xml_document& doc)
{
    std::ostringstream out;
    // Raw format adds no indentation or line breaks, so no whitespace enters the document that
    // wasn't in the tree. pugixml's automatic declaration is switched off because it would lack
    // the encoding and standalone attributes and would double the one prepended below.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    std::string body = out.str();
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n") + body;
}

} // namespace wordproc::ooxml
