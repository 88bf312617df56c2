/*
 * Sets the language, number formats and look of a Qt application and fills the colours held in the
 * RunContext. Translator, default locale and style are process-wide; installing the toolkit texts
 * and setting the style do nothing until an application object exists. The brushes stay in the
 * context from createBrushes until releaseBrushes empties them. The version check reads a stored
 * setting, compares it as a number with the running version and stores the running one when it
 * finds no value.
 */
#include "common/foundation/Startformate.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QTranslator>

namespace edk
{

void setVisualStyle(bool on)
{
    if (!QApplication::instance())
        return;
    const QString style = on ? QStringLiteral("Fusion") : QStringLiteral("Windows");
    // A style this Qt does not offer leaves the current one in place; case is ignored, as in Qt's
    // own lookup of style names.
    if (QStyleFactory::keys().contains(style, Qt::CaseInsensitive))
        QApplication::setStyle(style);
}

QBrush eingabePinsel()
{
    return QBrush(QColor(255, 255, 225));
}

namespace
{

// The toolkit's own texts (buttons of the standard dialogs) in German, installed once;
// tools/install-deps installs them.
void installToolkitTexts()
{
    static QTranslator* translator = nullptr;
    // The pointer is set only after a successful load, so a call that comes before the application
    // exists, or finds no texts, leaves it null and a later call tries again.
    if (translator || !QCoreApplication::instance())
        return;
    // The application is the parent and deletes the translator; installTranslator takes no
    // ownership.
    auto* t = new QTranslator(QCoreApplication::instance());
    if (loadToolkitTexts(*t)) {
        QCoreApplication::installTranslator(t);
        translator = t;
    } else {
        delete t;
    }
}

} // namespace

void setRunWideFormats()
{
    installToolkitTexts();
    // Decimal comma, thousands point, dd.mm.yyyy with four-digit years; the two-digit-year rule
    // (90..99 = 1990s) lives in the date functions of the foundation.
    QLocale german(QLocale::German, QLocale::Germany);
    // The default options keep the group separator, so 1234.5 with one decimal is written 1.234,5.
    german.setNumberOptions(QLocale::DefaultNumberOptions);
    QLocale::setDefault(german);
}

bool loadToolkitTexts(QTranslator& translator)
{
    return translator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                           QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool loadNationalModule()
{
    installToolkitTexts();
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    // A default-constructed QLocale takes over the default just set, so the test sees what later
    // formatting will use.
    const QLocale now;
    return now.decimalPoint() == QStringLiteral(",") && now.groupSeparator() == QStringLiteral(".");
}

void createBrushes(edk::RunContext& context, std::optional<QColor> readOnly)
{
    const QPalette palette = QApplication::palette();
    context.PINSEL_EINGABE = eingabePinsel();
    context.PINSEL_NURLESEN = QBrush(readOnly.value_or(palette.color(QPalette::Button)));
    context.PINSEL_FARBE2 = QBrush(QColor(170, 235, 170)); // light green
    context.PINSEL_WEISS = QBrush(QColor(255, 255, 255));
    context.PINSEL_FARBE4 = QBrush(QColor(255, 80, 80));   // red
    context.PINSEL_FARBE3 = QBrush(QColor(170, 240, 240)); // cyan
    context.PINSEL_ORANGE = QBrush(QColor(255, 128, 0));
}

void releaseBrushes(edk::RunContext& context)
{
    // A default QBrush has the style NoBrush and paints nothing, so the fields stay usable as
    // values after the release.
    for (QBrush* brush : {&context.PINSEL_EINGABE, &context.PINSEL_NURLESEN, &context.PINSEL_FARBE2,
                          &context.PINSEL_WEISS, &context.PINSEL_FARBE4, &context.PINSEL_FARBE3,
                          &context.PINSEL_ORANGE})
        *brush = QBrush();
}

namespace
{

// The first eight characters without "/", read as a number the way xBase's VAL reads it.
double versionNumber(const QString& text)
{
    // The cut comes before the slashes go, so they count towards the eight: "05/01/24" becomes
    // "050124" and then 50124, which equals the number from "5/01/24".
    QString digits = text.left(8);
    digits.remove(QLatin1Char('/'));
    return leadingNumber(digits);
}

} // namespace

bool versionMatches(const QString& versionDate, const QString& setup)
{
    return versionNumber(versionDate) == versionNumber(setup);
}

bool GUELTIGEVERSION(edk::RunContext& context, QWidget* oOwner, const QString& mismatchLine)
{
    const QString setup = GETREG_EINZELWERT(context, oOwner, QStringLiteral("HKCU"), QString(),
                                            QStringLiteral("Setup"), false);
    if (setup.isEmpty()) {
        // Nothing installed another version here: the setting gets its default.
        SAVEREG_EINZELWERT(context, oOwner, QStringLiteral("HKCU"), QString(),
                           QStringLiteral("Setup"), context.VERSIONSDATUM, false);
        return true;
    }
    if (versionMatches(context.VERSIONSDATUM, setup))
        return true;
    // The box only informs; stopping the program is left to the caller, who gets false.
    context.ui().information(
        oOwner, QStringLiteral("Programm-Versionskonflikt !"),
        mismatchLine + context.VERSIONSDATUM + kCrLf +
            QStringLiteral("entspricht nicht dem Setup-Eintrag ") + setup +
            QStringLiteral(" in den Einstellungen.") + kCrLf + kCrLf +
            QStringLiteral("Sichern Sie Ihre Daten, laden Sie das letzte gültige "
                           "Setup von unserer Internetseite,") +
            QStringLiteral(" installieren Sie dieses und starten Sie das Programm "
                           "erneut."));
    return false;
}

} // namespace edk
