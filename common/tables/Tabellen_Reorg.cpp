#include "common/tables/Tabellen_Reorg.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Dienste.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace tables
{

namespace
{

using edk::kCrLf;
const QString kAbort = QStringLiteral("Der Vorgang wird abgebrochen.");
const QString kOriginalKept = QStringLiteral("Die ursprüngliche Datei ist unverändert erhalten.");

bool plainRename(const QString& from, const QString& to)
{
    return QFile::rename(from, to);
}

// Restores the data path and closes the wait box on every way out.
class RunGuard
{
  public:
    explicit RunGuard(bool programFolder) : saved_(dataPath())
    {
        if (programFolder)
            setDataPath(programPath());
        if (dienste().waitBoxShow)
            dienste().waitBoxShow(QStringLiteral("Datei-Reorganisation"));
        ui::current().processEvents();
    }
    ~RunGuard()
    {
        setDataPath(saved_);
        if (dienste().waitBoxClose)
            dienste().waitBoxClose();
    }

  private:
    QString saved_;
};

// The temporary files of one run; removed on every way out unless released.
class TempFiles
{
  public:
    void add(const QString& f) { files_ << f; }
    ~TempFiles()
    {
        for (const QString& f : files_)
            QFile::remove(f);
    }

  private:
    QStringList files_;
};

QString memoOf(const QString& dbf)
{
    return dbf.left(dbf.size() - 4) + memoExtension();
}

// The memo file beside a table, in whatever letter case it was written.
QString existingMemo(const QString& dbf)
{
    for (const QString& ext : {memoExtension(), memoExtension().toLower()}) {
        const QString m = dbf.left(dbf.size() - 4) + ext;
        if (QFileInfo::exists(m))
            return m;
    }
    return {};
}

long long visibleCount(const QString& file)
{
    std::unique_ptr<Db> db = engine().open(file, Share::Exclusive, true);
    if (!db || !db->isOpen())
        return -1;
    long long n = 0;
    const uint32_t count = db->recordCount();
    for (uint32_t i = 1; i <= count; ++i) {
        if (!db->goTo(i))
            return -1;
        if (!db->deleted())
            ++n;
    }
    db->close();
    return n;
}

} // namespace

std::function<bool(const QString&, const QString&)>& reorgRename()
{
    static std::function<bool(const QString&, const QString&)> f = plainRename;
    return f;
}

bool REORG(QWidget* owner, const QString& tableIn, const QString& sortFieldIn, bool programFolder,
           bool physicalSort)
{
    RunGuard guard(programFolder);
    QString table = tableIn;
    table.remove(QLatin1Char('*'));
    table.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString sortField = sortFieldIn.trimmed() == QLatin1String("keine Sortierung")
                                  ? QString()
                                  : sortFieldIn.trimmed();

    const QString folder = dataPath();
    const QString file = folder + table + QStringLiteral(".DBF");
    const QString baseName = QFileInfo(file).completeBaseName();
    Structure def;
    if (!definitionFor(baseName, def) || table.contains(QLatin1String("..")) ||
        !insideDataPath(file)) {
        ui::error(owner, QString(),
                  QStringLiteral("DAT_Create") + kCrLf + QStringLiteral("Datei ") + folder + table +
                      kCrLf + QStringLiteral("gibt es doch garnicht"));
        return false;
    }
    auto fail = [&](const QString& text) {
        ui::error(owner, QString(), text + kCrLf + kOriginalKept + kCrLf + kAbort);
        return false;
    };

    // The run needs the table for itself: an exclusive open proves that nobody else holds it,
    // and gives the number of records the new table must end up with.
    if (!QFileInfo::exists(file))
        return fail(QStringLiteral("Die Datei ") + file + QStringLiteral(" ist nicht vorhanden !"));
    const long long expected = visibleCount(file);
    if (expected < 0)
        return fail(QStringLiteral("DBF-Datei konnte zur Reorganisation nicht umbenannt werden !"));

    const QString tmpBase = QFileInfo(file).absolutePath() + QStringLiteral("/RG") +
                            QUuid::createUuid().toString(QUuid::Id128).left(6).toUpper();
    TempFiles temps;
    QString source = file;

    if (physicalSort) {
        const QString sorted = tmpBase + QStringLiteral("S.DBF");
        temps.add(sorted);
        temps.add(memoOf(sorted));
        if (!def.empty() &&
            (std::none_of(def.begin(), def.end(),
                          [](const StructField& f) { return f.name == QLatin1String("JAHR_G"); }) ||
             !engine().sortTo(file, sorted, {QStringLiteral("JAHR_G"), QStringLiteral("AVNR")})))
            return fail(QStringLiteral("Die Datei ") + file +
                        QStringLiteral(" konnte nicht physikalisch sortiert werden !"));
        source = sorted;
    }
    if (!sortField.isEmpty()) {
        const QString sorted = tmpBase + QStringLiteral("I.DBF");
        temps.add(sorted);
        temps.add(memoOf(sorted));
        auto progress = makeProgress(owner, QStringLiteral("Indiziere Temporäre Datenbank"));
        progress->setCaption(QStringLiteral("Indiziere Temporäre Datenbank"));
        progress->setCount(uint32_t(expected));
        progress->updateText(QStringLiteral("Erstelle Index ") + tmpBase + QStringLiteral(" in ") +
                             source);
        if (engine().sortTo(source, sorted, {sortField})) {
            source = sorted;
        } else {
            // Without the order the records are taken over unsorted.
            ui::error(owner, QString(),
                      QStringLiteral("Fehler bei Indizierung") + kCrLf + QStringLiteral("Datei ") +
                          source + kCrLf + QStringLiteral("Index ") + sortField);
        }
        progress->end();
    }

    // The new table under its temporary name.
    const QString fresh = tmpBase + QStringLiteral("N.DBF");
    temps.add(fresh);
    temps.add(memoOf(fresh));
    if (!engine().create(fresh, def, baseName == QLatin1String("ZUGANG"))) {
        ui::error(owner, QString(),
                  QStringLiteral("DAT_Create") + kCrLf + folder + table + kCrLf +
                      QStringLiteral("konnte nicht erzeugt werden"));
        ui::information(owner, QStringLiteral("ACHTUNG !"),
                        QStringLiteral("Datei-Reorganisation fehlerhaft.") + kCrLf + kOriginalKept);
        return false;
    }
    {
        std::unique_ptr<Db> dst = engine().open(fresh, Share::Exclusive);
        bool ok = dst && dst->isOpen();
        if (ok) {
            ok = engine().appendFrom(*dst, source) >= 0;
            ok = ok && dst->pack();
            dst->close();
        }
        if (!ok) {
            ui::error(owner, QString(),
                      QStringLiteral("Temp-Datei konnte nicht übernommen werden"));
            ui::information(owner, QStringLiteral("ACHTUNG !"),
                            QStringLiteral("Datei-Reorganisation fehlerhaft.") + kCrLf +
                                kOriginalKept);
            return false;
        }
    }
    const long long got = visibleCount(fresh);
    if (got != expected) {
        ui::error(owner, QString(),
                  QStringLiteral("Temp-Datei konnte nicht übernommen werden") + kCrLf +
                      QStringLiteral("Erwartet ") + QString::number(expected) +
                      QStringLiteral(" Datensätze, übernommen ") + QString::number(got));
        ui::information(owner, QStringLiteral("ACHTUNG !"),
                        QStringLiteral("Datei-Reorganisation fehlerhaft.") + kCrLf + kOriginalKept);
        return false;
    }

    // The swap: original -> backup, new -> original names. Each step is undone when a later
    // one fails, so the table's name always holds a complete table.
    const QString memo = existingMemo(file);
    const QString backup = file + QStringLiteral(".BAK");
    const QString memoBackup = memo.isEmpty() ? QString() : memo + QStringLiteral(".BAK");
    auto& rename = reorgRename();
    QFile::remove(backup);
    if (!memoBackup.isEmpty())
        QFile::remove(memoBackup);
    if (!rename(file, backup))
        return fail(QStringLiteral("DBF-Datei konnte zur Reorganisation nicht umbenannt werden !"));
    if (!memo.isEmpty() && !rename(memo, memoBackup)) {
        rename(backup, file);
        return fail(memoExtension() +
                    QStringLiteral("-Datei konnte zur Reorganisation nicht umbenannt werden !"));
    }
    const QString freshMemo = memoOf(fresh);
    const QString newMemo = memoOf(file);
    const bool freshHasMemo = QFileInfo::exists(freshMemo);
    bool swapped = rename(fresh, file);
    if (swapped && freshHasMemo && !rename(freshMemo, newMemo)) {
        rename(file, fresh);
        swapped = false;
    }
    if (!swapped) {
        QFile::remove(file);
        if (!memo.isEmpty())
            rename(memoBackup, memo);
        rename(backup, file);
        return fail(QStringLiteral("Die neue Datei konnte nicht an die Stelle von ") + file +
                    QStringLiteral(" treten !"));
    }

    ui::information(owner, QStringLiteral("Hinweis"),
                    QStringLiteral("Datei-Reorganisation") + kCrLf + file + kCrLf +
                        QStringLiteral("beendet."));
    return true;
}

} // namespace tables
