#include "examdesk/escape_odav/ODAV_Export.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Matrix.h"
#include "common/grading/Noten.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/ui/ui.h"

#include <QFileInfo>
#include <algorithm>

namespace edk::escape
{

namespace
{
const QString CRLF = QStringLiteral("\r\n");
const QString B = QStringLiteral("|");
const QString H = QStringLiteral("|100|");

double zahl(const QString& text)
{
    QString t = text.trimmed();
    return t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}
// a / b, 0 for a zero divisor.
double teile(double a, double b)
{
    return b == 0 ? 0 : a / b;
}
} // namespace

QDate pruefungstag(int jahr, bool winter)
{
    QDate d = QDate(jahr, 1, 1).addDays(winter ? 370 : 150);
    const int w = WOCHEDIN(d);
    if (w > 5)
        d = d.addDays(8 - w);
    return d;
}

QDate teil1Pruefungstag(const QString& jahr)
{
    const QString j = jahr.trimmed().toUpper();
    if (!istZeitraum(j))
        return {};
    return pruefungstag(j.left(4).toInt(), j.endsWith(QLatin1String("WI")));
}

QString odavWert(const QString& v)
{
    QString t = v;
    for (QChar c : {QChar('|'), QChar('\r'), QChar('\n')})
        t.replace(c, QLatin1Char(' '));
    return t;
}

QString odavVtnr(const OdavAuftrag& a, const QString& avnrIn, const QString& betrnr,
                 const QDate& gebdatum, bool* kurz)
{
    if (kurz)
        *kurz = false;
    if (a.avnr) {
        const QString avnr = avnrIn.trimmed();
        if (!a.zerlegen)
            return avnr;
        if (avnr.size() < a.l1 + a.l2) {
            if (kurz)
                *kurz = true;
            return avnr;
        }
        return avnr.left(a.l1) + QLatin1Char('-') + avnr.mid(a.l1, a.l2);
    }
    const QString b = betrnr.trimmed();
    const QString sieben =
        b.isEmpty() ? QStringLiteral("0000000") : b.leftJustified(7, QLatin1Char(' '), true);
    const QString geb = gebdatum.isValid() ? gebdatum.toString(QStringLiteral("ddMMyyyy"))
                                           : QString(8, QLatin1Char(' '));
    return sieben + geb + QLatin1Char('0');
}

QString odavDateiname(const OdavAuftrag& a, const QDateTime& zeit)
{
    const QString gruppe = DATEINAMENTEXT(nullptr, a.gruppe.trimmed());
    return QStringLiteral("Ergebnis_") + a.zeitraum + QStringLiteral("_Teil") +
           (a.teil2 ? QLatin1Char('2') : QLatin1Char('1')) +
           (gruppe.isEmpty() ? QString() : QStringLiteral("PG") + gruppe) + QLatin1Char('_') +
           zeit.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".TXT");
}

bool odavListe(RunContext& context, const QString& zeitraum, bool teil2, const QString& gruppe,
               std::vector<int>& liste)
{
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG")))
        return false;
    tables::Db& db = *context.runTables().SERVER_PRUEFUNG;
    const QString sfx = teil2 ? QStringLiteral("_G") : QString();
    const QString beruf = context.settings().Beruf.trimmed();
    const QString g = gruppe.trimmed();
    liste.clear();
    const auto passt = [&] {
        return !db.deleted() && db.str(QStringLiteral("BERUF")).trimmed() == beruf &&
               (g.isEmpty() || db.str(QStringLiteral("PGRP") + sfx).trimmed() == g);
    };
    const int order = db.attachIndex(tables::dataPath(context) +
                                     (teil2 ? QStringLiteral("INNRG2") : QStringLiteral("INNR")) +
                                     tables::indexExtension(context));
    if (order > 0 && db.setOrder(order)) {
        for (db.seek(zeitraum);
             !db.eof() && db.str(QStringLiteral("JAHR") + sfx).trimmed() == zeitraum; db.skip())
            if (passt())
                liste.push_back(int(db.recno()));
    } else {
        // Without the index file: the same records, ordered by examination number.
        std::vector<std::pair<QString, int>> treffer;
        for (uint32_t r = 1, n = db.recordCount(); r <= n; ++r)
            if (db.goTo(r) && db.str(QStringLiteral("JAHR") + sfx).trimmed() == zeitraum && passt())
                treffer.push_back({db.str(QStringLiteral("PNR") + sfx), int(r)});
        std::stable_sort(treffer.begin(), treffer.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [k, r] : treffer)
            liste.push_back(r);
    }
    db.close();
    return true;
}

OdavErgebnis ODAVLAUF(RunContext& context, QWidget* owner, const OdavAuftrag& a,
                      const std::function<void()>& pump)
{
    OdavErgebnis e;
    context.ABBRUCH_ANGEFORDERT = false;
    // A weighting whose groups do not add up to 100 % produces no result: nothing is written.
    if (Tabellenadapter weights(context, owner);
        !PRUEFWICHTUNG(context, owner, weights, a.zeitraum, Wichtungsumfang::teil(a.teil2)))
        return e;
    const GradingSettings s = gradingSettings(context);
    const bool dn = s.displayNull;
    const QDateTime start = jetzt();
    const QString name = odavDateiname(a, start);
    e.protokoll = context.TEMPPFAD + QStringLiteral("Prot_ODAV_EXP_") +
                  start.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".TXT");
    QString prot = QStringLiteral("Protokoll zum ODAV-Export") + CRLF + DTOC(start.date()) +
                   QStringLiteral(" Zeit:") + start.time().toString(QStringLiteral("hh:mm:ss")) +
                   CRLF + QStringLiteral("Zeitraum: ") + a.zeitraum +
                   QStringLiteral("  Prüfung Teil:") +
                   (a.teil2 ? QStringLiteral("2") : QStringLiteral("1")) + CRLF;
    if (!a.gruppe.trimmed().isEmpty())
        prot += QStringLiteral("nur Prüfgruppe: ") + a.gruppe.trimmed() + CRLF;
    prot += QStringLiteral("Prüfdatum: ") + DTOC(a.pruefdatum) + CRLF + CRLF;

    // An unreachable exchange folder sends this file to the temp path; the setting stays, so
    // that later runs and the other exchange windows still use the exchange folder.
    QString ausgabeOrdner = context.settings().ImExportPath;
    if (!PFADPRUEF(context, owner, ausgabeOrdner)) {
        context.ui().information(
            owner, QStringLiteral("Pfadwechsel"),
            QStringLiteral("Der Import-Export-Pfad ist nicht erreichbar. Es wird zur "
                           "Ausgabe der Datei auf den Temporär-Pfad gewechselt."));
        ausgabeOrdner = context.TEMPPFAD;
    }
    e.datei = ausgabeOrdner + name;
    if (!WRITE_STREAM(context, owner, QString(), e.datei, true, true)) {
        context.ui().information(
            owner, QStringLiteral("Fehler"),
            QStringLiteral("Kann keine Daten in ODAV-Export-Datei schreiben !"));
        return e;
    }
    e.dateiAngelegt = true;

    int bearbeitet = 0, andererBeruf = 0, geschlossen = 0, fehlend = 0, erreicht = 0;
    Tabellenadapter db(context, owner);
    std::unique_ptr<Tabelle> t = db.open(QStringLiteral("PRUEFUNG"));
    for (size_t n = 0; t && n < a.liste.size(); ++n) {
        if (pump)
            pump();
        if (context.ABBRUCH_ANGEFORDERT)
            break;
        ++erreicht;
        if (!t->goTo(a.liste[n]))
            continue; // deleted: no trace
        bool abbruch = false;
        const Ergebnismatrix m = AUSGABEMATRIX(context, *t, a.teil2, a.zeitraum, db, s, abbruch);
        if (abbruch)
            context.ABBRUCH_ANGEFORDERT = true;
        ++bearbeitet;
        const auto f = [&](const char* feld) { return t->text(QString::fromLatin1(feld)); };
        const bool zu1 = f("ZU1").trimmed() == QLatin1String("T");
        const bool zu2 = f("ZU2").trimmed() == QLatin1String("T");
        const bool wisoFrei = f("G4_G").startsWith(QLatin1Char('F'));
        prot += CRLF + f("NAME").trimmed() + QStringLiteral(" | ") + f("AVNR").trimmed() +
                QStringLiteral(" | ") + (wisoFrei ? QStringLiteral("WISO befreit|") : QString());
        const QString gesperrt = zu1   ? QStringLiteral("Datensatz ist in T1 gesperrt.")
                                 : zu2 ? QStringLiteral("Datensatz ist in T2 gesperrt.")
                                       : QString();
        if (f("VERSION").trimmed() != QLatin1String("VO2021")) {
            prot += QStringLiteral("*** keine Übergabe, keine oder falsche Verordnung.") + CRLF;
            ++andererBeruf;
            continue;
        }
        if (f("BERUF").trimmed() != s.beruf.trimmed()) {
            prot += QStringLiteral("*** keine Übergabe, falscher Ausbildungsberuf.") + CRLF;
            ++andererBeruf;
            continue;
        }
        if (zu1 && zu2) {
            prot += QStringLiteral("*** keine Übergabe, geschlossener Datensatz, vermutlich "
                                   "existiert Wiederholer.") +
                    CRLF;
            ++geschlossen;
            continue;
        }
        const bool fehlt =
            a.teil2 ? (zahl(f("PP_G")) == 0 || f("GGW_G").trimmed().isEmpty()) : zahl(f("PP")) == 0;
        if (fehlt) {
            prot +=
                QStringLiteral("*** keine Übergabe, Berechnungswerte fehlen. ") +
                (gesperrt.isEmpty() ? QStringLiteral("Prüfling in ") +
                                          (a.teil2 ? QStringLiteral("T2") : QStringLiteral("T1")) +
                                          QStringLiteral("-Dialog neu berechnen.")
                                    : gesperrt) +
                CRLF;
            ++fehlend;
            continue;
        }

        bool kurz = false;
        const QDate geb = CTOD(f("GEBDATUM"));
        const std::array<QString, 2> nv = TRENNNAME(f("NAME").trimmed());
        QStringList spalten = {nv[1], nv[0], DTOC(geb),
                               odavVtnr(a, f("AVNR"), f("BETRNR"), geb, &kurz), DTOC(a.pruefdatum)};
        if (kurz)
            prot += QStringLiteral("mögliche fehlerhafte AVNr | ");
        bool zweifel = false;
        double r1 = zahl(f("PP100"));
        if (r1 == 0) {
            r1 = teile(zahl(f("PP")), s.wichtungT1) * 100;
            zweifel = s.wichtungT1 == 0;
        }
        const QString note1 = NOTE(r1, 1);
        const QString punkte1 = NULLTRIM(Number(r1), dn, 2);
        prot += CRLF + QStringLiteral("T1 ") + B + note1 + B + punkte1 + H;
        if (f("PP100").trimmed().isEmpty()) {
            prot += QStringLiteral("kein 100% Punkteeintrag Teil 1 | ");
            zweifel = true;
        }
        spalten << note1 << punkte1;
        QString zeile;
        if (!a.teil2 || m.empty()) {
            QStringList teil1 = spalten;
            for (QString& v : teil1)
                v = odavWert(v);
            zeile = teil1.join(B) + B + QStringLiteral("0|0|0|0|0|0|2||") + odavWert(note1) + B;
        } else {
            const auto c = [&](int r, int col) { return m(r, col); };
            const auto punkt = [&](int r) { return NULLTRIM(c(r, 12), dn, 2, true); };
            const QString wh = f("WH").trimmed();
            const int wdh = wh.isEmpty() ? 0 : wh.right(1).toInt();
            const QString part = QString::number(wdh > 0 ? 3 + wdh : 3);
            const bool ok = f("OK").trimmed() == QLatin1String("T");
            const QString bestd =
                ok ? QStringLiteral("J")
                   : (part == QLatin1String("5") ? QStringLiteral("9") : QStringLiteral("N"));
            const QString zulass =
                f("ZULASS").trimmed().isEmpty() ? QStringLiteral("4") : f("ZULASS").trimmed();
            spalten << c(10, 13) << punkt(10) << c(9, 13) << punkt(9) << c(13, 13) << punkt(13)
                    << part << bestd << zulass << DTOC(teil1Pruefungstag(f("JAHR")));
            for (QString& v : spalten)
                v = odavWert(v);
            zeile = spalten.join(B);

            const auto P = [&](int r) { return NULLTRIM(c(r, 12), dn, 2); };
            const auto w = [&](double x) { return NULLTRIM(Number(x), dn, 2); };
            const auto W = [&](int r) { return c(r, 16); };
            const double w11 = zahl(W(11));
            prot += CRLF + QStringLiteral("KA ") + B + c(10, 13) + B + P(10) + H +
                    w(teile(zahl(c(10, 12)) * zahl(W(10)), w11)) + B + W(10) + B;
            for (int ar = 2; ar <= 4; ++ar) {
                const int r = 2 * ar;
                const bool leer = ar == 4 && wisoFrei;
                const double pz = zahl(c(r - 1, 7)) + zahl(c(r, 7));
                const double mx = zahl(c(r - 1, 8)) + zahl(c(r, 8));
                prot += CRLF + QString::number(ar) + QStringLiteral(": ") + B + c(r, 13) + B +
                        (leer ? QStringLiteral("     ") : w(teile(pz, mx) * 100)) + H +
                        (leer ? QStringLiteral("     ") : w(zahl(c(r, 12)) * zahl(W(r)) / 100)) +
                        B + (leer ? QStringLiteral("  ") : W(r)) + B;
            }
            prot += CRLF + QStringLiteral("B2 ") + B + c(9, 13) + B + P(9) + H +
                    w(teile(zahl(c(9, 12)) * zahl(W(9)), w11)) + B + W(9) + B;
            prot += CRLF + QStringLiteral("T2 ") + B + c(11, 13) + B + P(11) + H +
                    w(zahl(c(11, 12)) * w11 / 100) + B + W(11) + B;
            prot += CRLF + QStringLiteral("GS ") + B + c(13, 13) + B + P(13) + H + P(13) + H;
        }
        if (n + 1 < a.liste.size())
            zeile += CRLF;
        if (WRITE_STREAM(context, owner, zeile, e.datei))
            ++e.geschrieben;
        else
            context.ui().information(
                owner, QStringLiteral("Fehler"),
                QStringLiteral("Kann keine Daten in ODAV-Export-Datei schreiben !"));
        if (zweifel)
            prot += QStringLiteral("Werte möglicherweise fehlerhaft, ") +
                    (gesperrt.isEmpty() ? QStringLiteral("Prüfling in T1/T2-Dialog neu berechnen.")
                                        : gesperrt) +
                    (f("WH").trimmed().isEmpty() ? QString() : QStringLiteral(" (Wiederholer)")) +
                    CRLF;
        else
            prot += QStringLiteral(" Übergabe - OK") + CRLF;
        prot += CRLF;
    }
    t.reset();

    prot += CRLF + QStringLiteral("bearbeitete Datensätze: ") + QString::number(bearbeitet) +
            QStringLiteral(" von ") + QString::number(erreicht) + CRLF + QStringLiteral("davon") +
            CRLF;
    if (andererBeruf > 0)
        prot += QStringLiteral("anderer Beruf ") + QString::number(andererBeruf) + CRLF;
    if (geschlossen > 0)
        prot += QStringLiteral("waren geschlossen ") + QString::number(geschlossen) + CRLF;
    if (fehlend > 0)
        prot += QStringLiteral("fehlende Punkte ") + QString::number(fehlend) + CRLF;
    prot += QStringLiteral("wurden bewertet ") + QString::number(e.geschrieben);
    e.protokollGeschrieben = WRITE_STREAM(context, owner, prot, e.protokoll, true, true);
    if (!e.protokollGeschrieben)
        context.ui().information(owner, QStringLiteral("Fehler"),
                                 QStringLiteral("Kann Protokolldatei nicht erzeugen !"));
    shell::STANDARDSHELLWINDOW* shell = shell::GETSHELL(owner);
    if (e.protokollGeschrieben && shell)
        shell->CALLEXPLORER(owner, e.protokoll);
    e.abgebrochen = context.ABBRUCH_ANGEFORDERT;
    if (e.abgebrochen) {
        context.ui().information(owner, QStringLiteral("Abbruch"),
                                 QStringLiteral("Ausgabe-Vorgang abgebrochen"));
    } else if (context.ui().askYesNo(
                   owner, QStringLiteral("Fertig"),
                   QStringLiteral("Ausgabe-Vorgang beendet") + CRLF +
                       QStringLiteral("Sie finden die ODAV-Export-Datei ") + CRLF + name + CRLF +
                       QStringLiteral(" im Verzeichnis") + CRLF + ausgabeOrdner + CRLF + CRLF +
                       QStringLiteral("Möchten Sie die Datei mit Ihrem Text-System öffnen ?")) &&
               QFileInfo::exists(e.datei) && shell) {
        shell->CALLEXPLORER(owner, e.datei);
    }
    context.ABBRUCH_ANGEFORDERT = false;
    return e;
}

} // namespace edk::escape
