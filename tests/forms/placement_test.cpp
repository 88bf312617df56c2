// The place of a new window over the main window, and the programs' font.
#include "common/foundation/Bildschirmschrift.h"
#include "common/foundation/Fensterplatz.h"

#include <QApplication>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace
{

struct PlaceCase {
    const char* what;
    QRect frame;
    bool centre;
    QPoint expected;
};

// A main window whose client area starts below a 40 px menu and tool bar, on a 1024 x 768 screen.
const QRect kClient(0, 40, 1024, 700);
const QRect kScreen(0, 0, 1024, 768);

const PlaceCase kPlaces[] = {
    {"small window centred on the client area", QRect(0, 0, 400, 300), true, QPoint(312, 240)},
    {"taller than the client area stays below the menu", QRect(0, 0, 790, 740), true,
     QPoint(117, 40)},
    {"taller than the screen keeps its top below the menu", QRect(0, 0, 790, 900), true,
     QPoint(117, 40)},
    {"wider than the screen keeps its left edge in it", QRect(0, 0, 1200, 300), true,
     QPoint(0, 240)},
    {"own place over the menu moves below it", QRect(100, 0, 400, 300), false, QPoint(100, 40)},
    {"own place beyond the screen comes back", QRect(900, 600, 400, 300), false, QPoint(624, 468)},
    {"own place inside stays", QRect(50, 100, 400, 300), false, QPoint(50, 100)},
};

TEST(WindowPlace, KeepsWindowsBelowTheMenuOnTheClientAreaAndInTheScreen)
{
    for (const PlaceCase& c : kPlaces)
        EXPECT_EQ(edk::windowPlace(c.frame, kClient, kScreen, c.centre), c.expected) << c.what;
}

TEST(FormFont, IsTheFormsFamilyAndSize)
{
    const QFont before = QApplication::font();
    edk::useFormFont();
    const QFont font = QApplication::font();
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(font.pointSize(), 8);
    QApplication::setFont(before);
}

} // namespace
