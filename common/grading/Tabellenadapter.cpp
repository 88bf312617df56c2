#include "common/grading/Tabellenadapter.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Ergebnis.h"
#include "common/tables/Berufe.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Satzschreiber.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Zeitraumordner.h"
#include "platform/ui/ui.h"

#include <QFileInfo>

namespace edk
{

namespace
{

const tables::StructField* fieldInfo(const tables::Structure& s, const QString& name)
{
    for (const tables::StructField& f : s)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

} // namespace

QString fitField(const QString& value, char type, int length)
{
    if (type == 'C' && length > 0 && value.size() > length)
        return value.left(length);
    return value;
}

DbTabelle::DbTabelle(edk::RunContext& context, std::unique_ptr<tables::Db> db, QWidget* owner)
    : context_(context), db_(std::move(db)), owner_(owner), structure_(db_->structure()),
      texte_(structure_.size())
{
}

DbTabelle::~DbTabelle()
{
    if (db_ && db_->isOpen())
        db_->closeUnchanged(); // every write was checked at its unlock (modify)
}

QString DbTabelle::text(const QString& field) const
{
    // The structure is the table's own: a name it does not hold is no field of the table.
    const Feld& f = feld(field);
    if (!f.info || !aufSatz())
        return QString();
    const uint32_t rec = db_->recno();
    if (rec != satzDerTexte_) {
        ++stand_; // every text read before is of another record now
        satzDerTexte_ = rec;
    }
    Gelesen& gelesen = texte_[static_cast<size_t>(f.info - structure_.data())];
    if (gelesen.stand != stand_) {
        if (f.info->type == 'D') {
            const QDate d = db_->dateAt(f.pos);
            gelesen.text = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
        } else if (f.info->type == 'L') {
            gelesen.text = db_->logAt(f.pos) ? QStringLiteral("T") : QStringLiteral("F");
        } else {
            gelesen.text = db_->strAt(f.pos);
        }
        gelesen.stand = stand_;
    }
    return gelesen.text;
}

const DbTabelle::Feld& DbTabelle::feld(const QString& name) const
{
    auto it = felder_.constFind(name);
    if (it == felder_.constEnd()) {
        const tables::StructField* info = fieldInfo(structure_, name);
        it = felder_.insert(name, {info, info ? db_->fieldPos(name) : -1});
    }
    return *it;
}

bool DbTabelle::hasField(const QString& field) const
{
    return db_->hasField(field);
}

QString DbSatz::text(const QString& field) const
{
    return db_.str(field);
}

bool DbSatz::hasField(const QString& field) const
{
    return db_.hasField(field);
}

namespace
{
// The verdict OK is to take; nullopt for a table that is not the candidate table.
std::optional<bool> neuesBestehen(tables::Db& db)
{
    // Only the candidate table holds the flag beside the parts it is decided from.
    if (db.fieldPos(QStringLiteral("OK")) < 0 || db.fieldPos(QStringLiteral("PP_G")) < 0)
        return std::nullopt;
    return gespeichertBestanden(DbSatz(db));
}
} // namespace

void bestehenFestlegen(tables::Db& db, tables::Satzschreiber& w)
{
    if (const std::optional<bool> b = neuesBestehen(db))
        w.logisch(QStringLiteral("OK"), *b);
}

bool bestehenFestlegen(tables::Db& db)
{
    const std::optional<bool> b = neuesBestehen(db);
    return !b || db.putLog(QStringLiteral("OK"), *b);
}

int DbTabelle::count() const
{
    return static_cast<int>(db_->recordCount());
}

bool DbTabelle::aufSatz() const
{
    // Records are only added while a table is open in shared mode (removing them takes it
    // exclusively), so a record number within the count last read stays valid; the count is
    // read from the file again only beyond it.
    const uint32_t rec = db_->recno();
    if (rec < 1)
        return false;
    if (rec > bekannteAnzahl_)
        bekannteAnzahl_ = db_->recordCount();
    return rec <= bekannteAnzahl_;
}

bool DbTabelle::goTo(int recno)
{
    vergiss(); // the record is read again, even the same one
    lesefehler_.clear();
    if (recno < 1)
        return false;
    if (static_cast<uint32_t>(recno) > bekannteAnzahl_)
        bekannteAnzahl_ = static_cast<uint32_t>(count());
    if (static_cast<uint32_t>(recno) > bekannteAnzahl_)
        return false;
    if (!db_->goTo(static_cast<uint32_t>(recno))) {
        // A record within the table that cannot be read is not a deleted one.
        lesefehler_ = tables::satzNichtLesbarText(*db_, static_cast<uint32_t>(recno));
        return false;
    }
    return !db_->deleted();
}

int DbTabelle::recno() const
{
    return static_cast<int>(db_->recno());
}

bool DbTabelle::put(const tables::StructField& f, const QString& field, const QString& value)
{
    bool ok = false;
    switch (f.type) {
    case 'L':
        ok = db_->putLog(field, value.trimmed().toUpper() == QLatin1String("T"));
        break;
    case 'D':
        ok = db_->putDate(field, readDate(value));
        break;
    case 'N':
    case 'F':
        ok = db_->putNum(field,
                         value.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
        break;
    default:
        ok = db_->putStr(field, fitField(value, f.type, f.length));
        break;
    }
    return ok && db_->flush();
}

bool DbTabelle::write(const QString& field, const QString& value)
{
    return modify(field, [&value](const Satz&) { return std::optional<QString>(value); });
}

bool DbTabelle::modify(const QString& field,
                       const std::function<std::optional<QString>(const Satz& current)>& change)
{
    const tables::StructField* f = feld(field).info;
    const uint32_t rec = db_->recno();
    if (!f || rec < 1 || rec > db_->recordCount())
        return false;
    // The record lock re-reads the record, so the new value is computed from what is stored now.
    vergiss(); // the lock reads the record again
    if (!tables::LOCK(context_, owner_, db_.get(), QStringLiteral("R")))
        return false;
    const std::optional<QString> value = change(*this);
    vergiss();
    bool ok = value && put(*f, field, *value);
    QString why = db_->lastError();
    // The unlock may be where the change reaches the disk: its failure fails the write.
    if (!db_->unlockAll() && ok) {
        ok = false;
        why = db_->lastError();
    }
    if (value && !ok)
        context_.ui().error(owner_, QStringLiteral("Satz-Speicherung"),
                            QStringLiteral("Das Feld ") + field +
                                QStringLiteral(" konnte nicht gespeichert werden !") +
                                QStringLiteral("\r\n") + why);
    return ok;
}

Tabellenadapter::Tabellenadapter(edk::RunContext& context, QWidget* owner)
    : context_(context), owner_(owner)
{
}

std::unique_ptr<Tabelle> Tabellenadapter::open(const QString& name)
{
    // The same names, checks and messages as OPENDB, but the table object belongs to this
    // operation alone: a window that holds the process-wide object of the same table (for
    // example the candidates table, positioned on its record) keeps it open and positioned.
    const QString crLf = QStringLiteral("\r\n");
    if (!tables::slotFor(context_, name)) {
        context_.ui().error(nullptr, QStringLiteral("Tabelle öffnen"),
                            QStringLiteral("Versuch unbekannten Server zu öffnen !!"));
        return nullptr;
    }
    const QString file = tables::tableFile(context_, name);
    if (!QFileInfo::exists(file)) {
        context_.ui().error(nullptr, QStringLiteral("Tabelle fehlt"),
                            file + crLf + QStringLiteral("ist nicht vorhanden !"));
        return nullptr;
    }
    std::unique_ptr<tables::Db> db = context_.engine().open(file, tables::Share::Shared);
    if (!db || !db->isOpen()) {
        context_.ui().error(nullptr, QStringLiteral("Tabelle öffnen"),
                            QStringLiteral("Datei-Öffnungs-Fehler") + crLf + file);
        return nullptr;
    }
    return std::make_unique<DbTabelle>(context_, std::move(db), owner_);
}

bool Tabellenadapter::exists(const QString& relativeFile) const
{
    if (!tables::insideDataPath(context_, relativeFile))
        return false;
    return QFileInfo::exists(tables::dataPath(context_) + relativeFile);
}

std::optional<QDate> Tabellenadapter::headerDate(const QString& relativeFile) const
{
    if (!tables::insideDataPath(context_, relativeFile))
        return std::nullopt;
    const QDate d = tables::dbfHeaderDate(tables::dataPath(context_) + relativeFile);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

void Tabellenadapter::zeitraumCopy(QWidget* owner, const QString& installPath,
                                   const QString& fileName, const QString& period,
                                   const QDate& referenceDate)
{
    tables::ZEITRAUMCOPY(context_, owner, installPath, fileName, period, referenceDate);
}

GradingSettings gradingSettings(edk::RunContext& context)
{
    GradingSettings g;
    const Settings& s = context.settings();
    g.displayNull = s.DisplayNull;
    g.wichtungT1 = s.WichtungT1;
    g.wichtungT2 = s.WichtungT2;
    g.beruf = s.Beruf;
    g.berufNamen = context.runTables().BERUFSLISTE;
    g.warnGrDat = context.settings().WarnGrDat;
    g.datenpfad = tables::dataPath(context);
    g.installPath = tables::startdatenPfad(context);
    return g;
}

} // namespace edk
