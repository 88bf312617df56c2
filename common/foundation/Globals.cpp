#include "common/foundation/Globals.h"

#include "common/foundation/Funktionen_REG.h"

#include <QCoreApplication>

namespace edk
{

QString PROGRAMMTITEL = QStringLiteral("Zivavevedezariz OZ21 Udev 1+2");
QString VERSIONSDATUM = QStringLiteral("23/11/20");
QString PRODUKTWORT = QStringLiteral("Torvex");

const QString kStandardSchluessel = QStringLiteral("Kq7#Tv9!xZ2&mR");

QString SCHLUESSELTEXT()
{
    const QString set = GETREG_EINZELWERT(nullptr, QStringLiteral("HKCU"), QString(),
                                          QStringLiteral("Schluesseltext"), false);
    return set.isEmpty() ? kStandardSchluessel : set;
}

QString PROGRAMMPFAD;
QString STARTDATENPFAD;
QString STRUKTURPFAD;
QString TEMPPFAD;

QString RECHTESTRING = QStringLiteral("J ");
QString BENUTZERNAME;
bool RESSOURCEN_HINWEIS = true;
bool WARNGRDAT_AKTIV = true;
bool ENDE_OHNE_ABFRAGE = true;
bool DATEN_GEAENDERT = false;
bool EINGABE_GEAENDERT = false;
bool ABBRUCH_ANGEFORDERT = false;
bool XML_EINRUECKUNG = false;

bool CHK6_MERKER = true;
QString SLE12_SUCHTEXT;

QString STANDARDTREIBER = QStringLiteral("DBFCDX");

// Basic colours of the windowing library's standard set (light yellow input fields, the button
// face for read-only fields, pale blue, pale green and pale grey for the feature windows).
QBrush PINSEL_EINGABE(QColor(255, 255, 225));
QBrush PINSEL_NURLESEN(QColor(240, 240, 240));
QBrush PINSEL_WEISS(QColor(255, 255, 255));
QBrush PINSEL_FARBE2(QColor(170, 235, 170)); // light green
QBrush PINSEL_FARBE3(QColor(170, 240, 240)); // cyan
QBrush PINSEL_FARBE4(QColor(255, 80, 80));   // red
QBrush PINSEL_ORANGE(QColor(255, 128, 0));

bool IMMER_RECHNEN = true;
double WICHTUNG_KUNDENAUFTRAG = 0;
double WICHTUNG_FACHGESPRAECH = 0;

void setStartValues()
{
    PROGRAMMTITEL = QStringLiteral("Zivavevedezariz OZ21 Udev 1+2");
    VERSIONSDATUM = QStringLiteral("23/11/20");
    PRODUKTWORT = QStringLiteral("Torvex");
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    PROGRAMMPFAD = dir;
    ENDE_OHNE_ABFRAGE = true;
    RESSOURCEN_HINWEIS = true;
    WARNGRDAT_AKTIV = true;
    RECHTESTRING = QStringLiteral("J ");
    BENUTZERNAME.clear();
}

QString INSTALLATIONSHINWEIS;

} // namespace edk
