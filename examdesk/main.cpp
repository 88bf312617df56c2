// examdesk: the grading program of the journeyman examination.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KARNO"));
    QApplication::setApplicationName(QStringLiteral("examdesk"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Zivavevedezariz OZ21 Udev 1+2 Version 23/11/20"));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
