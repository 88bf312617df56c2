/*
 * Renumbers the records that belong to one person, so that they share a core number and a time
 * index stem and each points to the record before it. setup follows the chain from a given record
 * and keeps a row per readable record in zeilen_; pruefen tests the limits, and schreiben writes
 * the fields back in row order. setup has to run first, since schreiben takes the record numbers
 * and their order from those rows and does nothing unless stand_ is Gefuellt. The free functions
 * supply the suggested core and the question's text.
 */
#include "examdesk/tools/Personalnummer.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Kastenliste.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QFileInfo>

namespace edk::tools
{

namespace
{

// The comparison is case-sensitive, and an empty number is turned away before its first character
// is read.
bool quellBuchstabe(const QString& persnr)
{
    return !persnr.isEmpty() && QStringLiteral("FCDOX").contains(persnr.at(0));
}

// The number continues its source letter with the AVNR.
bool traegtAvnr(const QString& persnr, const QString& avnr)
{
    return quellBuchstabe(persnr) && persnr.mid(1, avnr.size()) == avnr;
}

} // namespace

// The first rule that fits wins: the AVNR if asked for or already in the number; then, only with
// alleRegeln, what stands between the source letter and a four-character tail that begins with an
// underscore; else the number unchanged. With a different AVNR, D0000000012_000 has 15 characters
// and its underscore at index 11, so mid(1, 10) gives 0000000012.
QString kernVorschlag(const QString& persnr, const QString& avnr, bool avnrUebernehmen,
                      bool alleRegeln)
{
    if (avnrUebernehmen || traegtAvnr(persnr, avnr))
        return avnr;
    if (alleRegeln && quellBuchstabe(persnr) && persnr.size() >= 5 &&
        persnr.at(persnr.size() - 4) == QLatin1Char('_'))
        return persnr.mid(1, persnr.size() - 5);
    return persnr;
}

// With nurZeitindex the core is left out of the question, because schreiben then leaves PERSNR
// alone.
QString bestaetigungsText(const QString& kern, bool nurZeitindex)
{
    QString text = QStringLiteral("Soll aus dem gewählten Datensatz ");
    if (!nurZeitindex)
        text += QStringLiteral("die Personalnummer\r\n") + kern +
                QStringLiteral("\r\nmit zusätzlichem Praefix 'F' und Suffix '_00n'  und");
    return text +
           QStringLiteral(" der Timestring in alle Datensätze des Prüflings übernommen werden ?");
}

// Can be called again for another record: what the last call gathered is emptied first, and each
// way out sets stand_.
void PersnrModell::setup(RunContext& context, QWidget* owner, uint32_t recno)
{
    zeilen_.clear();
    titel_.clear();
    vorbelegung_.clear();
    abweichend_ = false;
    const tables::FolgenErgebnis chain = tables::FOLGENUMMER(context, owner, false, recno);
    if (chain.folge.empty()) {
        stand_ = Stand::KeinEintrag;
        // A placeholder with record number 0; schreiben leaves it alone because stand_ is not
        // Gefuellt.
        zeilen_ << QStringList{{}, {}, {}, {}, {}, {}, QStringLiteral("0"), QStringLiteral("0"),
                               {}};
        return;
    }
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG"))) {
        stand_ = Stand::NichtGeoeffnet;
        return;
    }
    tables::Db& db = *context.runTables().SERVER_PRUEFUNG;
    for (const tables::FolgeGlied& g : chain.folge) {
        // A link without a readable record gets no row, so the later numbering counts rows, not
        // links.
        if (g.recno == 0 || !db.goTo(g.recno))
            continue;
        const QString name = db.str(QStringLiteral("NAME")).trimmed();
        const QString avnr = db.str(QStringLiteral("AVNR")).trimmed();
        const QString persnr = db.str(QStringLiteral("PERSNR")).trimmed();
        const QString tindex = db.str(QStringLiteral("TINDEX"));
        if (zeilen_.isEmpty()) {
            titel_ = QStringLiteral("Änderung der Personalnummer für ") + name;
            vorbelegung_ = kernVorschlag(persnr, avnr, false, false);
        }
        // schreiben picks values out of a row by the PS_ positions, so the order here must agree
        // with them.
        zeilen_ << QStringList{name,
                               avnr,
                               persnr,
                               db.str(QStringLiteral("JAHR")),
                               db.str(QStringLiteral("JAHR_G")),
                               db.str(QStringLiteral("WH")).trimmed().right(1),
                               QString::number(g.recno),
                               QString::number(long(db.num(QStringLiteral("VRECNO")))),
                               tindex};
        if (tindex.trimmed() != g.tindex.trimmed())
            abweichend_ = true;
    }
    db.closeUnchanged();
    stand_ = Stand::Gefuellt;
}

// An empty result lets the write go ahead. The row limit holds in both modes, as the time index is
// numbered by row in either. A core of 10 characters takes 15 in PERSNR.
QString PersnrModell::pruefen(const QString& kern, bool nurZeitindex) const
{
    if (zeilen_.size() > kMaxZeilen)
        return QStringLiteral("Es können höchstens %1 Datensätze einer Person nummeriert "
                              "werden; es wurde nichts geschrieben.")
            .arg(kMaxZeilen);
    // "F" + core + "_000" must fit the field.
    if (!nurZeitindex && 1 + kern.size() + 4 > kPersnrLaenge)
        return QStringLiteral("Die Personalnummer darf höchstens %1 Zeichen lang sein; es wurde "
                              "nichts geschrieben.")
            .arg(kPersnrLaenge - 5);
    return {};
}

PersnrModell::Ergebnis PersnrModell::schreiben(RunContext& context, QWidget* owner,
                                               const QString& kern, bool nurZeitindex)
{
    Ergebnis result;
    // Both tests are needed: the placeholder row makes the list non-empty, and Gefuellt is also
    // set when no link could be read.
    if (zeilen_.isEmpty() || stand_ != Stand::Gefuellt)
        return result;
    if (const QString why = pruefen(kern, nurZeitindex); !why.isEmpty()) {
        context.ui().error(owner, QStringLiteral("Fehler"), why);
        return result;
    }
    // The run's own table: the waits and questions of its locks let other windows (the pick
    // list) open and close the table's shared slot.
    const std::unique_ptr<tables::Db> eigen = tables::openOwn(context, QStringLiteral("PRUEFUNG"));
    if (!eigen)
        return result;
    result.geoeffnet = true;
    tables::Db& db = *eigen;
    const QString intind =
        tables::dataPath(context) + QStringLiteral("INTIND") + tables::indexExtension(context);
    if (QFileInfo::exists(intind))
        db.attachIndex(intind);

    // The first row with a time index supplies the stem for the whole chain.
    QString basis;
    for (const QStringList& z : std::as_const(zeilen_))
        if (!z[PS_TINDEX].trimmed().isEmpty()) {
            basis = z[PS_TINDEX];
            break;
        }
    // Without any time index the records still need one common stem: made from the first.
    if (basis.trimmed().isEmpty() && db.goTo(zeilen_.first()[PS_RECNO].toUInt()))
        basis = tables::neuerZeitindex(db.date(QStringLiteral("DATUM")),
                                       zeilen_.first()[PS_RECNO].toUInt(), jetzt().time());
    // Each row adds an underscore and two digits to these 22 characters, 25 in all for a full
    // stem.
    const QString stamm = basis.left(22);

    // A record that is refused keeps its position p, so the rows after it get the same numbers as
    // if it had been written.
    for (int p = 0; p < zeilen_.size(); ++p) {
        QStringList& z = zeilen_[p];
        const uint32_t recno = z[PS_RECNO].toUInt();
        if (!db.goTo(recno) || !tables::LOCK(context, owner, &db, QStringLiteral("R"))) {
            result.nichtGeschrieben << recno;
            continue;
        }
        bool ok = true;
        if (!nurZeitindex)
            ok = db.putStr(QStringLiteral("PERSNR"),
                           QLatin1Char('F') + kern + QLatin1Char('_') +
                               QStringLiteral("%1").arg(p, 3, 10, QLatin1Char('0'))) &&
                 ok;
        // The first row gets 0, which marks the start of the chain. Rows with records 7, 12 and 30
        // get VRECNO 0, 7 and 12.
        const double vorher = p == 0 ? 0.0 : zeilen_[p - 1][PS_RECNO].toDouble();
        ok = db.putNum(QStringLiteral("VRECNO"), vorher) && ok;
        ok = db.putStr(QStringLiteral("TINDEX"),
                       stamm + QLatin1Char('_') +
                           QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0'))) &&
             ok;
        // The call stands before ok, so it runs even after a failed put; the same order makes sure
        // the lock is released.
        ok = db.flush() && ok;
        // The unlock may be where the record reaches the disk: its failure fails it.
        ok = db.unlockAll() && ok;
        if (!ok) {
            result.nichtGeschrieben << recno;
            continue;
        }
        // Read back from the table, so the row shows what the field holds; a failed record keeps
        // its old row.
        if (!nurZeitindex)
            z[PS_PERSNR] = db.str(QStringLiteral("PERSNR")).trimmed();
        z[PS_TINDEX] = db.str(QStringLiteral("TINDEX")).trimmed();
    }
    db.closeUnchanged(); // every write was checked at its unlock

    if (!result.nichtGeschrieben.isEmpty()) {
        QStringList numbers;
        for (uint32_t n : std::as_const(result.nichtGeschrieben))
            numbers << QString::number(n);
        const QString kopf = QStringLiteral("Folgende Datensätze wurden nicht geschrieben:");
        context.ui().error(
            owner, QStringLiteral("Fehler"),
            kopf + kCrLf +
                kastenListe(context, owner, QStringLiteral("Personalnummer"), kopf, numbers));
        return result;
    }
    context.ui().information(
        owner, QStringLiteral("Hinweis"),
        (nurZeitindex ? QStringLiteral("Der") : QStringLiteral("Die Personalnummer und der")) +
            QStringLiteral(" TimeIndex wurden geschrieben."));
    return result;
}

} // namespace edk::tools
