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

// Finds one text again and again from start positions that never go far back. It remembers
// its last search: from `ab` the first place was `fund` (-1: none). A later search from a start
// between `ab` and `fund` has the same answer, and a text that is absent from `ab` on is absent
// from every later start, so each part of the text is searched at most once per scan.
class Sucher
{
  public:
    explicit Sucher(const QString& text) : text_(text) {}
    qsizetype finde(const QString& muster, qsizetype von)
    {
        if (muster != muster_) {
            muster_ = muster;
            ab_ = -1;
        }
        if (ab_ >= 0 && von >= ab_ && (fund_ < 0 || von <= fund_))
            return fund_;
        ab_ = von;
        fund_ = text_.indexOf(muster_, von);
        return fund_;
    }

  private:
    const QString& text_;
    QString muster_;
    qsizetype ab_ = -1;
    qsizetype fund_ = -1;
};

// The searches of one scan: the opening text, the closing text and the "/>" that replaces it.
struct Suchen {
    explicit Suchen(const QString& text) : oeffnen(text), schliessen(text), selbst(text) {}
    Sucher oeffnen, schliessen, selbst;
    qsizetype schliessenFinden(const QString& muster, qsizetype von)
    {
        return (muster == selbstSchliessend ? selbst : schliessen).finde(muster, von);
    }
};

// One cut from `start`; `schliessen` is replaced by "/>" when step 3 applies.
Schnitt schneide(const QString& text, Suchen& suchen, qsizetype start, const QString& oeffnen,
                 QString& schliessen, bool mitTags)
{
    Schnitt s;
    if (oeffnen.isEmpty())
        return s;
    const qsizetype p = suchen.oeffnen.finde(oeffnen, start);
    if (p < 0)
        return s;
    s.geoeffnet = true;
    const qsizetype c = p + oeffnen.size();
    if (schliessen.isEmpty() || suchen.schliessenFinden(schliessen, c) < 0)
        schliessen = selbstSchliessend;
    const qsizetype q = suchen.schliessenFinden(schliessen, c);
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
        Suchen suchen(text);
        QString schliessen = t.schliessen;
        const Schnitt s = schneide(text, suchen, pos, t.oeffnen, schliessen, t.mitTags);
        if (!s.geoeffnet)
            continue;
        if (s.geschnitten)
            t.wert = s.wert;
        pos = s.weiter;
    }
    return liste;
}

QStringList TAGSLOOP(const QString& text, const TagBeschreibung& tag, const Weiter& weiter)
{
    QStringList werte;
    Suchen suchen(text);
    QString schliessen = tag.schliessen;
    qsizetype pos = 0;
    for (;;) {
        const Schnitt s = schneide(text, suchen, pos, tag.oeffnen, schliessen, tag.mitTags);
        if (!s.geoeffnet)
            break;
        if (s.geschnitten)
            werte << s.wert;
        pos = s.weiter;
        if (weiter && !weiter(pos, text.size(), werte.size()))
            break;
    }
    return werte;
}

QString TAGEINZEL2STRING(const QString& text, const TagBeschreibung& tag)
{
    Suchen suchen(text);
    QString schliessen = tag.schliessen;
    return schneide(text, suchen, 0, tag.oeffnen, schliessen, tag.mitTags).wert;
}

QString TAGS2WERT(const QString& value)
{
    QString r = value;
    r.replace(QLatin1String("\"/>"), QLatin1String("\""));
    r.replace(QLatin1String("\">"), QLatin1String("\""));
    return r;
}

} // namespace edk::xhw
