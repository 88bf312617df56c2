// certdesk: the print program for minutes, certificates and result tables.
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KARNO"));
    QApplication::setApplicationName(QStringLiteral("certdesk"));
    return 0;
}
