#include "common/grading/Gruppe.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Noten.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/grading/Zahl.h"
#include "platform/ui/ui.h"

namespace edk
{

namespace
{

using edk::kCrLf;

QString trimmedField(const Satz& rec, const QString& name)
{
    return rec.text(name).trimmed();
}

QString numberText(double v, bool displayNull)
{
    return NULLTRIM(Number(v), displayNull);
}

QString withoutBlanks(QString s)
{
    return s.remove(QLatin1Char(' '));
}

} // namespace

double zellwert(const Textzeilen& t, int row, int col)
{
    return toDouble(zelltext(t, row, col));
}

QString zelltext(const Textzeilen& t, int row, int col)
{
    if (row < 1 || row > static_cast<int>(t.size()) || col < 1 || col > 3)
        return QString();
    return t[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
}

std::vector<int> gewichteteZeilen(const Textzeilen& parameter)
{
    const int n = static_cast<int>(zellwert(parameter, 7, 3));
    std::vector<bool> used(6, false);
    int count = 0;
    for (int k = 1; k <= 5 && count < n; ++k) {
        const bool blankMarker = zelltext(parameter, k, 1).isEmpty() &&
                                 zelltext(parameter, k, 2).isEmpty() &&
                                 zelltext(parameter, k, 3).trimmed() == QLatin1String("0");
        const bool empty = zelltext(parameter, k, 3).trimmed().isEmpty();
        if (!blankMarker && !empty) {
            used[static_cast<size_t>(k)] = true;
            ++count;
        }
    }
    // A sub-area with an explicit weight of 0 and no texts looks like a blank one; the count
    // says how many there are, so such rows are taken in order until the count is reached.
    for (int k = 1; k <= 5 && count < n; ++k) {
        if (!used[static_cast<size_t>(k)]) {
            used[static_cast<size_t>(k)] = true;
            ++count;
        }
    }
    std::vector<int> rows;
    for (int k = 1; k <= 5; ++k) {
        if (used[static_cast<size_t>(k)])
            rows.push_back(k);
    }
    return rows;
}

bool gueltigerZeitraum(const QString& period)
{
    // The season may be written in any case here; the digits are checked as they stand.
    return istZeitraum(period.left(4) + period.mid(4).toUpper());
}

QString wichtungsTabelle(const QString& period)
{
    return period + QLatin1Char('/') + period.right(4) + QStringLiteral("_WICHTUNG");
}

QDate stichtag(const QString& period)
{
    const int year = static_cast<int>(toDouble(period.left(4)));
    const bool summer = period.right(2).toUpper() == QLatin1String("SO");
    return QDate(year, summer ? 1 : 6, 1);
}

namespace
{
// The line after a weighting table whose record could not be read.
QString keinePunkte()
{
    return QStringLiteral("Für diesen Zeitraum können die Punkte nicht berechnet werden.");
}
} // namespace

Textzeilen HOLEGRUPPE(edk::RunContext& context, Tabellenzugang& db, const GradingSettings& settings,
                      bool& abbruch, const GruppenAbfrage& a)
{
    const QString beruf = a.beruf.isNull() ? settings.beruf : a.beruf;
    const QString vo = a.vo.isEmpty() ? QStringLiteral("VO2021") : a.vo;
    const QString name = wichtungsTabelle(a.zeitraum);

    std::unique_ptr<Tabelle> table;
    if (gueltigerZeitraum(a.zeitraum))
        table = db.open(name);
    // A weighting table that is there but does not open (empty, cut off) has been named by the
    // open's own box: a second box calling it missing would be wrong.
    const bool fehlt = !gueltigerZeitraum(a.zeitraum) || !db.exists(name + QStringLiteral(".DBF"));
    if (!table && !fehlt) {
        abbruch = true;
        return {};
    }
    if (!table) {
        context.ui().information(
            nullptr, QStringLiteral("Fehlende Wichtungs-Parameter-Datei"),
            QStringLiteral("Die Wichtungs-Datei ") + name +
                QStringLiteral(" fehlt im Jahresordner!") + kCrLf +
                QStringLiteral("Für diesen Zeitraum können die Punkte nicht berechnet werden.") +
                kCrLf +
                QStringLiteral("Laden Sie ggf. den Zeitraum erneut in Ihre Jahresstruktur."));
        abbruch = true;
        return {};
    }

    Textzeilen result(34);
    if (table->count() == 0)
        return result;

    const QString teil = a.teil2 ? QStringLiteral("2") : QStringLiteral("1");
    bool found = false;
    for (int r = 1, n = table->count(); r <= n; ++r) {
        if (!table->goTo(r)) {
            // A record that cannot be read may be the definition sought: none is taken.
            if (const QString warum = table->lesefehler(); !warum.isEmpty()) {
                context.ui().information(nullptr, QStringLiteral("Problem"),
                                         warum + kCrLf + keinePunkte());
                abbruch = true;
                return {};
            }
            continue;
        }
        if (table->text(QStringLiteral("TEIL")) == teil &&
            withoutBlanks(table->text(QStringLiteral("KZ"))) == beruf &&
            withoutBlanks(table->text(QStringLiteral("VO"))) == vo) {
            found = true;
            break;
        }
    }
    if (!found) {
        const int code = static_cast<int>(toDouble(beruf));
        const QString area = code >= 1 && code <= settings.berufNamen.size()
                                 ? settings.berufNamen.at(code - 1)
                                 : beruf;
        context.ui().information(
            nullptr, QStringLiteral("Fehlende Wichtungs-Parameter"),
            vo + QStringLiteral(" Teil ") + teil + QLatin1Char(' ') + area + kCrLf +
                QStringLiteral("Die Wichtungs-Datei enthält keinen gültigen Datensatz !") + kCrLf +
                QStringLiteral("Für diesen Zeitraum können die Punkte nicht berechnet werden."));
        abbruch = true;
        return {};
    }

    const Satz& rec = *table;
    const bool hasFg2 = rec.hasField(QStringLiteral("FG2"));
    if (a.alle) {
        for (int g = 1; g <= 5; ++g) {
            for (int k = 1; k <= 5; ++k) {
                Textzeile& row = result[static_cast<size_t>((g - 1) * 5 + k - 1)];
                row[0] = trimmedField(rec, QStringLiteral("U%1%2").arg(g).arg(k));
                row[1] = trimmedField(rec, QStringLiteral("B%1%2").arg(g).arg(k));
                row[2] = trimmedField(rec, QStringLiteral("G%1%2").arg(g).arg(k));
            }
            result[static_cast<size_t>(27 + g - 1)][1] =
                trimmedField(rec, QStringLiteral("GT%1").arg(g));
            result[static_cast<size_t>(27 + g - 1)][2] =
                trimmedField(rec, QStringLiteral("GW%1").arg(g));
        }
        result[25][2] = trimmedField(rec, QStringLiteral("SG1"));
        result[26][2] = trimmedField(rec, QStringLiteral("SG2"));
        const QDate datum = readDate(rec.text(QStringLiteral("DATUM")));
        result[32][0] = datum.isValid() ? datum.toString(QStringLiteral("dd.MM.yyyy")) : QString();
        result[33][0] = hasFg2 ? trimmedField(rec, QStringLiteral("FG2"))
                               : QString::fromLatin1(kFachgespraechVorgabe);
        return result;
    }

    Textzeilen p(9);
    const int g = static_cast<int>(toDouble(a.gruppe));
    double sum = 0;
    int count = 0;
    for (int k = 1; k <= 5; ++k) {
        Textzeile& row = p[static_cast<size_t>(k - 1)];
        const QString weight = trimmedField(rec, QStringLiteral("G%1%2").arg(g).arg(k));
        if (weight.isEmpty()) {
            row = {QString(), QString(), QStringLiteral("0")};
        } else {
            row = {trimmedField(rec, QStringLiteral("U%1%2").arg(g).arg(k)),
                   trimmedField(rec, QStringLiteral("B%1%2").arg(g).arg(k)), weight};
            ++count;
        }
        sum += toDouble(row[2]);
    }
    p[5] = {trimmedField(rec, QStringLiteral("SG1")), trimmedField(rec, QStringLiteral("SGT1")),
            numberText(sum, settings.displayNull)};
    p[6] = {trimmedField(rec, QStringLiteral("SG2")), trimmedField(rec, QStringLiteral("SGT2")),
            numberText(count, settings.displayNull)};
    p[7] = {QString(), trimmedField(rec, QStringLiteral("GT%1").arg(g)),
            numberText(toDouble(rec.text(QStringLiteral("GW%1").arg(g))), settings.displayNull)};
    p[8] = {hasFg2 ? numberText(toDouble(rec.text(QStringLiteral("FG2"))), settings.displayNull)
                   : QString(),
            a.gruppe, QString()};
    return p;
}

bool PRUEFGRUPPE(edk::RunContext& context, QWidget* owner, Tabellenzugang& db,
                 const GradingSettings& settings, const QString& period, bool teil2,
                 const QString& berufArg)
{
    const QString beruf = berufArg.isNull() ? settings.beruf : berufArg;
    const QString relFile = wichtungsTabelle(period) + QStringLiteral(".DBF");
    const QString fullFile = settings.datenpfad + relFile;
    if (!gueltigerZeitraum(period) || !db.exists(relFile)) {
        context.ui().information(
            owner, QStringLiteral("Fehlende Wichtungs-Parameter-Datei"),
            QStringLiteral("Die Gruppen-Datei für die Bewertung fehlt im Ordner") + kCrLf +
                fullFile + kCrLf +
                QStringLiteral("Kopieren Sie zu Testzwecken eine entsprechende "
                               "Gruppen-Datei in den Jahrespfad"));
        return false;
    }
    const int year = static_cast<int>(toDouble(period.left(4)));
    if (!settings.warnGrDat || year < 2020)
        return true;

    const std::optional<QDate> fileDate = db.headerDate(relFile);
    if (!fileDate)
        return true;
    const QDate ref = stichtag(period);
    const QString fileName = relFile.mid(relFile.lastIndexOf(QLatin1Char('/')) + 1);

    // Before the reference date no current file can exist yet: a file made then (the program
    // lays the coming periods down at the first start) is not too old, and the warning waits
    // for the reference date.
    if (*fileDate < ref && heute() >= ref) {
        QString text =
            QStringLiteral("Die Gruppen-Datei für die Bewertung/Gewichtung der Prüfung ") + period +
            kCrLf + QLatin1Char('>') + fileName + QLatin1Char('<') + kCrLf +
            QStringLiteral("mit dem Erstellungs-Datum: ") +
            fileDate->toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" ist zu alt !") +
            kCrLf + QStringLiteral("Damit ergeben sich  FALSCHE BERECHNUNGEN für diese Prüfung.") +
            kCrLf + QStringLiteral("Die Datei muss nach dem ") +
            ref.toString(QStringLiteral("dd.MM.yyyy")) +
            QStringLiteral(" bearbeitet worden sein.") + kCrLf +
            QStringLiteral(
                "** Aktuelle Dateien werden etwa 4 Wochen vor der Prüfung bereit gestellt. **") +
            kCrLf + kCrLf +
            QStringLiteral("Hinweis: Diese Warnung kann im Menü unter "
                           "'Optionen - System/Pfade - Parameter' ('Warnung Gewichtungsdaten "
                           "anzeigen') jeweils für den heutigen Tag an-/abgeschaltet werden.") +
            kCrLf + kCrLf;
        if (!settings.installPath.isEmpty() && settings.datenpfad != settings.installPath) {
            text +=
                QStringLiteral("Der Setup-Installations-Datenpfad") + kCrLf + settings.installPath +
                kCrLf + QStringLiteral("ist ungleich dem Server-Datenpfad") + kCrLf +
                settings.datenpfad + kCrLf + kCrLf +
                QStringLiteral("Möchten Sie die Wichtungen des aktuellen Zeitraum-Ordners (wenn "
                               "bereits importiert) aus dem Setup-Pfad kopieren?");
            const ui::Reply r = context.ui().box(owner, ui::Kind::Warning,
                                                 QStringLiteral("Datum der Gruppen-Datei ") +
                                                     period + QStringLiteral(" ist zu alt !") +
                                                     QString(20, QLatin1Char(' ')),
                                                 text, ui::Buttons::YesNo, ui::Reply::No);
            // "Nein" keeps the period's own file: the warning has said what it lacks, and the
            // period's candidates still load and save with it.
            if (r == ui::Reply::Yes)
                db.zeitraumCopy(owner, settings.installPath, fileName, period, ref);
            return true;
        }
        text += QStringLiteral("Bitte prüfen Sie (nach Erhalt der Prüfungsunterlagen) per "
                               "Torvex-Updater, ob auf dem Internet-Server eine aktuelle Datei "
                               "vorhanden ist.") +
                kCrLf + QStringLiteral("MENÜ-OPTIONEN-'Internet-Setup-Einstellungen'") + kCrLf;
        context.ui().information(owner,
                                 QStringLiteral("ACHTUNG! Das Datum der Gruppen-Datei ") + period +
                                     QStringLiteral(" ist zu alt !"),
                                 text);
        return true;
    }

    const QString missingEntry =
        QStringLiteral("Die Gruppen-Datei ") + period + QStringLiteral(" für die Bewertung Teil ") +
        (teil2 ? "2" : "1") +
        QStringLiteral(" hat keinen gültigen Eintrag für den Prüfungszeitraum.");
    std::unique_ptr<Tabelle> table = db.open(wichtungsTabelle(period));
    if (!table) {
        context.ui().information(owner, QStringLiteral("Fehlende Wichtungs-Parameter"),
                                 missingEntry);
        return false;
    }
    if (table->count() == 0) {
        context.ui().information(owner, QStringLiteral("Fehlende Wichtungs-Parameter"),
                                 QStringLiteral("Die Gruppen-Datei für die Bewertung enthält keine "
                                                "Datensätze."));
        return false;
    }
    const QString teil = teil2 ? QStringLiteral("2") : QStringLiteral("1");
    for (int r = 1, n = table->count(); r <= n; ++r) {
        if (!table->goTo(r)) {
            if (const QString warum = table->lesefehler(); !warum.isEmpty()) {
                context.ui().information(owner, QStringLiteral("Problem"),
                                         warum + kCrLf + keinePunkte());
                return false;
            }
            continue;
        }
        const QDate d = readDate(table->text(QStringLiteral("DATUM")));
        if (table->text(QStringLiteral("TEIL")) == teil &&
            withoutBlanks(table->text(QStringLiteral("KZ"))) == beruf && d.isValid() && d >= ref)
            return true;
    }
    // The period's file holds no entry for this part and trade area saved on or after the
    // reference date: the box says what makes one count.
    context.ui().information(owner, QStringLiteral("Fehlende Wichtungs-Parameter"),
                             missingEntry + kCrLf + kCrLf + woEinzutragen(teil2, period));
    return false;
}

} // namespace edk
