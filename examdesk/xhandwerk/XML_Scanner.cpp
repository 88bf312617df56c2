#include "examdesk/xhandwerk/XML_Scanner.h"

namespace edk::xhw
{

namespace
{

const QString selbstSchliessend = QStringLiteral("/>");

struct Schnitt {
    bool geoeffnet = false; // the opening text was found
    bool geschnitten = false;
    QString wert;
    qsizetype weiter = 0; // where the scan goes on
};

// One cut from `start`; `schliessen` is replaced by "/>" when step 3 applies.
Schnitt schneide(const QString& text, qsizetype start, const QString& oeffnen, QString& schliessen,
                 bool mitTags)
{
    Schnitt s;
    if (oeffnen.isEmpty())
        return s;
    const qsizetype p = text.indexOf(oeffnen, start);
    if (p < 0)
        return s;
    s.geoeffnet = true;
    const qsizetype c = p + oeffnen.size();
    if (schliessen.isEmpty() || text.indexOf(schliessen, c) < 0)
        schliessen = selbstSchliessend;
    const qsizetype q = text.indexOf(schliessen, c);
    if (q < 0) {
        s.weiter = c;
        return s;
    }
    s.geschnitten = true;
    s.wert = mitTags ? text.mid(p, q + schliessen.size() - p).trimmed()
                     : TAGS2WERT(text.mid(c, q - c).trimmed());
    s.weiter = q + schliessen.size();
    return s;
}

} // namespace

TagListe& TAGS2ARRAY(const QString& text, TagListe& liste)
{
    qsizetype pos = 0;
    for (TagBeschreibung& t : liste) {
        QString schliessen = t.schliessen;
        const Schnitt s = schneide(text, pos, t.oeffnen, schliessen, t.mitTags);
        if (!s.geoeffnet)
            continue;
        if (s.geschnitten)
            t.wert = s.wert;
        pos = s.weiter;
    }
    return liste;
}

QStringList TAGSLOOP(const QString& text, const TagBeschreibung& tag)
{
    QStringList werte;
    QString schliessen = tag.schliessen;
    qsizetype pos = 0;
    for (;;) {
        const Schnitt s = schneide(text, pos, tag.oeffnen, schliessen, tag.mitTags);
        if (!s.geoeffnet)
            break;
        if (s.geschnitten)
            werte << s.wert;
        pos = s.weiter;
    }
    return werte;
}

QString TAGEINZEL2STRING(const QString& text, const TagBeschreibung& tag)
{
    QString schliessen = tag.schliessen;
    return schneide(text, 0, tag.oeffnen, schliessen, tag.mitTags).wert;
}

QString TAGS2WERT(const QString& value)
{
    QString r = value;
    r.replace(QLatin1String("\"/>"), QLatin1String("\""));
    r.replace(QLatin1String("\">"), QLatin1String("\""));
    return r;
}

} // namespace edk::xhw
