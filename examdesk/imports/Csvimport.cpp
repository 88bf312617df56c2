/*
 * Takes a semicolon-separated candidate file from its bytes to checked rows and links its columns
 * to fields of the PRUEFUNG table. setup() loads the offered fields first, then dateiLesen() fills
 * spalten, zeilen and zeilenNr; links come from VERBINDEN, PSHFELDER or a mapping file, and
 * csvUmwandeln later reads rows through them. The link count nZahl and the unsaved mark geaendert
 * are shared by the linking steps and have to be kept in step with the columns. Steps that drop
 * links without asking rely on linksFreigeben() having been called before. Free functions beside
 * the class hold the rules for periods, file names and start numbers.
 */
#include "examdesk/imports/Csvimport.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Gruppe.h"
#include "common/tables/Funktionen_DBF_Kopf.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/system/codepage.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace edk::imports
{

namespace
{

// Fields of the table that are not offered for linking. Mapping files store a field's number in
// the offered list, not its name, so a change here shifts the numbers after it and with them what
// saved mapping files link.
const QString kAusschluss = QStringLiteral(
    "DATUM,BERUF,DATEI,JAHR,G1,G2,G3,G4,G5,GGW,JAHR_G,PP,G1_G,G2_G,G3_G,G4_G,G5_G,GGW_G,XHW_G,PP_G,"
    "VNEU,VPJAHR,ZU1,ZU2,OK");
const QString kCsvBox = QStringLiteral("CSV-Datei");
const QString kAbbruch = QStringLiteral("Der Vorgang wird abgebrochen.");

// Pads to at least two digits: 7 gives "07", 100 stays "100". Column and field numbers are
// compared and stored as this text.
QString zwei(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

void zuGrossMelden(RunContext& context, QWidget* owner)
{
    // The shift by 20 turns bytes into whole MB (1 MB = 1,048,576 bytes).
    context.ui().information(
        owner, kCsvBox,
        QStringLiteral("Die CSV-Datei ist größer als %1 MB und wird nicht eingelesen !")
                .arg(CsvImport::kMaxDateiBytes >> 20) +
            kCrLf + kAbbruch);
}

// The question before automatic linking and before the reset; `defaultReply` is No where "Ja"
// drops links.
bool wirklich(RunContext& context, QWidget* owner, const QString& knopf, ui::Reply defaultReply)
{
    return context.ui().askYesNo(
        owner, QStringLiteral("Anfrage"),
        QStringLiteral("Sie haben den ") + knopf +
            QStringLiteral(" betätigt.\r\nMöchten Sie diesen Vorgang wirklich "
                           "ausführen ?"),
        defaultReply);
}

// Touches neither nZahl nor geaendert: the callers adjust both, as each of them counts and marks
// changes in its own way.
void loesen(CsvSpalte& s)
{
    s.feldNr.clear();
    s.feldName.clear();
}

} // namespace

// Gives an empty list when the table cannot be opened; nothing can be linked then, since VERBINDEN
// and strukturOeffnen check field numbers against this list.
std::vector<CsvFeld> angeboteneFelder(RunContext& context)
{
    std::vector<CsvFeld> out;
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG")))
        return out;
    // The structure is held in a local so that the table can be closed before the loop runs.
    const tables::Structure s = context.runTables().SERVER_PRUEFUNG->structure();
    context.runTables().SERVER_PRUEFUNG->closeUnchanged();
    for (const tables::StructField& f : s) {
        const QString name = f.name.toUpper();
        if (kAusschluss.contains(name))
            continue;
        // The number is the place among the fields kept, not in the table: with two fields left
        // out before it, the table's fifth field becomes "03". strukturOeffnen relies on number
        // minus one being the index in this list.
        out.push_back({zwei(int(out.size()) + 1), name, f.type, f.length});
    }
    return out;
}

// Proposes a mapping file name without the period, so one mapping serves the same kind of file in
// every period: "Kfz_2024SO_T1.csv" splits into "Kfz", "2024SO" and "T1" and gives
// "StrukturCSV_Kfz_T1.STU". A name lacking the period or the Teil gives an empty text, and
// strukturVorschlag then falls back to a fixed name.
QString STRUKDATEINAME(const QString& csvPfad)
{
    QString name = FILENAME(QString(csvPfad).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    if (punkt >= 0)
        name.truncate(punkt);
    // Parts are sorted by content, not by place, so the period may stand before or after the Teil.
    // What is neither goes into the stem in its order, each part followed by "_", which is why no
    // separator is added before the Teil below.
    QString stamm, periode, teil;
    for (const QString& t : name.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        const QString gross = t.toUpper();
        if (gross.contains(QLatin1String("20")) &&
            (gross.contains(QLatin1String("SO")) || gross.contains(QLatin1String("WI"))))
            periode = t;
        else if (gross == QLatin1String("T1") || gross == QLatin1String("T2"))
            teil = t;
        else
            stamm += t + QLatin1Char('_');
    }
    if (periode.isEmpty() || teil.isEmpty())
        return {};
    return QStringLiteral("StrukturCSV_") + stamm + teil + QStringLiteral(".STU");
}

QString Zeitraeume::periode1() const
{
    // An open Teil 1 has no period text. zeitraumProblem tests for it before comparing, since an
    // empty text would sort before every Teil 2 period and pass as earlier.
    if (teil1Offen())
        return {};
    return QString::number(jahr1) + (winter1 ? QStringLiteral("WI") : QStringLiteral("SO"));
}

QString Zeitraeume::periode2() const
{
    return QString::number(jahr2) + (winter2 ? QStringLiteral("WI") : QStringLiteral("SO"));
}

// Derives the preset from one period text, the year in its first four characters and SO or WI in
// its last two. For Teil 1 both periods follow from it; for Teil 2 it is the Teil 2 period alone.
Zeitraeume VORGABEZEITRAUM(const QString& zeitraumIn, bool teil2)
{
    // Without a period: the current one (its Teil 2 period lies three half-years later, as the
    // rule below gives).
    const QString zeitraum =
        zeitraumIn.trimmed().isEmpty() ? ZEITRAUM().left(6) : zeitraumIn.trimmed();
    Zeitraeume z;
    const int jahr = zeitraum.left(4).toInt();
    const bool winter = zeitraum.right(2) == QLatin1String("WI");
    if (!teil2) {
        z.jahr1 = jahr;
        z.winter1 = winter;
        // Three half-years on, the season flips: 2024SO leads to 2025WI, and 2024WI, already at
        // the end of its year, to 2026SO.
        z.jahr2 = winter ? jahr + 2 : jahr + 1;
        z.winter2 = !winter;
    } else {
        z.jahr2 = jahr;
        z.winter2 = winter;
        // Teil 1 stays open: the user chooses it.
    }
    return z;
}

QString teil1WaehlenHinweis()
{
    return QStringLiteral("Bitte wählen Sie unter \"Jahr der Gesellenprüfung 1\" das Jahr und mit "
                          "dem Kästchen daneben SOMMER oder WINTER des Prüfzeitraums, in dem die "
                          "Prüflinge Teil 1 abgelegt haben.");
}

// Returns the first problem found as text for the user, empty when the periods can be used. The
// order matters: the comparison and the folder test need both periods to be set.
QString zeitraumProblem(RunContext& context, const Zeitraeume& z, bool teil2)
{
    const QString p1 = z.periode1(), p2 = z.periode2();
    const QString ohne = QStringLiteral("Ohne gültigen Prüfzeitraum ist keine Übernahme möglich.");
    if (z.teil1Offen())
        return QStringLiteral("Der Prüfzeitraum Teil 1 ist nicht gewählt !") + kCrLf +
               teil1WaehlenHinweis() + kCrLf + ohne;
    // Periods compare correctly as text: the year first, then SO before WI.
    if (p2 <= p1)
        return QStringLiteral("Der Prüfzeitraum Teil 2 (") + p2 +
               QStringLiteral(") liegt nicht nach dem Prüfzeitraum Teil 1 (") + p1 +
               QStringLiteral(") !") + kCrLf +
               QStringLiteral("Teil 2 der Prüfung folgt auf Teil 1.") + kCrLf + ohne;
    // The part imported is captured next, in its period; the Teil-2 period of a Teil-1 import
    // may still lie ahead, and the start lays its folder down before it comes. The Teil-1
    // period of a Teil-2 import has passed: the new records carry it, and every load of them
    // reads its weighting, so it must be there before one row is written.
    const QString aktuell = ZEITRAUM().left(6);
    for (const auto& [teil, periode] : {std::pair{1, p1}, std::pair{2, p2}}) {
        // For a Teil 1 import in 2024WI with periods 2024WI and 2026SO, the first is looked up and
        // the second skipped, as "2026SO" sorts after "2024WI". A Teil 2 import looks up both.
        const bool gebraucht = teil2 || teil == 1 || periode <= aktuell;
        if (!gebraucht || QFileInfo::exists(tables::dataPath(context) + wichtungsTabelle(periode) +
                                            QStringLiteral(".DBF")))
            continue;
        return QStringLiteral("Für den Prüfzeitraum Teil ") + QString::number(teil) +
               QStringLiteral(" (") + periode +
               QStringLiteral(
                   ") gibt es im Datenpfad keinen Zeitraum-Ordner mit Wichtungstabelle ") +
               tables::dataPath(context) + wichtungsTabelle(periode) + QStringLiteral(".DBF !") +
               kCrLf +
               QStringLiteral("Legen Sie den Zeitraum in der Gruppen-Konfiguration an oder wählen "
                              "Sie einen anderen Zeitraum.") +
               kCrLf + ohne;
    }
    return {};
}

// Number of decimal digits: 99 gives floor(1.99) + 1 = 2, 100 gives 3. `n` must be above zero, as
// the logarithm has no finite value there; the callers test that first.
int stellen(long long n)
{
    return int(std::floor(std::log10(double(n)))) + 1;
}

void CsvImport::setup()
{
    felder = angeboteneFelder(context_);
    zusatz.clear();
    // A cancel request left from an earlier run would stop csvUmwandeln before its first record.
    abbruch.reset();
    nZahl = 0;
    txt105 = QStringLiteral("0");
    okAktiv = liste2Aktiv = false;
    datei.clear();
    automatisch = true;
    sle1 = QStringLiteral("1");
    sle5 = QStringLiteral("2");
    // Must come before the preset: with the mark still set, a Teil 2 import would carry the old
    // Teil 1 choice over.
    teil1Gewaehlt = false;
    vorgabeZeitraum();
}

// Presets both periods but keeps a Teil 1 period the user has chosen, as long as the import stays
// on Teil 2. Switching to Teil 1 drops that choice.
void CsvImport::vorgabeZeitraum(const QString& zeitraum)
{
    // Kept from before the preset overwrites it: the chosen Teil 1 period and the test whether
    // Teil 1 was open already are both taken from here.
    const Zeitraeume vorher = zeitraeume;
    zeitraeume = VORGABEZEITRAUM(zeitraum, teil2);
    if (!teil2) {
        teil1Gewaehlt = false; // the Teil-1 import's own period, preset as it always is
        teil1HinweisFaellig = false;
        return;
    }
    if (teil1Gewaehlt) {
        zeitraeume.jahr1 = vorher.jahr1;
        zeitraeume.winter1 = vorher.winter1;
    }
    // The hint falls due when Teil 1 becomes open, and stays due until it is shown. Once
    // teil1Hinweis has shown it, another preset with Teil 1 still open does not raise it again.
    teil1HinweisFaellig = zeitraeume.teil1Offen() && (teil1HinweisFaellig || !vorher.teil1Offen());
}

void CsvImport::teil1Hinweis(QWidget* owner)
{
    if (!teil1HinweisFaellig)
        return;
    // Cleared before the box opens, so a call arriving while it is shown does not bring up a
    // second one.
    teil1HinweisFaellig = false;
    context_.ui().information(
        owner, QStringLiteral("Prüfzeitraum Teil 1"),
        QStringLiteral(
            "Für den Import von Teil 2 ist der Prüfzeitraum Teil 1 noch nicht gewählt.") +
            kCrLf + teil1WaehlenHinweis());
}

void CsvImport::setTeil2(bool an)
{
    teil2 = an;
    // Resets the periods as well, so a period taken from a file name has to be set after this
    // call, as dateiLesen does.
    vorgabeZeitraum();
}

void CsvImport::setAutomatisch(bool an)
{
    automatisch = an;
    // Switching automatic numbering off empties the start number; on, it begins at 1 again.
    sle1 = an ? QStringLiteral("1") : QString();
}

void CsvImport::startNummerGeaendert(const QString& text)
{
    sle1 = text;
    // An empty txt103, before a file is read, counts as zero rows.
    nummernGetippt(sle1, sle5, txt103.toLongLong());
}

// Fits the start number to the rows just read so that start plus count stays within five digits,
// by moving it back by the count: start 99990 with 20 rows makes 100010, so it becomes 99970. The
// width follows from the sum, so start 1 with 9 rows gives 10 and two digits. A text that is no
// number counts as 0.
void nummernNachLesen(QString& start, QString& stellenText, long long anzahl)
{
    long long nr = start.toLongLong();
    if (nr + anzahl > 99999) {
        nr -= anzahl;
        start = QString::number(nr);
    }
    if (anzahl + nr > 0)
        stellenText = QString::number(stellen(anzahl + nr));
}

// The counterpart for a typed start number: it is capped at the highest value that fits instead of
// moved back, so 99990 with 20 rows becomes 99979. The cap makes the sum exactly 99999, hence
// width 5.
void nummernGetippt(QString& start, QString& stellenText, long long anzahl)
{
    long long nr = start.toLongLong();
    if (nr > 99999 - anzahl) {
        nr = 99999 - anzahl;
        start = QString::number(nr);
    }
    // With a sum of zero or less there is no digit count, and the width stays as it was.
    if (anzahl + nr > 0)
        stellenText = QString::number(stellen(anzahl + nr));
}

QString zeilenName(int zeile)
{
    return QStringLiteral("Zeile >") + QString::number(zeile) + QLatin1Char('<');
}

QString kodierungsZeilenText(const std::vector<std::pair<int, QString>>& zeilen)
{
    if (zeilen.empty())
        return {};
    QString out = QStringLiteral("Nicht eingelesen, der Text passt nicht zum Zeichensatz der "
                                 "Datei (Zeilen der Datei):");
    for (const auto& [zeile, befund] : zeilen)
        out += kCrLf + zeilenName(zeile) + QStringLiteral(": ") + befund;
    return out;
}

// Expects at least one number, which the caller tests. Long lists are cut so the box stays
// readable: 23 blank rows name the first 20 and end with "und 3 weitere".
QString leereZeilenText(const QList<int>& zeilen)
{
    constexpr int kGenannt = 20;
    QStringList nummern;
    for (int i = 0; i < zeilen.size() && i < kGenannt; ++i)
        nummern << QString::number(zeilen[i]);
    if (zeilen.size() > kGenannt)
        nummern << QStringLiteral("und ") + QString::number(zeilen.size() - kGenannt) +
                       QStringLiteral(" weitere");
    return (zeilen.size() == 1 ? QStringLiteral("Eine leere Zeile (ohne Inhalt oder nur aus "
                                                "Trennzeichen) wurde übersprungen: Zeile ")
                               : QString::number(zeilen.size()) +
                                     QStringLiteral(" leere Zeilen (ohne Inhalt oder nur aus "
                                                    "Trennzeichen) wurden übersprungen: Zeile ")) +
           nummern.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// Replaces the window's file, its rows and its links. It does not ask about unsaved links, so the
// caller does that first with linksFreigeben. True means that a header and at least one row were
// kept; rows left out are named to the user in boxes.
bool CsvImport::dateiLesen(QWidget* owner, const QString& pfad)
{
    if (pfad.isEmpty())
        return false;
    // Up to here nothing has been changed, so a wrong file type leaves the file in the window as
    // it was. From the next step on the old state is replaced, also when opening fails later.
    if (!pfad.endsWith(QLatin1String(".CSV"), Qt::CaseInsensitive)) {
        context_.ui().error(owner, QStringLiteral("Fehler"),
                            QStringLiteral("Falsche Datei ") + pfad);
        return false;
    }
    const QString name = QFileInfo(pfad).fileName().toUpper();
    // Tested one after the other: a name with a Teil and a period sets both.
    if (name.contains(QLatin1String("_T1")))
        setTeil2(false);
    else if (name.contains(QLatin1String("_T2")))
        setTeil2(true);
    // Comes after the Teil, because setTeil2 presets the periods anew and would overwrite this
    // one. "KFZ_T1_2024SO.CSV" gives the six characters from "20" on: "2024SO".
    if (name.contains(QLatin1String("_20")) &&
        (name.contains(QLatin1String("SO")) || name.contains(QLatin1String("WI"))))
        vorgabeZeitraum(name.mid(name.indexOf(QLatin1String("_20")) + 1, 6));
    datei = pfad;
    const QString ordner = PFADNAME(pfad);
    context_.settings().ImExportPath = ordner;
    SAVEREG_EINZELWERT(context_, owner, QStringLiteral("HKCU"), QString(),
                       QStringLiteral("ImExportPath"), ordner);

    spalten.clear();
    zeilen.clear();
    zeilenNr.clear();
    leereZeilen.clear();
    kodierungsZeilen.clear();
    // The links went with the columns; nothing of them is left to save.
    geaendert = false;
    nZahl = 0;
    txt105.clear();
    // An empty txt104 means that no mapping file is in use: nachStrukturAngebot then offers
    // automatic linking, and strukturVorschlag builds its name from the CSV file.
    txt104.clear();
    txt102.clear();
    txt103.clear();
    deleteAktiv = liste2Aktiv = okAktiv = strucOeffnenAktiv = strucSpeichernAktiv = false;
    felderAktiv = false;
    liste1Neu = true;

    // Read-only and shared: a file that is read-only or open in a spreadsheet is still read, and
    // so is a stream: the reader stops at its limits.
    std::unique_ptr<QFile> f = BIN_OPEN(context_, owner, pfad, false, Stream::Read);
    if (!f)
        return false;
    // Refuses a large file before it is read. The same cap goes to the reader, for a source that
    // delivers more than its size told; a file of exactly the cap passes both tests.
    if (f->size() > kMaxDateiBytes) {
        zuGrossMelden(context_, owner);
        return false;
    }
    // The constructor reads all bytes and settles the encoding, so the UTF-16 test can follow at
    // once. The device is not used after that.
    CsvLeser leser(*f, oem, kMaxDateiBytes);
    if (leser.utf16OhneMarke()) {
        context_.ui().information(owner, kCsvBox, utf16OhneMarkeText() + kCrLf + kAbbruch);
        return false;
    }
    QString satz;
    // Counts every record, the header and the skipped ones too, so i + 1 is the record's place in
    // the file. A quoted field with line ends inside is still one record.
    for (qsizetype i = 0;; ++i) {
        const int grenze = i == 0 ? kKopfLaenge : kZeilenLaenge;
        if (!leser.naechster(satz, grenze))
            break;
        // Taken as a row, this one character would be a single part and set off the column count
        // box in a file of several columns.
        if (satz == QStringLiteral("\x1a"))
            break; // the end-of-file mark of DOS editors
        // naechster returns true for an overlong record as well, with only its beginning in
        // `satz`; it has to be caught before the text is cut into fields.
        if (leser.zuLang()) {
            context_.ui().information(owner, kCsvBox,
                                      QStringLiteral("Die Zeile ") + QString::number(i + 1) +
                                          QStringLiteral(" ist länger als ") +
                                          QString::number(grenze) + QStringLiteral(" Zeichen !") +
                                          kCrLf + kAbbruch);
            break;
        }
        if (i == 0) {
            // Upper case because the offered field names are upper case and gleichnamige and
            // PSHFELDER compare exactly.
            const QStringList teile = csvTeile(satz.toUpper());
            for (int k = 0; k < teile.size(); ++k)
                spalten.push_back({zwei(k + 1), teile[k], {}, {}});
            txt102 = QString::number(spalten.size());
            continue;
        }
        const QStringList teile = csvTeile(satz);
        // A blank row, or one of separators only, holds no candidate: it is skipped and named,
        // and the rows after it are read.
        if (std::all_of(teile.cbegin(), teile.cend(),
                        [](const QString& t) { return t.trimmed().isEmpty(); })) {
            leereZeilen << int(i + 1);
            continue;
        }
        // Follows the blank-row test, since an empty record gives one empty part and would
        // otherwise end the reading here. The rows kept so far stay.
        if (teile.size() != qsizetype(spalten.size())) {
            context_.ui().information(
                owner, kCsvBox,
                QStringLiteral("Die Spaltenzahl des Headers (") + QString::number(spalten.size()) +
                    QStringLiteral(") ist ungleich der der Datensätze (") +
                    QString::number(teile.size()) + QStringLiteral(") !") + kCrLf + kAbbruch);
            break;
        }
        // A row whose text does not fit the file's encoding stays out, named with it.
        if (const QString b = leser.kodierungsBefund(satz); !b.isEmpty()) {
            // Data rows alone come to this check; the header was taken as read.
            kodierungsZeilen.emplace_back(int(i + 1), b);
            continue;
        }
        // Both lists grow together: zeilenNr[k] is the place in the file of zeilen[k]. With a
        // blank third record, the second row kept has number 4.
        zeilen.push_back(teile);
        zeilenNr.push_back(int(i + 1));
    }
    // Closes the file before the boxes below wait for the user; the records are already in memory.
    f.reset();
    // The reader reports this only after naechster has gone through the bytes up to the cap, so it
    // cannot be tested before the loop.
    if (leser.zuGross()) {
        // A file that grew past the cap while it was read is refused whole.
        spalten.clear();
        zeilen.clear();
        zeilenNr.clear();
        txt102.clear();
        zuGrossMelden(context_, owner);
        return false;
    }
    // The count of rows kept, not of rows in the file; csvUmwandeln takes it as its upper limit.
    txt103 = QString::number(zeilen.size());
    if (!leereZeilen.isEmpty())
        context_.ui().information(owner, kCsvBox, leereZeilenText(leereZeilen));
    if (!kodierungsZeilen.empty())
        context_.ui().information(owner, kCsvBox, kodierungsZeilenText(kodierungsZeilen));

    nummernNachLesen(sle1, sle5, qsizetype(zeilen.size()));
    dateiZeigenAktiv = true;

    if (spalten.empty() || zeilen.empty()) {
        context_.ui().information(
            owner, kCsvBox,
            QStringLiteral("Keinen gültigen Datensatz in der CSV-Datei gefunden !\r\n"
                           "Der Vorgang wird abgebrochen."));
        return false;
    }
    liste2Aktiv = true;
    return true;
}

// Counts columns, not names: the inner loop ends at the first match, so a column counts once,
// while two columns of the same name count twice.
int CsvImport::gleichnamige() const
{
    int n = 0;
    for (const CsvSpalte& s : spalten)
        for (const CsvFeld& f : felder)
            if (f.name == s.name) {
                ++n;
                break;
            }
    return n;
}

void CsvImport::nachStrukturAngebot(QWidget* owner)
{
    const int n = gleichnamige();
    felderAktiv = false;
    // Offered from three matching columns on, and only while no mapping file is in use.
    if (n > 2 && txt104.isEmpty()) {
        context_.ui().information(
            owner, QStringLiteral("Gleichnamige Spalten"),
            QStringLiteral("In der CSV-Datei und in der Datenbank sind ") + QString::number(n) +
                QStringLiteral(" Spalten gleichnamig.") + kCrLf +
                QStringLiteral("Diese können per Button 'automatische Verknüpfung' automatisch "
                               "verlinkt werden, wenn Sie noch keine Strukturdatei "
                               "angelegt haben."));
        felderAktiv = true;
    }
    strucOeffnenAktiv = true;
}

int CsvImport::linkZahl() const
{
    return nZahl;
}

// Decides whether first names can be joined to the surname. csvUmwandeln takes them from the
// column right after the one linked to NAME, so a VORNAME column elsewhere does not qualify.
void CsvImport::namensRegel()
{
    int name = -1, vorname = -1;
    for (size_t i = 0; i < spalten.size(); ++i) {
        if (name < 0 && spalten[i].feldName == QLatin1String("NAME"))
            name = int(i);
        if (vorname < 0 && spalten[i].name.trimmed() == QLatin1String("VORNAME"))
            vorname = int(i);
    }
    // The test for name >= 0 is needed: without a link to NAME, name is -1 and a VORNAME column at
    // index 0 would satisfy the second condition.
    namenFuegenAktiv = name >= 0 && vorname == name + 1;
}

void CsvImport::doppelklick(QWidget* owner, bool links, int spalte, int feld)
{
    if (links ? spalten.empty() : felder.empty())
        return;
    // A negative index stands for a click beside the entries of the list that was clicked; the
    // other list's index is checked in VERBINDEN.
    if ((links ? spalte : feld) < 0) {
        context_.ui().information(owner, QStringLiteral("Hinweis"),
                                  QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
    } else {
        VERBINDEN(owner, spalte, feld);
    }
    okAktiv = nZahl > 0;
    namensRegel();
    // txt105 still holds the count from before the click, so a difference means that a link was
    // made or dropped. It may be overwritten only after this comparison.
    if (QString::number(nZahl) != txt105)
        strucSpeichernAktiv = true;
    txt105 = QString::number(nZahl);
    deleteAktiv = nZahl > 1;
}

// Works as a switch: a linked column is released whatever field is selected, an unlinked one gets
// the selected field. The early returns leave count and marks untouched.
void CsvImport::VERBINDEN(QWidget* owner, int spalte, int feld)
{
    if (spalte < 0 || spalte >= int(spalten.size()))
        return;
    CsvSpalte& s = spalten[size_t(spalte)];
    if (!s.verknuepft()) {
        if (feld < 0 || feld >= int(felder.size())) {
            // Leaves the unsaved-changes mark as it was, so closing still asks for earlier links.
            context_.ui().information(
                owner, QStringLiteral("Hinweis"),
                QStringLiteral("Bitte erst im rechten ListView ein XBase-Feld "
                               "selektieren !"));
            return;
        }
        const CsvFeld& f = felder[size_t(feld)];
        // A field takes its value from one column, so a field that is already linked is refused
        // rather than moved.
        for (const CsvSpalte& andere : spalten)
            if (andere.feldNr == f.nr) {
                context_.ui().information(
                    owner, QStringLiteral("Hinweis"),
                    QStringLiteral("Das Feld ") + f.nr + QLatin1Char(' ') + f.name +
                        QStringLiteral(" der XBase-Tabelle ist bereits verknüpft !"));
                return;
            }
        s.feldNr = f.nr;
        s.feldName = f.name;
        ++nZahl;
    } else {
        loesen(s);
        --nZahl;
    }
    geaendert = true;
    liste1Neu = true;
    sichtbar = spalte;
}

// Rebuilds all links by equal names; links made by hand are dropped, also where no field of the
// column's name exists. When linksFreigeben has already asked, its answer counts and no second
// question follows.
void CsvImport::PSHFELDER(QWidget* owner)
{
    bool gefragt = false;
    if (!linksFreigeben(owner, LinkSchritt::Automatisch, &gefragt))
        return;
    felderAktiv = false;
    // "Ja" replaces the links shown: Return keeps them where there are any.
    const bool verknuepft = std::any_of(spalten.begin(), spalten.end(),
                                        [](const CsvSpalte& s) { return s.verknuepft(); });
    if (!gefragt && !wirklich(context_, owner,
                              QStringLiteral("Verknüpfungs-Button für alle gleichnamigen Spalten"),
                              verknuepft ? ui::Reply::No : ui::Reply::Yes))
        return;
    nZahl = 0;
    for (CsvSpalte& s : spalten) {
        // Compared after relinking, so a column that ends up with the field it had before does not
        // count as a change.
        const QString vorher = s.feldNr;
        loesen(s);
        for (const CsvFeld& f : felder)
            if (f.name == s.name) {
                s.feldNr = f.nr;
                s.feldName = f.name;
                ++nZahl;
                break;
            }
        // Links made here are the user's input as much as links made by hand.
        if (s.feldNr != vorher)
            geaendert = true;
    }
    txt105 = QString::number(nZahl);
    liste1Neu = true;
    if (nZahl > 0)
        strucSpeichernAktiv = okAktiv = deleteAktiv = true;
    namensRegel();
}

void CsvImport::PSHDELETE(QWidget* owner)
{
    bool gefragt = false;
    if (!linksFreigeben(owner, LinkSchritt::Reset, &gefragt))
        return;
    deleteAktiv = false;
    if (!gefragt &&
        !wirklich(context_, owner, QStringLiteral("Lösch-Button für alle Spalten-Verknüpfungen"),
                  ui::Reply::No))
        return;
    for (CsvSpalte& s : spalten) {
        if (s.verknuepft())
            geaendert = true; // dropping saved links changes the structure
        loesen(s);
    }
    // Overrides the mark set in the loop: the links were either saved or given up in the question.
    // Without a question they were saved links, and the mark stays so that closing asks.
    if (gefragt)
        geaendert = false; // dropping the unsaved ones was decided by the question
    nZahl = 0;
    txt105.clear();
    liste1Neu = true;
    okAktiv = false;
}

// Tells whether the links may be dropped. Without unsaved changes it is true at once; "Nein" gives
// true, "Abbrechen" false, and "Ja" depends on the saving. `gefragt` may be null and reports
// whether the question was shown.
bool CsvImport::linksFreigeben(QWidget* owner, LinkSchritt schritt, bool* gefragt)
{
    if (gefragt)
        *gefragt = false;
    if (!geaendert)
        return true;
    if (gefragt)
        *gefragt = true;
    QString frage = QStringLiteral("Sie haben die Verknüpfungsstruktur geändert aber noch nicht "
                                   "gespeichert.\r\nMöchten Sie diese jetzt abspeichern");
    if (schritt == LinkSchritt::Schliessen) {
        frage += QStringLiteral(" ?\r\n\r\nHinweis: Bei Abbrechen bleibt das Fenster offen.");
    } else {
        // The last text also serves any step not named before it, so a new LinkSchritt needs its
        // own branch here.
        const char* was = schritt == LinkSchritt::AndereDatei ? "eine andere CSV-Datei gewählt wird"
                          : schritt == LinkSchritt::Strukturdatei
                              ? "die Verknüpfungen einer Strukturdatei übernommen werden"
                          : schritt == LinkSchritt::Automatisch
                              ? "die gleichnamigen Spalten automatisch verknüpft werden"
                              : "alle Verknüpfungen zurückgesetzt werden";
        frage += QStringLiteral(", bevor ") + QString::fromUtf8(was) +
                 QStringLiteral(" ?\r\n\r\nHinweis: Bei Abbrechen bleiben die Verknüpfungen "
                                "erhalten.");
    }
    const ui::Reply r = context_.ui().box(owner, ui::Kind::Question, QStringLiteral("Anfrage"),
                                          frage, ui::Buttons::YesNoCancel, ui::Reply::Yes);
    // geaendert stays set here; the step that then drops or replaces the links settles it.
    if (r == ui::Reply::No)
        return true;
    if (r != ui::Reply::Yes)
        return false;
    strukturSpeichernUnter(owner);
    // strukturSpeichern clears the mark only after a successful write. An empty path or a failed
    // write therefore gives false, and the links stay.
    return !geaendert;
}

QString CsvImport::strukturOrdner() const
{
    return tables::dataPath(context_) + QStringLiteral("Struktur/");
}

void CsvImport::strukturSpeichernUnter(QWidget* owner)
{
    const QString pfad = context_.ui().saveFileName(
        owner, QStringLiteral("Struktur speichern"), strukturOrdner() + strukturVorschlag(),
        QStringLiteral("*.STU (*.STU);;Alle Dateien (*.*)"));
    strukturSpeichern(owner, pfad);
}

// The mapping file in use comes first, then a name built from the CSV file, then the fixed one.
QString CsvImport::strukturVorschlag() const
{
    if (!txt104.isEmpty())
        return txt104;
    const QString name = STRUKDATEINAME(datei);
    return name.isEmpty() ? QStringLiteral("StrukturCSV.STU") : name;
}

void CsvImport::strukturSpeichern(QWidget* owner, const QString& pfad)
{
    if (pfad.isEmpty())
        return;
    strucSpeichernAktiv = false;
    QString text;
    // One line per linked column, its number and the field's: column 3 linked to field 7 gives
    // "03;07". Unlinked columns are left out, and strukturOeffnen finds both again by number.
    for (const CsvSpalte& s : spalten)
        if (s.verknuepft())
            text += s.nr + QLatin1Char(';') + s.feldNr + kCrLf;
    // The data path's folder of mapping files is open to every user of the data folder; one
    // elsewhere gets its mode as the folder it is made in gives (ausgabeWieSeinOrdner).
    ausgabeOrdnerAnlegen(context_, QFileInfo(pfad).absolutePath());
    // A failed write tells its own box, naming the file and why.
    const bool ok = WRITE_STREAM(context_, owner, text, pfad, true, true);
    if (ok)
        context_.ui().information(owner, QStringLiteral("Struktur schreiben"),
                                  QStringLiteral("die Strukturdatei wurde geschrieben !"));
    // A failed write keeps the mark: the links are still not saved anywhere.
    if (ok)
        geaendert = false;
}

// Replaces the links by those of a mapping file, without asking about unsaved ones; that is up to
// linksFreigeben beforehand. Reading ends at the first empty line.
void CsvImport::strukturOeffnen(QWidget* owner, const QString& pfad)
{
    if (pfad.isEmpty())
        return;
    if (!pfad.endsWith(QLatin1String(".STU"), Qt::CaseInsensitive)) {
        context_.ui().error(owner, QStringLiteral("Fehler"),
                            QStringLiteral("Falsche Datei ") + pfad);
        return;
    }
    txt104 = QFileInfo(pfad).fileName();
    if (txt104.contains(QLatin1String("_T1")))
        setTeil2(false);
    else if (txt104.contains(QLatin1String("_T2")))
        setTeil2(true);
    std::unique_ptr<QFile> f = BIN_OPEN(context_, owner, pfad, false);
    if (!f)
        return;
    const QByteArray bytes = f->readAll();
    f.reset();
    const QStringList zeilenListe = csvSaetze(fromAnsi(bytes));
    // The file's links replace the window's: the count and "bereits verknüpft" stay true, and
    // the window shows what a saved file holds.
    for (CsvSpalte& s : spalten)
        loesen(s);
    geaendert = false;
    int zahl = 0;
    bool fehler = false;
    for (const QString& z : zeilenListe) {
        if (z.isEmpty())
            break;
        const QStringList teile = z.left(100).split(QLatin1Char(';'));
        if (teile.size() < 2)
            continue;
        bool okF = false, okC = false;
        const int feld = teile[1].trimmed().toInt(&okF);
        const int spalte = teile[0].trimmed().toInt(&okC);
        // Lines without two usable numbers, or with a field number outside the offered list, are
        // skipped and the rest still applies. A column number beyond the CSV file's columns, such
        // as "12;07" for ten columns, rejects the whole mapping instead.
        if (!okF || feld < 1 || feld > int(felder.size()) || !okC || spalte < 1)
            continue;
        if (spalte > int(spalten.size())) {
            context_.ui().information(
                owner, QStringLiteral("Fehler"),
                QStringLiteral("Die Struktur (Spaltenzahl) passt nicht zu den "
                               "CSV-Daten!"));
            fehler = true;
            break;
        }
        CsvSpalte& s = spalten[size_t(spalte - 1)];
        s.feldNr = teile[1];
        // The name comes from the current list by position, field 7 from index 6; the mapping file
        // itself holds no names.
        s.feldName = felder[size_t(feld - 1)].name;
        ++zahl;
    }
    if (fehler) {
        nZahl = 0;
        // Without columns VERBINDEN has nothing to link, so a CSV file must be read again first.
        spalten.clear();
        liste1Neu = true;
    } else {
        nZahl = zahl;
        txt105 = QString::number(nZahl);
        deleteAktiv = nZahl > 1;
        liste1Neu = true;
        if (nZahl > 0)
            okAktiv = true;
        namensRegel();
    }
    strucSpeichernAktiv = false;
}

// Switching on does not bring back the state from before: the linking and mapping file actions
// stay off until other steps turn them on, such as nachStrukturAngebot for opening a mapping file.
void CsvImport::controlSet(bool an)
{
    gesperrt = !an;
    if (!an) {
        okAktiv = dateiZeigenAktiv = felderAktiv = deleteAktiv = false;
        strucOeffnenAktiv = strucSpeichernAktiv = protAktiv = false;
        return;
    }
    namensRegel();
    okAktiv = dateiZeigenAktiv = protAktiv = true;
    felderAktiv = deleteAktiv = strucOeffnenAktiv = strucSpeichernAktiv = false;
}

} // namespace edk::imports
