#include "examdesk/candidates/Pruefling_Export.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Keine_Ausgabe.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/DLGFEEDBACK.h"
#include "common/tables/Kettenverweise.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/groups/Services.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <filesystem>

namespace edk::candidates
{

namespace
{
// Copies every field of the record `src` stands on into the record `dst` stands on; false when
// a field could not be written.
bool feldKopie(tables::Db& src, tables::Db& dst)
{
    bool ok = true;
    for (const tables::StructField& f : src.structure()) {
        if (!dst.hasField(f.name))
            continue;
        if (f.type == 'L')
            ok = dst.putLog(f.name, src.log(f.name)) && ok;
        else if (f.type == 'N')
            ok = dst.putNum(f.name, src.num(f.name)) && ok;
        else if (f.type == 'D')
            ok = dst.putDate(f.name, src.date(f.name)) && ok;
        else
            ok = dst.putStr(f.name, src.str(f.name)) && ok;
    }
    return ok;
}
} // namespace

QString exportName(QWidget* owner, const ExportKopf& k)
{
    if (k.kette)
        return QStringLiteral("AUS_") + DATEINAMENTEXT(owner, k.ersterName.trimmed());
    QString n = QStringLiteral("AUS_");
    if (k.periodMode == 0)
        return n;
    if (k.periodMode == 1)
        n += QStringLiteral("ALLE");
    else
        n += QString::number(k.jahr) +
             (k.periodMode == 3 ? (k.winter ? QStringLiteral("WI") : QStringLiteral("SO"))
                                : QString());
    n += QStringLiteral("_T") + (k.teil2 ? QStringLiteral("2") : QStringLiteral("1"));
    if (k.wiederholer)
        n += QStringLiteral("_WH");
    if (!k.gruppe.isEmpty())
        n += QStringLiteral("_GRP") + DATEINAMENTEXT(owner, k.gruppe);
    return n;
}

ExportErgebnis auslagern(RunContext& context, groups::Services* groups, QWidget* owner,
                         const std::vector<ListenZeile>& rows, const QString& name,
                         const QString& parent, const QDateTime& when)
{
    ExportErgebnis r;
    r.ordner = tables::withSlash(parent) + when.toString(QStringLiteral("yyyyMMdd_HHmmss_")) +
               name + QLatin1Char('/');
    // The export's own table: its progress window and its boxes let other windows (the pick
    // list) open and close the table's shared slot.
    const std::unique_ptr<tables::Db> eigen = tables::openOwn(context, QStringLiteral("PRUEFUNG"));
    if (!eigen)
        return r;
    tables::Db& db = *eigen;
    // A list whose records are all gone (deleted meanwhile) has nothing to export: no folder.
    const auto vorhanden = [&db](const ListenZeile& row) {
        const uint32_t recno = row.value(kRecno - 1).toUInt();
        return recno != 0 && db.goTo(recno) && !db.deleted();
    };
    if (std::none_of(rows.begin(), rows.end(), vorhanden)) {
        db.closeUnchanged();
        keineAusgabe(context.ui(), owner,
                     QStringLiteral("Keiner der gelisteten Prüflinge ist in der "
                                    "Prüflingsdatenbank vorhanden."));
        return r;
    }
    if (!context.ui().askYesNo(
            owner, QStringLiteral("Anfrage"),
            QStringList{QStringLiteral("Der Ordner"), r.ordner,
                        QStringLiteral("wird generiert und die gewählten Daten werden "
                                       "dort abgelegt."),
                        QStringLiteral("Versenden Sie immer den gesamten Ordner(möglichst "
                                       "als ZIP-Datei)."),
                        QString(), QStringLiteral("Soll der Vorgang jetzt durchgeführt werden ?")}
                .join(kCrLf),
            ui::Reply::Yes))
        return r;
    // The folder is made only now that the user agreed.
    const bool ordnerNeu = !QFileInfo::exists(r.ordner);
    if (!PFADPRUEF(context, owner, r.ordner))
        return r;
    // A folder that holds no candidate (the table could not be made, a cancel before the first
    // record, or no record could be copied) is no export: the folder this run made goes again.
    const auto ohneOrdner = [&r, ordnerNeu] {
        if (!ordnerNeu)
            return;
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(r.ordner).constData()),
                                    ec);
        if (!QFileInfo::exists(r.ordner))
            r.ordner.clear();
    };
    const QString file = r.ordner + name + QStringLiteral(".DBF");
    if (!context.engine().create(file, db.structure(), false)) {
        db.closeUnchanged();
        ohneOrdner();
        context.ui().information(owner, QStringLiteral("Problem"),
                                 QStringLiteral("Die Datei konnte nicht erzeugt werden !"));
        return r;
    }
    std::unique_ptr<tables::Db> out = context.engine().open(file, tables::Share::Exclusive);
    if (!out) {
        db.closeUnchanged();
        ohneOrdner();
        context.ui().error(owner, QString(),
                           QStringLiteral("Datei-Öffnungs-Fehler") + kCrLf + file);
        return r;
    }
    r.gelaufen = true;
    CancelToken abbruch; // raised by the progress window's cancel button
    DLGFEEDBACK progress(context, owner, &abbruch);
    progress.setWindowTitle(QStringLiteral("Prüflinge auslagern"));
    progress.COUNT(quint32(rows.size()));
    progress.LASTREC(quint32(rows.size()));
    progress.show();
    quint32 n = 0;
    QSet<QString> made; // target folders made in this run
    // The copied records, whose repeat links name the file's records before it is closed.
    tables::VerweiseDerKopie verweise;
    for (const ListenZeile& row : rows) {
        // The window is updated (and asked for a cancel) every 25 records.
        if ((++n % 25 == 1 && !progress.UPDATE(n, QStringLiteral("Prüflinge auslagern"))) ||
            abbruch.requested()) {
            r.abgebrochen = true;
            break;
        }
        if (!vorhanden(row))
            continue;
        bool kopiert = false;
        if (out->appendBlank()) {
            kopiert = feldKopie(db, *out);
            // A record copied in part is taken back; it counts as a failure either way.
            if (!kopiert)
                (void)out->discardAppended();
            else
                verweise.kopiert(db.recno(), out->recno());
        }
        if (kopiert)
            ++r.saetze;
        else
            ++r.fehler;
        const QString nm = db.str(QStringLiteral("NAME")).trimmed();
        const QString av = db.str(QStringLiteral("AVNR")).trimmed();
        if (!groups)
            continue;
        for (const auto& [teil, feld] : {std::pair{1, "JAHR"}, std::pair{2, "JAHR_G"}}) {
            const QString period = db.str(QLatin1String(feld)).trimmed();
            if (period.isEmpty() || !tables::isPeriodId(period))
                continue;
            for (const QFileInfo& t :
                 groups->candidateTables(QString::number(teil), period, nm, av)) {
                const QString target = r.ordner + period + QLatin1Char('_') + name +
                                       QStringLiteral("/Tabellen/") + t.dir().dirName() +
                                       QLatin1Char('/');
                // Two records of one candidate share their tables: the later copy replaces the
                // earlier one, as a byte copy of the same file.
                const QString dest = target + t.fileName();
                const bool folder = made.contains(target) || (PFADPRUEF(context, owner, target) &&
                                                              (made.insert(target), true));
                // The copy takes the rights and group of the hand-over folder and is on the
                // disk, under its name, before the run counts it: a deletion offered afterwards
                // removes the original.
                if (folder && dateiKopieren(t.filePath(), dest, true)) {
                    ++(teil == 1 ? r.teil1 : r.teil2);
                } else {
                    // A table left behind is a failure of the export: its record must not be
                    // offered for deletion, which would take the table with it.
                    ++r.tabellenFehler;
                    context.ui().information(
                        owner, QStringLiteral("Problem"),
                        QStringList{QStringLiteral("Die Tabelle"), t.fileName(),
                                    QStringLiteral("vom Prüfling"), nm,
                                    QStringLiteral("konnte nicht kopiert werden !")}
                            .join(kCrLf));
                }
            }
        }
    }
    progress.ENDDIALOG();
    // The exclusive copy writes what waited for it at its close; its repeat links name its own
    // records (0 where a predecessor was not listed).
    const bool geschrieben = verweise.schreiben(*out) && out->flush();
    if (!out->close() || !geschrieben)
        ++r.fehler;
    db.closeUnchanged(); // read only
    if (r.saetze == 0)
        ohneOrdner();
    return r;
}

int serviceKopie(RunContext& context, const QString& avnr, const QString& file)
{
    // An empty number would copy every record that has none.
    if (avnr.trimmed().isEmpty())
        return -1;
    std::unique_ptr<tables::Db> src = context.engine().open(
        tables::tableFile(context, QStringLiteral("PRUEFUNG")), tables::Share::Shared, true);
    if (!src)
        return -1;
    // The table and its memo file, as far as the copy made them.
    const QString stamm = file.left(file.size() - 4);
    const QStringList teile{file, stamm + QStringLiteral(".FPT"), stamm + QStringLiteral(".DBT")};
    const auto wegdamit = [&] {
        for (const QString& teil : teile)
            QFile::remove(teil);
        return -1;
    };
    // A create that fails made nothing (a file standing at the name is left as it is).
    if (!context.engine().create(file, src->structure(), false))
        return -1;
    std::unique_ptr<tables::Db> out = context.engine().open(file, tables::Share::Exclusive);
    if (!out)
        return wegdamit();
    // Exact match of the trimmed number, decided here: no other candidate's data leave.
    const QString key = avnr.trimmed();
    int n = 0;
    tables::VerweiseDerKopie verweise;
    for (uint32_t i = 1; i <= src->recordCount(); ++i) {
        if (!src->goTo(i) || src->deleted() || src->str(QStringLiteral("AVNR")).trimmed() != key)
            continue;
        if (!out->appendBlank() || !feldKopie(*src, *out)) {
            out->closeUnchanged(); // the copy is removed below
            src->closeUnchanged();
            return wegdamit();
        }
        verweise.kopiert(i, out->recno());
        ++n;
    }
    // The exclusive copy writes what waited for it at its close; its repeat links name its own
    // records.
    bool ok = verweise.schreiben(*out) && out->flush();
    ok = out->close() && ok;
    src->closeUnchanged(); // read only
    if (!ok)
        return wegdamit();
    // The copy holds a candidate's data: readable by its owner only, and removed when the
    // program ends (the box has said where it lies).
    for (const QString& teil : teile)
        if (QFileInfo::exists(teil)) {
            QFile::setPermissions(teil, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            context.tempDateien() << teil;
        }
    return n;
}

QString serviceText(const QString& avnr, const QString& name, const QString& file)
{
    return QStringList{
        QStringLiteral("Der Datensatz mit "),
        QStringLiteral("AVNR ") + avnr,
        QStringLiteral("NAME ") + name,
        QStringLiteral("wurde zu Prüfzwecken für den Versand per Email aufbereitet."),
        QString(),
        QStringLiteral("Hinweis:"),
        QStringLiteral("Das Anhängen einer Datei funktioniert bei den EMail-Clients auf jedem "
                       "Rechner unterschiedlich."),
        QStringLiteral(
            "Es kann daher nicht automatisiert werden. Führen Sie den Vorgang manuell aus."),
        QStringLiteral("Hängen Sie die 2 generierten Dateien, SERV_DATUM_ZEIT mit Endung .DBF und "
                       "[.DBT oder .FPT] aus dem jetzt geöffneten Ordner an diese Nachricht."),
        QStringLiteral("Datei-Fundort: ") + file,
        QStringLiteral("Vorgang: eine neue E-Mail an ") + QLatin1String(kSupportAdresse) +
            QStringLiteral(" schreiben und die 2 Dateien aus dem Ordner als Anhang hinzufügen "
                           "(z.B. mit der Maus in die Nachricht ziehen)."),
        QStringLiteral("Wenn möglich bitte vorher verschlüsseln."),
        QStringLiteral("Die Dateien werden beim Beenden des Programms gelöscht.")}
        .join(kCrLf);
}

} // namespace edk::candidates
