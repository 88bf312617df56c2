#!/usr/bin/python3
"""An independent XML peer for the participant import's tests, built on lxml.

  teilnehmer_xml.py schreiben PFAD   writes a participant file of Teil 2 (2024SO) whose
                                     participants use CDATA, a comment, children in another
                                     order and escaped text, as an XML library writes them
  teilnehmer_xml.py pruefen PFAD     prints "wohlgeformt", or "Zeile N" of the first error,
                                     read without DTD, external entities or network
"""
import sys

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


if __name__ == "__main__":
    {"schreiben": schreiben, "pruefen": pruefen}[sys.argv[1]](sys.argv[2])
