// The exchange folder of the chamber software's tables: its twelve files, the folder choice
// shared by the import and export windows, the reading of the PH tables into memory, the
// protocol both runs begin in the temp path, and the small rules of the import window (digit
// counts, start number, season).
//
// The PH tables are opened shared and read-only and closed again at once; nothing here ever
// writes into the exchange folder.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::escape
{

// The twelve files in the order the import window tests them.
const QStringList& escapeDateien();

// The kind of examination of the chamber's data is Teil 2 (the journeyman examination) when it
// contains "GESELLE" in any case, else Teil 1: one test for the import and the export.
bool istTeil2Art(const QString& art);
// The names of `namen` that are missing in `ordner`.
QStringList fehlendeDateien(const QString& ordner, const QStringList& namen);

// The working copy of an ESCAPE file: "PZ" and the file name from its third character on.
QString arbeitskopie(const QString& name);
// True when every working copy of `namen` that exists in `ordner` holds the same bytes as its
// ESCAPE file: replacing them then loses nothing.
bool kopienUnveraendert(const QString& ordner, const QStringList& namen);

// FOLDER: the folder choice. An empty `aktuell` starts at the program folder. Cancelled: the
// start folder, nothing stored. Else the chosen folder with a trailing separator becomes the
// run's ImExportPath, stored in the settings when it differs from the start folder.
QString FOLDER(RunContext& context, QWidget* owner, const QString& caption, const QString& aktuell,
               bool neuerOrdner);

// Decimal digits of `x` (1 for 0 and below).
int stellen(long long x);
// The start number lowered so that start + count - 1 stays within five digits.
int startBegrenzt(int start, int anzahl);
// `n` padded on the left with "0" to `breite` characters; a longer number is kept whole.
QString mitNullen(long long n, int breite);

// The season of the exchange tables against the two the system knows.
enum class SaisonArt {
    Passt,      // contains SOMMER or WINTER
    Umwandeln,  // FRÜHJAHR or HERBST: `vorschlag` is SOMMER or WINTER
    Unbrauchbar // anything else
};
SaisonArt saisonArt(const QString& periode, QString* vorschlag = nullptr);
// The examination period the import forms from the year and season shown: the year and the first
// two letters of the season in upper case ("2024" and "Sommer" give 2024SO, "HERBST" gives
// 2024HE, which is no period).
QString escZeitraum(const QString& jahr, const QString& periode);

// One record of a PH table: the values the import uses, numbers as text without blanks,
// texts trimmed (`roh` keeps the stored text of character fields, for padded keys).
struct PhSatz {
    QHash<QString, QString> text;
    QHash<QString, QString> roh;
    QHash<QString, double> zahl;
    QHash<QString, QDate> datum;
    QHash<QString, QString> datumText; // date fields as stored ("yyyymmdd", blank when empty)
    // Per character field of a table without a code-page mark: why its text cannot stand as
    // read (the table's texts weighed between ANSI and OEM over the whole table,
    // common/foundation/Zeichensatzwahl.h); a field without one is absent.
    QHash<QString, QString> zeichensatz;
    QString t(const QString& f) const { return text.value(f); }
    // A number; a character field that holds one is read as well.
    double z(const QString& f) const
    {
        return zahl.contains(f) ? zahl.value(f) : text.value(f).toDouble();
    }
};

// Reads every record not marked as deleted of `datei` (full path with ".DBF"), shared and
// read-only, an unmarked table's texts weighed as they are read (PhSatz::zeichensatz). False when
// the table cannot be opened, or when a record of it cannot be read (then `saetze` is empty and
// `warum`, when given, names the record and the table): a record left out would be a participant
// left out.
bool phLesen(RunContext& context, const QString& datei, std::vector<PhSatz>& saetze,
             QString* warum = nullptr);

// Begins the protocol of an import or export run: "Prot_ESCAPE_<kennung>_yyyymmdd_hhmmss.TXT"
// in the temp path, headed by `titel`, date and time, examination circle, kind and period.
// `pfad` gets its path even when it cannot be made; false (told in a box) then.
struct EscProtokollKopf {
    QString kennung, titel, kreis, art, jahr, periode;
};
bool escProtokollAnlegen(RunContext& context, QWidget* owner, const EscProtokollKopf& k,
                         QString& pfad);

} // namespace edk::escape
