// examdesk: the grading program of the journeyman examination.
//
// For now the program reads its settings, creates the main window with the rights of the run,
// places it where the last run left it and runs it; the start checks join this sequence as the
// parts of the program that own them arrive.
#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Shell_Environment_Process.h"
#include "examdesk/shell/Shell_Services.h"
#include "examdesk/shell/Standard_Shell.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KARNO"));
    QApplication::setApplicationName(QStringLiteral("examdesk"));

    edk::setStartValues();
    edk::REGDATENAUSLESEN(nullptr);
    edk::TEMPPFAD = edk::TEMPPATHREG(nullptr);

    edk::shell::ProcessShellEnvironment environment;
    edk::shell::STANDARDSHELLWINDOW shell(environment);
    edk::shell::connectCommonDialogs(shell);
    edk::shell::RECHTE(shell);
    edk::ENDE_OHNE_ABFRAGE = false;
    shell.setWindowTitle(edk::PROGRAMMTITEL + QStringLiteral(" * Version ") + edk::VERSIONSDATUM
                         + QStringLiteral(" * aktueller Daten-Pfad = ") + edk::DATENPFAD());

    const auto stored = [](const char* name) {
        return edk::GETREG_EINZELWERT(nullptr, QStringLiteral("HKCU"), QString(),
                                      QString::fromLatin1(name), false)
            .toInt();
    };
    const int x = stored("OriginX");
    const int y = stored("OriginY");
    const int width = stored("Breite");
    const int height = stored("Hoehe");
    if (width > 0 && height > 0)
        shell.resize(width, height);
    const QPoint origin = edk::FENSTERPOS(x, y, shell.width(), shell.height());
    if (origin.x() != 0 && origin.y() != 0)
        shell.move(origin);

    shell.show();
    shell.raise();
    const int result = app.exec();
    edk::shell::disconnectCommonDialogs();
    return result;
}
