#include "certdesk/Tabellen_Druck.h"
#include "common/foundation/RunContext.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/tables/Berufe.h"
#include "common/tables/DataPathChecks.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Mustervorlagen.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Reorg.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFileInfo>

namespace edk::certdesk
{

using tables::Db;
using tables::Share;

std::unique_ptr<Db>* slotFor(const edk::RunContext& context, const QString& name)
{
    if (name == QLatin1String("VORLAGEN"))
        return &context.runTables().SERVER_VORLAGEN;
    if (name == QLatin1String("PRUEFUNG") || name == QLatin1String("PRUEFER") ||
        name == QLatin1String("BERUFE") || name.contains(QLatin1String("WICHTUNG")))
        return tables::slotFor(context, name);
    return nullptr;
}

namespace
{

// OPENDB's checks before an open: the table file of a known name that exists, and the share
// mode the name takes; empty after the box naming what is wrong.
QString zuOeffnen(edk::RunContext& context, const QString& name, bool& shared)
{
    if (!slotFor(context, name)) {
        context.ui().error(nullptr, QStringLiteral("Tabelle öffnen"),
                           QStringLiteral("Versuch unbekannten Server zu öffnen !!"));
        return {};
    }
    const QString file = tables::tableFile(context, name);
    if (!QFileInfo::exists(file)) {
        context.ui().error(nullptr, QStringLiteral("Tabelle fehlt"),
                           file + kCrLf + QStringLiteral("ist nicht vorhanden !"));
        return {};
    }
    if (name == QLatin1String("BERUFE") || name.contains(QLatin1String("WICHTUNG")))
        shared = true;
    return file;
}

// The open itself; null after the box naming the file.
std::unique_ptr<Db> oeffne(edk::RunContext& context, const QString& file, bool shared)
{
    std::unique_ptr<Db> db = context.engine().open(file, shared ? Share::Shared : Share::Exclusive);
    if (db && db->isOpen())
        return db;
    context.ui().error(nullptr, QStringLiteral("Tabelle öffnen"),
                       QStringLiteral("Datei-Öffnungs-Fehler") + kCrLf + file);
    return nullptr;
}

} // namespace

bool OPENDB(edk::RunContext& context, const QString& name, bool shared)
{
    const QString file = zuOeffnen(context, name, shared);
    if (file.isEmpty())
        return false;
    std::unique_ptr<Db>* slot = slotFor(context, name);
    if (*slot && (*slot)->isOpen())
        (*slot)->closeUnchanged();
    slot->reset();
    *slot = oeffne(context, file, shared);
    return *slot != nullptr;
}

std::unique_ptr<Db> openOwn(edk::RunContext& context, const QString& name, bool shared)
{
    const QString file = zuOeffnen(context, name, shared);
    return file.isEmpty() ? nullptr : oeffne(context, file, shared);
}

bool DAT_CREATE(edk::RunContext& context, QWidget* owner, const QString& file, bool ask)
{
    Q_UNUSED(ask);
    // VORLAGEN is an OEM table like every table of the data path but the user table.
    if (file == tables::dataPath(context) + QStringLiteral("VORLAGEN")) {
        if (context.engine().createNew(file + QStringLiteral(".DBF"), tables::DBSTRUC_VORLAGEN(),
                                       false))
            return true;
        // Made meanwhile by another workstation: it stands, and is not emptied.
        if (QFileInfo::exists(file + QStringLiteral(".DBF")))
            return false;
        context.ui().error(owner, QString(),
                           file + kCrLf + QStringLiteral("konnte nicht erzeugt werden") + kCrLf +
                               context.engine().lastError());
        return false;
    }
    context.ui().error(owner, QString(),
                       QStringLiteral("Datei ") + file + kCrLf +
                           QStringLiteral("kann in diesem Programm nicht generiert werden."));
    return false;
}

bool DAT_PRUEF(edk::RunContext& context, QWidget* owner)
{
    const QString path = tables::dataPath(context);
    if (!PFADPRUEF(context, owner, path)) {
        context.ui().error(owner, QString(),
                           QStringLiteral("Der Daten-Pfad ") + path +
                               QStringLiteral(" konnte nicht gefunden werden !"));
        return false;
    }
    bool ok = true;
    for (const QString& name :
         {QStringLiteral("PRUEFUNG"), QStringLiteral("PRUEFER"), QStringLiteral("VORLAGEN")}) {
        // A data path whose template table is missing or holds no record gets the program's
        // samples that its "Formular" folder lacks, registered (an empty table made by an
        // earlier start, or an empty folder laid down by examdesk, does not stop that).
        if (name == QLatin1String("VORLAGEN"))
            tables::MUSTERVORLAGEN_ANLEGEN(context, context.PROGRAMMPFAD, path);
        if (QFileInfo::exists(path + name + QStringLiteral(".DBF")))
            continue;
        if (name != QLatin1String("VORLAGEN")) {
            ok = false;
            continue;
        }
        if (!DAT_CREATE(context, owner, path + name) &&
            !QFileInfo::exists(path + name + QStringLiteral(".DBF")))
            return false;
    }
    return ok;
}

bool DB_PRUEF(edk::RunContext& context, QWidget* owner, const QString& folder, const QString& table,
              const QString& field, const QString& fillValue, int width)
{
    const QString file = folder + table + QStringLiteral(".DBF");
    if (!QFileInfo::exists(file)) {
        context.ui().information(owner, QStringLiteral("Datenbank-Überprüfung"),
                                 QStringLiteral("Die Datei ") + file +
                                     QStringLiteral(" konnte nicht gefunden werden !") + kCrLf +
                                     QStringLiteral("Das Programm wird beendet."));
        return false;
    }
    tables::Structure structure;
    // A table that the engine refuses (a damaged header, its memo file missing) is named with
    // the reason and never reorganised.
    if (!tables::readStructure(context, file, structure, false)) {
        context.ui().information(owner, QStringLiteral("Datenbank-Überprüfung"),
                                 QStringLiteral("Die Datei ") + file +
                                     QStringLiteral(" konnte nicht gelesen werden !") + kCrLf +
                                     context.engine().lastError() + kCrLf +
                                     QStringLiteral("Das Programm wird beendet."));
        return false;
    }
    for (const tables::StructField& f : structure)
        if (f.name.compare(field, Qt::CaseInsensitive) == 0 && f.length == width)
            return true;

    tables::Structure def;
    (void)tables::definitionFor(table, def);
    if (!tables::askStructureChange(context, owner, QStringLiteral("Datenbank-Reorganisation"),
                                    file, structure, def))
        return false;
    if (!tables::REORG(context, owner, table, QString(), table == QLatin1String("*INI"))) {
        context.ui().information(owner, QStringLiteral("Datenbank-Reorganisation"),
                                 QStringLiteral("Die Datei ") + file +
                                     QStringLiteral(" konnte nicht reorganisiert werden !"));
        return false;
    }
    if (fillValue.isEmpty())
        return true;
    // certdesk never passes a fill value; the shared filling serves the case all the same.
    if (!tables::FUELLENEUEFELDER(context, owner, folder, table, field, fillValue, false)) {
        context.ui().information(owner, QStringLiteral("Datenbank-Felder füllen"),
                                 QStringLiteral("Das zugefügte Feld ") + field +
                                     QStringLiteral(" in ") + table +
                                     QStringLiteral(" wurde nicht gefüllt !"));
        return false;
    }
    // certdesk's window has no index rebuild; its own tables carry no index files.
    return true;
}

void HOLEBERUFE(edk::RunContext& context, QWidget* owner)
{
    tables::HOLEBERUFE(context, owner, false);
}

QString INDEXFORMAT(const QString& dataPath)
{
    return tables::indexTreiber(dataPath);
}

} // namespace edk::certdesk
