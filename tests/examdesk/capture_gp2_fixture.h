// Stand-ins shared by the part-2 capture tests: the window side of an area page, a record
// held in memory, an area definition and a packed area record.
#pragma once

#include "capture_gp1_fixture.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Tabellenzugang.h"
#include "examdesk/capture_gp2/Bereichsseite.h"

#include <QMap>
#include <QStringList>
#include <map>

namespace gp2test
{

using namespace edk;
using namespace edk::gp2;

// Takes the window's place behind a page: calls that would change the window are recorded or
// counted for the test to check, while ENABLERECHNE and PRUEFCHANGE do nothing. VERORDNUNG and
// NOTEN answer from fields a test can change before it drives the page.
struct Owner : BereichsBesitzer {
    QStringList updates;
    std::map<int, int> images;
    std::map<int, bool> tabok;
    QString title;
    QString noten = QStringLiteral("444");
    QString vo = QStringLiteral("VO2021");
    int rechne = 0;
    int saves = 0;
    void DISPLAYTEXT(int, const QString& t) override { title = t; }
    void UPDATE(const QString& p, const QString& q, int g, double w) override
    {
        // One string per result, the four arguments joined by "|", so a test can compare order and
        // values together.
        updates << QStringLiteral("%1|%2|%3|%4").arg(p, q).arg(g).arg(w);
    }
    void ENABLERECHNE() override {}
    void PRUEFCHANGE() override {}
    void SETTABIMAGE(int page, int image) override { images[page] = image; }
    void TABOK(bool ok, int index) override { tabok[index] = ok; }
    QString VERORDNUNG() const override { return vo; }
    QString GETZEIT() const override { return QStringLiteral("2024SO"); }
    void PSHRECHNE(bool) override { ++rechne; }
    void PSHSAVE() override { ++saves; }
    QString NOTEN() const override { return noten; }
};

struct Rec : Satz {
    QMap<QString, QString> f;
    // An absent field reads as an empty string, the same as a blank one; only hasField tells them
    // apart.
    QString text(const QString& n) const override { return f.value(n); }
    bool hasField(const QString& n) const override { return f.contains(n); }
};

// GRUPPENPARAMETER of part 2: sub-area weights, the extra row's weight, the area weight and
// (area 1) the Fachgespräch weight.
inline Textzeilen definition(int area, QStringList weights, QString gw, QString fg = QString(),
                      QString extra = QStringLiteral("0"))
{
    // Rows 0 to 4 hold the sub-areas, 5 the extra row with the weight sum, 6 the sub-area count, 7
    // the title and area weight, 8 the Fachgespräch weight and area number.
    Textzeilen t(9);
    int count = 0;
    double sum = 0;
    for (int k = 0; k < 5; ++k) {
        const QString w = k < weights.size() ? weights[k] : QString();
        if (!w.isEmpty()) {
            t[k] = {QString::number(k + 1), QStringLiteral("Teil %1").arg(k + 1), w};
            ++count;
            sum += w.toDouble();
        } else {
            t[k] = {QString(), QString(), QStringLiteral("0")};
        }
    }
    t[5] = {extra, QString(), QString::number(sum)};
    t[6] = {QString(), QString(), QString::number(count)};
    t[7] = {QString(), QStringLiteral("Bereich %1").arg(area), gw};
    t[8] = {fg, QString::number(area)};
    return t;
}

inline QString bereichssatz(const QStringList& entries, bool held)
{
    QString r;
    // Eighteen entries of three characters fill 54 places, and nine blanks follow, so the flag
    // lands at position 64. rightJustified does not cut, so an entry longer than three characters
    // would shift everything behind it.
    for (int i = 0; i < 18; ++i)
        r += (i < entries.size() ? entries[i] : QString()).rightJustified(3, QLatin1Char(' '));
    return r + QString(9, ' ') + (held ? "T" : "F") + "  12,0 ";
}

} // namespace gp2test
