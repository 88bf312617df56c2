/*
 * Turns what is chosen for the program's settings into registry values and into the state of the
 * running program. Page values go into the run's settings first and from there to the registry in
 * one write. A switch of the data path keeps a fixed order: refuse nested folders, copy if asked,
 * set and store the new path, then check the tables and load what depends on them. A refusal or a
 * failed copy therefore returns before any setting has changed. The other functions convert or
 * test short texts, or write a single value, and keep no state of their own.
 */
#include "examdesk/admin/Systemeinstellungen.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_Prozess.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Berufe.h"
#include "common/tables/DataPathChecks.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "examdesk/admin/Sicherung_Datei.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace edk::admin
{

namespace
{
QString jetztText()
{
    return jetzt().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}
} // namespace

Seitenwerte seitenVorgaben(RunContext& context)
{
    // Beruf is carried over from the current settings, so taking the defaults changes only sname,
    // the margins and sg1 to sg3.
    return {QStringLiteral("ARIAL"), PageMargins{}, 55, 35, 28, context.settings().Beruf};
}

void SEITENWERTE_SPEICHERN(RunContext& context, QWidget* owner, const QString& installPath,
                           const QString& tabPath, const Seitenwerte& w)
{
    Settings& s = context.settings();
    s.TabPath = BACKSLASH2PFAD(tabPath);
    s.SName = w.sname.trimmed().toUpper();
    s.margins = w.margins;
    s.SG1 = w.sg1;
    s.SG2 = w.sg2;
    s.SG3 = w.sg3;
    s.Beruf = w.beruf;
    tables::setBeruf(context, w.beruf);
    const auto n = [](int v) { return QString::number(v); };
    // The values are read back from the settings just filled, so the registry and the run hold the
    // same cleaned text: " arial " is stored as "ARIAL". InstallPath is the exception and goes out
    // as it was passed.
    SAVEREGISTRY(context, owner, QStringLiteral("HKCU"), QString(),
                 {{QStringLiteral("InstallPath"), installPath},
                  {QStringLiteral("UserPath"), context.settings().UserPath},
                  {QStringLiteral("TabPath"), s.TabPath},
                  {QStringLiteral("SName"), s.SName},
                  {QStringLiteral("OSR"), n(s.margins.OSR)},
                  {QStringLiteral("USR"), n(s.margins.USR)},
                  {QStringLiteral("LSR"), n(s.margins.LSR)},
                  {QStringLiteral("RSR"), n(s.margins.RSR)},
                  {QStringLiteral("SG1"), n(s.SG1)},
                  {QStringLiteral("SG2"), n(s.SG2)},
                  {QStringLiteral("SG3"), n(s.SG3)},
                  {QStringLiteral("Beruf"), s.Beruf},
                  {QStringLiteral("LastSession"), jetztText()}},
                 false);
}

bool quelleHatDaten(const QString& quelle)
{
    // "/DATEN" may stand anywhere in the path and in any letter case, so "/srv/daten2/alt" passes
    // this part of the test.
    return quelle.toUpper().contains(QLatin1String("/DATEN")) &&
           !fileNoCase(quelle, QStringLiteral("PRUEFUNG.DBF")).isEmpty() &&
           !fileNoCase(quelle, QStringLiteral("PRUEFER.DBF")).isEmpty();
}

Wechsel DATENPFAD_WECHSELN(RunContext& context, QWidget* owner, const QString& installPath,
                           const QString& neuPfad, const QString& quellPfad, bool kopieren)
{
    const QString neu = BACKSLASH2PFAD(neuPfad);
    const QString quelle = BACKSLASH2PFAD(quellPfad);
    const QString alt = context.settings().UserPath;
    // Runs without a copy too, and before anything is stored. With "/daten/" as the old path,
    // "/daten/neu/" is refused, while "/daten/" itself passes because equal paths are exempt.
    for (const QString& anderer : {alt, quelle})
        if (!anderer.isEmpty() && (imPfad(anderer, neu) || imPfad(neu, anderer)) && anderer != neu)
            return Wechsel::Verschachtelt;
    if (kopieren) {
        // The top-level names that stood in the target before the copy. After a failure only names
        // missing from this set are removed, so an entry the user already had there is kept.
        QSet<QString> vorher;
        for (const QString& e :
             QDir(neu).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            vorher.insert(e);
        if (!ORDNERKOPIE(context, owner, quelle, neu)) {
            for (const QString& e :
                 QDir(neu).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                if (!vorher.contains(e)) {
                    // A link to a folder also counts as a folder for isDir(); the second test
                    // sends it to QFile::remove, which deletes the link and leaves its target
                    // alone.
                    if (QFileInfo(neu + e).isDir() && !QFileInfo(neu + e).isSymLink())
                        baumEntfernen(neu + e);
                    else
                        QFile::remove(neu + e);
                }
            return Wechsel::KopieFehler;
        }
    }
    tables::setDataPath(context, neu);
    Settings& s = context.settings();
    // The parts are joined without a separator, so neu has to end with one: "/daten/" and a
    // current period "2024WI" give "/daten/2024WI/Tabellen/".
    s.TabPath = neu + tables::currentPeriod() + QStringLiteral("/Tabellen/");
    SAVEREGISTRY(context, owner, QStringLiteral("HKCU"), QString(),
                 {{QStringLiteral("InstallPath"), installPath},
                  {QStringLiteral("UserPath"), neu},
                  {QStringLiteral("TabPath"), s.TabPath},
                  {QStringLiteral("LastSession"), jetztText()}},
                 false);
    // What the start-up derives from the data path, in the start-up's order.
    tables::useDataPathDriver(context, neu, tables::OtherIndexFiles::Keep);
    // The new path is already set and stored at this point. A caller that gets TabellenFehler is
    // working on the new path, without the trade areas having been loaded from it.
    if (!tables::DAT_PRUEF(context, owner))
        return Wechsel::TabellenFehler;
    // The other index files are given up only after the check has passed; the first call keeps
    // them, so a failed check costs none.
    tables::useDataPathDriver(context, neu, tables::OtherIndexFiles::Erase);
    tables::HOLEBERUFE(context, owner);
    return Wechsel::Ok;
}

QString zeitraumAus(int jahr, bool winter)
{
    return QString::number(jahr) + (winter ? QStringLiteral("WI") : QStringLiteral("SO"));
}

QString warnGrDatText(bool an, const QDate& heute)
{
    return an ? QStringLiteral("TRUE")
              : QStringLiteral("FALSE-") + heute.toString(QStringLiteral("dd.MM.yyyy"));
}

QString stellenzahl(const QString& text, bool* korrigiert)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // " 3 " and "03" both give "3" and do not count as corrected. "6", "0", "abc" and an empty
    // text give "2" and set korrigiert.
    const bool gut = ok && n >= 1 && n <= 5;
    if (korrigiert)
        *korrigiert = !gut;
    return gut ? QString::number(n) : QStringLiteral("2");
}

void einzelwertSpeichern(RunContext& context, QWidget* owner, const QString& name,
                         const QString& wert)
{
    SAVEREG_EINZELWERT(context, owner, QStringLiteral("HKCU"), QString(), name, wert, false);
}

QString wahrText(bool an)
{
    return an ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString letzterOrdner(const QString& pfad)
{
    // QFileInfo::fileName() is empty for a path that ends with a slash, so the slash has to go
    // first: "/daten/2024WI/" gives "2024WI".
    return QFileInfo(ohneSlash(pfad)).fileName();
}

} // namespace edk::admin
