#!/usr/bin/python3
"""An independent XML peer for the participant import's tests, built on lxml.

  teilnehmer_xml.py schreiben PFAD   writes a participant file of Teil 2 (2024SO) whose
                                     participants use CDATA, a comment, children in another
                                     order and escaped text, as an XML library writes them
  teilnehmer_xml.py pruefen PFAD     prints "wohlgeformt", or "Zeile N" of the first error,
                                     read without DTD, external entities or network
  teilnehmer_xml.py fall PFAD FALL   writes a participant file of Teil 2 (2024SO) with a good
                                     participant "Gut, Ida" and "Müller, Jörg" of Köln, whose
                                     encoding, declaration or values are those of case FALL
                                     (see FAELLE)
"""
import sys
import unicodedata

from lxml import etree


def pruefling(teilnahme, avnr, kinder):
    p = etree.SubElement(teilnahme, "Pruefling")
    etree.SubElement(p, "Ausbildungsnummer").text = avnr
    for name, wert in kinder:
        etree.SubElement(p, name).text = wert
    return p


def schreiben(pfad):
    wurzel = etree.Element("Teilnehmerliste")
    teilnahme = etree.SubElement(wurzel, "Teilnahme", jahr="2024", zeitraum="Sommer",
                                 zeitpunkt="GP/AP")
    pruefling(teilnahme, "AV620001", [("Nachname", etree.CDATA("Müller & Söhne")),
                                      ("Vorname", "Carla"), ("Geburtsdatum", "2004-01-01")])
    # A participant taken out of the list by a comment.
    weg = etree.Element("Pruefling")
    etree.SubElement(weg, "Ausbildungsnummer").text = "AV620002"
    etree.SubElement(weg, "Nachname").text = "Auskommentiert"
    etree.SubElement(weg, "Vorname").text = "Karl"
    teilnahme.append(etree.Comment(" " + etree.tostring(weg, encoding="unicode") + " "))
    pruefling(teilnahme, "AV620003", [("Vorname", "Ida"), ("Nachname", "Vorab"),
                                      ("Ort", "Nordheim"), ("PLZ", "12345"),
                                      ("Geburtsdatum", "2004-02-02")])
    pruefling(teilnahme, "AV620004", [("Nachname", "Ecke <&> Kante"), ("Vorname", "Jo"),
                                      ("Geburtsdatum", "2004-03-03")])
    etree.ElementTree(wurzel).write(pfad, xml_declaration=True, encoding="utf-8",
                                    pretty_print=True)


def pruefen(pfad):
    parser = etree.XMLParser(resolve_entities=False, load_dtd=False, no_network=True)
    try:
        etree.parse(pfad, parser)
    except etree.XMLSyntaxError as e:
        print("Zeile %d" % e.position[0])
        return
    print("wohlgeformt")


XI = "http://www.w3.org/2001/XInclude"


def liste(nachname="Müller", vorname="Jörg", ort="Köln", geburt="2004-05-10", fremd=None):
    wurzel = etree.Element("Teilnehmerliste")
    teilnahme = etree.SubElement(wurzel, "Teilnahme", jahr="2024", zeitraum="Sommer",
                                 zeitpunkt="GP/AP")
    pruefling(teilnahme, "AV630001", [("Nachname", "Gut"), ("Vorname", "Ida"),
                                      ("Geburtsdatum", "2004-01-01")])
    p = pruefling(teilnahme, "AV630002", [("Nachname", nachname), ("Vorname", vorname),
                                          ("Ort", ort), ("Geburtsdatum", geburt)])
    if fremd is not None:
        name = p.find("Nachname")
        fremd(name)
    return wurzel


def koerper(wurzel):
    """The document without a declaration, as text."""
    return etree.tostring(wurzel, encoding="unicode", pretty_print=True)


def xinclude(name):
    etree.SubElement(name, "{%s}include" % XI, nsmap={"xi": XI}, href="name.txt")


def fremdes_element(name):
    name.text = "Mül"
    x = etree.SubElement(name, "{urn:beispiel:fremd}x", nsmap={"f": "urn:beispiel:fremd"})
    x.text = "ler"


FAELLE = {
    # Declared ISO-8859-1, written in UTF-8.
    "latin1_ueber_utf8": lambda: ("<?xml version='1.0' encoding='ISO-8859-1'?>\n" +
                                  koerper(liste())).encode("utf-8"),
    # Declared ISO-8859-1 and written so.
    "latin1": lambda: etree.tostring(liste(), xml_declaration=True, encoding="ISO-8859-1"),
    # An encoding declaration with an empty name: not well-formed.
    "leere_kodierung": lambda: ("<?xml version='1.0' encoding=''?>\n" +
                                koerper(liste())).encode("utf-8"),
    # A declaration without an encoding: UTF-8 by the XML rules.
    "ohne_kodierung": lambda: ("<?xml version='1.0'?>\n" + koerper(liste())).encode("utf-8"),
    "ohne_kodierung_latin1": lambda: ("<?xml version='1.0'?>\n" +
                                      koerper(liste())).encode("latin-1"),
    "utf32": lambda: ("<?xml version='1.0' encoding='UTF-32'?>\n" +
                      koerper(liste())).encode("utf-32"),
    "utf32_ohne_marke": lambda: ("<?xml version='1.0' encoding='UTF-32'?>\n" +
                                 koerper(liste())).encode("utf-32-le"),
    "ebcdic": lambda: ("<?xml version='1.0' encoding='IBM037'?>\n" +
                       koerper(liste())).encode("cp037"),
    # Letters written decomposed, as Mac tools write them.
    "zerlegt": lambda: etree.tostring(
        liste(unicodedata.normalize("NFD", "Müller"), unicodedata.normalize("NFD", "Jörg"),
              unicodedata.normalize("NFD", "Köln")), xml_declaration=True, encoding="utf-8"),
    "xinclude": lambda: etree.tostring(liste(fremd=xinclude), xml_declaration=True,
                                       encoding="utf-8"),
    "fremdes_element": lambda: etree.tostring(liste(fremd=fremdes_element),
                                              xml_declaration=True, encoding="utf-8"),
    # Letters the ANSI code page of the table lacks.
    "tuerkisch": lambda: etree.tostring(liste("Yılmaz", "Şahin", "İzmir"),
                                        xml_declaration=True, encoding="utf-8"),
    # No declaration at all: UTF-8 by the XML rules.
    "ohne_deklaration": lambda: koerper(liste()).encode("utf-8"),
    # A declaration after a blank line, which XML does not allow.
    "deklaration_nach_leerzeile": lambda: ("\n<?xml version='1.0' encoding='ISO-8859-1'?>\n" +
                                           koerper(liste())).encode("latin-1"),
    # Declared UTF-16, written in UTF-8.
    "utf16_ueber_utf8": lambda: ("<?xml version='1.0' encoding='UTF-16'?>\n" +
                                 koerper(liste())).encode("utf-8"),
    # UTF-16 with its mark, with half of a surrogate pair in a place name.
    "utf16_halbes_paar": lambda: ("<?xml version='1.0' encoding='UTF-16'?>\n" +
                                  koerper(liste()).replace("Köln", "K\ud800ln")).encode(
                                      "utf-16", "surrogatepass"),
    # A birth date with the letter O among its digits.
    "datum_mit_buchstabe": lambda: etree.tostring(liste(geburt="2004-05-1O"),
                                                  xml_declaration=True, encoding="utf-8"),
}


def fall(pfad, name):
    with open(pfad, "wb") as f:
        f.write(FAELLE[name]())


if __name__ == "__main__":
    {"schreiben": schreiben, "pruefen": pruefen, "fall": fall}[sys.argv[1]](*sys.argv[2:])
