// The participant file read as XML: the well-formedness check, the file's form, and the
// examination element with its participants. pugixml parses the file's text (as UTF-8, whatever
// code page it was decoded from); it loads no DTD and no external entity, and a file with a
// document type declaration is refused whole, before any reader or converter sees it (a DTD can
// name other files as entities). References are decoded here (xmlWert), so that one the parser
// could not resolve is noted for the run, while the text of a CDATA section is taken as written.
//
// Elements are found by namespace and local name, as an XML library matches them: pugixml keeps
// names as written, so a prefix is resolved here through the xmlns attributes of the element and
// its ancestors. The participant form's namespace is that of its element "Teilnahme"; an element
// with a name the reader knows in another namespace is skipped and named, a participant element
// in another namespace held back and named with its line.
#include "common/foundation/Importzeile.h"
#include "examdesk/xhandwerk/Funktionen_XML.h"
#include "examdesk/xhandwerk/XHW_Import.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

namespace edk::xhw
{

namespace
{

// Every element, comments left out, CDATA sections kept as nodes of their own, references left
// as written (decoded by xmlWert); a top level that is not one element is refused below. The
// document type declaration, the XML declaration and processing instructions become nodes, so
// that the checks below see where they stand (the parser refuses a declaration inside the root).
constexpr unsigned kParseFlags = (pugi::parse_default | pugi::parse_fragment | pugi::parse_doctype |
                                  pugi::parse_declaration | pugi::parse_pi) &
                                 ~unsigned(pugi::parse_escapes);

const std::string kXmlNamensraum = "http://www.w3.org/XML/1998/namespace";

// The parts of a name as written: "p" and "Strasse" of "p:Strasse".
std::string_view praefix(std::string_view name)
{
    const size_t p = name.find(':');
    return p == std::string_view::npos ? std::string_view() : name.substr(0, p);
}
std::string_view lokal(std::string_view name)
{
    const size_t p = name.find(':');
    return p == std::string_view::npos ? name : name.substr(p + 1);
}

// The namespace that `prefix` stands for at element `e`: the value of the nearest xmlns
// attribute binding it on `e` or an ancestor. `gebunden` (may be null) is false for a prefix no
// attribute binds; no prefix and no xmlns attribute is no namespace.
std::string namensraumVon(pugi::xml_node e, std::string_view prefix, bool* gebunden = nullptr)
{
    if (gebunden)
        *gebunden = true;
    if (prefix == "xml")
        return kXmlNamensraum;
    const std::string attr = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    for (pugi::xml_node n = e; n && n.type() == pugi::node_element; n = n.parent())
        if (const pugi::xml_attribute a = n.attribute(attr.c_str()))
            return a.value();
    if (gebunden)
        *gebunden = prefix.empty();
    return {};
}

std::string namensraum(pugi::xml_node e)
{
    return namensraumVon(e, praefix(e.name()));
}

// Element `n` has the local name `name` in the namespace `ns` (null: in any namespace).
bool ist(pugi::xml_node n, const char* name, const std::string* ns)
{
    return n.type() == pugi::node_element && lokal(n.name()) == name &&
           (!ns || namensraum(n) == *ns);
}

// The parser's reason in the user's words.
QString grundText(pugi::xml_parse_status s)
{
    switch (s) {
    case pugi::status_unrecognized_tag:
        return QStringLiteral("unbekannte Auszeichnung");
    case pugi::status_bad_pi:
        return QStringLiteral("fehlerhafte Deklaration oder Verarbeitungsanweisung");
    case pugi::status_bad_comment:
        return QStringLiteral("fehlerhafter Kommentar");
    case pugi::status_bad_cdata:
        return QStringLiteral("fehlerhafter CDATA-Abschnitt");
    case pugi::status_bad_doctype:
        return QStringLiteral("fehlerhafte Dokumenttyp-Deklaration");
    case pugi::status_bad_pcdata:
        return QStringLiteral("fehlerhafter Text");
    case pugi::status_bad_start_element:
        return QStringLiteral("fehlerhaftes Start-Tag");
    case pugi::status_bad_attribute:
        return QStringLiteral("fehlerhaftes Attribut");
    case pugi::status_bad_end_element:
        return QStringLiteral("fehlerhaftes End-Tag");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("Start- und End-Tag passen nicht zusammen oder ein Element ist "
                              "nicht geschlossen");
    case pugi::status_no_document_element:
        return QStringLiteral("kein Wurzelelement");
    case pugi::status_out_of_memory:
        return QStringLiteral("zu wenig Speicher");
    default: {
        pugi::xml_parse_result r;
        r.status = s;
        return QString::fromUtf8(r.description());
    }
    }
}

// The place of the first character of `text` that is no white space, or npos.
size_t ersteSchrift(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n");
}

bool nameZeichen(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' ||
           c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// The place of the first "&" of a text as written that begins no reference (a name, "#" digits
// or "#x" hex digits, then ";"), or npos.
size_t offenesUnd(std::string_view t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '&')
            continue;
        size_t k = i + 1;
        const bool zahl = k < t.size() && t[k] == '#';
        const bool hex = zahl && k + 1 < t.size() && t[k + 1] == 'x';
        k += zahl ? (hex ? 2 : 1) : 0;
        const size_t anfang = k;
        while (k < t.size() && (zahl ? std::isxdigit(static_cast<unsigned char>(t[k])) &&
                                           (hex || std::isdigit(static_cast<unsigned char>(t[k])))
                                     : nameZeichen(t[k])))
            ++k;
        if (k == anfang || k >= t.size() || t[k] != ';')
            return i;
        i = k;
    }
    return std::string_view::npos;
}

// A parsed participant file with what was found wrong with it.
class Datei
{
  public:
    explicit Datei(const QString& text) : bytes_(text.toUtf8())
    {
        const pugi::xml_parse_result r = doc_.load_buffer(bytes_.constData(), size_t(bytes_.size()),
                                                          kParseFlags, pugi::encoding_utf8);
        if (!r) {
            fehler(r.offset, grundText(r.status));
            return;
        }
        pruefeOberste();
        if (befund_.wohlgeformt)
            pruefe(wurzel_);
    }
    const XmlBefund& befund() const { return befund_; }
    pugi::xml_node wurzel() const { return wurzel_; }
    qsizetype laenge() const { return bytes_.size(); }
    // The line, counted from 1, that the byte at `offset` of the file's text stands in.
    int zeile(ptrdiff_t offset) const
    {
        const qsizetype bis = std::clamp<qsizetype>(qsizetype(offset), 0, bytes_.size());
        int z = 1;
        for (qsizetype i = 0; i < bis; ++i)
            if (bytes_[i] == '\n' ||
                (bytes_[i] == '\r' && (i + 1 >= bytes_.size() || bytes_[i + 1] != '\n')))
                ++z;
        return z;
    }

  private:
    // The error at place `stelle` of the text of node `n`.
    void fehlerIn(pugi::xml_node n, size_t stelle, const QString& grund)
    {
        const std::string_view wert(n.value());
        fehler(n.offset_debug(), grund);
        befund_.zeile += int(std::count(wert.begin(), wert.begin() + qsizetype(stelle), '\n'));
    }
    void fehler(ptrdiff_t offset, const QString& grund)
    {
        befund_.wohlgeformt = false;
        befund_.grund = grund;
        befund_.zeile = zeile(offset);
    }
    // One root element; beside it only comments, declarations and white space.
    void pruefeOberste()
    {
        for (pugi::xml_node n : doc_.children()) {
            switch (n.type()) {
            case pugi::node_element:
                if (wurzel_) {
                    fehler(n.offset_debug(), QStringLiteral("ein zweites Wurzelelement >") +
                                                 QString::fromUtf8(n.name()) + QLatin1Char('<'));
                    return;
                }
                wurzel_ = n;
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                if (const size_t s = ersteSchrift(n.value()); s != std::string_view::npos) {
                    fehlerIn(n, s, QStringLiteral("Text außerhalb des Wurzelelements"));
                    return;
                }
                break;
            case pugi::node_doctype:
                // Well-formed, but its entities may name files: never read.
                fehler(n.offset_debug(), QStringLiteral("Dokumenttyp-Deklaration (DTD)"));
                befund_.dokumenttyp = true;
                return;
            case pugi::node_declaration:
                // Only the file's very first characters may declare it.
                if (n != doc_.first_child() || n.offset_debug() != 2) {
                    fehler(n.offset_debug(),
                           QStringLiteral("XML-Deklaration nicht am Anfang der Datei"));
                    return;
                }
                break;
            default:
                break;
            }
        }
        if (!wurzel_)
            fehler(bytes_.size(), grundText(pugi::status_no_document_element));
    }
    // What the parser lets pass: a lone "&" or "]]>" in text, "<" in an attribute value, an
    // attribute twice, a namespace prefix that nothing binds.
    void pruefe(pugi::xml_node wurzel)
    {
        for (pugi::xml_node n = wurzel; n && befund_.wohlgeformt; n = naechster(n, wurzel)) {
            if (n.type() == pugi::node_pcdata) {
                const std::string_view text(n.value());
                if (const size_t s = offenesUnd(text); s != std::string_view::npos) {
                    fehlerIn(n, s, QStringLiteral("„&“ ohne gültigen Verweis im Text"));
                    return;
                }
                if (const size_t s = text.find("]]>"); s != std::string_view::npos) {
                    fehlerIn(n, s, QStringLiteral("„]]>“ im Text"));
                    return;
                }
            }
            if (n.type() != pugi::node_element)
                continue;
            const auto ungebunden = [&](std::string_view name) {
                bool gebunden = true;
                const std::string_view p = praefix(name);
                if (!p.empty() && p != "xmlns")
                    namensraumVon(n, p, &gebunden);
                if (!gebunden)
                    fehler(n.offset_debug(), QStringLiteral("Namensraum-Präfix >") +
                                                 QString::fromUtf8(p.data(), qsizetype(p.size())) +
                                                 QStringLiteral("< ist nicht gebunden"));
                return !gebunden;
            };
            if (ungebunden(n.name()))
                return;
            std::set<std::string_view> namen;
            for (pugi::xml_attribute a : n.attributes()) {
                const QString wo = QStringLiteral(" im Attribut >") + QString::fromUtf8(a.name()) +
                                   QLatin1Char('<');
                if (ungebunden(a.name()))
                    return;
                if (!namen.insert(a.name()).second)
                    fehler(n.offset_debug(), QStringLiteral("Attribut >") +
                                                 QString::fromUtf8(a.name()) +
                                                 QStringLiteral("< doppelt"));
                else if (std::strchr(a.value(), '<'))
                    fehler(n.offset_debug(), QStringLiteral("„<“") + wo);
                else if (offenesUnd(a.value()) != std::string_view::npos)
                    fehler(n.offset_debug(), QStringLiteral("„&“ ohne gültigen Verweis") + wo);
                if (!befund_.wohlgeformt)
                    return;
            }
        }
    }
    // The next node after `n` in document order within `wurzel`.
    static pugi::xml_node naechster(pugi::xml_node n, pugi::xml_node wurzel)
    {
        if (n.first_child())
            return n.first_child();
        for (; n && n != wurzel; n = n.parent())
            if (n.next_sibling())
                return n.next_sibling();
        return {};
    }

    QByteArray bytes_;
    pugi::xml_document doc_;
    pugi::xml_node wurzel_;
    XmlBefund befund_;
};

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The text of element `e`: its character data with references decoded (those that cannot be
// resolved noted in `offen`, when given) and its CDATA sections as written, trimmed, its letters
// composed (NFC: a "u" with a combining diaeresis, as Mac tools write it, is the "ü" it shows).
// An element inside it ("<xi:include>") is no part of a value: it is named in `befunde` (when
// given), which holds the participant back, instead of dropped without a word.
QString wert(pugi::xml_node e, QStringList* offen, QStringList* befunde = nullptr)
{
    QString r;
    for (pugi::xml_node c : e.children()) {
        if (c.type() == pugi::node_pcdata)
            r += xmlWert(text(c.value()), offen);
        else if (c.type() == pugi::node_cdata)
            r += text(c.value());
        else if (c.type() == pugi::node_element && befunde)
            *befunde << QStringLiteral("Element >") + gezeigterWert(text(c.name())) +
                            QStringLiteral("< in >") + gezeigterWert(text(e.name())) +
                            QStringLiteral("< ist kein Teil des Werts");
    }
    return zusammengesetzt(r.trimmed());
}

// An attribute's value with its references decoded.
QString attribut(pugi::xml_node e, const char* name)
{
    return xmlWert(text(e.attribute(name).value())).trimmed();
}

// The first element `name` of namespace `ns` (null: any) among the descendants of `e` in
// document order.
pugi::xml_node erstes(pugi::xml_node e, const char* name, const std::string* ns)
{
    return e.find_node([&](pugi::xml_node n) { return ist(n, name, ns); });
}

// The first child element `name` of `e` in namespace `ns`.
pugi::xml_node kind(pugi::xml_node e, const char* name, const std::string& ns)
{
    return e.find_child([&](pugi::xml_node n) { return ist(n, name, &ns); });
}

// The child element `name` of `e`, else the first such element further down.
pugi::xml_node kindOderTiefer(pugi::xml_node e, const char* name, const std::string& ns)
{
    const pugi::xml_node k = kind(e, name, ns);
    return k ? k : erstes(e, name, &ns);
}

// Every element `name` of namespace `ns` (null: any) below `e` in document order, none searched
// inside another.
std::vector<pugi::xml_node> alle(pugi::xml_node e, const char* name, const std::string* ns)
{
    std::vector<pugi::xml_node> r;
    for (pugi::xml_node k : e.children()) {
        if (k.type() != pugi::node_element)
            continue;
        if (ist(k, name, ns)) {
            r.push_back(k);
        } else {
            std::vector<pugi::xml_node> tiefer = alle(k, name, ns);
            r.insert(r.end(), tiefer.begin(), tiefer.end());
        }
    }
    return r;
}

void periodeAusElement(pugi::xml_node e, QString& zeitraum, QString& teil, QString* prefix)
{
    periodeAus(bool(e.attribute("jahr")), attribut(e, "jahr"), attribut(e, "zeitraum"),
               attribut(e, "zeitpunkt"), zeitraum, teil, prefix);
}

// The children of a participant (and of its firm's address) that hold one value each.
constexpr const char* kEinzelwerte[] = {
    "Ausbildungsnummer", "Nachname",      "Vorname",      "Geschlecht", "Geburtsdatum",
    "Strasse",           "Hausnummer",    "PLZ",          "Ort",        "Betriebsnummer",
    "Betriebsname",      "BefreiungWiSo", "Wiederholung", "Nummer",     "Betriebsadresse",
    "Ablegung"};
// Every name the participant's reader takes.
constexpr const char* kWeitere[] = {"AusbildungsnummerAlt", "Uebernahme", "Pruefling"};

// What the reader would skip or take only in part among the children of `e`: an element of a
// name it reads in another namespace than `ns`, and a value given twice.
QStringList uebergangen(pugi::xml_node e, const std::string& ns)
{
    QStringList r;
    std::set<std::string_view> gesehen;
    for (pugi::xml_node k : e.children()) {
        if (k.type() != pugi::node_element)
            continue;
        const std::string_view name = lokal(k.name());
        const auto gleich = [&](const char* n) { return name == n; };
        const bool einzeln = std::any_of(std::begin(kEinzelwerte), std::end(kEinzelwerte), gleich);
        if (!einzeln && std::none_of(std::begin(kWeitere), std::end(kWeitere), gleich))
            continue;
        if (namensraum(k) != ns)
            r << QStringLiteral("Element >") + text(k.name()) +
                     QStringLiteral("< aus einem anderen Namensraum übergangen");
        else if (einzeln && !gesehen.insert(name).second)
            r << QStringLiteral("Element >") + text(name) + QStringLiteral("< mehrfach angegeben");
    }
    return r;
}

Teilnehmer teilnehmer(pugi::xml_node p, const std::string& ns)
{
    Teilnehmer t;
    QStringList& offen = t.offeneVerweise;
    // The participant's own values are its children: none of them is the firm's street,
    // postcode or town inside "Betriebsadresse".
    const auto wert = [&](pugi::xml_node e, QStringList* verweise) {
        return xhw::wert(e, verweise, &t.befunde);
    };
    const auto eigen = [&](const char* name, QStringList* verweise) {
        return wert(kind(p, name, ns), verweise);
    };
    t.befunde = uebergangen(p, ns);
    if (erstes(p, "Pruefling", &ns))
        t.befunde << QStringLiteral("Element >Pruefling< innerhalb eines Prüflings");
    t.avnr = wert(kindOderTiefer(p, "Ausbildungsnummer", ns), &offen);
    t.ausbildungsnummer = t.avnr;
    for (pugi::xml_node a : alle(p, "AusbildungsnummerAlt", &ns))
        t.avnrAlt << wert(a, nullptr);
    t.nachname = eigen("Nachname", &offen);
    t.vorname = eigen("Vorname", &offen);
    t.geschlecht = eigen("Geschlecht", nullptr);
    t.geburt = eigen("Geburtsdatum", nullptr);
    t.strasse = eigen("Strasse", &offen);
    t.plz = eigen("PLZ", &offen);
    t.ort = eigen("Ort", &offen);
    t.betriebsnummer = wert(kindOderTiefer(p, "Betriebsnummer", ns), &offen);
    t.betriebsname = wert(kindOderTiefer(p, "Betriebsname", ns), &offen);
    t.befreiungWiso = eigen("BefreiungWiSo", nullptr);
    if (const pugi::xml_node adresse = kindOderTiefer(p, "Betriebsadresse", ns)) {
        t.firmenadresse = true;
        t.befunde << uebergangen(adresse, ns);
        t.fStrasse = (wert(kind(adresse, "Strasse", ns), &offen) + QLatin1Char(' ') +
                      wert(kind(adresse, "Hausnummer", ns), &offen))
                         .trimmed();
        t.fPlz = wert(kind(adresse, "PLZ", ns), &offen);
        t.fOrt = wert(kind(adresse, "Ort", ns), &offen);
    }
    t.wiederholung = wert(kindOderTiefer(p, "Wiederholung", ns), nullptr);
    t.nummer = wert(kindOderTiefer(p, "Nummer", ns), &offen);
    for (pugi::xml_node u : alle(p, "Uebernahme", &ns))
        t.uebernahmen.push_back({attribut(u, "referenz"), wert(u, nullptr)});
    if (const pugi::xml_node a = kindOderTiefer(p, "Ablegung", ns)) {
        // The examination taken names its period on its first element (or on itself).
        t.ablegung = true;
        const pugi::xml_node pruefung =
            a.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
        periodeAusElement(pruefung ? pruefung : a, t.ablegungZeitraum, t.ablegungTeil, nullptr);
    }
    offen.removeDuplicates();
    t.befunde.removeDuplicates();
    return t;
}

// The examination element of the file: the root when it is one, else the first one below.
pugi::xml_node teilnahmeElement(pugi::xml_node wurzel)
{
    return ist(wurzel, "Teilnahme", nullptr) ? wurzel : erstes(wurzel, "Teilnahme", nullptr);
}

} // namespace

QString XmlBefund::kastenText() const
{
    if (dokumenttyp)
        return QStringLiteral("die XML-Datei enthält eine Dokumenttyp-Deklaration (Zeile %1), "
                              "deren Entitäten andere Dateien lesen können; sie wird weder "
                              "gelesen noch konvertiert, ABBRUCH !")
            .arg(zeile);
    return QStringLiteral("die XML-Datei ist nicht wohlgeformt (Zeile %1: %2), ABBRUCH !")
        .arg(zeile)
        .arg(grund);
}

XmlBefund xmlPruefen(const QString& text)
{
    return Datei(text).befund();
}

Dateiform dateiform(const QString& text)
{
    const Datei d(text);
    if (!d.befund().wohlgeformt)
        return Dateiform::Keine;
    const size_t teilnahmen =
        ist(d.wurzel(), "Teilnahme", nullptr) ? 1 : alle(d.wurzel(), "Teilnahme", nullptr).size();
    if (teilnahmen > 1)
        return Dateiform::MehrereTeilnahmen;
    if (teilnahmen == 1)
        return Dateiform::Teilnahme;
    if (ist(d.wurzel(), "Teilnahmemeldung", nullptr))
        return Dateiform::Meldung;
    return Dateiform::Keine;
}

void periodeAus(bool jahrDa, const QString& jahr, const QString& zeitraumText,
                const QString& zeitpunkt, QString& zeitraum, QString& teil, QString* prefix)
{
    zeitraum.clear();
    if (jahrDa) {
        zeitraum = jahr.left(4);
        zeitraum += zeitraumText.left(2).toUpper();
    }
    teil.clear();
    const QString zp = zeitpunkt.left(5);
    if (zp == QLatin1String("T1/ZP")) {
        teil = QStringLiteral("1");
        if (prefix)
            *prefix = QStringLiteral("T");
    } else if (zp == QLatin1String("GP/AP")) {
        teil = QStringLiteral("2");
        if (prefix)
            *prefix = QStringLiteral("G");
    }
}

Durchfuehrung DURCHFUEHRUNG(const QString& text, const Weiter& weiter)
{
    Durchfuehrung d;
    const Datei datei(text);
    d.befund = datei.befund();
    if (!d.befund.wohlgeformt)
        return d;
    const pugi::xml_node wurzel = datei.wurzel();
    const pugi::xml_node block = teilnahmeElement(wurzel);
    if (!block)
        return d;
    const std::string ns = namensraum(block);
    periodeAusElement(block, d.zeitraum, d.teil, &d.prefix);
    if (block.attribute("referenz"))
        d.berufGefunden = berufAusReferenz(attribut(block, "referenz"));
    // Every participant element is read or named: one in another namespace than its
    // examination is read in its own and held back, with its line.
    for (pugi::xml_node p : alle(block, "Pruefling", nullptr)) {
        const std::string eigener = namensraum(p);
        d.pruefling.push_back(teilnehmer(p, eigener));
        if (eigener != ns)
            d.pruefling.back().befunde.prepend(
                QStringLiteral("Element >") + QString::fromUtf8(p.name()) +
                QStringLiteral("< aus einem anderen Namensraum (Zeile %1) nicht eingelesen")
                    .arg(datei.zeile(p.offset_debug())));
        if (weiter && !weiter(std::min<qsizetype>(p.offset_debug(), datei.laenge()), datei.laenge(),
                              qsizetype(d.pruefling.size()))) {
            d.abgebrochen = true;
            break;
        }
    }
    return d;
}

} // namespace edk::xhw
