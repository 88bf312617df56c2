/*
 * Shortens a list to fit a message box. The overload without a context only joins and counts. The
 * one with a context first tries to write the whole list to a file and then lets the first
 * overload build the text, pointing to the protocol only once that file is completely written.
 */
#include "common/foundation/Kastenliste.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/RunContext.h"

#include <QFile>
#include <QFileInfo>

namespace edk
{

QString kastenListe(const QStringList& eintraege, KastenRest rest, int hoechstens)
{
    const int n = int(eintraege.size());
    if (n <= hoechstens)
        return eintraege.join(kCrLf);
    // With 13 entries and `hoechstens` 10 this gives ten lines and then "... und 3 weitere";
    // exactly 10 entries took the branch above and carry no count.
    return eintraege.mid(0, hoechstens).join(kCrLf) + kCrLf + QStringLiteral("... und ") +
           QString::number(n - hoechstens) + QStringLiteral(" weitere") +
           (rest == KastenRest::SieheProtokoll ? QStringLiteral(" (siehe Protokoll)") : QString());
}

QString kastenListe(RunContext& context, QWidget* owner, const QString& art, const QString& kopf,
                    const QStringList& eintraege)
{
    if (eintraege.size() <= kKastenZeilen)
        return kastenListe(eintraege);
    QString datei;
    if (!context.tempFolder().isEmpty()) {
        // The folder and the name are joined without a separator, so tempFolder() has to end with
        // one.
        const QString stamm = context.tempFolder() + QStringLiteral("Prot_") + art +
                              QLatin1Char('_') +
                              jetzt().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        datei = stamm + QStringLiteral(".TXT");
        // Two lists of one kind in the same second each keep their own file.
        for (int i = 2; QFileInfo::exists(datei); ++i)
            datei = stamm + QLatin1Char('_') + QString::number(i) + QStringLiteral(".TXT");
        Protokolldatei protokoll(context, owner);
        const bool geschrieben = protokoll.anlegen(datei, kopf + kCrLf + kCrLf) &&
                                 protokoll.schreiben(eintraege.join(kCrLf) + kCrLf) &&
                                 protokoll.schliessen();
        if (!geschrieben) {
            // Nothing half written stays behind; the box counts what it leaves out.
            protokoll.schliessen();
            QFile::remove(datei);
            // An empty name leads to the counting text below, the same way out as without a temp
            // folder.
            datei.clear();
        }
    }
    if (datei.isEmpty())
        return kastenListe(eintraege);
    return kastenListe(eintraege, KastenRest::SieheProtokoll) + kCrLf +
           QStringLiteral("Protokoll: ") + datei;
}

} // namespace edk
