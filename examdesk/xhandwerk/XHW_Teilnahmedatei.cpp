// The participant file read as XML: the well-formedness check, the file's form, and the
// examination element with its participants. pugixml parses the file's text (as UTF-8, whatever
// code page it was decoded from); it loads no DTD and no external entity. References are
// decoded here (xmlWert), so that one the parser could not resolve is noted for the run, while
// the text of a CDATA section is taken as written.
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
// as written (decoded by xmlWert); a top level that is not one element is refused below.
constexpr unsigned kParseFlags =
    (pugi::parse_default | pugi::parse_fragment) & ~unsigned(pugi::parse_escapes);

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
        const qsizetype bis = std::clamp<qsizetype>(qsizetype(offset), 0, bytes_.size());
        int zeile = 1;
        for (qsizetype i = 0; i < bis; ++i)
            if (bytes_[i] == '\n' ||
                (bytes_[i] == '\r' && (i + 1 >= bytes_.size() || bytes_[i + 1] != '\n')))
                ++zeile;
        befund_.zeile = zeile;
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
            default:
                break;
            }
        }
        if (!wurzel_)
            fehler(bytes_.size(), grundText(pugi::status_no_document_element));
    }
    // What the parser lets pass: a lone "&", "<" in an attribute value, an attribute twice.
    void pruefe(pugi::xml_node wurzel)
    {
        for (pugi::xml_node n = wurzel; n && befund_.wohlgeformt; n = naechster(n, wurzel)) {
            if (const size_t s =
                    n.type() == pugi::node_pcdata ? offenesUnd(n.value()) : std::string_view::npos;
                s != std::string_view::npos) {
                fehlerIn(n, s, QStringLiteral("„&“ ohne gültigen Verweis im Text"));
                return;
            }
            if (n.type() != pugi::node_element)
                continue;
            std::set<std::string_view> namen;
            for (pugi::xml_attribute a : n.attributes()) {
                const QString wo = QStringLiteral(" im Attribut >") + QString::fromUtf8(a.name()) +
                                   QLatin1Char('<');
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

// The text of element `e`: its character data with references decoded (those that cannot be
// resolved noted in `offen`, when given) and its CDATA sections as written, trimmed.
QString wert(pugi::xml_node e, QStringList* offen)
{
    QString r;
    for (pugi::xml_node c : e.children()) {
        if (c.type() == pugi::node_pcdata)
            r += xmlWert(text(c.value()), offen);
        else if (c.type() == pugi::node_cdata)
            r += text(c.value());
    }
    return r.trimmed();
}

// An attribute's value with its references decoded.
QString attribut(pugi::xml_node e, const char* name)
{
    return xmlWert(text(e.attribute(name).value())).trimmed();
}

// The first element `name` among the descendants of `e` in document order.
pugi::xml_node erstes(pugi::xml_node e, const char* name)
{
    return e.find_node([name](pugi::xml_node n) {
        return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
    });
}

// The child element `name` of `e`, else the first such element further down.
pugi::xml_node kindOderTiefer(pugi::xml_node e, const char* name)
{
    const pugi::xml_node k = e.child(name);
    return k ? k : erstes(e, name);
}

// Every element `name` below `e` in document order, none searched inside another.
std::vector<pugi::xml_node> alle(pugi::xml_node e, const char* name)
{
    std::vector<pugi::xml_node> r;
    for (pugi::xml_node k : e.children()) {
        if (k.type() != pugi::node_element)
            continue;
        if (std::strcmp(k.name(), name) == 0) {
            r.push_back(k);
        } else {
            std::vector<pugi::xml_node> tiefer = alle(k, name);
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

Teilnehmer teilnehmer(pugi::xml_node p)
{
    Teilnehmer t;
    QStringList& offen = t.offeneVerweise;
    // The participant's own values are its children: none of them is the firm's street,
    // postcode or town inside "Betriebsadresse".
    const auto eigen = [&](const char* name, QStringList* verweise) {
        return wert(p.child(name), verweise);
    };
    t.avnr = wert(kindOderTiefer(p, "Ausbildungsnummer"), &offen);
    t.ausbildungsnummer = t.avnr;
    for (pugi::xml_node a : alle(p, "AusbildungsnummerAlt"))
        t.avnrAlt << wert(a, nullptr);
    t.nachname = eigen("Nachname", &offen);
    t.vorname = eigen("Vorname", &offen);
    t.geschlecht = eigen("Geschlecht", nullptr);
    t.geburt = eigen("Geburtsdatum", nullptr);
    t.strasse = eigen("Strasse", &offen);
    t.plz = eigen("PLZ", &offen);
    t.ort = eigen("Ort", &offen);
    t.betriebsnummer = wert(kindOderTiefer(p, "Betriebsnummer"), &offen);
    t.betriebsname = wert(kindOderTiefer(p, "Betriebsname"), &offen);
    t.befreiungWiso = eigen("BefreiungWiSo", nullptr);
    if (const pugi::xml_node adresse = kindOderTiefer(p, "Betriebsadresse")) {
        t.firmenadresse = true;
        t.fStrasse = (wert(adresse.child("Strasse"), &offen) + QLatin1Char(' ') +
                      wert(adresse.child("Hausnummer"), &offen))
                         .trimmed();
        t.fPlz = wert(adresse.child("PLZ"), &offen);
        t.fOrt = wert(adresse.child("Ort"), &offen);
    }
    t.wiederholung = wert(kindOderTiefer(p, "Wiederholung"), nullptr);
    t.nummer = wert(kindOderTiefer(p, "Nummer"), &offen);
    for (pugi::xml_node u : alle(p, "Uebernahme"))
        t.uebernahmen.push_back({attribut(u, "referenz"), wert(u, nullptr)});
    if (const pugi::xml_node a = kindOderTiefer(p, "Ablegung")) {
        // The examination taken names its period on its first element (or on itself).
        t.ablegung = true;
        const pugi::xml_node pruefung =
            a.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
        periodeAusElement(pruefung ? pruefung : a, t.ablegungZeitraum, t.ablegungTeil, nullptr);
    }
    offen.removeDuplicates();
    return t;
}

} // namespace

QString XmlBefund::kastenText() const
{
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
    const size_t teilnahmen = d.wurzel().name() == std::string_view("Teilnahme")
                                  ? 1
                                  : alle(d.wurzel(), "Teilnahme").size();
    if (teilnahmen > 1)
        return Dateiform::MehrereTeilnahmen;
    if (teilnahmen == 1)
        return Dateiform::Teilnahme;
    if (d.wurzel().name() == std::string_view("gp:Teilnahmemeldung"))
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
    const pugi::xml_node block =
        wurzel.name() == std::string_view("Teilnahme") ? wurzel : erstes(wurzel, "Teilnahme");
    if (!block)
        return d;
    periodeAusElement(block, d.zeitraum, d.teil, &d.prefix);
    if (block.attribute("referenz"))
        d.berufGefunden = berufAusReferenz(attribut(block, "referenz"));
    for (pugi::xml_node p : alle(block, "Pruefling")) {
        d.pruefling.push_back(teilnehmer(p));
        if (weiter && !weiter(std::min<qsizetype>(p.offset_debug(), datei.laenge()), datei.laenge(),
                              qsizetype(d.pruefling.size()))) {
            d.abgebrochen = true;
            break;
        }
    }
    return d;
}

} // namespace edk::xhw
