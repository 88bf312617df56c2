#include "examdesk/escape_odav/ESC_Export.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Seite.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Zahl.h"
#include "common/tables/Tabellen_Engine.h"
#include "platform/ui/ui.h"

#include <QDateTime>
#include <QHash>
#include <cmath>

namespace edk::escape
{

namespace
{
const QString CRLF = QStringLiteral("\r\n");

double zahl(const QString& text)
{
    QString t = text.trimmed();
    return t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}
double runde2(double v)
{
    return std::round(v * 100.0) / 100.0;
}
// Splits "a_b" at its first (`erstes`) or last "_" into two numbers; false without one.
bool teile(const QString& text, bool erstes, double& links, double& rechts)
{
    const QString t = text.trimmed();
    const qsizetype i = erstes ? t.indexOf(QLatin1Char('_')) : t.lastIndexOf(QLatin1Char('_'));
    if (i < 0)
        return false;
    links = zahl(t.left(i));
    rechts = zahl(t.mid(i + 1));
    return true;
}
} // namespace

QString stueckCode(const std::vector<long long>& num)
{
    size_t n = num.size();
    while (n > 0 && num[n - 1] == 0)
        --n;
    QString code;
    for (size_t i = 0; i < n; ++i)
        code += QString::number(num[i]);
    return code;
}

QString schluesselText(double avnr, double intern, double pers, double eintrag)
{
    const auto z = [](double v) {
        return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    };
    QString t = z(avnr) + QLatin1Char('_') + z(intern) + QLatin1Char('/') + z(pers) +
                QLatin1Char('_') + z(eintrag);
    return t.remove(QStringLiteral(",00"));
}

EscExportErgebnis ESCAPEEXPORTLAUF(QWidget* owner, const EscExportAuftrag& a,
                                   const std::function<void()>& pump,
                                   const std::function<void(int)>& zaehler)
{
    EscExportErgebnis e;
    ABBRUCH_ANGEFORDERT = false;
    const QDateTime start = jetzt();
    e.protokoll = TEMPPFAD + QStringLiteral("Prot_ESCAPE_EXP_") +
                  start.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".TXT");
    const QString kopf = QStringLiteral("Protokoll zum ESCAPE-Export") + CRLF + DTOC(start.date()) +
                         QStringLiteral(" Zeit:") + start.time().toString(QStringLiteral("hh:mm:ss")) +
                         CRLF + QStringLiteral("Prüfkreis: ") + a.kreis.trimmed() +
                         QStringLiteral("   Prüfart: ") + a.art.trimmed() +
                         QStringLiteral("   Zeitraum: ") + a.jahr.trimmed() + QLatin1Char(' ') +
                         a.periode.trimmed() + CRLF + CRLF;
    if (!WRITE_STREAM(owner, kopf, e.protokoll, true, true)) {
        ui::information(owner, QStringLiteral("Fehler"),
                        QStringLiteral("Kann Protokolldatei nicht erzeugen !"));
        return e;
    }
    bool abbruch = false; // a protocol line could not be written
    const auto zeile = [&](const QString& text) {
        if (abbruch)
            return false;
        if (WRITE_STREAM(owner, text + CRLF, e.protokoll))
            return true;
        ui::information(owner, QStringLiteral("Fehler"),
                        QStringLiteral("Kann nicht in die Protokolldatei schreiben !"));
        abbruch = true;
        return false;
    };

    const GradingSettings s = gradingSettings();
    Tabellenadapter zugang(owner);
    std::unique_ptr<Tabelle> k = zugang.open(QStringLiteral("PRUEFUNG"));
    const QString kopie = a.ordner + QStringLiteral("PZPRNIED.DBF");
    std::unique_ptr<tables::Db> pz;
    if (k) {
        pz = tables::engine().open(kopie, tables::Share::Exclusive, false);
        if (!pz || !pz->isOpen()) {
            k.reset();
            ui::error(owner, QString(), QStringLiteral("Datei-Öffnungs-Fehler") + CRLF + kopie);
            return e;
        }
    }
    e.gestartet = true;
    bool gebrochen = false; // a group definition is missing

    // The copy's keys and piece codes, read once: the block of a candidate is the run of
    // consecutive records from the first one with its keys.
    struct Stueck {
        double bav = 0, intern = 0, pers = 0;
        QString code;
        bool geloescht = false;
    };
    std::vector<Stueck> stuecke;
    QHash<QString, uint32_t> erster;
    const auto schluessel = [](double x, double y, double z) {
        return QString::number(x, 'f', 4) + QLatin1Char('/') + QString::number(y, 'f', 4) +
               QLatin1Char('/') + QString::number(z, 'f', 4);
    };
    const uint32_t anzahl = pz ? pz->recordCount() : 0;
    for (uint32_t r = 1; r <= anzahl; ++r) {
        Stueck st;
        if (pz->goTo(r)) {
            st.geloescht = pz->deleted();
            st.bav = pz->num(QStringLiteral("BAV_NR"));
            st.intern = pz->num(QStringLiteral("BAV_INTERN"));
            st.pers = pz->num(QStringLiteral("PERSNUMMER"));
            std::vector<long long> num;
            for (int n = 1; n <= 5; ++n)
                num.push_back(qRound64(pz->num(QStringLiteral("NUM%1").arg(n))));
            st.code = stueckCode(num);
        }
        if (!st.geloescht) {
            const QString key = schluessel(st.bav, st.intern, st.pers);
            if (!erster.contains(key))
                erster.insert(key, r);
        }
        stuecke.push_back(st);
    }
    for (size_t j = 1; k && j <= a.liste.size(); ++j) {
        if (pump)
            pump();
        if (ABBRUCH_ANGEFORDERT || abbruch)
            break;
        const bool da = k->goTo(a.liste[j - 1]);
        const QString teilErgebnis = da ? k->text(a.teil2 ? QStringLiteral("PP_G")
                                                          : QStringLiteral("PP"))
                                        : QString();
        if (teilErgebnis.trimmed().isEmpty()) {
            zeile(QStringLiteral("keinen Ergebniseintrag gefunden in Satz: ") + QString::number(j));
            continue;
        }
        if (!zeile(QStringLiteral("Ergebniseintrag gefunden in Satz: ") + QString::number(j)))
            break;
        const QString name = k->text(QStringLiteral("NAME"));
        QString nameOhne = name;
        while (nameOhne.endsWith(QLatin1Char(' ')))
            nameOhne.chop(1);
        double avnr = 0, intern = 0, pers = 0, eintrag = 0;
        const bool hatSchluessel = teile(k->text(QStringLiteral("AVNR")), true, avnr, intern) &
                                teile(k->text(QStringLiteral("PERSNR")), false, pers, eintrag);
        const QString st = schluesselText(avnr, intern, pers, eintrag);
        const auto gleich = [&](uint32_t r) {
            const Stueck& x = stuecke[r - 1];
            return !x.geloescht && x.bav == avnr && x.intern == intern && x.pers == pers;
        };
        const uint32_t anfang = hatSchluessel ? erster.value(schluessel(avnr, intern, pers)) : 0;
        if (!anfang) {
            zeile(QStringLiteral("vom Prüfling >") + nameOhne +
                  QStringLiteral("< keine Ausb.VertragNr/Personalnr. gefunden in Satz ") +
                  QString::number(j) + QStringLiteral(" > ") + st);
            continue;
        }
        if (!zeile(QStringLiteral("Prüfling >") + nameOhne +
                   QStringLiteral("< mit Ausb.VertragNr/Personalnr. gefunden: ") + st))
            break;
        uint32_t ende = anfang;
        while (ende + 1 <= anzahl && gleich(ende + 1))
            ++ende;
        // The first record of the block with `code`, or 0.
        const auto finde = [&](const QString& code) -> uint32_t {
            for (uint32_t r = anfang; r <= ende; ++r)
                if (stuecke[r - 1].code == code.trimmed())
                    return r;
            return 0;
        };
        bool alle = true;
        const auto fehlt = [&](const QString& code, int gruppe) {
            alle = false;
            zeile(QStringLiteral("Prüfling >") + nameOhne + QStringLiteral("< Stück ") +
                  code.trimmed() + QStringLiteral(" (") +
                  (a.teil2 ? QStringLiteral("Bereich ") : QStringLiteral("Gruppe ")) +
                  QString::number(gruppe) +
                  QStringLiteral(") nicht in den ESCAPE-Daten gefunden, nichts geschrieben."));
        };
        const auto schreibe = [&](uint32_t r, const std::array<double, 3>& p) {
            pz->goTo(r);
            bool ok = true;
            for (int ex = 0; ex < 3; ++ex)
                ok = pz->putNum(QStringLiteral("P%1").arg(ex + 1), p[size_t(ex)]) && ok;
            return pz->putLog(QStringLiteral("ERFASST"), true) && ok;
        };
        const QString ggw = k->text(a.teil2 ? QStringLiteral("GGW_G") : QStringLiteral("GGW"));
        const int gruppen = a.teil2 ? 4 : 5;
        for (int g = 1; g <= gruppen && !gebrochen; ++g) {
            const QString satz =
                k->text(a.teil2 ? QStringLiteral("G%1_G").arg(g) : QStringLiteral("G%1").arg(g));
            bool fehlend = false;
            GruppenAbfrage q;
            q.gruppe = QString::number(g);
            q.zeitraum = a.zeitraum;
            q.teil2 = a.teil2;
            q.vo = k->text(QStringLiteral("VERSION")).trimmed();
            Textzeilen def = HOLEGRUPPE(zugang, s, fehlend, q);
            if (def.empty() || fehlend) {
                gebrochen = true;
                ABBRUCH_ANGEFORDERT = true;
                break;
            }
            const Gruppenpunkte gp = LIESDATEN(satz);
            Seitenergebnis erg = RECHNEARRAY(gp, def, a.teil2);
            const bool flagge = gp.gefuehrt1 || gp.gefuehrt2;
            std::array<double, 3> werte{};
            for (int ex = 1; ex <= 3; ++ex) {
                int pos = 0;
                double v = 0;
                if (!a.teil2) {
                    pos = 21 * g - 20 + 7 * (ex - 1);
                    v = flagge ? runde2(erg(44 + ex)) : erg(21 + ex);
                } else {
                    pos = g == 1 ? 1 + 7 * (ex - 1) : 21 * g + 1 + 7 * (ex - 1);
                    v = g == 1 ? erg(50 + ex) : erg(21 + ex);
                }
                if (!ggw.trimmed().isEmpty())
                    v = zahl(ggw.mid(pos - 1, 7));
                werte[size_t(ex - 1)] = v;
            }
            if (!a.teil2) {
                const QString code = a.para1.value(g - 1);
                const uint32_t r = finde(code);
                if (!r || !schreibe(r, werte)) {
                    fehlt(code, g);
                    continue;
                }
                const double faktor = runde2(zellwert(def, 8, 3) / 100.0);
                if (runde2(pz->num(QStringLiteral("FAKTOR"))) != faktor &&
                    !(pz->putNum(QStringLiteral("FAKTOR"), faktor) &
                      pz->putNum(QStringLiteral("MX_GEWICHT"), faktor * 300) &
                      pz->putNum(QStringLiteral("MXPLUS_GEW"), faktor * 300))) {
                    alle = false;
                    zeile(QStringLiteral("Prüfling >") + nameOhne + QStringLiteral("< Stück ") +
                          code.trimmed() + QStringLiteral(" (Gruppe ") + QString::number(g) +
                          QStringLiteral(") die Felder FAKTOR, MX_GEWICHT und MXPLUS_GEW konnten "
                                         "nicht geschrieben werden."));
                }
                continue;
            }
            // Part 2: the area's weighted sums, then its sixth row; the second piece is looked
            // for from the block start again.
            const QString code1 = a.para2.value(2 * g - 2);
            const QString code2 = a.para2.value(2 * g - 1);
            const uint32_t r1 = finde(code1);
            if (!r1 || !schreibe(r1, werte)) {
                fehlt(code1, g); // without its first piece the area's second is not written
                continue;
            }
            const uint32_t r2 = finde(code2);
            const std::array<double, 3> muendlich{gp.wert(16), gp.wert(17), gp.wert(18)};
            if (!r2 || !schreibe(r2, muendlich)) {
                fehlt(code2, g);
                continue;
            }
            if (g > 1 && flagge &&
                !(pz->putStr(QString::fromUtf8("MÜNDL_J_N"), QStringLiteral("J")) &
                  pz->putStr(QString::fromUtf8("MÜND_WEGEN"), QString::fromUtf8("auf Beschluß")))) {
                alle = false;
                zeile(QStringLiteral("Prüfling >") + nameOhne + QStringLiteral("< Stück ") +
                      code2.trimmed() + QStringLiteral(" (Bereich ") + QString::number(g) +
                      QString::fromUtf8(") die Felder MÜNDL_J_N und MÜND_WEGEN konnten nicht "
                                        "geschrieben werden."));
            }
        }
        if (gebrochen || abbruch)
            break;
        if (!alle)
            continue;
        ++e.geschrieben;
        if (zaehler)
            zaehler(e.geschrieben);
        if (!zeile(QStringLiteral("Daten geschrieben, Satz ") + QString::number(j)))
            break;
    }
    // The last changes reach the file here; when they do not, the run is not reported as done.
    const bool gesichert = !pz || pz->flush();
    if (!gesichert)
        zeile(QStringLiteral("Die Daten konnten nicht in die ESCAPE-Tabelle geschrieben werden: ") +
              pz->lastError());
    if (k && !WRITE_STREAM(owner,
                           QStringLiteral("Ende ! Daten von ") + QString::number(e.geschrieben) +
                               QStringLiteral(" Prüfling/en exportiert.") + CRLF,
                           e.protokoll))
        ui::information(owner, QStringLiteral("Fehler"),
                        QStringLiteral("Kann nicht in die Protokolldatei schreiben !"));
    k.reset();
    if (pz)
        pz->close();
    e.abgebrochen = ABBRUCH_ANGEFORDERT || gebrochen;
    if (!gesichert)
        ui::information(owner, QStringLiteral("Fehler"),
                        QStringLiteral("Die Daten wurden nicht vollständig in die ESCAPE-Tabelle "
                                       "geschrieben !"));
    else if (e.abgebrochen)
        ui::information(owner, QStringLiteral("Abbruch"), QStringLiteral("Ausgabe-Vorgang abgebrochen"));
    else
        ui::information(owner, QStringLiteral("Fertig"),
                        QStringLiteral("Ausgabe-Vorgang beendet") + CRLF +
                            QStringLiteral("es wurden die Daten von ") +
                            QString::number(e.geschrieben) + QStringLiteral(" Prüflingen ausgegeben."));
    ABBRUCH_ANGEFORDERT = false;
    return e;
}

} // namespace edk::escape
