#include "examdesk/imports/Csvimport_Lauf.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Zahl.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Pruefnummern.h"
#include "common/tables/Reindex.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Services.h"
#include "examdesk/imports/Csvimport.h"
#include "examdesk/imports/Csvimport_Vergleich.h"
#include "examdesk/imports/Import_Schreiben.h"
#include "examdesk/imports/Window_IMPORT.h"
#include "examdesk/shell/Owner.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <map>
#include <set>

namespace edk::imports
{

namespace
{

const QString kFehler = QStringLiteral("Fehler !");

struct Pflicht {
    const char* feld;
    const char* text;
};
const Pflicht kPflicht[] = {{"AVNR", "Ausbildungsvertragsnummer"},
                            {"NAME", "Name, Vorname"},
                            {"STRASSE", "Straße"},
                            {"PLZ", "Postleitzahl"},
                            {"ORT", "Wohnort"}};

QString sechs(int n)
{
    return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

} // namespace

namespace
{

struct Lauf {
    RunContext& context_;
    QWidget* w;
    CsvImport& m;
    CsvZeilen& daten;
    const std::function<void()>& anzeigen;
    candidates::Services* dienste;
    CsvLaufErgebnis r;
    QStringList felder; // field names of the rows
    tables::Db* db = nullptr;
    tables::Structure struktur;
    // The table's fields that the rows carry, in the table's order, with their column.
    std::vector<std::pair<const tables::StructField*, int>> zeilenFelder{};
    QHash<QString, const tables::StructField*> felderNachName{};
    ImportTabelle tab{context_};
    Protokolldatei prot{context_, w}; // open from the protocol's head to the closing entry
    const QTimeZone zone = QTimeZone::systemTimeZone(); // read once for the new records' times
    bool schreibFehler = false;
    bool angehalten = false; // stopped at a row whose lookup could not be made
    // The rows held back (by the preview's check or for a taken exam number), for the closing box.
    Zurueckgehaltene zurueckListe{};
    std::vector<std::array<QString, 3>> warteschlange{};
    // Exam numbers of the part taken per period: read from the table once per period before the
    // first automatic number of it, then completed by every number this run writes.
    std::map<QString, std::set<long long>> belegt{};
    long long naechsteNummer = 0; // automatic numbers only rise within one run

    void sperren(bool an)
    {
        m.controlSet(an);
        if (anzeigen)
            anzeigen();
    }

    // Appends an entry; false (after the protocol's own box, which names the file and why) when
    // the protocol cannot be written.
    bool protokoll(const QString& text)
    {
        return prot.schreiben(text + kCrLf) || protokollFehler();
    }
    // Before a box that waits for the user: the protocol on disk holds every entry so far.
    bool protokollFlush() { return prot.flush() || protokollFehler(); }
    bool protokollFehler()
    {
        schreibFehler = true;
        return false;
    }

    // The field of that name, looked up once per name: the run asks for the same few fields in
    // every row.
    const tables::StructField* feld(const QString& name)
    {
        const auto it = felderNachName.constFind(name);
        if (it != felderNachName.constEnd())
            return *it;
        return felderNachName.insert(name, feldIn(struktur, name)).value();
    }
    QVariant wert(const QString& name)
    {
        const tables::StructField* f = feld(name);
        return f ? lesen(*db, f->name, f->type) : QVariant();
    }
    QString text(const char* name) { return wert(QString::fromLatin1(name)).toString().trimmed(); }
    QVariant zeilenWert(const CsvZeile& z, const QString& name) const
    {
        const int i = int(felder.indexOf(name));
        return i >= 0 && i < z.size() ? z[i] : QVariant();
    }

    bool pruefen()
    {
        auto verknuepft = [&](const QString& f) {
            return std::any_of(m.spalten.begin(), m.spalten.end(),
                               [&](const CsvSpalte& s) { return s.feldName == f; });
        };
        for (const Pflicht& p : kPflicht) {
            if (!verknuepft(QString::fromLatin1(p.feld))) {
                context_.ui().information(w, kFehler,
                                          QStringLiteral("Das Datenbankfeld ") +
                                              QString::fromLatin1(p.feld) +
                                              QStringLiteral(" wurde nicht verknüpft !") + kCrLf +
                                              QStringLiteral("Ohne ") + QString::fromUtf8(p.text) +
                                              QStringLiteral(" ist keine Übernahme möglich."));
                return false;
            }
        }
        if (!m.automatisch &&
            !verknuepft(m.teil2 ? QStringLiteral("PNR_G") : QStringLiteral("PNR"))) {
            context_.ui().information(
                w, kFehler,
                QStringLiteral("Das Datenbankfeld Prüfnummer ") +
                    (m.teil2 ? QStringLiteral("PRN_G (für Teil 2)")
                             : QStringLiteral("PRN (für Teil 1)")) +
                    QStringLiteral(" wurde nicht verknüpft") + kCrLf +
                    QStringLiteral(
                        "oder die automatische Prüfnummern-Übernahme nicht eingeschaltet !") +
                    kCrLf + QStringLiteral("Ohne Prüfnummer ist keine Übernahme möglich."));
            return false;
        }
        if (const QString warum = zeitraumProblem(context_, m.zeitraeume, m.teil2);
            !warum.isEmpty()) {
            context_.ui().information(w, kFehler, warum);
            return false;
        }
        return true;
    }

    // PP and PP100 derived from each other by the Teil 1 weight; a weight of 0 derives nothing.
    // `pp100Ersetzt`: the row replaced a stored PP100, so the credit PP follows the new value
    // (the verdict goes by PP). Every write of a row ends with the pass flag decided from the
    // record as the row leaves it (bestehenFestlegen): a flag in the file is not taken over.
    // False when a derived value could not be written.
    bool punkte(bool pp100Ersetzt = false)
    {
        const tables::StructField* pp = feld(QStringLiteral("PP"));
        const tables::StructField* pp100 = feld(QStringLiteral("PP100"));
        if (!pp || !pp100)
            return true;
        const QString a = text("PP"), b = text("PP100");
        const double gewicht = context_.settings().WichtungT1;
        if (gewicht == 0)
            return true;
        if ((a.isEmpty() || pp100Ersetzt) && !b.isEmpty())
            return feldSchreiben(*db, *pp,
                                 formatFixed(roundCommercial(toDouble(b) * gewicht / 100, 2), 2));
        if (b.isEmpty() && !a.isEmpty())
            return feldSchreiben(*db, *pp100,
                                 formatFixed(roundCommercial(toDouble(a) * 100 / gewicht, 2), 2));
        return true;
    }

    bool tabellenOeffnen()
    {
        if (!tab.oeffnen(w, true))
            return false;
        db = tab.db;
        struktur = db->structure();
        felderNachName.clear();
        for (const tables::StructField& f : struktur)
            if (const int spalte = int(felder.indexOf(f.name.toUpper())); spalte >= 0)
                zeilenFelder.push_back({&f, spalte});
        return true;
    }

    tables::Suche suchen(const QString& avnr) { return tab.suchen(avnr); }
    // The lookup of row `pos` could not be made: the run stops there, the protocol and a box
    // name the index file (the row and the ones after it are not read in). False.
    bool anhalten(int pos, const QString& warum)
    {
        angehalten = true;
        --r.bearbeitet;
        tab.sperre.freigeben(); // the box waits for the user
        if (protokoll(warum + kCrLf + tables::importAngehalten(pos)) && protokollFlush())
            tables::ordnungFehltMelden(context_, w, warum, tables::importAngehalten(pos));
        return false;
    }

    // The match rule: the record that stands for the candidate; false when the protocol failed
    // or the run stopped because the chain's lookup through PERSNR could not be made.
    bool treffer(int pos)
    {
        const uint32_t gefunden = db->recno();
        const QString avnr = text("AVNR");
        const QString name = text("NAME");
        struct Eintrag {
            QString persnr, avnr, jahrG;
            uint32_t satz;
        };
        std::vector<Eintrag> liste;
        // The records of the AV number decide which record receives the row: a walk that could
        // not read them all stops the run at this row.
        const QString avnrOrdnung = QStringLiteral("INAVNR");
        const tables::Suche alle = tables::durchlaufe(
            *db, tab.ordnungen, avnrOrdnung, avnr.leftJustified(30, QLatin1Char(' '), true),
            [&](tables::Db&) { return text("AVNR") == avnr; },
            [&](tables::Db&) {
                liste.push_back({text("PERSNR"), text("AVNR"),
                                 wert(QStringLiteral("JAHR_G")).toString(), db->recno()});
            });
        if (alle == tables::Suche::OrdnungFehlt)
            return anhalten(pos, tables::ordnungFehltText(*db, tab.ordnungen, avnrOrdnung));
        db->goTo(gefunden);
        const Kette k = kettenPraefix(text("PERSNR"));
        if (!k.text.isEmpty()) {
            // The chain decides which record receives the row: without its order the row is
            // not written to some attempt of it.
            const QString ordnung = QStringLiteral("INPERSNR");
            const tables::Suche s = tables::durchlaufe(
                *db, tab.ordnungen, ordnung, k.text,
                [&](tables::Db&) {
                    const QString p = text("PERSNR");
                    return k.praefix ? p.startsWith(k.text) : p == k.text;
                },
                [&](tables::Db&) {
                    const QString p = text("PERSNR");
                    if (std::none_of(liste.begin(), liste.end(),
                                     [&](const Eintrag& e) { return e.persnr == p; }))
                        liste.push_back({p, text("AVNR"), wert(QStringLiteral("JAHR_G")).toString(),
                                         db->recno()});
                });
            if (s == tables::Suche::OrdnungFehlt)
                return anhalten(pos, tables::ordnungFehltText(*db, tab.ordnungen, ordnung));
            db->setOrder(tab.ordAvnr);
        }
        db->goTo(gefunden);
        if (liste.size() < 2)
            return true;
        std::stable_sort(liste.begin(), liste.end(),
                         [](const Eintrag& a, const Eintrag& b) { return a.jahrG < b.jahrG; });
        QString box, block = QStringLiteral("HINWEIS - Datensatz ") + QString::number(pos) +
                             QStringLiteral(" > Prüfling >") + name + QStringLiteral("< es sind ") +
                             QString::number(liste.size()) +
                             QStringLiteral(" Einträge gespeichert.") + kCrLf;
        for (size_t i = 0; i < liste.size(); ++i) {
            const Eintrag& e = liste[i];
            box += e.persnr + QLatin1Char(';') + e.avnr + QLatin1Char(';') + e.jahrG +
                   QLatin1Char(';') + QString::number(e.satz) + QLatin1Char(';') + kCrLf;
            block += QString::number(i + 1) + QStringLiteral(" Personal-Nummer >") + e.persnr +
                     QStringLiteral("< AV-Nummer >") + e.avnr + QLatin1Char('<') + kCrLf;
        }
        tab.sperre.freigeben(); // the box waits for the user
        if (!protokollFlush())
            return false;
        context_.ui().information(w, QString::number(pos), box + kCrLf);
        if (!protokoll(block))
            return false;
        db->goTo(liste.back().satz);
        return true;
    }

    // Merges the row into the chosen record; false when the protocol failed.
    bool aktualisieren(int pos, const CsvZeile& z)
    {
        struct Vergleich {
            const tables::StructField* f;
            QVariant alt, neu;
        };
        std::vector<Vergleich> liste;
        QStringList unterschiede; // one entry per field: the question lists them line by line
        QString ergaenzt;
        QStringList hinweise;
        QString nichtGespeichert;
        bool gesperrt = false;
        if (!tab.sperre.versuchen() && !tables::LOCK(context_, w, db, QStringLiteral("R"))) {
            gesperrt = true;
        } else {
            for (const auto& [fp, spalte] : zeilenFelder) {
                const tables::StructField& f = *fp;
                const QVariant neu = spalte < z.size() ? z[spalte] : QVariant();
                const QVariant alt = lesen(*db, f.name, f.type);
                if (!leer(alt)) {
                    if (!leer(neu) && geaendert(alt, neu)) {
                        liste.push_back({&f, alt, neu});
                        unterschiede << QStringLiteral("Feld ") + f.name + QStringLiteral(" > ") +
                                            alsText(neu).trimmed() +
                                            QStringLiteral(" ist ungleich > ") +
                                            alsText(alt).trimmed();
                    }
                } else if (!leer(neu)) {
                    if (feldSchreiben(*db, f, neu))
                        ergaenzt +=
                            f.name + QStringLiteral(" (") + alsText(neu) + QStringLiteral(") ");
                }
            }
            bool fest = punkte() && bestehenFestlegen(*db) && db->flush();
            QString grund = db->lastError();
            // The unlock of the record's own lock may be where it reaches the table.
            if (!tab.sperre.satzFertig(fest) && fest) {
                fest = false;
                grund = tab.sperre.verlorenGrund();
            }
            if (!fest) {
                ergaenzt.clear();
                nichtGespeichert = QStringLiteral(" Die Werte wurden nicht gespeichert: ") + grund;
            }
        }
        bool veraendert = !ergaenzt.isEmpty(); // the closing box counts the records changed
        QString ergebnis;
        const QString erg = ergaenzt.isEmpty() ? QString() : ergaenzt + QStringLiteral(" ergänzt.");
        if (gesperrt) {
            ergebnis = QStringLiteral("Satz gesperrt, keine Übernahme.");
        } else if (unterschiede.isEmpty()) {
            ergebnis = QStringLiteral("Keine Übernahme. ") + erg;
        } else {
            const QString frage =
                QStringLiteral("AVNR >") + text("AVNR") + QStringLiteral(" Prüfling >") +
                text("NAME") + kCrLf + kCrLf +
                QStringLiteral("Die nachfolgend aufgeführten Daten haben sich geändert.") + kCrLf +
                kCrLf + unterschiede.join(kCrLf) + kCrLf + kCrLf +
                QStringLiteral("Möchten Sie diese übernehmen?");
            tab.sperre.freigeben(); // the question waits for the user
            if (!protokollFlush())
                return false;
            if (!context_.ui().askYesNo(w, QStringLiteral("Anfrage"), frage, ui::Reply::No)) {
                ergebnis = unterschiede.join(QStringLiteral("; "));
            } else if (!tables::LOCK(context_, w, db, QStringLiteral("R"))) {
                ergebnis =
                    QStringLiteral("Satz gesperrt, geänderte Werte nicht übernommen. ") + erg;
            } else {
                // The lock has re-read the record: a value changed meanwhile is kept.
                bool gespeichert = true, geschrieben = false, pp100Ersetzt = false;
                for (const Vergleich& v : liste) {
                    if (!textGleich(lesen(*db, v.f->name, v.f->type), v.alt)) {
                        hinweise << QStringLiteral(" Feld ") + v.f->name +
                                        QStringLiteral(" wurde inzwischen geändert und nicht "
                                                       "überschrieben.");
                        continue;
                    }
                    gespeichert = feldSchreiben(*db, *v.f, v.neu) && gespeichert;
                    geschrieben = true;
                    pp100Ersetzt = pp100Ersetzt || v.f->name == QLatin1String("PP100");
                }
                gespeichert = punkte(pp100Ersetzt) && gespeichert;
                gespeichert = bestehenFestlegen(*db) && db->flush() && gespeichert;
                QString grund = db->lastError();
                // The unlock may be where the record reaches the table.
                if (!db->unlockAll() && gespeichert) {
                    gespeichert = false;
                    grund = db->lastError();
                }
                veraendert = veraendert || (gespeichert && geschrieben);
                if (gespeichert)
                    ergebnis = QStringLiteral("Übernahme geänderter Wert. ") + erg +
                               hinweise.join(QString());
                else
                    ergebnis = QStringLiteral("Geänderte Werte nicht vollständig gespeichert: ") +
                               grund + hinweise.join(QString());
            }
        }
        r.geaendert += veraendert ? 1 : 0;
        return protokoll(QStringLiteral("Datensatz ") + QString::number(pos) +
                         QStringLiteral(" Ein Datensatz mit der AVNR ") + text("AVNR") +
                         QStringLiteral(" (") + text("NAME") +
                         QStringLiteral(") ist bereits vorhanden. ") + ergebnis + nichtGespeichert);
    }

    const char* jahrFeld() const { return m.teil2 ? "JAHR_G" : "JAHR"; }
    const char* nummerFeld() const { return m.teil2 ? "PNR_G" : "PNR"; }
    // The numeric value of an exam-number text, -1 for one that is not a number.
    static long long nummerWert(const QString& text)
    {
        bool ok = false;
        const long long n = text.trimmed().toLongLong(&ok);
        return ok ? n : -1;
    }
    // The part's period a row gives a new record: its own, else the one chosen in the window.
    QString zeilenPeriode(const CsvZeile& z) const
    {
        const QString t = zeilenWert(z, QString::fromLatin1(jahrFeld())).toString().trimmed();
        if (t.contains(QLatin1String("SO")) || t.contains(QLatin1String("WI")))
            return t;
        return m.teil2 ? m.zeitraeume.periode2() : m.zeitraeume.periode1();
    }
    // Reads the exam numbers that the records of `periode` hold (moves the record pointer).
    void belegungLesen(const QString& periode)
    {
        if (belegt.count(periode))
            return;
        std::set<long long>& nummern = belegt[periode];
        const QString jahr = QString::fromLatin1(jahrFeld());
        const QString pnr = QString::fromLatin1(nummerFeld());
        // Read under the run's file lock when it is free: the records come in batches then.
        tab.sperre.versuchen();
        const uint32_t anzahl = db->recordCount();
        for (uint32_t i = 1; i <= anzahl; ++i)
            if (db->goTo(i) && !db->deleted() && db->str(jahr).trimmed() == periode)
                if (const long long n = nummerWert(db->str(pnr)); n >= 0)
                    nummern.insert(n);
    }
    // The current record's exam number counts as taken in its period.
    void nummerVergeben()
    {
        const auto it = belegt.find(text(jahrFeld()));
        if (const long long n = nummerWert(text(nummerFeld())); it != belegt.end() && n >= 0)
            it->second.insert(n);
    }

    // The exam numbers a row gives, in the periods they go into: the row's own, else the
    // stored candidate's (`gespeichert`, the current record) or the ones chosen in the window.
    tables::Pruefnummer zeilenNummern(const CsvZeile& z, int pos, bool gespeichert)
    {
        auto periode = [&](const char* f, const QString& vorgabe) {
            const QString t = zeilenWert(z, QString::fromLatin1(f)).toString().trimmed();
            if (t.contains(QLatin1String("SO")) || t.contains(QLatin1String("WI")))
                return t;
            return gespeichert ? text(f) : vorgabe;
        };
        return {periode("JAHR", m.zeitraeume.periode1()),
                zeilenWert(z, QStringLiteral("PNR")).toString().trimmed(),
                periode("JAHR_G", m.zeitraeume.periode2()),
                zeilenWert(z, QStringLiteral("PNR_G")).toString().trimmed(),
                QStringLiteral("Datensatz ") + QString::number(pos) +
                    QStringLiteral(" der Datei (") +
                    zeilenWert(z, QStringLiteral("NAME")).toString().trimmed() + QLatin1Char(')')};
    }
    // 1 when the row's exam numbers are free (for the stored candidate `eigener`, 0 for a new
    // one); else the row is named in the protocol and held back: 0, or -1 when the protocol
    // failed or the run stopped (the stored numbers could not be read).
    int nummernFrei(const CsvZeile& z, int pos, uint32_t eigener)
    {
        // Stored numbers that could not be read free none: the run stops at this row.
        if (const QString warum = tab.nummern->unlesbar(); !warum.isEmpty())
            return anhalten(pos, warum) ? 0 : -1;
        const QString befund = tab.nummern->pruefen(zeilenNummern(z, pos, eigener != 0), eigener);
        if (befund.isEmpty())
            return 1;
        ++r.doppelteNummern;
        const QString wer =
            QStringLiteral("Datensatz ") + QString::number(pos) + QStringLiteral(" (") +
            zeilenWert(z, QStringLiteral("NAME")).toString().trimmed() + QLatin1Char(')');
        zurueckListe.merken(wer, QStringLiteral("Prüfnummer im Zeitraum schon vergeben"));
        return protokoll(wer + QStringLiteral(" nicht übernommen: ") + befund.trimmed()) ? 0 : -1;
    }
    // The current record's exam numbers count as taken from now on.
    void nummernMerken()
    {
        if (tab.nummern)
            tab.nummern->merken(tables::Pruefnummer::ausSatz(*db), db->recno());
    }

    // Appends the new record and fills it under the file lock. 0 done, 1 found meanwhile,
    // -1 not appended (`grund` says why), -2 the lookup could not be made (nothing appended).
    int neu(int pos, const CsvZeile& z, QString& grund)
    {
        // Another workstation may have appended the candidate since the first seek: sought
        // again under the file lock that the append takes.
        tables::Suche s = tables::Suche::NichtGefunden;
        const bool ok = neuerSatz(
            context_, w, *db, [&] { return fuellen(pos, z); },
            [&] {
                s = suchen(zeilenWert(z, QStringLiteral("AVNR")).toString());
                return s == tables::Suche::NichtGefunden;
            },
            &tab.sperre, &grund);
        return ok                                 ? 0
               : s == tables::Suche::Gefunden     ? 1
               : s == tables::Suche::OrdnungFehlt ? -2
                                                  : -1;
    }

    // The fields of a new record: the row's values, then the new-record rules.
    bool fuellen(int pos, const CsvZeile& z)
    {
        bool ok = true;
        for (const auto& [f, spalte] : zeilenFelder)
            ok = feldSchreiben(*db, *f, spalte < z.size() ? z[spalte] : QVariant()) && ok;
        auto setze = [&](const char* name, const QVariant& v) {
            if (const tables::StructField* f = feld(QString::fromLatin1(name)))
                ok = feldSchreiben(*db, *f, v) && ok;
        };
        for (const auto& [f, periode] : {std::pair{"JAHR", m.zeitraeume.periode1()},
                                         std::pair{"JAHR_G", m.zeitraeume.periode2()}}) {
            const QString t = text(f);
            if (!t.contains(QLatin1String("SO")) && !t.contains(QLatin1String("WI")))
                setze(f, periode);
        }
        const char* pnr = nummerFeld();
        if (m.automatisch && text(pnr).isEmpty()) {
            // The row's place in the list gives the number, unless a record of the period
            // already holds it: then the next free one.
            const auto it = belegt.find(text(jahrFeld()));
            long long nr = std::max(naechsteNummer, m.sle1.toLongLong() + pos - 1);
            while (it != belegt.end() && it->second.count(nr))
                ++nr;
            naechsteNummer = nr + 1;
            setze(pnr, QStringLiteral("%1").arg(nr, m.sle5.toInt(), 10, QLatin1Char('0')));
        }
        nummerVergeben();
        if (!m.zusatz.trimmed().isEmpty() && text("ZUSATZ").isEmpty())
            setze("ZUSATZ", m.zusatz.trimmed());
        const QDateTime jetztZeit = jetzt(zone);
        setze("DATUM", jetztZeit.date());
        if (text("BERUF").isEmpty())
            setze("BERUF", context_.settings().Beruf);
        setze("VERSION", QStringLiteral("VO2021"));
        setze("VRECNO", 0.0);
        setze("PERSNR", QStringLiteral("C") + text("AVNR") + QStringLiteral("_000"));
        if (text("TINDEX").isEmpty())
            setze("TINDEX", jetztZeit.toString(QStringLiteral("yyyyMMdd_HHmmss_")) + sechs(pos) +
                                QStringLiteral("_00"));
        ok = punkte() && ok;
        return bestehenFestlegen(*db) && ok;
    }

    void schleife()
    {
        int pos = 0;
        r.gewaehlt = int(daten.size());
        for (const CsvZeile& z : daten) {
            if (m.abbruch.requested())
                break;
            ++pos;
            ++r.bearbeitet;
            const QString avnr = zeilenWert(z, QStringLiteral("AVNR")).toString();
            QVariant wh = zeilenWert(z, QStringLiteral("WH"));
            const QString kennung = wiederholerKennung(wh, m.teil2);
            tables::Suche s = suchen(avnr);
            if (s == tables::Suche::OrdnungFehlt) {
                anhalten(pos, tab.ordnungFehlt());
                return;
            }
            if (s == tables::Suche::NichtGefunden && kennung.isEmpty()) {
                if (const int frei = nummernFrei(z, pos, 0); frei <= 0) {
                    if (frei < 0)
                        return;
                    continue;
                }
                if (m.automatisch)
                    belegungLesen(zeilenPeriode(z));
                QString grund; // why the new record was not stored
                const int n = neu(pos, z, grund);
                if (n == 0) {
                    ++r.zugefuegt;
                    nummernMerken();
                    if (!protokoll(QStringLiteral("Datensatz ") + QString::number(pos) +
                                   QStringLiteral(" - ") + text("AVNR") + QLatin1Char(' ') +
                                   text("NAME") + QStringLiteral(" wurde zu Teil ") +
                                   (m.teil2 ? QStringLiteral("2 mit ") + text("PP100") +
                                                  QStringLiteral(" Punkten")
                                            : QStringLiteral("1")) +
                                   QStringLiteral(" übernommen.")))
                        return;
                    continue;
                }
                if (n == -2) {
                    anhalten(pos, tab.ordnungFehlt());
                    return;
                }
                if (n < 0) {
                    if (!protokoll(QStringLiteral("Datensatz ") + QString::number(pos) +
                                   QStringLiteral(" konnte nicht übernommen werden ! Grund: ") +
                                   grund))
                        return;
                    continue;
                }
                s = suchen(avnr); // appended meanwhile by another workstation
                if (s == tables::Suche::OrdnungFehlt) {
                    anhalten(pos, tab.ordnungFehlt());
                    return;
                }
            }
            if (s != tables::Suche::Gefunden) {
                if (!protokoll(QStringLiteral("Datensatz ") + QString::number(pos) +
                               QStringLiteral(" (") +
                               zeilenWert(z, QStringLiteral("NAME")).toString() +
                               QStringLiteral(") hat ein Wiederholer-Kennzeichen(") + kennung +
                               QStringLiteral("). Der vorherige Datensatz ist nicht vorhanden. Die "
                                              "Daten konnten nicht übernommen werden !")))
                    return;
                continue;
            }
            if (!treffer(pos))
                return;
            if (!kennung.isEmpty()) {
                if (!protokoll(QStringLiteral("Datensatz ") + QString::number(pos) +
                               QStringLiteral(" Ein Datensatz mit der AVNR ") + text("AVNR") +
                               QStringLiteral(" (") + text("NAME") +
                               QStringLiteral(") hat ein Wiederholer-Kennzeichen(") + kennung +
                               QStringLiteral("). Die Wiederholung muss manuell angelegt werden.")))
                    return;
                warteschlange.push_back({QString::number(db->recno()),
                                         text("PNR_G").remove(QLatin1Char(' ')),
                                         text("PERSNR").remove(QLatin1Char(' '))});
                continue;
            }
            if (const int frei = nummernFrei(z, pos, db->recno()); frei <= 0) {
                if (frei < 0)
                    return;
                continue;
            }
            if (!aktualisieren(pos, z))
                return;
            nummerVergeben(); // a number the row supplied to the stored candidate
            nummernMerken();
        }
    }

    // The chain repair after the import changes stored candidates only when the user agrees:
    // what it would write (record, field, old -> new) is listed in one question ("Nein" by
    // default), and the protocol keeps the list with the answer.
    void satzfolge()
    {
        const tables::FolgenErgebnis f = tables::FOLGENUMMER(context_, w, true, 0, true);
        if (!f.berichte.empty())
            context_.mainWindow().showReport(w, tables::folgeBerichtText(f.berichte));
        if (f.korrekturen.isEmpty() || m.cdatei.isEmpty())
            return;
        WRITE_STREAM(context_, w, protokollAnsi(tables::folgeKorrekturText(f)), m.cdatei);
    }

    void lauf()
    {
        sperren(false);
        m.abbruch.reset();
        if (!pruefen()) {
            sperren(true);
            return;
        }
        // Conversion by the field types of the table.
        CsvUmwandlung u;
        tables::Importwerte pruefung({}, sys::CodePage::Oem850);
        if (tables::OPENDB(context_, QStringLiteral("PRUEFUNG"))) {
            const tables::Structure s = context_.runTables().SERVER_PRUEFUNG->structure();
            pruefung = tables::Importwerte(s, context_.runTables().SERVER_PRUEFUNG->codePage());
            context_.runTables().SERVER_PRUEFUNG->closeUnchanged();
            context_.runTables().SERVER_PRUEFUNG.reset();
            u = csvUmwandeln(m, s);
        }
        felder = u.felder;
        // The conversion takes the first rows as read: their file lines name them.
        const std::vector<int> dateiZeilen(
            m.zeilenNr.begin(),
            m.zeilenNr.begin() + qsizetype(std::min(m.zeilenNr.size(), u.zeilen.size())));
        QString zurueckgehalten;
        if (CSVVORSCHAU(context_, w, felder, u.zeilen,
                        m.teil2 ? QStringLiteral("2") : QStringLiteral("1"), pruefung,
                        m.pruefVerzoegerung, &m.abbruch, &zurueckgehalten, &zurueckListe,
                        dateiZeilen) != IMPORT_WND::Ausfuehren) {
            sperren(true);
            return;
        }
        r.gestartet = true;
        // The rows the reading held back are named in the closing box with the others.
        for (const auto& [zeile, befund] : m.kodierungsZeilen)
            zurueckListe.merken(zeilenName(zeile), befund);
        const QDateTime t = jetzt();
        m.cdatei = context_.tempFolder() + QStringLiteral("Prot_CSV_IMP_") +
                   t.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                   (m.teil2 ? QStringLiteral("_T2") : QStringLiteral("_T1")) +
                   QStringLiteral(".txt");
        const QString kopf =
            QStringLiteral("Protokoll zum CSV-Import") + kCrLf +
            t.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" Zeit:") +
            t.toString(QStringLiteral("HH:mm:ss")) + kCrLf + QStringLiteral("Importierte Datei: ") +
            m.datei.trimmed() + kCrLf + kCrLf + QStringLiteral("Prüfzeitraum Teil1:") +
            m.zeitraeume.periode1() + kCrLf + QStringLiteral("Prüfzeitraum Teil2:") +
            m.zeitraeume.periode2() + kCrLf + m.txt103 +
            QStringLiteral(" Prüflinge einlesebereit.") + kCrLf + kCrLf +
            (m.leereZeilen.isEmpty() ? QString() : leereZeilenText(m.leereZeilen) + kCrLf + kCrLf) +
            (m.kodierungsZeilen.empty()
                 ? QString()
                 : kodierungsZeilenText(m.kodierungsZeilen) + kCrLf + kCrLf) +
            (zurueckgehalten.isEmpty()
                 ? QString()
                 : QStringLiteral("Zurückgehalten, nicht eingelesen (Zeilen der Datei):") + kCrLf +
                       zurueckgehalten + kCrLf);
        // Without a temp folder nothing else names the failure; a failed create told its own box.
        if (context_.tempFolder().isEmpty() || !prot.anlegen(m.cdatei, kopf)) {
            if (context_.tempFolder().isEmpty())
                context_.ui().information(
                    w, QStringLiteral("Fehler"),
                    QStringLiteral("Kann die Protokolldatei nicht erzeugen !"));
            m.cdatei.clear();
            sperren(true);
            return;
        }
        r.protokoll = true;
        if (tabellenOeffnen()) {
            m.lTurn = true;
            schleife();
            m.lTurn = false;
            if (schreibFehler) {
                tab.schliessen();
                sperren(true);
                return;
            }
            // The records written under the run's lock reach the table here: those that did not
            // are not counted and are named.
            tab.sperre.freigeben();
            r.zugefuegt -= tab.sperre.verloreneNeue();
            const uint32_t anzahl = db->recordCount();
            const bool abgebrochen = m.abbruch.requested() || angehalten;
            bool ok = protokoll(
                verlorenZeile(tab.sperre) + kCrLf + QStringLiteral("Einlesevorgang ") +
                (abgebrochen ? QStringLiteral("wurde abgebrochen") : QStringLiteral("beendet")) +
                QStringLiteral(". Es wurden ") + QString::number(r.zugefuegt) +
                QStringLiteral(" von ") + QString::number(r.gewaehlt) +
                QStringLiteral(" Datensätze eingelesen.") + kCrLf +
                QStringLiteral("Die Prüflingsdatenbank enthält jetzt ") + QString::number(anzahl) +
                QStringLiteral(" Datensätze.") + kCrLf +
                QStringLiteral(
                    "Prüfen Sie die Plausibilität (Methode unter Menü 'Datenbanken') der "
                    "eingelesenen Datensätze!"));
            // The repeat dialogs that follow append to the protocol on their own.
            ok = ok && (prot.schliessen() || protokollFehler());
            m.abbruch.reset();
            tab.schliessen();
            if (!ok) {
                sperren(true);
                return;
            }
            shell::updateOwner(w->parentWidget());
            context_.ui().information(
                w, laufEndeTitel(tab.sperre.verloren()),
                nichtGespeichertZeile(tab.sperre.verloren()) + QStringLiteral("Es wurden ") +
                    QString::number(r.zugefuegt) + QStringLiteral(" von ") +
                    QString::number(r.gewaehlt) + QStringLiteral(" Datensätzen eingelesen") +
                    (r.geaendert > 0 ? QStringLiteral(", ") + QString::number(r.geaendert) +
                                           QStringLiteral(" vorhandene ergänzt oder geändert")
                                     : QString()) +
                    QStringLiteral(". Siehe Protokoll.") + zurueckListe.kastenText(m.cdatei));
            r.wiederholer = wiederholerDialoge(context_, w, dienste, m.teil2, m.cdatei,
                                               r.bearbeitet, warteschlange);
            r.warteschlange = int(warteschlange.size());
            // The index files without the chain repair, which this run asks for first.
            tables::REINDEX(context_, w, false, {}, {}, false);
            satzfolge();
        } else {
            tab.schliessen();
        }
        m.protAktiv = true;
        sperren(true);
    }
};

} // namespace

CsvLaufErgebnis CSVIMPORT_LAUF(RunContext& context, QWidget* fenster, CsvImport& m,
                               CsvZeilen& adatendb, const std::function<void()>& anzeigen,
                               candidates::Services* dienste)
{
    Lauf l{context, fenster, m, adatendb, anzeigen, dienste, {}, {}, nullptr, {}};
    // A failed protocol write's box waits for the user: the table's file lock goes back first.
    l.prot.setVorDerBox([&l] { l.tab.sperre.freigeben(); });
    l.lauf();
    return l.r;
}

} // namespace edk::imports
