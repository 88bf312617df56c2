/*
 * Opens PRUEFUNG for an import run, finds candidates in it, appends records and keeps track of
 * writes that did not arrive. oeffnen() has to come first: it attaches the indexes and hands the
 * table to the run's lock and to the exam-number check. neuerSatz() then works under that kept
 * lock or under one of its own. With a kept lock a record counts as written at first, and a
 * failing unlock moves it to the lost ones later, so the run has to read the losses after the last
 * freigeben().
 */
#include "examdesk/imports/Import_Schreiben.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Zahl.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <QFile>
#include <atomic>

namespace edk::imports
{

const tables::StructField* feldIn(const tables::Structure& s, const QString& name)
{
    // The result points into `s` itself, so it is valid only while that structure lives unchanged.
    for (const tables::StructField& f : s)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

void Laufsperre::setzen(tables::Db* db)
{
    // The old table has to be unlocked while db_ still points to it. The loss counts are not reset
    // here, so they can still be read after the table was closed.
    freigeben();
    db_ = db;
}

bool Laufsperre::versuchen()
{
    // A missing or closed table is no error: the answer is false and the caller locks record by
    // record.
    if (!gehalten_ && db_ && db_->isOpen())
        gehalten_ = db_->lockFile();
    return gehalten_;
}

void Laufsperre::freigeben()
{
    // The records written under the kept lock wait for this unlock (up to the last batch the
    // engine wrote; all of them count as lost when it fails, none is claimed as written).
    if (gehalten_ && db_ && db_->isOpen() && !db_->unlockAll()) {
        // If 40 records were written under the lock, 12 of them appended, a failing unlock adds 40
        // to verloren_ and 12 to verloreneNeue_.
        verloren_ += offen_;
        verloreneNeue_ += offeneNeue_;
        grund_ = db_->lastError();
    }
    // Cleared after a good unlock too, so that the next kept lock starts counting at zero.
    offen_ = offeneNeue_ = 0;
    gehalten_ = false;
}

bool Laufsperre::satzFertig(bool geschrieben, bool neu)
{
    if (gehalten_ && geschrieben) {
        ++offen_;
        offeneNeue_ += neu ? 1 : 0;
        return true;
    }
    // The failed record was never counted in offen_, so the answer is true even if the unlock
    // loses earlier records; those show up in verloren().
    if (gehalten_) {
        freigeben();
        return true;
    }
    // Without a kept lock the unlock runs in any case, but its failure is a loss only if the
    // record had been written.
    if (db_ && !db_->unlockAll() && geschrieben) {
        ++verloren_;
        verloreneNeue_ += neu ? 1 : 0;
        grund_ = db_->lastError();
        return false;
    }
    return true;
}

QString verlorenZeile(const Laufsperre& sperre)
{
    if (sperre.verloren() == 0)
        return {};
    return QString::number(sperre.verloren()) +
           QStringLiteral(" Datensätze konnten nicht in die Tabelle geschrieben werden und "
                          "sind nicht gezählt: ") +
           sperre.verlorenGrund() + kCrLf;
}

bool neuerSatz(RunContext& context, QWidget* owner, tables::Db& db,
               const std::function<bool()>& fuellen, const std::function<bool()>& vorher,
               Laufsperre* lauf, QString* warum)
{
    // The cause as one line of the protocol: the table's own words, else what the step was.
    const auto grund = [&](const QString& text, const QString& schritt) {
        if (warum)
            *warum = text.trimmed().isEmpty() ? schritt
                                              : text.trimmed().replace(kCrLf, QStringLiteral(" "));
        return false;
    };
    if (warum)
        warum->clear();
    // versuchen() locks the table `lauf` was set to, and LOCK is then left out, so the caller must
    // hand over a `lauf` for this same `db`.
    const bool gehalten = lauf && lauf->versuchen();
    if (!gehalten && !tables::LOCK(context, owner, &db, QStringLiteral("F")))
        return grund(db.lockRefusedForGood() ? db.lastError() : db.lockRefusedCause(),
                     QStringLiteral("Die Tabelle ist an einem anderen Arbeitsplatz gesperrt; "
                                    "die Sperre wurde nicht abgewartet."));
    // A lock of this record alone goes at the end, the run's kept lock only after a failure.
    // The unlock may be where the record reaches the table: false when it fails.
    auto entsperren = [&](bool geschrieben) {
        if (gehalten)
            return lauf->satzFertig(geschrieben, true);
        return db.unlockAll();
    };
    // Asked only now because the file lock is held: no other workstation can append between this
    // check and the append. A kept lock stays for the next record.
    if (vorher && !vorher()) {
        if (!gehalten)
            (void)db.unlockAll(); // nothing appended: nothing waits for it
        return false;
    }
    if (!db.appendBlank()) {
        // The cause is copied before the unlock, since further calls on the table could replace
        // its last error.
        const QString ursache = db.lastError();
        (void)entsperren(false); // nothing appended
        return grund(ursache, QStringLiteral("Die Tabelle nimmt keinen neuen Datensatz an."));
    }
    bool ok = fuellen();
    // flush() stands on the left so that it also runs when fuellen() has failed.
    ok = db.flush() && ok;
    const QString ursache = ok ? QString() : db.lastError();
    if (!ok) {
        // The new record is taken back after a failure the caller reports; a take-back that
        // fails as well leaves at most an incomplete record behind the reported one.
        (void)(db.deleteRecord() && db.flush());
        (void)entsperren(false);
        return grund(ursache, QStringLiteral("Ein Wert des Datensatzes konnte nicht in die "
                                             "Tabelle geschrieben werden."));
    }
    // Under a kept lock this is normally true at once, and a later failure is counted by
    // freigeben(). With a lock of its own, false means that this record did not arrive.
    if (!entsperren(true))
        return grund(gehalten ? lauf->verlorenGrund() : db.lastError(),
                     QStringLiteral("Der Datensatz hat die Tabelle nicht erreicht."));
    return true;
}

QString indexEndung(const RunContext& context)
{
    return context.STANDARDTREIBER == QLatin1String("DBFNTX") ? QStringLiteral(".NTX")
                                                              : QStringLiteral(".CDX");
}

namespace
{

const QString kAvnr = QStringLiteral("INAVNR");
const QString kPersnr = QStringLiteral("INPERSNR");

void indexFehler(RunContext& context, QWidget* owner, const QString& index)
{
    context.ui().error(owner, QStringLiteral("Fehler"),
                       QStringLiteral("Fehler bei Indizierung") + kCrLf +
                           QStringLiteral("Datei PRUEFUNG") + kCrLf + QStringLiteral("Index ") +
                           index);
}

} // namespace

bool ImportTabelle::oeffnen(QWidget* owner, bool mitPersnr)
{
    eigen_ = tables::openOwn(context_, QStringLiteral("PRUEFUNG"));
    if (!eigen_)
        return false;
    db = eigen_.get();
    owner_ = owner;
    // The process id keeps programs sharing a temp folder apart, the counter keeps the tables of
    // one process apart: the second one opened by process 4711 gets INPERSNR_4711_2.
    static std::atomic<int> zaehler{0};
    const QString stamm =
        context_.tempFolder() +
        QStringLiteral("INPERSNR_%1_%2").arg(QCoreApplication::applicationPid()).arg(++zaehler);
    auto arbeitsIndex = [&](const QString& pfad, const QString& schluessel) {
        // Noted before the index is created, so that schliessen() also removes what a failed
        // creation left behind.
        arbeitsIndexe_ << pfad;
        return db->createIndex(pfad, schluessel, {}) ? db->attachIndex(pfad) : 0;
    };
    if (mitPersnr) {
        const QString pfad = stamm + indexEndung(context_);
        ordPersnr = arbeitsIndex(pfad, QStringLiteral("PERSNR"));
        // A missing PERSNR index is reported but does not end the opening; ordPersnr stays 0,
        // which a caller has to check. Without an AVNR order, in contrast, the table is closed
        // again.
        if (ordPersnr == 0)
            indexFehler(context_, owner, QStringLiteral("PERSNR"));
        else
            ordnungen.nummer[kPersnr] = ordPersnr;
        ordnungen.datei[kPersnr] = pfad;
    }
    const tables::Ordnungen daten =
        tables::ordnungenDerTabelle(context_, *db, QStringLiteral("PRUEFUNG"));
    ordnungen.nummer.insert(daten.nummer.begin(), daten.nummer.end());
    ordnungen.datei.insert(daten.datei.begin(), daten.datei.end());
    ordAvnr = ordnungen.von(kAvnr);
    if (ordAvnr == 0) {
        // Without INAVNR of the data path (missing, or refused at the open) the run looks up
        // through an index of its own, built from every record.
        const QString pfad = stamm + QStringLiteral("_AVNR") + indexEndung(context_);
        ordAvnr = arbeitsIndex(pfad, QStringLiteral("AVNR"));
        ordnungen.nummer[kAvnr] = ordAvnr;
        ordnungen.datei[kAvnr] = pfad;
    }
    if (ordAvnr == 0) {
        indexFehler(context_, owner, QStringLiteral("AVNR"));
        schliessen();
        return false;
    }
    db->setOrder(ordAvnr);
    // No lock is taken yet; that happens at the first versuchen().
    sperre.setzen(db);
    nummern = std::make_unique<tables::Pruefnummern>(db);
    return true;
}

void ImportTabelle::schliessen()
{
    // The order matters. The number check works on the table and goes first, the lock is given up
    // while the table is still open, and the working index files are removed last, when nothing of
    // this run has them attached. The null checks allow a second call and one after a failed
    // opening.
    nummern.reset();
    ordnungen = {};
    ordAvnr = ordPersnr = 0;
    sperre.setzen(nullptr);
    if (db && db->isOpen())
        db->closeUnchanged();
    eigen_.reset();
    db = nullptr;
    for (const QString& p : arbeitsIndexe_)
        context_.engine().removeIndexFile(p);
    arbeitsIndexe_.clear();
}

QString ImportTabelle::nummerNehmen(const QString& avnr, int n, const tables::Pruefnummer& row)
{
    // 0 stands for no stored record of its own; a blank AVNR is not looked up at all.
    const uint32_t eigener =
        !avnr.trimmed().isEmpty() && suchen(avnr) == tables::Suche::Gefunden ? db->recno() : 0;
    const QString befund = nummern ? nummern->nehmen(row, eigener) : QString();
    if (befund.isEmpty())
        return {};
    return QStringLiteral("Satz >") + QString::number(n) + QStringLiteral("< nicht übernommen: ") +
           befund;
}

tables::Suche ImportTabelle::suchen(const QString& avnr)
{
    // The key has exactly 30 characters: ` 4711 ` is looked up as `4711` and 26 blanks, and a
    // longer number is cut.
    const QString key = avnr.trimmed().leftJustified(30, QLatin1Char(' '), true);
    tables::Suche s = tables::suche(context_, owner_, *db, ordnungen, kAvnr, key);
    // The full number is compared once more, so a number cut to 30 characters does not pass for
    // the record that merely shares its beginning.
    if (s == tables::Suche::Gefunden && db->str(QStringLiteral("AVNR")).trimmed() != avnr.trimmed())
        s = tables::Suche::NichtGefunden;
    warum_ = tables::ordnungFehltText(s, *db, ordnungen, kAvnr);
    return s;
}

} // namespace edk::imports
