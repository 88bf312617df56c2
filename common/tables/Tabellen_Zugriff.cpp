#include "common/tables/Tabellen_Zugriff.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Abbruchreste.h"
#include "common/tables/Leerungskopie.h"
#include "platform/ui/ui.h"

#include "platform/xbase/file_swap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tables
{

namespace
{
using edk::kCrLf;

// A weighting table is named by its period folder and file: "2024SO\24SO_WICHTUNG". Only that
// form is accepted, so that no name can lead outside the data path.
bool validWeightingName(const edk::RunContext& context, const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = n.split(QLatin1Char('/'));
    if (parts.size() == 1)
        return !parts[0].isEmpty() && !parts[0].contains(QLatin1String(".."));
    if (parts.size() != 2 || !isPeriodId(parts[0]) || parts[1].isEmpty() ||
        parts[1].contains(QLatin1String("..")))
        return false;
    return insideDataPath(context, n);
}
} // namespace

QString tableFile(edk::RunContext& context, const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return dataPath(context) + n + QStringLiteral(".DBF");
}

std::unique_ptr<Db>* slotFor(const edk::RunContext& context, const QString& name)
{
    RunTables& t = context.runTables();
    if (name == QLatin1String("PRUEFUNG"))
        return &t.SERVER_PRUEFUNG;
    if (name == QLatin1String("PRUEFER"))
        return &t.SERVER_PRUEFER;
    if (name == QLatin1String("BERUFE"))
        return &t.SERVER_BERUFE;
    if (name == QLatin1String("PARAM"))
        return &t.SERVER_PARAM;
    if (name.contains(QLatin1String("WICHTUNG")) && validWeightingName(context, name))
        return &t.SERVER_WICHTUNG;
    return nullptr;
}

bool OPENDB(edk::RunContext& context, const QString& name, bool lShared, bool lMsg,
            std::unique_ptr<Db::KeptRecords> kept)
{
    std::unique_ptr<Db>* slot = slotFor(context, name);
    if (!slot) {
        context.ui().error(nullptr, QStringLiteral("Tabelle öffnen"),
                           QStringLiteral("Versuch unbekannten Server zu öffnen !!"));
        return false;
    }
    const QString file = tableFile(context, name);
    if (!QFileInfo::exists(file)) {
        if (lMsg)
            context.ui().error(nullptr, QStringLiteral("Tabelle fehlt"),
                               file + kCrLf + QStringLiteral("ist nicht vorhanden !"));
        return false;
    }
    // A table still open in the slot is closed before the slot takes the new one, so that no
    // handle or lock is left behind.
    // Every write through a slot is checked at its own unlock.
    if (*slot && (*slot)->isOpen())
        (*slot)->closeUnchanged();
    // An empty-then-append cut off is put back before anyone works on the table (or the table
    // is refused while it cannot be).
    if (abgebrocheneLeerung(context, nullptr, file, lMsg) == Leerung::Verweigert) {
        slot->reset();
        return false;
    }
    const Share share = lShared ? Share::Shared : Share::Exclusive;
    *slot = kept ? context.engine().reopen(file, share, std::move(kept))
                 : context.engine().open(file, share);
    if (!*slot || !(*slot)->isOpen()) {
        slot->reset();
        // Another workstation that holds the table for itself (its "Index neu", a pack, a
        // reorganisation) is named as the reason, so that the user waits instead of searching
        // for a damaged file.
        if (lMsg)
            context.ui().error(
                nullptr, QStringLiteral("Tabelle öffnen"),
                QStringLiteral("Datei-Öffnungs-Fehler") + kCrLf + file +
                    (share == Share::Shared && context.engine().heldElsewhere(file)
                         ? kCrLf + kCrLf + tabelleAnderswoInArbeit(context, file) + kCrLf +
                               QStringLiteral("Bitte versuchen Sie es noch einmal, wenn dies "
                                              "dort beendet ist.")
                     // A file this user may not use is named with what to do.
                     : !context.engine().deniedFile().isEmpty()
                         ? kCrLf + kCrLf + context.engine().lastError()
                         : QString()));
        return false;
    }
    return true;
}

std::unique_ptr<Db> openOwn(edk::RunContext& context, const QString& name, bool lShared, bool lMsg)
{
    std::unique_ptr<Db>* slot = slotFor(context, name);
    if (!slot) {
        OPENDB(context, name, lShared, lMsg); // tells the user of the unknown name
        return nullptr;
    }
    std::unique_ptr<Db> held = std::move(*slot);
    std::unique_ptr<Db> own;
    if (OPENDB(context, name, lShared, lMsg))
        own = std::move(*slot);
    *slot = std::move(held);
    return own;
}

QString importTabelle(const QString& base, qint64 prozess)
{
    return base + QStringLiteral("_IMP") + QString::number(prozess);
}

QString importTabellenMuster(const QString& tabelle)
{
    return tabelle + QStringLiteral("_IMP*.DBF");
}

bool importErsetzt(edk::RunContext& context, const QString& file)
{
    const QFileInfo f(file);
    const bool tauscht = QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(
        xbase::SwapRecord::pathFor(QFile::encodeName(file).toStdString()))));
    for (const QString& name : QDir(f.path()).entryList(
             {importTabellenMuster(f.completeBaseName())}, QDir::Files | QDir::CaseSensitive))
        if (tauscht || context.engine().heldElsewhere(f.path() + QLatin1Char('/') + name))
            return true;
    return false;
}

QString tabelleAnderswoInArbeit(edk::RunContext& context, const QString& file)
{
    // A swap record whose run still holds it is a swap going on (one of a run cut off is
    // followed by the next open).
    const std::string name = QFile::encodeName(file).toStdString();
    const bool tauscht = xbase::swapPending(name) &&
                         heldByAnyone(QFile::decodeName(
                             QByteArray::fromStdString(xbase::SwapRecord::pathFor(name))));
    if (!tauscht && !context.engine().heldElsewhere(file))
        return {};
    return importErsetzt(context, file)
               ? QStringLiteral("Die Tabelle wird gerade an einem anderen Arbeitsplatz durch "
                                "einen Import ersetzt.")
               : QStringLiteral("Die Tabelle wird gerade an einem anderen Arbeitsplatz neu "
                                "indiziert oder reorganisiert.");
}

int ZEITSCHLEIFE(edk::RunContext& context, int seconds)
{
    context.ui().wait(seconds * 1000);
    return seconds;
}

namespace
{
// The box of a lock refused for a cause waiting cannot end.
QString refusedForGood(bool file, const Db& server)
{
    return (file ? QStringLiteral("Die Datei konnte zur Speicherung nicht verriegelt werden:")
                 : QStringLiteral("Der Satz konnte zur Speicherung nicht verriegelt werden:")) +
           kCrLf + server.lastError();
}
} // namespace

bool LOCK(edk::RunContext& context, QWidget* owner, Db* server, const QString& kind)
{
    return LOCK(context, owner, server, kind, {});
}

bool LOCK(edk::RunContext& context, QWidget* owner, Db* server, const QString& kindIn,
          const QString& which)
{
    const QChar kind = kindIn.isEmpty() ? QChar() : kindIn.at(0).toUpper();
    if (!server)
        return false;
    bool file = false;
    if (kind == QLatin1Char('F'))
        file = true;
    else if (kind != QLatin1Char('R'))
        return false;
    auto tryLock = [&] { return file ? server->lockFile() : server->lockRecord(); };

    // The texts of the question are made only when a lock is refused: a run that locks record
    // after record pays for none of them.
    if (tryLock())
        return true;
    if (server->lockRefusedForGood()) {
        context.ui().error(owner, QStringLiteral("Problem"), refusedForGood(file, *server));
        return false;
    }
    int counter = 0;
    for (;;) {
        if (tryLock())
            return true;
        if (server->lockRefusedForGood()) {
            context.ui().error(owner, QStringLiteral("Problem"), refusedForGood(file, *server));
            return false;
        }
        counter += ZEITSCHLEIFE(context, 1);
        if (counter == 10) {
            if (!askLockRetry(context, owner, *server, file, which))
                return false;
            counter = 0;
        }
    }
}

bool askLockRetry(edk::RunContext& context, QWidget* owner, const Db& server, bool file,
                  const QString& which)
{
    // The question names a cause other than another workstation's lock, as the last refusal
    // gave it (it may change from try to try).
    const QString cause = server.lockRefusedCause();
    return context.ui().askYesNo(
        owner, file ? QStringLiteral("Datei-Verriegelung") : QStringLiteral("Satz-Verriegelung"),
        (file ? QStringLiteral("Die Datei konnte zur Speicherung nicht verriegelt werden ")
              : QStringLiteral("Der Satz konnte zur Speicherung nicht verriegelt werden ")) +
            kCrLf + (which.isEmpty() ? QString() : which + kCrLf) +
            (cause.isEmpty() ? QString() : cause + kCrLf) + kCrLf +
            QStringLiteral("Möchten Sie es erneut versuchen ?"),
        ui::Reply::Yes);
}

QString lockRefusedNote(const Db& server, const QString& heldElsewhere, const QString& consequence)
{
    if (server.lockRefusedForGood())
        return consequence;
    const QString cause = server.lockRefusedCause();
    return (cause.isEmpty() ? heldElsewhere : cause) + kCrLf + consequence;
}

bool ADD_REC(edk::RunContext& context, QWidget* owner, Db* server)
{
    return ADD_REC(context, owner, server, {});
}

bool ADD_REC(edk::RunContext& context, QWidget* owner, Db* server,
             const std::function<bool(Db&)>& fill)
{
    if (!LOCK(context, owner, server, QStringLiteral("F")))
        return false;
    int counter = 0;
    for (;;) {
        if (server->appendBlank()) {
            if (fill && !(fill(*server) && server->flush())) {
                // Taking the new record back after a failure the caller reports; when even that
                // fails there is nothing further to tell.
                (void)server->discardAppended();
                (void)server->unlockAll();
                return false;
            }
            // The record appended under the file lock reaches the table at the unlock.
            if (!server->unlockAll()) {
                context.ui().error(
                    owner, QStringLiteral("Datei-Satz anhängen"),
                    QStringLiteral("Der neue Satz konnte nicht in die Datei geschrieben werden !") +
                        kCrLf + server->lastError());
                return false;
            }
            return true;
        }
        counter += ZEITSCHLEIFE(context, 1);
        if (counter == 10) {
            if (!context.ui().askYesNo(
                    owner, QStringLiteral("Datei-Satz anhängen"),
                    QStringLiteral("Ein neuer Satz kann nicht an die Datei angehängt werden ") +
                        kCrLf + kCrLf + QStringLiteral("Möchten Sie es erneut versuchen ?"),
                    ui::Reply::Yes)) {
                (void)server->unlockAll(); // nothing was appended under this lock
                return false;
            }
            counter = 0;
        }
    }
}

void DATABASECLOSE(const edk::RunContext& context)
{
    RunTables& t = context.runTables();
    for (std::unique_ptr<Db>* slot : {&t.SERVER_PRUEFUNG, &t.SERVER_PHPRTEIL, &t.SERVER_PRUEFER,
                                      &t.SERVER_BERUFE, &t.SERVER_PARAM, &t.SERVER_WICHTUNG}) {
        if (*slot && (*slot)->isOpen()) {
            (*slot)->closeUnchanged(); // every write through a slot is checked at its unlock
            slot->reset();
        }
    }
}

} // namespace tables
