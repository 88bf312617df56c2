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
    for (const tables::StructField& f : s)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

void Laufsperre::setzen(tables::Db* db)
{
    freigeben();
    db_ = db;
}

bool Laufsperre::versuchen()
{
    if (!gehalten_ && db_ && db_->isOpen())
        gehalten_ = db_->lockFile();
    return gehalten_;
}

void Laufsperre::freigeben()
{
    // The records written under the kept lock wait for this unlock (up to the last batch the
    // engine wrote; all of them count as lost when it fails, none is claimed as written).
    if (gehalten_ && db_ && db_->isOpen() && !db_->unlockAll()) {
        verloren_ += offen_;
        verloreneNeue_ += offeneNeue_;
        grund_ = db_->lastError();
    }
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
    if (gehalten_) {
        freigeben();
        return true;
    }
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
               Laufsperre* lauf)
{
    const bool gehalten = lauf && lauf->versuchen();
    if (!gehalten && !tables::LOCK(context, owner, &db, QStringLiteral("F")))
        return false;
    // A lock of this record alone goes at the end, the run's kept lock only after a failure.
    // The unlock may be where the record reaches the table: false when it fails.
    auto entsperren = [&](bool geschrieben) {
        if (gehalten)
            return lauf->satzFertig(geschrieben, true);
        return db.unlockAll();
    };
    if (vorher && !vorher()) {
        if (!gehalten)
            (void)db.unlockAll(); // nothing appended: nothing waits for it
        return false;
    }
    if (!db.appendBlank()) {
        (void)entsperren(false); // nothing appended
        return false;
    }
    bool ok = fuellen();
    ok = db.flush() && ok;
    if (!ok) {
        // The new record is taken back after a failure the caller reports; a take-back that
        // fails as well leaves at most an incomplete record behind the reported one.
        (void)(db.deleteRecord() && db.flush());
    }
    return entsperren(ok) && ok;
}

QString indexEndung(const RunContext& context)
{
    return context.STANDARDTREIBER == QLatin1String("DBFNTX") ? QStringLiteral(".NTX")
                                                              : QStringLiteral(".CDX");
}

namespace
{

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
    static std::atomic<int> zaehler{0};
    const QString stamm =
        context_.tempFolder() +
        QStringLiteral("INPERSNR_%1_%2").arg(QCoreApplication::applicationPid()).arg(++zaehler);
    auto arbeitsIndex = [&](const QString& pfad, const QString& schluessel) {
        arbeitsIndexe_ << pfad;
        return db->createIndex(pfad, schluessel, {}) ? db->attachIndex(pfad) : 0;
    };
    if (mitPersnr) {
        ordPersnr = arbeitsIndex(stamm + indexEndung(context_), QStringLiteral("PERSNR"));
        if (ordPersnr == 0)
            indexFehler(context_, owner, QStringLiteral("PERSNR"));
    }
    const QString dp = tables::dataPath(context_);
    for (const char* n : {"INAVNR", "INNAME", "INNR", "INNRG2", "INTIND"}) {
        const int o = db->attachIndex(dp + QString::fromLatin1(n) + indexEndung(context_));
        if (qstrcmp(n, "INAVNR") == 0)
            ordAvnr = o;
    }
    if (ordAvnr == 0)
        ordAvnr = arbeitsIndex(stamm + QStringLiteral("_AVNR") + indexEndung(context_),
                               QStringLiteral("AVNR"));
    if (ordAvnr == 0) {
        indexFehler(context_, owner, QStringLiteral("AVNR"));
        schliessen();
        return false;
    }
    db->setOrder(ordAvnr);
    sperre.setzen(db);
    nummern = std::make_unique<tables::Pruefnummern>(db);
    return true;
}

void ImportTabelle::schliessen()
{
    nummern.reset();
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
    const uint32_t eigener = !avnr.trimmed().isEmpty() && suchen(avnr) ? db->recno() : 0;
    const QString befund = nummern ? nummern->nehmen(row, eigener) : QString();
    if (befund.isEmpty())
        return {};
    return QStringLiteral("Satz >") + QString::number(n) + QStringLiteral("< nicht übernommen: ") +
           befund;
}

bool ImportTabelle::suchen(const QString& avnr)
{
    db->setOrder(ordAvnr);
    const QString key = avnr.trimmed().leftJustified(30, QLatin1Char(' '), true);
    return db->seek(key) && !db->eof() &&
           db->str(QStringLiteral("AVNR")).trimmed() == avnr.trimmed();
}

} // namespace edk::imports
