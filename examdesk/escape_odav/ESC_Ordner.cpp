/*
 * Backs the exchange folder handling and the start of a run: it checks that the tables and their
 * working copies are there, lets the user choose the folder, and derives digit counts, start
 * numbers and seasons from plain values. Table reading turns each live record into a PhSatz held
 * in memory, so the table can be closed before the data is used. The protocol helper fixes the
 * file path and writes the heading. Folder strings are joined directly with file names, so they
 * must end with a separator, which FOLDER ensures for a new choice.
 */
#include "examdesk/escape_odav/ESC_Ordner.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/Zeichensatzwahl.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Engine.h"
#include "platform/ui/ui.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace edk::escape
{

bool istTeil2Art(const QString& art)
{
    return art.contains(QLatin1String("GESELLE"), Qt::CaseInsensitive);
}

const QStringList& escapeDateien()
{
    // Built once on first use; the returned reference stays valid for the rest of the program.
    static const QStringList namen = {
        QStringLiteral("PHLLROLL.DBF"), QStringLiteral("PHADRESS.DBF"),
        QStringLiteral("PHBETRIE.DBF"), QStringLiteral("PHLLROLL.FPT"),
        QStringLiteral("PHADRESS.FPT"), QStringLiteral("PHBETRIE.FPT"),
        QStringLiteral("PHPRBETE.DBF"), QStringLiteral("PHPRTEIL.DBF"),
        QStringLiteral("PHPRNIED.DBF"), QStringLiteral("PHPRBETE.FPT"),
        QStringLiteral("PHPRTEIL.FPT"), QStringLiteral("PHPRNIED.FPT")};
    return namen;
}

QStringList fehlendeDateien(const QString& ordner, const QStringList& namen)
{
    QStringList fehlt;
    // Missing names keep the order of the list passed in; an empty result means the set is
    // complete.
    for (const QString& n : namen)
        if (!QFileInfo::exists(ordner + n))
            fehlt << n;
    return fehlt;
}

QString arbeitskopie(const QString& name)
{
    // PHLLROLL.DBF becomes PZLLROLL.DBF, so the copy sits beside its source without replacing it.
    return QStringLiteral("PZ") + name.mid(2);
}

bool kopienUnveraendert(const QString& ordner, const QStringList& namen)
{
    for (const QString& n : namen) {
        QFile kopie(ordner + arbeitskopie(n));
        // A copy that does not exist has nothing to lose and does not count against the answer.
        if (!kopie.exists())
            continue;
        QFile quelle(ordner + n);
        // A file that cannot be opened counts as changed, since equality cannot be shown.
        // Comparing sizes first also lets the loop below stop at the end of the copy without
        // overlooking a longer source.
        if (!kopie.open(QIODevice::ReadOnly) || !quelle.open(QIODevice::ReadOnly) ||
            kopie.size() != quelle.size())
            return false;
        // Compares in blocks of 65536 bytes, so large tables are never held in memory whole.
        while (!kopie.atEnd())
            if (kopie.read(1 << 16) != quelle.read(1 << 16))
                return false;
    }
    return true;
}

QString FOLDER(RunContext& context, QWidget* owner, const QString& caption, const QString& aktuell,
               bool neuerOrdner)
{
    // Without a folder the dialog opens in the user's home (ui::dialogStartFolder); cancelled, the
    // folder stays as it was.
    const QString start = aktuell;
    QString gewaehlt = context.ui().folder(owner, caption, start, neuerOrdner);
    // Blanks go before the empty test, so an answer of blanks alone is treated like a cancelled
    // dialog.
    while (gewaehlt.endsWith(QLatin1Char(' ')))
        gewaehlt.chop(1);
    if (gewaehlt.isEmpty())
        return start;
    if (!gewaehlt.endsWith(QLatin1Char('/')) && !gewaehlt.endsWith(QLatin1Char('\\')))
        gewaehlt += QLatin1Char('/');
    context.settings().ImExportPath = gewaehlt;
    // The run's setting above is updated in either case; only a real change reaches the stored
    // settings.
    if (gewaehlt != start)
        SAVEREG_EINZELWERT(context, owner, QStringLiteral("HKCU"), QString(),
                           QStringLiteral("ImExportPath"), gewaehlt);
    return gewaehlt;
}

int stellen(long long x)
{
    int n = 1;
    // Each division by ten that still leaves a digit adds one: 1000 goes through 100 and 10 to 1,
    // giving 4.
    for (; x >= 10; x /= 10)
        ++n;
    return n;
}

int startBegrenzt(int start, int anzahl)
{
    // With start 99950 and 100 records the result is 99899, so the last number given is 99998.
    return start > 99999 - anzahl ? 99999 - anzahl : start;
}

QString mitNullen(long long n, int breite)
{
    return QString::number(n).rightJustified(breite, QLatin1Char('0'));
}

SaisonArt saisonArt(const QString& periode, QString* vorschlag)
{
    const QString p = periode.trimmed().toUpper();
    // Tested first, so a text naming a known season needs no conversion whatever else it contains.
    if (p.contains(QLatin1String("SOMMER")) || p.contains(QLatin1String("WINTER")))
        return SaisonArt::Passt;
    if (!p.contains(QStringLiteral("FRÜHJAHR")) && !p.contains(QLatin1String("HERBST")))
        return SaisonArt::Unbrauchbar;
    // The suggestion is written only for a convertible season; in the other cases the caller's
    // string stays untouched.
    if (vorschlag)
        *vorschlag = p.startsWith(QLatin1String("HERBST")) ? QStringLiteral("WINTER")
                                                           : QStringLiteral("SOMMER");
    return SaisonArt::Umwandeln;
}

QString escZeitraum(const QString& jahr, const QString& periode)
{
    return jahr.trimmed() + periode.trimmed().left(2).toUpper();
}

namespace
{
QString zahlText(double v, int dezimalen)
{
    // Whole numbers carry no decimal point, so 7.0 gives "7"; the bound keeps the cast within the
    // range of qint64.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    // At least one decimal is always printed, so stripping zeros stops at the point: 12.50 becomes
    // "12.5", and 0.001 with two decimals becomes "0".
    QString s = QString::number(v, 'f', dezimalen > 0 ? dezimalen : 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}
} // namespace

bool phLesen(RunContext& context, const QString& datei, std::vector<PhSatz>& saetze, QString* warum)
{
    // Cleared first, so a false result with an empty reason means the table could not be opened.
    if (warum)
        warum->clear();
    saetze.clear();
    std::unique_ptr<tables::Db> db = context.engine().open(datei, tables::Share::Shared, true);
    if (!db || !db->isOpen())
        return false;
    const tables::Structure s = db->structure();
    const uint32_t n = db->recordCount();
    saetze.reserve(n);
    // A table without a code-page mark names none: its texts are weighed while they are read.
    const bool unmarkiert = dbfOhneZeichensatz(datei, db->codePage());
    Zeichensatzwahl wahl(db->codePage());
    for (uint32_t r = 1; r <= n; ++r) {
        // A record that cannot be read is no record left out: nothing of the table counts.
        if (!db->goTo(r)) {
            // The reason is taken while the table is still open and standing on the failed record.
            if (warum)
                *warum = tables::satzNichtLesbarText(*db, r);
            saetze.clear();
            return false;
        }
        if (db->deleted())
            continue;
        PhSatz satz;
        for (const tables::StructField& f : s) {
            // Keys are stored in upper case and the hashes compare exactly, so lookups must use
            // upper-case field names.
            const QString name = f.name.toUpper();
            switch (f.type) {
            case 'N':
            case 'F':
            case 'I':
            case 'B':
            case 'Y': {
                const double v = db->num(f.name);
                satz.zahl.insert(name, v);
                satz.text.insert(name, zahlText(v, f.decimals));
                break;
            }
            case 'D':
                // Dates go into their own two hashes, so t() returns an empty text for a date
                // field.
                satz.datum.insert(name, db->date(f.name));
                satz.datumText.insert(name, db->storedText(f.name));
                break;
            case 'C': {
                const QString roh = db->str(f.name);
                satz.roh.insert(name, roh);
                satz.text.insert(name, roh.trimmed());
                if (unmarkiert)
                    wahl.gelesen(roh);
                break;
            }
            default:
                break; // memos and other kinds are not used
            }
        }
        saetze.push_back(std::move(satz));
    }
    db->closeUnchanged();
    // The second pass has to wait until all records are read, because each text is judged against
    // the weighing of the whole table.
    if (unmarkiert)
        for (PhSatz& satz : saetze)
            for (auto it = satz.roh.cbegin(); it != satz.roh.cend(); ++it)
                if (const QString b = wahl.befundGelesen(it.value()); !b.isEmpty())
                    satz.zeichensatz.insert(it.key(), b);
    return true;
}

bool escProtokollAnlegen(RunContext& context, QWidget* owner, const EscProtokollKopf& k,
                         QString& pfad)
{
    const QString crLf = QStringLiteral("\r\n");
    const QDateTime start = jetzt();
    // File name and heading use the same captured moment, so they cannot disagree when the clock
    // moves on between them.
    pfad = context.tempFolder() + QStringLiteral("Prot_ESCAPE_") + k.kennung + QLatin1Char('_') +
           start.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".TXT");
    const QString kopf = k.titel + crLf + DTOC(start.date()) + QStringLiteral(" Zeit:") +
                         start.time().toString(QStringLiteral("hh:mm:ss")) + crLf +
                         QStringLiteral("Prüfkreis: ") + k.kreis.trimmed() +
                         QStringLiteral("   Prüfart: ") + k.art.trimmed() +
                         QStringLiteral("   Zeitraum: ") + k.jahr.trimmed() + QLatin1Char(' ') +
                         k.periode.trimmed() + crLf + crLf;
    // A failed write tells its own box, naming the file and why.
    return WRITE_STREAM(context, owner, protokollAnsi(kopf), pfad, true, true);
}

} // namespace edk::escape
