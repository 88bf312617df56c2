// The participant import run: every participant element of the file taken into the candidate
// table, known candidates found by their exact training-contract number, new ones appended with
// their chain keys, the user asked before any stored record is overwritten, participants without
// a name, with an unreadable birth date or with a value the check of every import refuses held
// back, and the repeat-examination dialog run for every repeater afterwards. Everything goes into
// the import log beside the exchange file; the converted file is removed however the run ends.
#include "examdesk/xhandwerk/XHW_Import.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/xhandwerk/Funktionen_XML.h"
#include "platform/ui/ui.h"

#include <QFile>
#include <algorithm>

namespace edk::xhw
{

namespace
{

const QString CRLF = QStringLiteral("\r\n");

// One participant import run. Its steps are the methods below, called in order by run(); the
// candidate table, the write context, the collected repeaters and the log block of the
// participant in work are members. The block of a participant reaches the log file when the
// next one starts (or the loop ends), so a cancelled run still logs its last block. The counts
// live in the XHW_Import object, where the window reads them.
class ParticipantImportRun
{
  public:
    ParticipantImportRun(RunContext& context, XHW_Import& imp, QWidget* owner,
                         Tabellenzugang& grading, const GradingSettings& settings,
                         ImportFenster& fenster, const ImportAuftrag& a)
        : context_(context), imp_(imp), owner_(owner), grading_(grading), s_(settings),
          fenster_(fenster), a_(a)
    {
    }

    void run()
    {
        imp_.uebergangen = imp_.neu = imp_.ueberschrieben = imp_.nichtGeschrieben = 0;
        fenster_.SETCONTROLS(false);
        if (!openCandidates()) {
            ende();
            return;
        }
        fenster_.setLaeuft(true);
        prepareContext();
        // Nothing is written, not even the log, when the automatic numbers cannot fit their
        // fields: the user shortens the prefix or the digits and starts again.
        if (const QString warum = nummernPassenNicht(); !warum.isEmpty()) {
            fenster_.setLaeuft(false);
            context_.ui().information(owner_, QStringLiteral("Prüfnummern"), warum);
            fenster_.SETCONTROLS(true);
            fenster_.okFreigeben();
            ende();
            return;
        }
        if (!openLog()) {
            fenster_.setLaeuft(false);
            fenster_.okFreigeben();
            return;
        }
        importParticipants();
        db_->closeUnchanged();
        schreibeLog(offen_);
        offen_.clear();
        fenster_.speicher();
        if (!wiederholer_.empty())
            runRepeatDialogs();
        fenster_.setLaeuft(false);
        writeSummary();
        fenster_.nachLauf();
        context_.ui().information(
            nullptr, laufEndeTitel(imp_.nichtGeschrieben),
            nichtGespeichertZeile(imp_.nichtGeschrieben) + a_.anzahl +
                QStringLiteral(" Datensätze gelesen, lesen Sie das Protokoll !") +
                zurueck_.kastenText(imp_.CPDATEI) + ohneWertText());
        fenster_.protokollZeigen(imp_.CPDATEI);
        ende();
    }

  private:
    // A record of PRUEFUNG whose AVNR equals the participant's.
    struct Satz {
        uint32_t recno;
        QString jahr, jahrG;
        bool geschlossen; // closed for the file's part: never written
        bool offen;       // closed for neither part
    };

    // --- log ---

    bool openLog()
    {
        const QDateTime start = jetzt();
        imp_.CPDATEI = a_.exportPfad + QStringLiteral("ImportProtokoll_") + a_.zeitraum +
                       QLatin1Char('_') + start.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                       QStringLiteral(".TXT");
        const QString kopf =
            QStringLiteral("Protokoll zum xHandwerk-Import") + CRLF + DTOC(start.date()) +
            QStringLiteral(" Zeit:") + start.time().toString(QStringLiteral("hh:mm:ss")) + CRLF +
            QStringLiteral("Übernahme aus ") +
            (a_.konvertiert.isEmpty() ? QStringLiteral("bereits") : QStringLiteral("aktuell")) +
            QStringLiteral(" konvertierter Datei > ") +
            (a_.konvertiert.isEmpty() ? a_.datei : a_.exportPfad + a_.konvertiert) + CRLF +
            QStringLiteral("Prüfung Teil ") + a_.teil + QStringLiteral(" im Zeitraum ") +
            a_.zeitraum + CRLF + a_.anzahl + QStringLiteral(" Prüflinge einlesebereit.") + CRLF;
        // A failed write tells its own box, naming the file and why.
        return WRITE_STREAM(context_, owner_, protokollAnsi(kopf), imp_.CPDATEI, true, true);
    }
    void schreibeLog(const QString& text)
    {
        // A letter the ANSI code page lacks is written as its code point ("[U+0131]"), never
        // as "?": the protocol names what the run refused.
        (void)WRITE_STREAM(context_, owner_, protokollAnsi(text), imp_.CPDATEI);
    }
    // The converted file goes and the cancel request is reset, however the run ended.
    void ende()
    {
        QFile::remove(a_.exportPfad + importXmlDatei());
        fenster_.abbruch().reset();
    }
    void zaehlen() { fenster_.zaehler(imp_.uebergangen, imp_.neu, imp_.ueberschrieben); }

    // --- candidate table and context ---

    // PRUEFUNG with its index files attached.
    bool openCandidates()
    {
        eigen_ = tables::openOwn(context_, QStringLiteral("PRUEFUNG"));
        if (!eigen_)
            return false;
        db_ = eigen_.get();
        orders_ = tables::ordnungenDerTabelle(context_, *db_, QStringLiteral("PRUEFUNG"));
        return true;
    }
    // The write context: settings, the table's code page, numbering, and the participants.
    void prepareContext()
    {
        k_.settings = s_;
        k_.codepage = sys::CodePage::Oem850;
        {
            QFile dbf(tables::tableFile(context_, QStringLiteral("PRUEFUNG")));
            if (dbf.open(QIODevice::ReadOnly) && dbf.seek(29)) {
                char mark = 0;
                if (dbf.getChar(&mark) && (uchar(mark) == 0x03 || uchar(mark) == 0x57))
                    k_.codepage = sys::CodePage::Ansi1252;
            }
        }
        teilnehmer_ = fenster_.durchfuehrung();
        k_.nummer = fenster_.nummerierung();
        k_.zeitraum = a_.zeitraum;
        k_.teil = a_.teil;
        k_.nummern = std::make_shared<tables::Pruefnummern>(db_);
        pruefung_ = tables::Importwerte(db_->structure(), k_.codepage);
    }

    // Why the automatic numbers of the run do not fit the fields they go into (the part's, and
    // the other part's when that one is filled too); empty when they fit.
    QString nummernPassenNicht() const
    {
        const Nummerierung& n = k_.nummer;
        const bool t1 = a_.teil == QLatin1String("1");
        if (!n.automatisch || (!t1 && a_.teil != QLatin1String("2")))
            return {};
        const int laenge = nummerLaenge(n, int(teilnehmer_.size()));
        QStringList felder{t1 ? QStringLiteral("PNR") : QStringLiteral("PNR_G")};
        if (n.andererTeil)
            felder << (t1 ? QStringLiteral("PNR_G") : QStringLiteral("PNR"));
        for (const QString& name : felder) {
            const auto* feld = pruefung_.feld(name);
            if (!feld || laenge <= feld->length)
                continue;
            return QStringLiteral("Der Import wird nicht gestartet: die im Programm generierten "
                                  "Prüfnummern für ") +
                   QString::number(teilnehmer_.size()) +
                   QStringLiteral(" Prüflinge hätten bis zu ") + QString::number(laenge) +
                   QStringLiteral(" Zeichen (Präfix >") + n.prefix + QStringLiteral("<, ") +
                   QString::number(laenge - n.prefix.size()) +
                   QStringLiteral(" Stellen), das Feld ") + name + QStringLiteral(" fasst ") +
                   QString::number(feld->length) + QStringLiteral(" Zeichen.") + CRLF +
                   QStringLiteral("Kürzen Sie das Präfix, die Stellenzahl oder die Startnummer.");
        }
        return {};
    }

    // The paragraph of the closing box on the candidates stored without a value they were meant
    // to get; empty when every one got all.
    QString ohneWertText() const
    {
        if (ohneWert_.empty())
            return {};
        const int n = int(ohneWert_.size());
        QString text = CRLF + CRLF + QString::number(n) +
                       (n == 1 ? QStringLiteral(" Datensatz wurde ohne einen Wert gespeichert, "
                                                "den er erhalten sollte:")
                               : QStringLiteral(" Datensätze wurden ohne einen Wert gespeichert, "
                                                "den sie erhalten sollten:"));
        for (int i = 0; i < n && i < Zurueckgehaltene::kImKasten; ++i)
            text += CRLF + QStringLiteral("- ") + ohneWert_[size_t(i)].first +
                    QStringLiteral(": ") + ohneWert_[size_t(i)].second.join(QStringLiteral(", "));
        if (n > Zurueckgehaltene::kImKasten)
            text += CRLF + QStringLiteral("- und ") +
                    QString::number(n - Zurueckgehaltene::kImKasten) + QStringLiteral(" weitere");
        return text;
    }

    // --- the participant loop ---

    void importParticipants()
    {
        for (int i = 1; i <= int(teilnehmer_.size()); ++i) {
            schreibeLog(offen_ + CRLF + CRLF);
            offen_.clear();
            fenster_.ereignisse();
            if (fenster_.abbruch().requested())
                break;
            fenster_.ereignisse();
            behandelt_ = i;
            if (!importParticipant(i))
                break;
        }
    }

    // Participant `i`; false when the user cancelled the whole run, or it stopped because the
    // lookup of the participant could not be made.
    bool importParticipant(int i)
    {
        offen_ = QStringLiteral("Lese Import-Datensatz ") + QString::number(i) + CRLF;
        const Teilnehmer& element = teilnehmer_.at(size_t(i - 1));
        QString avnr;
        if (!readAvnr(element, avnr))
            return true;
        if (heldBack(element, avnr, i))
            return true;
        bool istNeu = false;
        uint32_t ziel = 0;
        QString warum;
        const std::vector<Satz> saetze = knownRecords(avnr, warum);
        if (!warum.isEmpty()) {
            // Nobody can tell whether the participant is stored: the run stops here rather than
            // add him a second time.
            offen_ += warum + CRLF + tables::importAngehalten(i) + CRLF;
            tables::ordnungFehltMelden(context_, owner_, warum, tables::importAngehalten(i));
            behandelt_ = i - 1;
            return false;
        }
        if (!saetze.empty()) {
            switch (chooseKnown(saetze, avnr, i, ziel)) {
            case Wahl::Schreiben:
                break;
            case Wahl::Ueberspringen:
                return true;
            case Wahl::Abbrechen:
                return false;
            }
        } else {
            if (!appendRecord(avnr, i, ziel))
                return true;
            istNeu = true;
        }
        writeParticipant(ziel, element, i, istNeu, avnr);
        return true;
    }

    // The participant's AVNR and its older numbers into the log; false (logged, counted as
    // passed over) when it is too short to be one.
    bool readAvnr(const Teilnehmer& element, QString& avnr)
    {
        const QString& avnrRoh = element.avnr;
        avnr = avnrRoh;
        avnr.remove(QLatin1Char('"'));
        if (avnrRoh.size() < 6) {
            // What else held the participant back is named with it, so that it can be found.
            offen_ += QStringLiteral("ungültige AVNR >") + avnr + QStringLiteral("<") +
                      (element.befunde.isEmpty()
                           ? QString()
                           : QStringLiteral(": ") + element.befunde.join(QStringLiteral(", "))) +
                      QStringLiteral(". Import übersprungen.") + CRLF;
            ++imp_.uebergangen;
            zaehlen();
            return false;
        }
        offen_ += QStringLiteral("Prüflingsdaten mit AVNR >") + avnr +
                  QStringLiteral("< aus Import-Datei gelesen.") + CRLF;
        for (QString n : element.avnrAlt)
            offen_ += QStringLiteral("Die Prüflingsdaten sind möglicherweise bereits mit anderer "
                                     "AVNR >") +
                      n.remove(QLatin1Char('"')) +
                      QStringLiteral("< importiert worden, bitte prüfen !") + CRLF;
        return true;
    }

    // A participant without surname or first name, with a birth date that cannot be read, with
    // what the reader could not take whole, or with a value the record could not take as written
    // (a reference the reader could not resolve, or what the check of every import refuses)
    // makes no candidate and changes none: it is held back
    // (logged, counted as passed over and in the closing box).
    bool heldBack(const Teilnehmer& t, const QString& avnr, int i)
    {
        QStringList befunde;
        // The record's name is "Nachname, Vorname": both are needed.
        if (nameFehlt(t.nachname + t.vorname))
            befunde << nameBefund();
        else if (nameFehlt(t.nachname))
            befunde << QStringLiteral("kein Nachname angegeben");
        else if (nameFehlt(t.vorname))
            befunde << QStringLiteral("kein Vorname angegeben");
        befunde << t.befunde;
        if (const QString b = geburtsdatumBefund(t.geburt, pruefung_.heute()); !b.isEmpty())
            befunde << b;
        for (const QString& v : t.offeneVerweise)
            befunde << tables::verweisBefund(v);
        befunde << pruefung_.zeile(t.texte(avnr, a_.teil));
        if (befunde.isEmpty())
            return false;
        offen_ += QStringLiteral("Prüfling mit AVNR >") + gezeigterWert(avnr) +
                  QStringLiteral("<: ") + befunde.join(QStringLiteral(", ")) +
                  QStringLiteral(". Die Daten wurden nicht übernommen, Import übersprungen.") +
                  CRLF;
        ++imp_.uebergangen;
        zurueck_.merken(Zurueckgehaltene::satz(i, avnr), befunde.join(QStringLiteral(", ")));
        zaehlen();
        return true;
    }

    // Known candidate: every record whose AVNR equals the participant's exactly, in the order of
    // INAVNR, or by a pass that reads every record while that order is missing (or refused at
    // the open). When the order cannot be read (a damaged file, another program's lock after the
    // question whether to try again) or the pass cannot read a record, `warum` says why (naming
    // the file) and what was found is no answer.
    std::vector<Satz> knownRecords(const QString& avnr, QString& warum)
    {
        tables::Db& db = *db_;
        std::vector<Satz> saetze;
        const auto merke = [&](uint32_t r) {
            const bool zu1 = db.log(QStringLiteral("ZU1")), zu2 = db.log(QStringLiteral("ZU2"));
            saetze.push_back({r, db.str(QStringLiteral("JAHR")).trimmed(),
                              db.str(QStringLiteral("JAHR_G")).trimmed(),
                              a_.teil == QLatin1String("1") ? zu1 : zu2, !zu1 && !zu2});
        };
        if (tables::gleicheSaetze(
                context_, owner_, db, orders_, QStringLiteral("INAVNR"), QStringLiteral("AVNR"),
                avnr, [&](tables::Db& d) { merke(d.recno()); },
                warum) == tables::Suche::OrdnungFehlt)
            saetze.clear();
        return saetze;
    }
    // The record carries the file's period for the file's part.
    bool traegt(const Satz& s) const
    {
        return (a_.teil == QLatin1String("1") && s.jahr == a_.zeitraum) ||
               (a_.teil == QLatin1String("2") && s.jahrG == a_.zeitraum);
    }

    enum class Wahl { Schreiben, Ueberspringen, Abbrechen };

    // Which known record receives the participant (`ziel`); the user is asked before a record
    // of the same period and part is overwritten.
    Wahl chooseKnown(const std::vector<Satz>& saetze, const QString& avnr, int i, uint32_t& ziel)
    {
        size_t gewaehlt = 0;
        int treffer = 0;
        bool gesehen = false;
        for (size_t s = 0; s < saetze.size(); ++s) {
            gesehen = gesehen || traegt(saetze[s]);
            if (gesehen) {
                ++treffer;
                if (saetze[s].offen)
                    gewaehlt = s;
            }
        }
        // A record closed for the file's part never receives the participant: another record
        // of the AVNR does, or none.
        if (saetze[gewaehlt].geschlossen) {
            const auto offen = std::find_if(saetze.begin(), saetze.end(),
                                            [](const Satz& x) { return !x.geschlossen; });
            if (offen == saetze.end()) {
                offen_ += QStringLiteral("AVNummer ") + avnr + QStringLiteral(" ist bereits ") +
                          QString::number(saetze.size()) +
                          QStringLiteral(" mal im Datenbestand vorhanden. Alle Datensätze "
                                         "dieses Prüflings sind für Teil ") +
                          a_.teil + QStringLiteral(" abgeschlossen. Import wird übersprungen.") +
                          CRLF;
                ++imp_.uebergangen;
                zaehlen();
                return Wahl::Ueberspringen;
            }
            gewaehlt = size_t(offen - saetze.begin());
        }
        const Satz& g = saetze[gewaehlt];
        ziel = g.recno;
        db_->goTo(ziel);
        offen_ += QStringLiteral("AVNummer ") + avnr + QStringLiteral(" ist bereits ") +
                  QString::number(saetze.size()) + QStringLiteral(" mal im Datenbestand") +
                  (treffer > 0 ? QStringLiteral(", mit korrespondierendem Zeitraum,") : QString()) +
                  QStringLiteral(" vorhanden.");
        // Every stored candidate is overwritten only after the question, also one stored for
        // another period or part.
        const Wahl w = askOverwrite(saetze.size(), avnr, i, traegt(g), g);
        if (w != Wahl::Schreiben)
            return w;
        offen_ += CRLF;
        return Wahl::Schreiben;
    }
    // `korrespondierend`: the chosen record carries the file's period for the file's part.
    Wahl askOverwrite(size_t anzahl, const QString& avnr, int i, bool korrespondierend,
                      const Satz& g)
    {
        QString frage =
            QStringLiteral("Ein Prüfling >") + db_->str(QStringLiteral("NAME")).trimmed() +
            QStringLiteral("< mit Ausbildungsvertragsnummer >") + avnr +
            QStringLiteral("< ist bereits ") + QString::number(anzahl) + QStringLiteral(" mal ") +
            (korrespondierend
                 ? QStringLiteral(", mit korrespondierendem Zeitraum, ") +
                       QStringLiteral(" vorhanden!")
                 : QStringLiteral("vorhanden (gespeicherter Zeitraum Teil 1 >") + g.jahr +
                       QStringLiteral("<, Teil 2 >") + g.jahrG + QStringLiteral("<)!")) +
            CRLF + CRLF;
        const QString gespeichert = a_.teil == QLatin1String("1")   ? g.jahr
                                    : a_.teil == QLatin1String("2") ? g.jahrG
                                                                    : QString();
        if (!gespeichert.isEmpty() && gespeichert != a_.zeitraum)
            frage += zeitraumBleibt(a_.teil, gespeichert, a_.zeitraum) + CRLF + CRLF;
        frage += QStringLiteral("Sie haben die Wahl, die vorhandenen Werte") + CRLF +
                 QStringLiteral("zu überschreiben (JA),") + CRLF +
                 QStringLiteral("den Vorgang zu überspringen (NEIN),") + CRLF +
                 QStringLiteral("oder den gesamten Einlese-Vorgang abzubrechen.") + CRLF;
        const ui::Reply r = context_.ui().box(owner_, ui::Kind::Question, QStringLiteral("Anfrage"),
                                              frage, ui::Buttons::YesNoCancel, ui::Reply::No);
        offen_ += QStringLiteral(" (Dialog) ");
        if (r == ui::Reply::No) {
            offen_ += QStringLiteral("Import wird übersprungen.") + CRLF;
            ++imp_.uebergangen;
            zaehlen();
            return Wahl::Ueberspringen;
        }
        if (r != ui::Reply::Yes) {
            offen_ += QStringLiteral("Import wird abgebrochen.") + CRLF;
            fenster_.abbruch().request();
            behandelt_ = i - 1;
            return Wahl::Abbrechen;
        }
        offen_ += QStringLiteral("Bestehende Daten werden überschrieben.");
        return Wahl::Schreiben;
    }

    // A new record for an unknown AVNR with its chain keys; false (logged, counted as passed
    // over) when none could be appended.
    bool appendRecord(const QString& avnr, int i, uint32_t& ziel)
    {
        tables::Db& db = *db_;
        if (!tables::ADD_REC(context_, owner_, &db)) {
            offen_ += QStringLiteral("Für den Prüfling konnte kein neuer Datensatz angehängt "
                                     "werden. Import übersprungen.") +
                      CRLF;
            ++imp_.uebergangen;
            ++imp_.nichtGeschrieben;
            zaehlen();
            return false;
        }
        ++imp_.neu;
        zaehlen();
        ziel = db.recno();
        fenster_.ereignisse();
        db.goTo(ziel);
        if (tables::LOCK(context_, owner_, &db, QStringLiteral("R"))) {
            bool ok = db.putStr(QStringLiteral("PERSNR"),
                                QStringLiteral("X") + avnr + QStringLiteral("_000"));
            ok = db.putNum(QStringLiteral("VRECNO"), 0) && ok;
            const QDate d = db.date(QStringLiteral("DATUM")).isValid()
                                ? db.date(QStringLiteral("DATUM"))
                                : heute();
            ok = db.putStr(QStringLiteral("TINDEX"),
                           d.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
                               jetzt().toString(QStringLiteral("HHmmss")) + QLatin1Char('_') +
                               QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')) +
                               QStringLiteral("_00")) &&
                 ok;
            ok = db.flush() && ok;
            QString grund = db.lastError();
            // The unlock may be where the keys reach the disk: its failure fails them.
            if (!db.unlockAll() && ok) {
                ok = false;
                grund = db.lastError();
            }
            if (!ok) {
                offen_ += QStringLiteral("Die Kennungen des neuen Datensatzes konnten nicht "
                                         "gespeichert werden: ") +
                          grund + CRLF;
                ++imp_.nichtGeschrieben;
            }
        }
        offen_ +=
            QStringLiteral("AVNummer nicht im Datenbestand gefunden, neuer Satz angehangen.") +
            CRLF;
        return true;
    }

    // The write step under the record lock; a record that cannot be locked is passed over and
    // one appended for the participant taken back.
    void writeParticipant(uint32_t ziel, const Teilnehmer& element, int i, bool istNeu,
                          const QString& avnr)
    {
        tables::Db& db = *db_;
        db.goTo(ziel);
        if (tables::LOCK(context_, owner_, &db, QStringLiteral("R"))) {
            bool abbruch = false;
            const QStringList fehlend =
                SCHREIBSCHRITT(context_, owner_, db, grading_, k_, element, i, istNeu, avnr, offen_,
                               wiederholer_, abbruch);
            if (!fehlend.isEmpty())
                ohneWert_.emplace_back(Zurueckgehaltene::satz(i, avnr), fehlend);
            fenster_.abbruch().requestIf(abbruch);
            // The unlock may be where the participant's record reaches the disk: when it
            // fails, the record is not counted as written, and the protocol says so.
            if (!db.unlockAll()) {
                offen_ += QStringLiteral("Der Datensatz konnte nicht in die Tabelle geschrieben "
                                         "werden, der Prüfling wurde nicht gespeichert: ") +
                          db.lastError() + CRLF;
                ++imp_.uebergangen;
                ++imp_.nichtGeschrieben;
                if (istNeu)
                    --imp_.neu;
            } else if (!istNeu) {
                ++imp_.ueberschrieben;
            }
        } else {
            offen_ += QStringLiteral("Der Datensatz konnte nicht gesperrt werden, der Prüfling "
                                     "wurde nicht gespeichert. Import übersprungen.") +
                      CRLF;
            ++imp_.uebergangen;
            if (istNeu) {
                // The record appended for the participant is marked as deleted; the closing
                // index rebuild packs it away.
                --imp_.neu;
                if (db.lockRecord()) {
                    // Take-back after the failure logged above; nothing further to tell.
                    (void)(db.deleteRecord() && db.flush());
                    (void)db.unlockAll();
                }
            }
        }
        zaehlen();
        fenster_.speicher();
        fenster_.ereignisse();
    }

    // --- after the loop ---

    void runRepeatDialogs()
    {
        context_.ui().information(owner_, QStringLiteral("Wiederholungsprüfung"),
                                  QStringLiteral("Es wurden ") +
                                      QString::number(wiederholer_.size()) +
                                      QStringLiteral(" Wiederholer-Datensätze erkannt.") +
                                      QStringLiteral("und können jetzt zugefügt werden."));
        offen_ = CRLF + QStringLiteral("Es wurden ") + QString::number(wiederholer_.size()) +
                 QStringLiteral(" Wiederholer-Datensätze erkannt.") + CRLF;
        for (const Wiederholer& w : wiederholer_) {
            const QString wer = w.avnr + QStringLiteral(" - ") + w.name;
            const int r = fenster_.wiederholerDialog(w);
            if (r < 0) {
                offen_ += QStringLiteral("Anlage Wiederholer-Datensatz von Prüfling ") + wer +
                          QStringLiteral(" wurde durch Setup-Fehler im Wiederholer-Dialog "
                                         "abgebrochen.") +
                          CRLF;
                continue;
            }
            offen_ += QStringLiteral("Dialog zu Wiederholer-Datensatz von Prüfling ") + wer +
                      QStringLiteral(" aufgerufen.") + CRLF;
            offen_ += r == 1 ? QStringLiteral("Wiederholer-Datensatz von Prüfling ") + wer +
                                   QStringLiteral(" wurde gespeichert.") + CRLF
                             : QStringLiteral("Anlage Wiederholer-Datensatz von Prüfling ") + wer +
                                   QStringLiteral(" wurde vom Benutzer abgebrochen.") + CRLF;
        }
        schreibeLog(offen_);
        offen_.clear();
    }

    void writeSummary()
    {
        QString schluss = CRLF + QStringLiteral("Ende ! Daten von ") + a_.anzahl +
                          QStringLiteral(" Prüfling/en gelesen, davon ") +
                          QString::number(behandelt_) + QStringLiteral(" Prüfling/e ausgewertet.") +
                          CRLF;
        if (imp_.uebergangen > 0)
            schluss += QString::number(imp_.uebergangen) +
                       QStringLiteral(" Datensätze übersprungen.") + CRLF;
        if (imp_.ueberschrieben > 0)
            schluss += QString::number(imp_.ueberschrieben) +
                       QStringLiteral(" Datensätze überschrieben.") + CRLF;
        if (imp_.neu > 0)
            schluss +=
                QString::number(imp_.neu) + QStringLiteral(" Datensätze neu erzeugt.") + CRLF;
        if (fenster_.abbruch().requested())
            schluss += CRLF + QStringLiteral("Vorgang vom Benutzer abgebrochen!") + CRLF;
        schreibeLog(schluss);
    }

    RunContext& context_;
    XHW_Import& imp_;
    QWidget* owner_;
    Tabellenzugang& grading_;
    const GradingSettings& s_;
    ImportFenster& fenster_;
    const ImportAuftrag& a_;

    // PRUEFUNG while the run has it open: the run's own, since its questions and notices let
    // other windows (the pick list) open and close the table's shared slot meanwhile.
    std::unique_ptr<tables::Db> eigen_;
    tables::Db* db_ = nullptr;
    tables::Ordnungen orders_; // the index files of PRUEFUNG attached
    ImportKontext k_;
    tables::Importwerte pruefung_{{}, sys::CodePage::Oem850}; // the check of the file's values
    std::vector<Teilnehmer> teilnehmer_;                      // the participants of the file
    std::vector<Wiederholer> wiederholer_;
    QString offen_;            // the log block of the participant in work
    int behandelt_ = 0;        // participants evaluated
    Zurueckgehaltene zurueck_; // participants held back for a missing name or unreadable date
    // Participants stored without a value they were meant to get, with the findings.
    std::vector<std::pair<QString, QStringList>> ohneWert_;
};

} // namespace

QString zeitraumBleibt(const QString& teil, const QString& gespeichert, const QString& datei)
{
    return QStringLiteral("Der gespeicherte Zeitraum Teil ") + teil + QStringLiteral(" >") +
           gespeichert + QStringLiteral("< bleibt erhalten, die Datei nennt >") + datei +
           QStringLiteral("<: der Prüfling wird nicht in einen anderen Zeitraum verschoben.");
}

XHW_Import::XHW_Import(RunContext& context, QWidget* owner, Tabellenzugang& grading,
                       const GradingSettings& settings, ImportFenster& fenster)
    : context_(context), owner_(owner), grading_(grading), s_(settings), fenster_(fenster)
{
}

void XHW_Import::PSHOK(const ImportAuftrag& a)
{
    ParticipantImportRun(context_, *this, owner_, grading_, s_, fenster_, a).run();
}

} // namespace edk::xhw
