#include "examdesk/admin/Berufe_Pflege.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Kastenliste.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Wichtung.h"
#include "examdesk/admin/Sicherung_Datei.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/table.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace edk::admin
{

namespace
{

// One problem of a run over the period folders, as one line of its box and protocol.
QString problem(const QString& erste, const QString& pfad, const QString& dritte)
{
    return erste + pfad + QLatin1Char(' ') + dritte;
}

// The "Tabellen" and "PDF" folders of every period folder, as (base folder, entry) pairs.
QStringList periodenEintraege(const QString& pfad)
{
    QStringList out;
    for (const QString& e :
         QDir(pfad).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
        if (e.startsWith(QLatin1String("20")))
            out << e;
    return out;
}

// The "Tabellen" folders, then the "PDF" folders, of every entry of `pfad` that begins with "20";
// an entry without one adds a "wechseln!" problem.
QStringList basisOrdner(const QString& pfad, QStringList& probleme)
{
    QStringList out;
    for (const QString& unter : {QStringLiteral("Tabellen"), QStringLiteral("PDF")})
        for (const QString& e : periodenEintraege(pfad)) {
            const QString basis = pfad + e + QLatin1Char('/') + unter;
            if (QFileInfo(basis).isDir())
                out << basis;
            else
                probleme += problem(QStringLiteral("* Konnte nicht in den Ordner "), basis,
                                    QStringLiteral("wechseln!"));
        }
    return out;
}

// Which records of a table use their code: every record, or (weighting tables) only one that
// holds a weighting, since a save seeds a record for every trade area.
using Benutzt = bool (*)(const xbase::Table& t);

bool jederSatz(const xbase::Table&)
{
    return true;
}

bool haeltGewichtung(const xbase::Table& t)
{
    return tables::holdsWeighting([&t](const QString& feld) {
        const std::string name = feld.toStdString();
        return t.fieldIndex(name) < 0 ? QString() : QString::fromStdString(t.getTrimmed(name));
    });
}

// Highest code found in field `feld` of the records of a table that `benutzt` counts: 0 when the
// table is not there or has no such field; nothing (and `grund` says why) when the table is
// there but cannot be read, since then nobody can tell what uses the codes.
std::optional<int> hoechsterCode(const QString& datei, const char* feld, Benutzt benutzt,
                                 QString& grund)
{
    if (datei.isEmpty())
        return 0;
    xbase::Table t;
    xbase::Error err;
    if (!t.open(datei.toStdString(), xbase::ShareMode::Shared, true, err)) {
        grund = QString::fromStdString(err.message);
        return std::nullopt;
    }
    if (t.fieldIndex(feld) < 0)
        return 0;
    int hoechster = 0;
    const uint32_t n = t.recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (!t.go(r)) {
            grund = QStringLiteral("Satz %1 kann nicht gelesen werden.").arg(r);
            return std::nullopt;
        }
        if (!t.deleted() && benutzt(t))
            hoechster =
                std::max(hoechster, QString::fromStdString(t.getTrimmed(feld)).trimmed().toInt());
    }
    t.closeUnchanged();
    return hoechster;
}
} // namespace

QString kurzFehler(const QString& kurz, const QStringList& andere)
{
    const QString k = kurz.trimmed();
    if (k.isEmpty())
        return QStringLiteral(
            "Das Berufs-Kurzzeichen darf nicht leer sein, es benennt die Ordner.");
    if (tables::cleanFolderPart(k) != k || k == QLatin1String(".") ||
        k.contains(QLatin1Char('\\')) || k.contains(QLatin1Char('/')))
        return QStringLiteral("Das Berufs-Kurzzeichen >") + k +
               QStringLiteral("< enthält Zeichen, die in Ordnernamen nicht erlaubt sind.");
    for (const QString& a : andere)
        if (a.trimmed().compare(k, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Das Berufs-Kurzzeichen >") + k +
                   QStringLiteral("< wird bereits von einem anderen Beruf benutzt.");
    return {};
}

namespace
{
// Brings the names in `folder` to the disk.
bool namenSyncen(const QString& folder)
{
    return xbase::syncFolder(QFile::encodeName(folder).toStdString());
}

QString nichtDauerhaft(const QString& folder)
{
    return problem(QStringLiteral("* Konnte die Einträge des Ordners "), folder,
                   QStringLiteral("nicht dauerhaft auf den Datenträger schreiben."));
}
} // namespace

bool DIRRENAMESTRUC(RunContext& context, QWidget* owner, const QString& pfadIn,
                    const QString& altKurz, const QString& neuKurz, const QString& folge)
{
    const QString pfad = BACKSLASH2PFAD(pfadIn);
    QStringList probleme;
    const QStringList basen = basisOrdner(pfad, probleme);
    int angelegt = 0, umbenannt = 0;
    for (const QString& basis : basen) {
        const QString neu = pfadInnerhalb(basis, folge + QLatin1Char('_') + neuKurz);
        const QString alt = altKurz.isEmpty()
                                ? QString()
                                : pfadInnerhalb(basis, folge + QLatin1Char('_') + altKurz);
        if (neu.isEmpty() || (!altKurz.isEmpty() && alt.isEmpty())) {
            probleme += problem(QStringLiteral("* Konnte den Ordner "),
                                basis + QLatin1Char('/') + folge + QLatin1Char('_') + neuKurz,
                                QStringLiteral("nicht erstellen!"));
            continue;
        }
        // The whole old folder moves by one rename when the new one does not exist yet.
        // Its new name is on the disk (the folder above synced) before the box says so.
        if (!alt.isEmpty() && QFileInfo(alt).isDir() && !QFileInfo::exists(neu)) {
            if (!DiskFiles().rename(alt, neu))
                probleme += problem(QStringLiteral("* Konnte den Ordner "), alt,
                                    QStringLiteral("nicht entfernen."));
            else if (!namenSyncen(basis))
                probleme += nichtDauerhaft(basis);
            else
                ++umbenannt;
            continue;
        }
        if (!QFileInfo(neu).isDir()) {
            if (!ordnerAnlegen(neu)) {
                probleme += problem(QStringLiteral("* Konnte den Ordner "), neu,
                                    QStringLiteral("nicht erstellen!"));
                continue;
            }
            ++angelegt;
        }
        if (alt.isEmpty())
            continue;
        // Both exist: each entry moves by rename; one that would replace an entry stays.
        bool allesDa = QFileInfo(alt).isDir();
        for (const QString& f :
             QDir(alt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString ziel = neu + QLatin1Char('/') + f;
            if (QFileInfo::exists(ziel) || !DiskFiles().rename(alt + QLatin1Char('/') + f, ziel))
                allesDa = false;
        }
        // The moved entries' names are on the disk before the old folder goes, and its
        // removal before the box says so.
        if (!namenSyncen(neu))
            probleme += nichtDauerhaft(neu);
        else if (!namenSyncen(alt))
            probleme += nichtDauerhaft(alt);
        else if (!allesDa || !QDir().rmdir(alt))
            probleme += problem(QStringLiteral("* Konnte den Ordner "), alt,
                                QStringLiteral("nicht entfernen."));
        else if (!namenSyncen(basis))
            probleme += nichtDauerhaft(basis);
        else
            ++umbenannt;
    }
    // The box names the folders by their full names and says what was done, not what was meant.
    const bool neuerBeruf = altKurz.isEmpty();
    const QString caption =
        neuerBeruf ? QStringLiteral("Ordner anlegen") : QStringLiteral("Ordner umbenennen");
    const QString neuName =
        QLatin1Char('>') + folge + QLatin1Char('_') + neuKurz + QLatin1Char('<');
    const QString altName =
        QLatin1Char('>') + folge + QLatin1Char('_') + altKurz + QLatin1Char('<');
    if (!probleme.isEmpty()) {
        // One line per problem, and no more of them than a box shows: every period can fail.
        context.ui().information(
            owner, caption,
            kastenListe(context, owner, QStringLiteral("Ordner"), caption, probleme));
        return false;
    }
    QString text;
    if (basen.isEmpty())
        text = QStringLiteral("Der Datenpfad hat noch keinen Zeitraum-Ordner. Der Ordner ") +
               neuName + QStringLiteral(" entsteht mit jedem neuen Zeitraum.");
    else if (neuerBeruf)
        text = QStringLiteral("Der Ordner ") + neuName +
               QStringLiteral(" ist jetzt in den Ordnern Tabellen und PDF jedes Zeitraums "
                              "vorhanden (neu angelegt: ") +
               QString::number(angelegt) +
               QStringLiteral(").\r\nDie notwendigen Tabellen müssen manuell generiert werden.");
    else
        text = QStringLiteral("Der Ordner ") + altName + QStringLiteral(" heißt jetzt ") + neuName +
               QStringLiteral(" in den Ordnern Tabellen und PDF jedes Zeitraums ("
                              "umbenannt: ") +
               QString::number(umbenannt) + QStringLiteral(", neu angelegt: ") +
               QString::number(angelegt) + QStringLiteral(").");
    context.ui().information(owner, caption, text);
    return true;
}

bool DIRREMOVESTRUC(RunContext& context, QWidget* owner, const QString& pfadIn, const QString& kurz,
                    const QString& folge)
{
    const QString pfad = BACKSLASH2PFAD(pfadIn);
    QStringList probleme;
    for (const QString& basis : basisOrdner(pfad, probleme)) {
        const QString ordner = pfadInnerhalb(basis, folge + QLatin1Char('_') + kurz);
        if (ordner.isEmpty() || !QFileInfo(ordner).isDir() || QFileInfo(ordner).isSymLink()) {
            probleme += problem(QStringLiteral("* Konnte nicht in den Ordner "),
                                basis + QLatin1Char('/') + folge + QLatin1Char('_') + kurz,
                                QStringLiteral("wechseln!"));
            continue;
        }
        for (const QString& f : QDir(ordner).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(ordner + QLatin1Char('/') + f);
        if (!QDir().rmdir(ordner))
            probleme += problem(QStringLiteral("* Konnte den Ordner "), ordner,
                                QStringLiteral("nicht entfernen."));
    }
    if (probleme.isEmpty()) {
        context.ui().information(owner, QStringLiteral("Ordner entfernen"),
                                 QStringLiteral("Die Ordner mit Namen >") + kurz +
                                     QStringLiteral("< wurden mit dem gesamten Inhalt entfernt."));
        return true;
    }
    // One line per problem, and no more of them than a box shows: every period can fail.
    const QString caption = QStringLiteral("Ordner entfernen");
    context.ui().information(
        owner, caption, kastenListe(context, owner, QStringLiteral("Ordner"), caption, probleme));
    return false;
}

QString loeschSperre(const QString& datenpfad, int code, const QString& installationsBeruf)
{
    const QString dp = BACKSLASH2PFAD(datenpfad);
    const QString grund =
        QStringLiteral(" benutzen diesen oder einen späteren Beruf (Nummer %1 oder "
                       "höher).\r\nDer Beruf kann nicht entfernt werden, weil sich "
                       "dadurch die Nummern der folgenden Berufe verschieben würden.")
            .arg(code);
    // The reason of a table that cannot be read, or of one that uses the code or a later one.
    const auto sperre = [&](const QString& datei, const char* feld, const QString& wer,
                            Benutzt benutzt = jederSatz) -> QString {
        QString fehler;
        const std::optional<int> hoechster = hoechsterCode(datei, feld, benutzt, fehler);
        if (!hoechster)
            return QStringLiteral("Die Tabelle ") + QDir::toNativeSeparators(datei) +
                   QStringLiteral(" kann nicht gelesen werden: ") + fehler +
                   QStringLiteral("\r\nDer Beruf kann erst entfernt werden, wenn feststeht, "
                                  "dass sie weder ihn noch einen späteren Beruf benutzt. Versuchen "
                                  "Sie es später noch einmal oder reorganisieren Sie die Tabelle.");
        return *hoechster >= code ? wer + grund : QString();
    };
    if (QString s = sperre(fileNoCase(dp, QStringLiteral("PRUEFUNG.DBF")), "BERUF",
                           QStringLiteral("Prüflinge"));
        !s.isEmpty())
        return s;
    for (const QString& e : periodenEintraege(dp)) {
        const QString ordner = dp + e + QLatin1Char('/');
        if (QString s =
                sperre(fileNoCase(ordner, e.mid(2, 4) + QStringLiteral("_WICHTUNG.DBF")), "KZ",
                       QStringLiteral("Gewichtungen des Zeitraums ") + e, haeltGewichtung);
            !s.isEmpty())
            return s;
    }
    if (QString s = sperre(fileNoCase(dp, QStringLiteral("VORLAGEN.DBF")), "FACHB",
                           QStringLiteral("Vorlagen"));
        !s.isEmpty())
        return s;
    if (installationsBeruf.trimmed().toInt() > code)
        return QStringLiteral("Die Einstellung des Fachbereichs dieser Installation") + grund;
    return {};
}

} // namespace edk::admin
