// The place of a new window over the main window, and the programs' font.
#include "common/foundation/Bildschirmschrift.h"
#include "common/foundation/Fensterplatz.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QMainWindow>
#include <QMenuBar>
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

// Over a main window without a menu (certdesk's dialog, centred on a 1024 x 768 screen, its
// client area from y 175): a window that fits on the screen is placed whole on it, however far
// down that main window starts; over one with a menu the same window keeps below the menu.
TEST(WindowPlace, OverAMainWindowWithoutAMenuAWindowThatFitsTheScreenStaysOnIt)
{
    const QRect certdeskClient(57, 175, 910, 498);
    const QRect hilfe(0, 0, 908, 652); // the help window with its frame
    const QPoint ohneMenue = edk::windowPlace(hilfe, certdeskClient, kScreen, true, false);
    EXPECT_EQ(ohneMenue, QPoint(58, 98));
    EXPECT_LE(ohneMenue.y() + hilfe.height() - 1, kScreen.bottom());
    EXPECT_EQ(edk::windowPlace(hilfe, certdeskClient, kScreen, true, true), QPoint(58, 175));
    // Taller than the screen: its top stays on the screen.
    EXPECT_EQ(edk::windowPlace(QRect(0, 0, 400, 900), certdeskClient, kScreen, true, false).y(), 0);
}

// The placer of both programs asks the main window whether it has a menu: certdesk's dialog has
// none, examdesk's main window has one.
TEST(WindowPlace, OnlyAMainWindowWithAShownMenuKeepsWindowsBelowIt)
{
    QDialog dialog;
    EXPECT_FALSE(edk::hasMainMenu(dialog));
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("&Datei"));
    main.show();
    EXPECT_TRUE(edk::hasMainMenu(main));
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
