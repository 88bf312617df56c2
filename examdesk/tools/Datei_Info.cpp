/*
 * Gathers the facts about one DBF file in two steps that can fail separately: a direct read of the
 * header gives the text format, then the engine opens the table for the record count and the field
 * rows. Path, format and driver are filled before the open, so the caller still gets them when it
 * fails.
 */
#include "examdesk/tools/Datei_Info.h"

#include "common/foundation/RunContext.h"
#include "common/tables/Funktionen_DBF_Kopf.h"
#include "common/tables/Tabellen_Engine.h"
#include "platform/ui/ui.h"
#include "platform/xbase/table.h"

#include <QFile>

namespace edk::tools
{

QString formatText(unsigned char codePageMark)
{
    const bool ansi =
        xbase::codePageFromMark(codePageMark, xbase::CodePage::Oem850) == xbase::CodePage::Ansi1252;
    return ansi ? QStringLiteral("ANSI-Format") : QStringLiteral("ASCCI-Format");
}

DateiInfo dateiInfoLesen(RunContext& context, QWidget* owner, const QString& path)
{
    DateiInfo info;
    info.path = path;
    xbase::DbfHeader header;
    xbase::Error err;
    // A header that cannot be read counts as mark 0 and goes through the same mapping, so the
    // format is filled in either way.
    info.format =
        formatText(xbase::Table::readHeader(QFile::encodeName(path).toStdString(), header, err)
                       ? header.codePageMark
                       : 0);
    info.driver = GETDRIVER(context, owner, path);

    std::unique_ptr<tables::Db> db = context.engine().open(path, tables::Share::Shared, true);
    if (!db) {
        context.ui().error(owner, QStringLiteral("Datei-Struktur-Info"),
                           path + QStringLiteral("\r\n") + context.engine().lastError());
        return info;
    }
    info.opened = true;
    info.recordCount = db->recordCount();
    for (const tables::StructField& f : db->structure()) {
        const QString name = f.name.trimmed();
        info.rows.push_back({name, QString(QLatin1Char(f.type)), QString::number(f.length),
                             QString::number(f.decimals), name});
    }
    info.fieldCount = int(info.rows.size());
    db->closeUnchanged();
    return info;
}

} // namespace edk::tools
