// Editing of a Document: typing, deleting, breaks, and the character and paragraph formatting
// of the selection.
#include "platform/wordproc/document.h"
#include "platform/wordproc/document_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace wordproc
{

using namespace ooxml;

// ---------------------------------------------------------------------------------------------
// Editing

Pos DocumentImpl::splitParagraph(const Pos& p)
{
    // Makes a new paragraph right after `p.box` and moves everything from `p.before` onwards into
    // it. With `p.before` empty nothing moves, and the new paragraph has only the copied
    // properties. The moved nodes keep their identity, so the result names the same neighbour
    // inside its new paragraph.
    pugi::xml_node para = p.box;
    pugi::xml_node q = para.parent().insert_child_after("w:p", para);
    if (pugi::xml_node ppr = para.child("w:pPr")) {
        // The copy is taken before the section properties are removed below, so the second half
        // receives them.
        q.append_copy(ppr);
        ppr.remove_child("w:sectPr"); // a section ends with the second half
    }
    pugi::xml_node first = p.before;
    for (pugi::xml_node c = p.before; c;) {
        pugi::xml_node nx = c.next_sibling();
        q.append_move(c);
        c = nx;
    }
    return {q, first};
}

pugi::xml_node DocumentImpl::runPropsAt(const Pos& p, pugi::xml_document& scratch) const
{
    // The result lives in `scratch`, so the caller must keep that document alive while it uses the
    // returned node. Properties are sought in the runs before the position, then in those after
    // it, and last in the paragraph mark.
    scratch.reset();
    pugi::xml_node out = scratch.append_child("w:rPr");
    pugi::xml_node from;
    for (pugi::xml_node c = p.before ? p.before.previous_sibling() : p.box.last_child(); c;
         c = c.previous_sibling())
        if (std::strcmp(c.name(), "w:r") == 0) {
            from = c.child("w:rPr");
            break;
        }
    if (!from)
        for (pugi::xml_node c = p.before; c; c = c.next_sibling())
            if (std::strcmp(c.name(), "w:r") == 0) {
                from = c.child("w:rPr");
                break;
            }
    if (!from)
        from = paragraphOf(p.box).child("w:pPr").child("w:rPr");
    // Tracked-change marks describe the history of the run they come from. Copied along, they
    // would mark newly typed text as inserted or deleted.
    for (pugi::xml_node c : from.children())
        if (std::strcmp(c.name(), "w:ins") != 0 && std::strcmp(c.name(), "w:del") != 0 &&
            std::strcmp(c.name(), "w:rPrChange") != 0)
            out.append_copy(c);
    // Formatting chosen at a bare caret goes in last, on top of what the surroundings gave.
    for (pugi::xml_node c : pending.document_element().children())
        putChild(out, c, ORDER_RPR);
    return out;
}

Pos DocumentImpl::deleteRange(const Pos& a, const Pos& b)
{
    // Removes the siblings from `from` up to, but not including, `until`, or to the end when
    // `until` is empty. Markers and paragraph properties stay, so a bookmark inside a deleted
    // range survives the deletion.
    auto clearFrom = [&](pugi::xml_node box, pugi::xml_node from, pugi::xml_node until) {
        for (pugi::xml_node c = from; c && c != until;) {
            // The successor is read first because `c` may be gone after the removal.
            pugi::xml_node nx = c.next_sibling();
            if (c.type() == pugi::node_element && !isMarker(c) &&
                std::strcmp(c.name(), "w:pPr") != 0)
                removeNode(c);
            c = nx;
        }
        (void)box;
    };
    if (a.box == b.box) {
        // `b.before` is the first node not deleted, so it still describes the position afterwards.
        clearFrom(a.box, a.before, b.before);
        return {a.box, b.before};
    }
    pugi::xml_node pa = a.box, pb = b.box;
    if (pa.parent() != pb.parent() || std::strcmp(pa.name(), "w:p") != 0 ||
        std::strcmp(pb.name(), "w:p") != 0) {
        // Ranges across table cells or containers: only the runs go.
        std::vector<pugi::xml_node> runs;
        // The runs are collected first, since removing one during the walk would take away the
        // node from which the walk continues.
        walk(a, b, [&](pugi::xml_node n) {
            if (std::strcmp(n.name(), "w:r") == 0)
                runs.push_back(n);
        });
        for (auto r : runs)
            removeNode(r);
        return a;
    }
    // Both ends are paragraphs with the same parent. The tail of the first, the blocks between and
    // the head of the second go, and the rest of the second joins the first: "ab|cd" and "ef|gh"
    // become "abgh".
    clearFrom(pa, a.before, {});
    for (pugi::xml_node blk = pa.next_sibling(); blk && blk != pb;) {
        pugi::xml_node nx = blk.next_sibling();
        std::vector<pugi::xml_node> marks;
        // Markers inside a block that is removed whole are rescued to the end of the first
        // paragraph. They are listed before any is moved, because moving one would lead the
        // traversal out of the block.
        for (pugi::xml_node m = blk; m; m = next(m, blk))
            if (isMarker(m))
                marks.push_back(m);
        for (auto m : marks)
            pa.append_move(m);
        pa.parent().remove_child(blk);
        blk = nx;
    }
    clearFrom(pb, firstContent(pb), b.before);
    // A section's properties sit in its last paragraph. The first paragraph must take them over
    // before `pb` is removed, or the section break would be lost with it.
    if (pugi::xml_node sect = pb.child("w:pPr").child("w:sectPr"))
        putChild(child(pa, "w:pPr", {"w:pPr"}), sect, ORDER_PPR);
    for (pugi::xml_node c = firstContent(pb); c;) {
        pugi::xml_node nx = c.next_sibling();
        pa.append_move(c);
        c = nx;
    }
    pb.parent().remove_child(pb);
    // The moved nodes are the same nodes as before, so `b.before` is now a child of `pa`. When it
    // is empty, the position is the end of the joined paragraph.
    return {pa, b.before};
}

namespace
{
pugi::xml_node newRun(pugi::xml_node box, pugi::xml_node before, pugi::xml_node rpr)
{
    // The new run lies in front of `before`, so a position that names `before` afterwards stands
    // behind the new run.
    pugi::xml_node r = before ? box.insert_child_before("w:r", before) : box.append_child("w:r");
    if (rpr.first_child())
        r.append_copy(rpr);
    return r;
}

void appendText(pugi::xml_node run, const std::u16string& text)
{
    pugi::xml_node t = run.append_child("w:t");
    // Without this attribute a word processor may drop leading and trailing spaces of the text.
    t.append_attribute("xml:space").set_value("preserve");
    t.text().set(QString::fromStdU16String(text).toStdString().c_str());
}
} // namespace

Pos DocumentImpl::typeAt(Pos p, const QString& text)
{
    // The formatting is read once, before anything is inserted, so all runs made by this call look
    // alike. "a", tab, "b", CR LF, "c" gives one run with text, tab and text, then a split, then a
    // second run with "c".
    pugi::xml_document scratch;
    pugi::xml_node rpr = runPropsAt(p, scratch);
    pugi::xml_node run;
    std::u16string buf;
    auto flushText = [&]() {
        if (buf.empty())
            return;
        // The run is made when there is something to put in it, so typing a lone line end leaves
        // no empty run behind.
        if (!run)
            run = newRun(p.box, p.before, rpr);
        appendText(run, buf);
        buf.clear();
    };
    auto special = [&](const char* name, const char* type) {
        // Buffered text must be written before the special element, or the two would change
        // places.
        flushText();
        if (!run)
            run = newRun(p.box, p.before, rpr);
        pugi::xml_node e = run.append_child(name);
        if (type)
            e.append_attribute("w:type").set_value(type);
    };
    const std::u16string s = text.toStdU16String();
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'\r' || c == u'\n') {
            // CR LF counts as one line end, so two pairs make two new paragraphs, not four.
            if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
            if (std::strcmp(p.box.name(), "w:p") == 0) {
                flushText();
                // The old run belongs to the first half. Clearing it makes later text start a run
                // in the new paragraph.
                run = {};
                p = splitParagraph(p);
            } else {
                special("w:br", nullptr); // inside a link or field box: a line break
            }
        } else if (c == 11) {
            special("w:br", nullptr);
        } else if (c == 9) {
            special("w:tab", nullptr);
        } else if (c == 12) {
            special("w:br", "page");
        } else if (c < 32) {
            // other control characters have no place in a document
        } else {
            // Characters outside the basic plane arrive as two code units. Both are above 32 and
            // stay adjacent in the buffer, so they are converted together.
            buf.push_back(c);
        }
    }
    flushText();
    return p;
}

void Document::typeText(const QString& text)
{
    if (text.isEmpty())
        return;
    Pos p = d->selStart;
    if (!(d->selStart == d->selEnd))
        p = d->deleteRange(d->selStart, d->selEnd);
    // Pending formatting outlasts the typing: it is saved here and put back below, so the next
    // call uses it too, until `setCaret` clears it.
    pugi::xml_document keep;
    keep.append_copy(d->pending.document_element());
    const Pos end = d->typeAt(p, text);
    d->selStart = d->selEnd = end;
    d->pending.reset();
    if (keep.document_element())
        d->pending.append_copy(keep.document_element());
}

void Document::insertAfter(const QString& text)
{
    const Pos start = d->selStart;
    // `typeAt` takes CR LF as one paragraph break, so the new end of the selection lies behind
    // that break.
    const Pos end = d->typeAt(d->selEnd, text + QStringLiteral("\r\n"));
    d->selStart = start;
    d->selEnd = end;
}

Pos DocumentImpl::blockInsertPoint()
{
    // Splits at the caret so that a block can be put between the halves. The first half is the
    // previous sibling of the returned box, and callers insert directly before that box.
    Pos p = selStart;
    if (!(selStart == selEnd))
        p = deleteRange(selStart, selEnd);
    if (std::strcmp(p.box.name(), "w:p") != 0) {
        // Inside an inline container: split after it.
        pugi::xml_node outer = p.box;
        // Climbs to the direct child of the paragraph, which therefore must exist around the
        // position. A link is not divided: with the caret between two of its runs, both stay in
        // the first half.
        while (std::strcmp(outer.parent().name(), "w:p") != 0)
            outer = outer.parent();
        p = {outer.parent(), outer.next_sibling()};
    }
    return splitParagraph(p);
}

void Document::insertBreak(BreakKind kind)
{
    switch (kind) {
    case BreakKind::Line:
        typeText(QString(QChar(11)));
        return;
    case BreakKind::Page:
        typeText(QString(QChar(12)));
        return;
    case BreakKind::Column: {
        pugi::xml_document scratch;
        // The break goes in at the start of the selection, and `setCaret` then collapses the
        // selection behind it. The formatting is read before that, because `setCaret` also clears
        // the pending properties.
        Pos p = d->selStart;
        pugi::xml_node r = newRun(p.box, p.before, d->runPropsAt(p, scratch));
        r.append_child("w:br").append_attribute("w:type").set_value("column");
        d->setCaret(p);
        return;
    }
    case BreakKind::SectionNextPage:
    case BreakKind::SectionContinuous: {
        const Pos q = d->blockInsertPoint();
        // A section ends with the paragraph that holds its properties, so they go into the first
        // half. They start from those of the final section, which keeps page size and margins the
        // same on both sides.
        pugi::xml_node first = q.box.previous_sibling();
        pugi::xml_node ppr = child(first, "w:pPr", {"w:pPr"});
        pugi::xml_node sect = putChild(ppr, d->finalSectPr(), ORDER_PPR);
        dropHeaderFooterRefs(sect);
        child(sect, "w:type", ORDER_SECTPR)
            .append_attribute("w:val")
            .set_value(kind == BreakKind::SectionNextPage ? "nextPage" : "continuous");
        d->setCaret(q);
        return;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Character and paragraph formatting

namespace
{
void setProp(pugi::xml_node rpr, const char* name, const char* attr, const char* value)
{
    pugi::xml_node e = child(rpr, name, ORDER_RPR);
    // Old attributes go first, so nothing of an earlier setting remains, such as the colour of an
    // underline.
    e.remove_attributes();
    if (attr)
        e.append_attribute(attr).set_value(value);
}

void setRunProp(DocumentImpl& d, const std::function<void(pugi::xml_node)>& apply)
{
    const auto runs = d.runsInSelection();
    for (pugi::xml_node r : runs) {
        pugi::xml_node rpr = r.child("w:rPr");
        // Run properties must be the first child of a run, hence the prepend.
        if (!rpr)
            rpr = r.prepend_child("w:rPr");
        apply(rpr);
    }
    // Paragraph marks take it too, so empty lines follow; at a collapsed caret the text typed
    // next takes it.
    for (pugi::xml_node p : d.paragraphsInSelection())
        apply(child(child(p, "w:pPr", {"w:pPr"}), "w:rPr", ORDER_PPR));
    // No run in the selection means there is no text to format, so the choice is kept for
    // `runPropsAt` to apply to the next typed text.
    if (runs.empty()) {
        if (!d.pending.document_element())
            d.pending.append_child("w:rPr");
        apply(d.pending.document_element());
    }
}
} // namespace

void Document::setFontName(const QString& name)
{
    const std::string n = name.toStdString();
    setRunProp(*d, [&](pugi::xml_node rpr) {
        pugi::xml_node f = child(rpr, "w:rFonts", ORDER_RPR);
        // Theme font attributes would take precedence over plain names, so the element is emptied
        // before the name is set for all four script groups.
        f.remove_attributes();
        for (const char* a : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"})
            f.append_attribute(a).set_value(n.c_str());
    });
}

void Document::setFontSize(double points)
{
    // Sizes are stored in half points: 10.5 pt becomes 21, and 11.25 pt is rounded to 23, that is
    // 11.5 pt.
    const std::string half = std::to_string(static_cast<int>(std::lround(points * 2)));
    setRunProp(*d, [&](pugi::xml_node rpr) {
        setProp(rpr, "w:sz", "w:val", half.c_str());
        setProp(rpr, "w:szCs", "w:val", half.c_str());
    });
}

void Document::setBold(bool on)
{
    // Switching off writes an explicit 0 instead of removing the element, so it also overrides
    // bold that comes from a style.
    setRunProp(*d, [&](pugi::xml_node rpr) { setProp(rpr, "w:b", "w:val", on ? "1" : "0"); });
}

void Document::setItalic(bool on)
{
    setRunProp(*d, [&](pugi::xml_node rpr) { setProp(rpr, "w:i", "w:val", on ? "1" : "0"); });
}

void Document::setUnderline(bool on)
{
    setRunProp(*d,
               [&](pugi::xml_node rpr) { setProp(rpr, "w:u", "w:val", on ? "single" : "none"); });
}

namespace
{
void forParagraphs(DocumentImpl& d, const std::function<void(pugi::xml_node)>& apply)
{
    for (pugi::xml_node p : d.paragraphsInSelection())
        apply(child(p, "w:pPr", {"w:pPr"}));
}
} // namespace

void Document::setSingleSpacing()
{
    forParagraphs(*d, [](pugi::xml_node ppr) {
        pugi::xml_node s = child(ppr, "w:spacing", ORDER_PPR);
        // Clearing first also removes automatic spacing flags, which would override the zero
        // distances.
        s.remove_attributes();
        s.append_attribute("w:before").set_value("0");
        s.append_attribute("w:after").set_value("0");
        // With the rule "auto" the unit is 1/240 of a line, so 240 is single spacing.
        s.append_attribute("w:line").set_value("240");
        s.append_attribute("w:lineRule").set_value("auto");
    });
}

void Document::setAlignment(Alignment a)
{
    // Indexed by the value of `Alignment`, so the order must follow the enum. OOXML calls
    // justified text "both".
    static const char* vals[] = {"left", "center", "right", "both"};
    forParagraphs(*d, [&](pugi::xml_node ppr) {
        pugi::xml_node jc = child(ppr, "w:jc", ORDER_PPR);
        jc.remove_attributes();
        jc.append_attribute("w:val").set_value(vals[static_cast<int>(a)]);
    });
}

void Document::clearTabStops()
{
    // Removes the stops set on the paragraph itself; those defined by its style still apply.
    forParagraphs(*d, [](pugi::xml_node ppr) { ppr.remove_child("w:tabs"); });
}

void Document::addTabStop(double points, int alignment, int leader)
{
    static const char* aligns[] = {"left", "center", "right", "decimal", "bar"};
    static const char* leaders[] = {"none", "dot", "hyphen", "underscore"};
    // Codes out of range go to the nearest valid one: alignment 7 becomes "bar", -1 becomes
    // "left".
    const char* al = aligns[std::clamp(alignment, 0, 4)];
    const char* ld = leaders[std::clamp(leader, 0, 3)];
    const std::string pos = twips(points);
    forParagraphs(*d, [&](pugi::xml_node ppr) {
        pugi::xml_node tabs = child(ppr, "w:tabs", ORDER_PPR);
        // Stops accumulate over calls; for a fresh set `clearTabStops` has to run first.
        pugi::xml_node t = tabs.append_child("w:tab");
        t.append_attribute("w:val").set_value(al);
        t.append_attribute("w:leader").set_value(ld);
        t.append_attribute("w:pos").set_value(pos.c_str());
    });
}

} // namespace wordproc
