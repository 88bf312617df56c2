#include "common/grading/Anforderungen.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Zahl.h"
#include "platform/ui/ui.h"

#include <array>
#include <map>
#include <optional>
#include <tuple>

namespace edk
{

namespace
{

using edk::kCrLf;

bool validRepeatDigit(QChar c)
{
    return c == QLatin1Char('1') || c == QLatin1Char('2') || c == QLatin1Char('3');
}

// Start of the weighted-sums slot of tab page k in GGW (Teil 1) or GGW_G (Teil 2).
int slotStart(int k, bool teil2)
{
    if (teil2)
        return k == 1 ? 1 : 21 * k + 1;
    return 21 * (k - 1) + 1;
}

// Rebuilds the group record of a tab page that now has one sub-area from the stored weighted
// sums of the three examiners. Entries 16 to 21 (talk phases, Fachgespräch, oral examination)
// and everything from position 64 on except the points stay. Returns the new record, or a null
// string when the record already holds these entries, holds no sub-area points, marks the
// exemption from WiSo or the tab page has no stored sums.
QString rebuiltRecord(const QString& record, const QString& sums, int k, bool teil2)
{
    // The WiSo record of a candidate exempt from WiSo holds the exemption mark instead of
    // points; writing points over it would silently end the exemption and change the result.
    if (gruppeBefreit(teil2, k, record))
        return QString();
    // No sub-area points (entries 1 to 15): nothing was captured under the old count. This is
    // the area a repeat attempt emptied to be examined anew; the sums it still carries are the
    // failed attempt's, and points made from them would show the area as captured.
    if (record.left(45).trimmed().isEmpty())
        return QString();
    const QString slot = slice(sums, slotStart(k, teil2), 21);
    // No stored sums (a record captured or imported without them): nothing to rebuild from,
    // and zeros written over the points would lose them.
    if (slot.trimmed().isEmpty())
        return QString();
    QString entries;
    double sum = 0;
    for (int e = 0; e < 3; ++e) {
        const double v = roundCommercial(toDouble(slice(slot, 7 * e + 1, 7)), 0);
        entries += formatFixed(v, 0, 3);
    }
    if (record.left(9) == entries)
        return QString();
    QString r = record.leftJustified(79, QLatin1Char(' '));
    r.replace(0, 45, entries + QString(36, QLatin1Char(' ')));
    for (int e = 0; e < 3; ++e)
        sum += toDouble(entries.mid(3 * e, 3));
    const double weight = toDouble(slice(r, 67, 4));
    r.replace(71, 8, formatFixed(sum * weight / 100, 4, 8));
    return r;
}

// A table that a reader borrows from GehalteneTabellen: it reads and writes the kept table and
// hands it back when it goes.
class Geliehen : public Tabelle
{
  public:
    Geliehen(Tabelle& tabelle, bool& verliehen) : t_(tabelle), verliehen_(verliehen) {}
    ~Geliehen() override { verliehen_ = false; }
    Geliehen(const Geliehen&) = delete;
    Geliehen& operator=(const Geliehen&) = delete;

    QString text(const QString& field) const override { return t_.text(field); }
    bool hasField(const QString& field) const override { return t_.hasField(field); }
    int count() const override { return t_.count(); }
    bool goTo(int recno) override { return t_.goTo(recno); }
    QString lesefehler() const override { return t_.lesefehler(); }
    int recno() const override { return t_.recno(); }
    bool write(const QString& field, const QString& value) override
    {
        return t_.write(field, value);
    }
    bool modify(const QString& field,
                const std::function<std::optional<QString>(const Satz& current)>& change) override
    {
        return t_.modify(field, change);
    }

  private:
    Tabelle& t_;
    bool& verliehen_;
};

// The tables of one record's check, kept open from one tab page to the next: the definition
// reader opens the period's weighting table once per tab page of both parts, and opening a
// table costs more than reading its few records. Every record is read from the file again at
// each visit, so what another workstation saved meanwhile is seen as before. A table that is
// lent out is opened anew for a second reader. loslassen() closes what is kept, so that no
// table stays open while the user answers a question.
class GehalteneTabellen : public Tabellenzugang
{
  public:
    explicit GehalteneTabellen(Tabellenzugang& zugang) : zugang_(zugang) {}

    std::unique_ptr<Tabelle> open(const QString& name) override
    {
        auto it = gehalten_.find(name);
        if (it != gehalten_.end() && it->second.verliehen)
            return zugang_.open(name);
        if (it == gehalten_.end()) {
            std::unique_ptr<Tabelle> t = zugang_.open(name);
            if (!t)
                return nullptr; // the opening function has told the user
            it = gehalten_.emplace(name, Gehalten{std::move(t), false}).first;
        }
        it->second.verliehen = true;
        return std::make_unique<Geliehen>(*it->second.tabelle, it->second.verliehen);
    }
    bool exists(const QString& relativeFile) const override { return zugang_.exists(relativeFile); }
    std::optional<QDate> headerDate(const QString& relativeFile) const override
    {
        return zugang_.headerDate(relativeFile);
    }
    void zeitraumCopy(QWidget* owner, const QString& installPath, const QString& fileName,
                      const QString& period, const QDate& referenceDate) override
    {
        loslassen(); // the copy may replace a kept file
        zugang_.zeitraumCopy(owner, installPath, fileName, period, referenceDate);
    }

    // Closes every kept table that is not lent out.
    void loslassen()
    {
        std::erase_if(gehalten_, [](const auto& e) { return !e.second.verliehen; });
    }

  private:
    struct Gehalten {
        std::unique_ptr<Tabelle> tabelle;
        bool verliehen = false;
    };
    Tabellenzugang& zugang_;
    std::map<QString, Gehalten> gehalten_;
};

} // namespace

QString tabName(int position)
{
    static const char* names[] = {"Planung",       "Montage",        "Sicherheit",
                                  "Fehlersuche",   "Übergabe",       "Kundenauftrag",
                                  "Systementwurf", "Fu/Sys-Analyse", "WiSo"};
    if (position < 1 || position > 9)
        return QString();
    return QString::fromUtf8(names[position - 1]);
}

AnforderungsPruefung PRUEFANFORDERUNGEN(edk::RunContext& context, QWidget* owner,
                                        Tabellenzugang& tabellen, const GradingSettings& settings,
                                        const CancelToken& abbruch, int recno,
                                        const QString& behalten)
{
    AnforderungsPruefung result;
    // One record's check keeps the weighting table open across its tab pages; the run over the
    // whole table reads each definition once anyway and opens each table only while it reads.
    GehalteneTabellen gehalten(tabellen);
    Tabellenzugang& db = recno > 0 ? static_cast<Tabellenzugang&>(gehalten) : tabellen;
    std::unique_ptr<Tabelle> t = db.open(QStringLiteral("PRUEFUNG"));
    if (!t) {
        context.ui().information(owner, QStringLiteral("Anforderungen prüfen"),
                                 QStringLiteral("Die Prüflings-Datenbank PRUEFUNG kann nicht "
                                                "geöffnet werden."));
        result.ok = false;
        return result;
    }
    const int count = t->count();
    if (count == 0 || recno > count)
        return result;
    const bool single = recno > 0;

    // Group definitions by period, part, group and regulation; an empty table is a missing one.
    std::map<std::tuple<QString, bool, int, QString, QString>, Textzeilen> cache;
    // Per part, the definitions and counts the previous record used: records of one period,
    // regulation and trade area follow each other, and this spares the look-up and the reading
    // of the count per tab page and record.
    struct Zuletzt {
        QString period, version, beruf;
        std::array<const Textzeilen*, 5> definition{};
        std::array<int, 5> anzahl{};
        std::array<QString, 5> ziffer; // the count as ANFORD holds it
    };
    Zuletzt zuletzt[2];
    bool periodBoxShown = false;
    QString missing; // protocol lines of missing periods and definitions

    const int first = single ? recno : 1;
    const int last = single ? recno : count;
    for (int r = first; r <= last; ++r) {
        if (!t->goTo(r)) {
            // A record that cannot be read ends the check: what it found is a part only, and
            // no change is proposed from it.
            if (const QString warum = t->lesefehler(); !warum.isEmpty()) {
                result.ok = false;
                result.aenderungen.clear();
                result.protokoll += warum + kCrLf +
                                    QStringLiteral("Die Prüfung der Anforderungen wurde bei diesem "
                                                   "Datensatz abgebrochen.") +
                                    kCrLf;
                return result;
            }
            continue;
        }
        if (abbruch.requested()) {
            result.abgebrochen = true;
            break;
        }
        context.ui().processEvents();

        const QString wh = t->text(QStringLiteral("WH"));
        if (!wh.trimmed().isEmpty()) {
            const QString w2 = wh.leftJustified(2, QLatin1Char(' '));
            if (!validRepeatDigit(w2.at(0)) || !validRepeatDigit(w2.at(1))) {
                if (!single)
                    result.aenderungen.push_back({r, QStringLiteral("WH"), wh, QString()});
                else if (!t->write(QStringLiteral("WH"), QString()))
                    result.ok = false;
            }
        }

        const QString gespeichert = t->text(QStringLiteral("ANFORD"));
        QString anford = gespeichert.leftJustified(9, QLatin1Char(' '));
        // The name only goes into texts: read when the first one is written.
        std::optional<QString> gelesenerName;
        const auto name = [&] {
            if (!gelesenerName)
                gelesenerName = t->text(QStringLiteral("NAME")).trimmed();
            return *gelesenerName;
        };
        const QString version = t->text(QStringLiteral("VERSION")).trimmed();
        // The candidate's own trade area: its points were captured under that area's
        // definition. A record without one takes the installation's, as its save would store.
        QString beruf = t->text(QStringLiteral("BERUF")).trimmed();
        if (beruf.isEmpty())
            beruf = settings.beruf;
        // Blank counts are filled in `anford` and written once with the record's last change.
        bool gefuellt = false;

        for (int part = 1; part <= 2; ++part) {
            const bool teil2 = part == 2;
            const QString periodField =
                t->text(teil2 ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR"));
            const QString period = periodField.trimmed();
            if (period.isEmpty()) {
                const QString text = QStringLiteral("Fehlender Jahreszeitraum in Teil ") +
                                     QString::number(part) + kCrLf + QStringLiteral("Satz >") +
                                     QString::number(r) + QStringLiteral("< Prüfling >") + name();
                if (single || !periodBoxShown)
                    context.ui().information(owner, QStringLiteral("Anforderungen prüfen"), text);
                periodBoxShown = true;
                if (!single)
                    missing += text + kCrLf + kCrLf;
                result.ok = false;
                continue;
            }
            const int pages = teil2 ? 4 : 5;
            Zuletzt& z = zuletzt[teil2 ? 1 : 0];
            if (z.period != period || z.version != version || z.beruf != beruf)
                z = Zuletzt{period, version, beruf, {}, {}, {}};
            for (int k = 1; k <= pages; ++k) {
                const int pos = teil2 ? k + 5 : k;
                if (single && teil2 && behalten.mid(k - 1, 1) == QLatin1String("1"))
                    continue;
                if (!z.definition[k - 1]) {
                    const auto key = std::make_tuple(period, teil2, k, version, beruf);
                    auto it = cache.find(key);
                    if (it == cache.end()) {
                        bool failed = false; // the definition reader's own flag, not the user's
                        GruppenAbfrage a;
                        a.gruppe = QString::number(k);
                        a.zeitraum = period;
                        a.teil2 = teil2;
                        a.beruf = beruf;
                        a.vo = version;
                        it = cache.emplace(key, HOLEGRUPPE(context, db, settings, failed, a)).first;
                        if (it->second.empty() && !single)
                            missing += QStringLiteral("Keine Gruppen-Definition für ") + period +
                                       QStringLiteral(" Teil ") + QString::number(part) +
                                       QStringLiteral(" TAB ") + QString::number(k) + kCrLf + kCrLf;
                    }
                    z.definition[k - 1] = &it->second;
                    if (!it->second.empty()) {
                        z.anzahl[k - 1] = static_cast<int>(zellwert(it->second, 7, 3));
                        z.ziffer[k - 1] = QString::number(z.anzahl[k - 1]);
                    }
                }
                if (z.definition[k - 1]->empty()) {
                    result.ok = false;
                    break; // the rest of this part cannot be checked
                }
                const int c = z.anzahl[k - 1];
                const QString& digit = z.ziffer[k - 1];
                const QChar stored = anford.at(pos - 1);
                if (stored == QLatin1Char(' ')) {
                    anford.replace(pos - 1, 1, digit);
                    gefuellt = true;
                    continue;
                }
                if (digit.size() == 1 && digit.at(0) == stored)
                    continue;
                const QString groupField =
                    teil2 ? QStringLiteral("G%1_G").arg(k) : QStringLiteral("G%1").arg(k);
                const QString record = t->text(groupField);
                const QString entry =
                    QStringLiteral("Datensatz >") + QString::number(r) +
                    QStringLiteral("< Name >") + name() + kCrLf + periodField +
                    QStringLiteral(" Teil ") + QString::number(part) + QStringLiteral(" TAB ") +
                    QString::number(k) + QStringLiteral(" >") + tabName(pos) +
                    QStringLiteral("< hat ein Problem mit der Anzahl der Anforderungen.") + kCrLf +
                    QStringLiteral("Gespeichert >") + QString(stored) +
                    QStringLiteral("< Aktuell >") + digit + QStringLiteral("<") + kCrLf +
                    QLatin1Char('>') + record.left(65) + QLatin1Char('<') + kCrLf + kCrLf;
                if (!single) {
                    result.protokoll += entry;
                    continue;
                }
                gehalten.loslassen();
                const bool yes = context.ui().askYesNo(
                    owner, QStringLiteral("Problem"),
                    entry +
                        QStringLiteral("Vermutlich wurde nach der Punkte-Erfassung die "
                                       "Wichtungstabelle geändert.") +
                        kCrLf + QStringLiteral("Das führt zu Berechnungsfehlern.") + kCrLf +
                        QStringLiteral("** Hinweis: Nach einer Korrektur bitte den Prüfling "
                                       "unbedingt erneut aufrufen. **") +
                        kCrLf + kCrLf +
                        QStringLiteral("Soll das Problem jetzt korrigiert werden ?"),
                    ui::Reply::No);
                if (!yes)
                    continue;
                if (c == 1) {
                    const QString sums =
                        t->text(teil2 ? QStringLiteral("GGW_G") : QStringLiteral("GGW"));
                    const QString rebuilt = rebuiltRecord(record, sums, k, teil2);
                    if (!rebuilt.isNull() && !t->write(groupField, rebuilt))
                        result.ok = false;
                }
                anford.replace(pos - 1, 1, digit);
                gefuellt = false; // written with this correction
                if (!t->write(QStringLiteral("ANFORD"), anford))
                    result.ok = false;
            }
        }
        if (gefuellt) {
            if (!single)
                result.aenderungen.push_back({r, QStringLiteral("ANFORD"), gespeichert, anford});
            else if (!t->write(QStringLiteral("ANFORD"), anford))
                result.ok = false;
        }
    }
    result.protokoll += missing;
    return result;
}

QStringList aenderungsZeilen(const std::vector<Anforderungsaenderung>& aenderungen)
{
    QStringList zeilen;
    int satz = 0;
    for (const Anforderungsaenderung& a : aenderungen) {
        if (a.satz != satz || zeilen.isEmpty()) {
            zeilen << QStringLiteral("Satz >") + QString::number(a.satz) + QLatin1Char('<');
            satz = a.satz;
        }
        zeilen.last() += QStringLiteral("  ") + a.feld + QStringLiteral(" >") + a.alt +
                         QStringLiteral("< -> >") + a.neu + QLatin1Char('<');
    }
    return zeilen;
}

QString ANFORDERUNGSBERICHT(edk::RunContext& context, QWidget* owner, Tabellenzugang& db,
                            const GradingSettings& settings, const CancelToken& abbruch,
                            bool* geschrieben)
{
    if (geschrieben)
        *geschrieben = false;
    const AnforderungsPruefung p = PRUEFANFORDERUNGEN(context, owner, db, settings, abbruch);
    QString bericht;
    if (!p.protokoll.isEmpty())
        bericht = QStringLiteral("** Prüfung der Anforderungen je TAB **") + kCrLf + kCrLf +
                  p.protokoll + kCrLf +
                  QStringLiteral("** Starten Sie die Plausibilitätsprüfung !! **") + kCrLf;
    if (p.aenderungen.empty())
        return bericht;

    const QStringList zeilen = aenderungsZeilen(p.aenderungen);
    constexpr int kGezeigt = 20;
    QString gezeigt = zeilen.mid(0, kGezeigt).join(kCrLf) + kCrLf;
    if (zeilen.size() > kGezeigt)
        gezeigt += QStringLiteral("... und ") + QString::number(zeilen.size() - kGezeigt) +
                   QStringLiteral(" weitere (siehe Protokoll)") + kCrLf;
    bericht += kCrLf +
               QStringLiteral("Änderungen der Prüfung der Anforderungen (leere Anzahl "
                              "ergänzen, ungültiges Wiederholer-Kennzeichen WH leeren):") +
               kCrLf + zeilen.join(kCrLf) + kCrLf;
    const bool ja = context.ui().askYesNo(
        owner, QStringLiteral("Anforderungen korrigieren"),
        QStringLiteral("Die Prüfung der Anforderungen würde ") + QString::number(zeilen.size()) +
            QStringLiteral(" Datensätze ändern:") + kCrLf + kCrLf + gezeigt + kCrLf +
            QStringLiteral("Sollen diese Änderungen jetzt geschrieben werden?"),
        ui::Reply::No);
    if (!ja)
        return bericht + QStringLiteral("Die Änderungen wurden nicht geschrieben.") + kCrLf;

    QString nicht;
    std::unique_ptr<Tabelle> t = db.open(QStringLiteral("PRUEFUNG"));
    for (const Anforderungsaenderung& a : p.aenderungen) {
        // A value another workstation changed since the check read it is left as it is.
        const bool ok = t && t->goTo(a.satz) &&
                        t->modify(a.feld, [&](const Satz& jetzt) -> std::optional<QString> {
                            if (jetzt.text(a.feld) != a.alt)
                                return std::nullopt;
                            return a.neu;
                        });
        if (ok && geschrieben)
            *geschrieben = true;
        // A record that cannot be read is named with the reason, not taken for a changed one.
        const QString unlesbar = !ok && t ? t->lesefehler() : QString();
        if (!ok)
            nicht += QStringLiteral("Satz >") + QString::number(a.satz) + QStringLiteral("< ") +
                     a.feld +
                     (unlesbar.isEmpty()
                          ? QStringLiteral(" wurde nicht geschrieben (inzwischen geändert oder "
                                           "gesperrt).")
                          : QStringLiteral(" wurde nicht geschrieben: ") + unlesbar) +
                     kCrLf;
    }
    return bericht +
           (nicht.isEmpty()
                ? QStringLiteral("Die Änderungen wurden geschrieben.") + kCrLf
                : nicht + QStringLiteral("Die übrigen Änderungen wurden geschrieben.") + kCrLf);
}

} // namespace edk
