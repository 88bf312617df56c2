#include "examdesk/tools/Massenaenderung.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Kastenliste.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Prueferset.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/tools/Werkzeug_Auswahl.h"
#include "platform/ui/ui.h"

#include <QFileInfo>

namespace edk::tools
{

namespace
{

constexpr int kDbTools = 28759;

bool leer(const tables::SetPruefer::value_type& row)
{
    return row[0].isEmpty() && row[1].isEmpty() && row[2].isEmpty();
}

} // namespace

QString fertigText(RunContext& context, QWidget* owner, const Massenergebnis& e)
{
    QString note;
    if (e.gesperrt > 0)
        note += QStringLiteral("Sätze gesperrt !") + kCrLf;
    if (e.verriegelt > 0) {
        note += QString::number(e.verriegelt) +
                QStringLiteral(" Sätze konnten nicht verriegelt werden und blieben unverändert !") +
                kCrLf;
        if (!e.unverriegelt.isEmpty())
            note += kastenListe(context, owner, QStringLiteral("Werkzeuge"),
                                QString::number(e.verriegelt) +
                                    QStringLiteral(" Sätze konnten nicht verriegelt werden und "
                                                   "blieben unverändert:"),
                                e.unverriegelt) +
                    kCrLf;
    }
    return note + QStringLiteral("es wurden ") + QString::number(e.bearbeitet) +
           QStringLiteral(" Datensätze bearbeitet.");
}

Massenergebnis massenaenderung(RunContext& context, QWidget* owner, const Massenauftrag& a,
                               const std::vector<uint32_t>& liste)
{
    Massenergebnis e;
    e.zeitraum = a.zeitraumAendern ? a.neuerZeitraum : a.zeitraum;
    if (!shell::requireRight(context, owner, kDbTools))
        return e;
    if (a.beruf && a.berufNr <= 0) {
        context.ui().information(
            owner, QStringLiteral("Fachbereich"),
            QStringLiteral("Bitte wählen Sie zuerst den Fachbereich aus, der den "
                           "Prüflingen zugeordnet werden soll."));
        return e;
    }
    tables::SetPruefer set{};
    if (a.pruefersatz) {
        set = tables::PRUEFERSET(context, a.setBegriff);
        if (leer(set[0])) {
            context.ui().information(
                owner, QStringLiteral("Prüfer-Set"),
                QStringLiteral("Der Prüfer-Set konnte nicht gefunden werden !"));
            return e;
        }
        QString text = QStringLiteral("Alle Prüfer der Gruppe ") + a.setGruppe +
                       QStringLiteral(" werden wie folgt überschrieben:");
        for (const auto& row : set)
            text += kCrLf + QStringLiteral("Prüfer") + row[1] + QStringLiteral(": ") + row[0];
        context.ui().information(owner, QStringLiteral("Prüfer-Set"), text);
    }
    e.gelaufen = true;
    // The run's own table: the waits and questions of its locks and its error boxes let other
    // windows (the pick list) open and close the table's shared slot.
    const std::unique_ptr<tables::Db> eigen = tables::openOwn(context, QStringLiteral("PRUEFUNG"));
    if (!eigen)
        return e;
    tables::Db* db = eigen.get();
    // The pass writes the exam numbers and periods of both parts: their index files are kept
    // current with the writes. One that is there but cannot be attached would go stale, so
    // nothing is written then.
    for (const QString& name : {QStringLiteral("INNR"), QStringLiteral("INNRG2")}) {
        const QString index = tables::dataPath(context) + name + tables::indexExtension(context);
        if (QFileInfo::exists(index) && db->attachIndex(index) <= 0) {
            context.ui().error(owner, QStringLiteral("Fehler"),
                               QStringLiteral("Die Indexdatei ") + index +
                                   QStringLiteral(" konnte nicht geöffnet werden.") + kCrLf +
                                   db->lastError() + kCrLf +
                                   QStringLiteral("Bitte indizieren Sie die Datenbanken neu."));
            db->closeUnchanged();
            e.gelaufen = false;
            return e;
        }
    }
    const TeilFelder& f = teilFelder(a.teil2);
    const int breite = int(QString::number(a.offset + a.gruppenzahl).size());
    Gruppenteiler teiler(a.anzahl, a.gruppen ? a.gruppenzahl : 0);
    int k = 0;
    auto schreibFehler = [&](uint32_t recno) {
        e.schreibfehler = true;
        context.ui().error(owner, QStringLiteral("Fehler"),
                           QStringLiteral("Der Satz ") + QString::number(recno) +
                               QStringLiteral(" konnte nicht geschrieben werden:") + kCrLf +
                               db->lastError());
    };

    for (const uint32_t recno : liste) {
        // A listed record that cannot be read is not passed over: the numbers and groups the
        // pass hands out in list order would skip it unsaid.
        if (!db->goTo(recno)) {
            e.lesefehler = true;
            context.ui().error(owner, QStringLiteral("Fehler"),
                               tables::satzNichtLesbarText(*db, recno) + kCrLf +
                                   QStringLiteral("Die Änderung wurde bei diesem Satz angehalten; "
                                                  "er und die folgenden Sätze wurden nicht "
                                                  "geändert."));
            break;
        }
        // The record as it was read, named in the question and in the final box.
        const QString satz = QStringLiteral("Satz ") + QString::number(recno) +
                             QStringLiteral(", Prüfnummer ") + db->str(f.pnr).trimmed() +
                             QStringLiteral(", ") + db->str(QStringLiteral("NAME")).trimmed();
        if (!tables::LOCK(context, owner, db, QStringLiteral("R"), satz)) {
            ++e.verriegelt;
            e.unverriegelt << satz;
            continue;
        }
        // Period and closed flag as they are now, read under the lock.
        const QString period = db->str(f.jahr);
        bool ok = true;
        if (a.ohneZeitraum) {
            // Only the empty period is filled; such records are not counted as processed.
            if (a.zeitraumAendern && period.trimmed().isEmpty())
                ok = db->putStr(f.jahr, a.neuerZeitraum) && db->flush();
            // The unlock may be where the record reaches the disk: its failure fails it.
            ok = db->unlockAll() && ok;
            if (!ok) {
                schreibFehler(recno);
                break;
            }
            continue;
        }
        if (period.trimmed() != a.zeitraum.trimmed()) {
            (void)db->unlockAll(); // this lock wrote nothing: nothing waits for it
            continue;
        }
        if (db->log(f.zu)) {
            ++e.gesperrt;
            (void)db->unlockAll(); // this lock wrote nothing: nothing waits for it
            continue;
        }
        ++k;
        const QString nummer =
            QString::number(a.start + k - 1).rightJustified(a.stellen, QLatin1Char('0'));
        const QString gruppe = gruppenName(a.offset + teiler.gruppe(), a.alpha, breite);
        if (a.nummern)
            ok = ok && db->putStr(f.pnr, nummer);
        if (a.zeitraumAendern)
            ok = ok && db->putStr(f.jahr, a.neuerZeitraum);
        if (a.gruppen && (a.ueberschreiben || db->str(f.pgrp).trimmed().isEmpty()))
            ok = ok && db->putStr(f.pgrp, gruppe);
        if (a.abschliessen && (!a.teil2 || db->log(QStringLiteral("ZU1"))))
            ok = ok && db->putLog(f.zu, true);
        if (a.pruefersatz && db->str(f.pgrp).trimmed() == a.setGruppe.trimmed()) {
            for (const auto& row : set) {
                const QString g = row[1].trimmed();
                const QString field = g == QLatin1String("1")   ? f.p1
                                      : g == QLatin1String("2") ? f.p2
                                      : g == QLatin1String("3") ? f.p3
                                                                : QString();
                if (!field.isEmpty())
                    ok = ok && db->putStr(field, row[0]);
            }
        }
        if (a.gruppen)
            teiler.weiter(k);
        if (a.zusatz)
            ok = ok && db->putStr(QStringLiteral("INNUNG"), a.zusatztext.trimmed());
        if (a.beruf)
            ok = ok && db->putStr(QStringLiteral("BERUF"), QString::number(a.berufNr));
        ok = ok && db->flush();
        // The unlock may be where the record reaches the disk: its failure fails it.
        ok = db->unlockAll() && ok;
        if (ok) {
            ++e.bearbeitet;
        } else {
            schreibFehler(recno);
            break;
        }
    }
    db->closeUnchanged();
    return e;
}

} // namespace edk::tools
