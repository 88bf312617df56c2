// Page set-up and protection of a Document: the section properties of the body and the
// document settings.
#include "platform/wordproc/document.h"
#include "platform/wordproc/document_impl.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace wordproc
{

using namespace ooxml;

// ---------------------------------------------------------------------------------------------
// Page set-up

namespace
{
// Side numbers used by the margin methods: 0 top, 1 bottom, 2 left, 3 right. Others are clamped to
// the nearest end, so -1 means top and 7 means right.
const char* marginAttr(int side)
{
    static const char* names[] = {"w:top", "w:bottom", "w:left", "w:right"};
    return names[std::clamp(side, 0, 3)];
}
} // namespace

// Applies the margin to every section of the body, not only the last. The sections are collected
// before any is changed, so the walk does not run over a tree that is being edited; the final one
// is put in first and skipped when the walk meets it.
void Document::setMargin(int side, double points)
{
    std::vector<pugi::xml_node> sects{d->finalSectPr()};
    for (pugi::xml_node n = d->body; n; n = next(n, d->body))
        if (std::strcmp(n.name(), "w:sectPr") == 0 && n != sects.front())
            sects.push_back(n);
    const std::string v = twips(points);
    for (pugi::xml_node s : sects) {
        pugi::xml_node mar = child(s, "w:pgMar", ORDER_SECTPR);
        pugi::xml_attribute a = mar.attribute(marginAttr(side));
        if (!a)
            a = mar.append_attribute(marginAttr(side));
        a.set_value(v.c_str());
        // A w:pgMar must carry all seven attributes, so missing ones are filled in: the gutter
        // with 0, the others with 708 twips (35.4 pt). Existing values stay, including the side
        // just set.
        for (const char* must :
             {"w:top", "w:right", "w:bottom", "w:left", "w:header", "w:footer", "w:gutter"})
            if (!mar.attribute(must))
                mar.append_attribute(must).set_value(std::strcmp(must, "w:gutter") == 0 ? "0"
                                                                                        : "708");
    }
}

// The numbers match marginAttr. On a new w:pgMar the first call fills the other sides with the
// default and the later calls overwrite them.
void Document::setMargins(double topPt, double bottomPt, double leftPt, double rightPt)
{
    setMargin(0, topPt);
    setMargin(1, bottomPt);
    setMargin(2, leftPt);
    setMargin(3, rightPt);
}

// Looks at the final section only. Twips are twentieths of a point, so 1440 gives 72; a missing
// element or attribute reads as 0, and nothing is created.
double Document::margin(int side) const
{
    return d->finalSectPr().child("w:pgMar").attribute(marginAttr(side)).as_double() / 20.0;
}

void Document::setDefaultTabStop(double points)
{
    pugi::xml_node t = child(d->ensureSettings(), "w:defaultTabStop", ORDER_SETTINGS);
    t.remove_attributes();
    t.append_attribute("w:val").set_value(twips(points).c_str());
}

// Without the setting the result is 720 / 20 = 36 pt, half an inch.
double Document::defaultTabStop() const
{
    return d->ensureSettings().child("w:defaultTabStop").attribute("w:val").as_double(720) / 20.0;
}

// A missing size counts as A4: 11906 / 20 = 595.3 pt wide, and in pageHeight 16838 / 20 = 841.9 pt
// high.
double Document::pageWidth() const
{
    return d->finalSectPr().child("w:pgSz").attribute("w:w").as_double(11906) / 20.0;
}

double Document::pageHeight() const
{
    return d->finalSectPr().child("w:pgSz").attribute("w:h").as_double(16838) / 20.0;
}

// Changes the final section only, unlike setMargin. All attributes of w:pgSz are cleared first, so
// just width and height remain.
void Document::setPageSize(double widthPt, double heightPt)
{
    pugi::xml_node sz = child(d->finalSectPr(), "w:pgSz", ORDER_SECTPR);
    sz.remove_attributes();
    sz.append_attribute("w:w").set_value(twips(widthPt).c_str());
    sz.append_attribute("w:h").set_value(twips(heightPt).c_str());
}

// ---------------------------------------------------------------------------------------------
// Protection

bool Document::protectCommentsOnly(const QString& password, int spinCount)
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    // Salted, iterated SHA-512 over the UTF-16LE password (ISO/IEC 29500 hashing).
    QByteArray pwd;
    // Low byte first: 'A' becomes 41 00 and the euro sign U+20AC becomes AC 20. A character
    // outside the 16-bit range goes in as its two surrogates.
    for (QChar c : password) {
        pwd.append(static_cast<char>(c.unicode() & 0xff));
        pwd.append(static_cast<char>(c.unicode() >> 8));
    }
    QByteArray h = QCryptographicHash::hash(salt + pwd, QCryptographicHash::Sha512);
    // Each round hashes the previous digest followed by the round number as four bytes, lowest
    // first, counting from 0; round 258 appends 02 01 00 00. Changing the order or the start gives
    // a hash that no longer matches the password.
    for (int i = 0; i < spinCount; ++i) {
        QByteArray it(4, '\0');
        it[0] = static_cast<char>(i & 0xff);
        it[1] = static_cast<char>((i >> 8) & 0xff);
        it[2] = static_cast<char>((i >> 16) & 0xff);
        it[3] = static_cast<char>((i >> 24) & 0xff);
        h = QCryptographicHash::hash(h + it, QCryptographicHash::Sha512);
    }
    pugi::xml_node s = d->ensureSettings();
    // An earlier protection is removed whole, so the element is created empty and none of its old
    // attributes are left beside the new ones.
    s.remove_child("w:documentProtection");
    pugi::xml_node p = child(s, "w:documentProtection", ORDER_SETTINGS);
    p.append_attribute("w:edit").set_value("comments");
    p.append_attribute("w:enforcement").set_value("1");
    // The transitional attribute form (SHA-512 is algorithm id 14), which word processors
    // write and keep through a round trip.
    p.append_attribute("w:cryptProviderType").set_value("rsaAES");
    p.append_attribute("w:cryptAlgorithmClass").set_value("hash");
    p.append_attribute("w:cryptAlgorithmType").set_value("typeAny");
    p.append_attribute("w:cryptAlgorithmSid").set_value("14");
    // Must be the count used in the loop above, since a reader repeats the same rounds with the
    // stored salt to check a password.
    p.append_attribute("w:cryptSpinCount").set_value(spinCount);
    p.append_attribute("w:hash").set_value(h.toBase64().constData());
    p.append_attribute("w:salt").set_value(salt.toBase64().constData());
    return true;
}

} // namespace wordproc
