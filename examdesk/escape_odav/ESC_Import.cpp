#include "examdesk/escape_odav/ESC_Import.h"

#include "common/foundation/CancelToken.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/Kastenliste.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Pruefnummern.h"
#include "common/tables/Reindex.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Services.h"
#include "examdesk/escape_odav/ESC_Ordner.h"
#include "examdesk/shell/Owner.h"
#include "platform/ui/ui.h"

#include <QFileInfo>
#include <QHash>
#include <map>
#include <set>

namespace edk::escape
{

namespace
{
const QString CRLF = QStringLiteral("\r\n");

QString satzText(uint32_t recno)
{
    return QString::number(recno).rightJustified(6);
}
QString nameText(const QString& name)
{
    return name.trimmed().leftJustified(12, QLatin1Char(' '), true);
}
// Part before the last "_" (the whole text without one).
QString stamm(const QString& persnr)
{
    const qsizetype i = persnr.lastIndexOf(QLatin1Char('_'));
    return i < 0 ? persnr : persnr.left(i);
}
// A number with the decimal comma and without trailing zeros ("22,5").
QString kommaZahl(double v)
{
    QString s = QString::number(v, 'f', 2);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}
// The first record of `saetze` per key.
QHash<QString, const PhSatz*> ersteJeSchluessel(const std::vector<PhSatz>& saetze,
                                                const std::function<QString(const PhSatz&)>& key)
{
    QHash<QString, const PhSatz*> h;
    for (const PhSatz& s : saetze) {
        const QString k = key(s);
        if (!h.contains(k))
            h.insert(k, &s);
    }
    return h;
}
QString firmenSchluessel(const PhSatz& s)
{
    const auto teil = [&](const QString& f) {
        const QString v = s.roh.contains(f) ? s.roh.value(f) : s.t(f);
        return v.leftJustified(15, QLatin1Char(' '), true);
    };
    return teil(QStringLiteral("BETRIEBSNR")) + teil(QStringLiteral("VBNR"));
}

// One import run. Its steps are the methods below, called in order by run(); what the steps
// share (the protocol, the candidate table, the PH tables and the lookups) are members. The
// lookups always describe the candidate table as the run has written it so far.
class EscapeImportRun
{
  public:
    EscapeImportRun(RunContext& context, QWidget* fenster, const EscImportAuftrag& a, bool* laeuft,
                    candidates::Services* dienste, CancelToken& cancel)
        : context_(context), fenster_(fenster), a_(a), laeuft_(laeuft), dienste_(dienste),
          cancel_(cancel), teil2_(istTeil2Art(a.art)),
          sfx_(teil2_ ? QStringLiteral("_G") : QString())
    {
    }

    EscImportErgebnis run()
    {
        askEmptyAdditionalText();
        if (!openProtocol())
            return e_;
        rebuildAvnrIndex();
        if (!openCandidates()) {
            finish(false);
            return e_;
        }
        if (!readPhTables() || !buildLookups())
            return e_;
        importRecords();
        closeCandidates();
        if (!wiederholer_.empty())
            runRepeatDialogs();
        finish(true);
        return e_;
    }

  private:
    int teil() const { return teil2_ ? 2 : 1; }

    // An empty additional text empties INNUNG of every written candidate, losing what each one
    // holds: only when the user agrees before the run; otherwise INNUNG keeps its value.
    void askEmptyAdditionalText()
    {
        if (!a_.zusatz.trimmed().isEmpty())
            return;
        innungLeeren_ = context_.ui().askYesNo(
            fenster_, QStringLiteral("Zusatztext"),
            QStringLiteral("Das Feld Zusatztext ist leer, das Feld 'INNUNG' der übernommenen "
                           "Prüflinge wird geleert.") +
                CRLF + QStringLiteral("Ein dort gespeicherter Text geht dabei verloren.") + CRLF +
                CRLF + QStringLiteral("Soll das Feld 'INNUNG' geleert werden ?") + CRLF +
                QStringLiteral("Mit 'Nein' bleibt der gespeicherte Text erhalten."),
            ui::Reply::No);
    }

    // --- protocol ---

    bool openProtocol()
    {
        const EscProtokollKopf kopf{QStringLiteral("IMP"),
                                    QStringLiteral("Protokoll zum ESCAPE-Import"),
                                    a_.kreis,
                                    a_.art,
                                    a_.jahr,
                                    a_.periode};
        if (!escProtokollAnlegen(context_, fenster_, kopf, e_.protokoll))
            return false;
        e_.gestartet = true;
        return true;
    }
    bool write(const QString& text)
    {
        return WRITE_STREAM(context_, fenster_, protokollAnsi(text), e_.protokoll);
    }
    // Writes `text`; a failure is told by the write's own box (the file and why) and the run goes
    // on.
    void writeOrTell(const QString& text) { (void)write(text); }
    // One protocol line of the record loop; a failure (told by the write's own box) ends the loop.
    bool line(const QString& text)
    {
        if (write(text + CRLF))
            return true;
        abbruch_ = true;
        return false;
    }
    void finish(bool reindex)
    {
        if (reindex)
            tables::REINDEX(context_, fenster_, false, {}, {}, false);
        writeOrTell(QStringLiteral("Ausdrucken und überprüfen !!") + CRLF);
        QString text = nichtGespeichertZeile(e_.nichtGeschrieben) + QString::number(e_.gelesen) +
                       QStringLiteral(" Datensätze gelesen,") + CRLF +
                       QString::number(e_.zugefuegt) +
                       QStringLiteral(" Prüflings-Datensätze zugefügt");
        text += zurueck_.kastenText(e_.protokoll);
        context_.ui().information(fenster_, laufEndeTitel(e_.nichtGeschrieben), text);
        cancel_.reset();
    }

    // --- candidate table ---

    // INAVNR is rebuilt only while no other workstation has the table open.
    void rebuildAvnrIndex()
    {
        const QString ext = tables::indexExtension(context_);
        const QString dp = tables::dataPath(context_);
        if (auto excl =
                context_.engine().open(tables::tableFile(context_, QStringLiteral("PRUEFUNG")),
                                       tables::Share::Exclusive)) {
            // The exclusive open writes what waited for it at its close.
            bool gebaut = !excl->isOpen() || excl->createIndex(dp + QStringLiteral("INAVNR") + ext,
                                                               QStringLiteral("AVNR"), {});
            gebaut = excl->close() && gebaut;
            if (!gebaut)
                context_.ui().error(fenster_, QString(),
                                    QStringLiteral("Fehler bei Indizierung") + CRLF +
                                        QStringLiteral("Datei PRUEFUNG") + CRLF +
                                        QStringLiteral("Index ") + dp + QStringLiteral("INAVNR") +
                                        ext);
        }
    }
    // Opens PRUEFUNG shared with its own index files attached, so every write keeps them current.
    bool openCandidates()
    {
        eigen_ = tables::openOwn(context_, QStringLiteral("PRUEFUNG"));
        if (!eigen_)
            return false;
        db_ = eigen_.get();
        const QString ext = tables::indexExtension(context_);
        const QString dp = tables::dataPath(context_);
        for (const char* ix : {"INNAME", "INNR", "INNRG2", "INAVNR", "INTIND"}) {
            const QString f = dp + QLatin1String(ix) + ext;
            if (QFileInfo::exists(f))
                db_->attachIndex(f);
        }
        for (const tables::StructField& f : db_->structure())
            breite_.insert(f.name.toUpper(), f.length);
        pruefung_ = tables::Importwerte(db_->structure(), db_->codePage());
        nummern_ = std::make_unique<tables::Pruefnummern>(db_);
        return true;
    }
    // A text field of the record in work (the file's texts have passed the check of every
    // import, so none is longer than its field); a failed write clears satzOk_.
    void put(const QString& feld, const QString& wert)
    {
        if (breite_.contains(feld))
            satzOk_ = db_->putStr(feld, wert.left(breite_.value(feld))) && satzOk_;
    }
    void closeCandidates()
    {
        if (laeuft_)
            *laeuft_ = false;
        db_->closeUnchanged();
        shell::updateOwner(fenster_ ? fenster_->parentWidget() : nullptr);
        writeOrTell(QString::number(e_.gelesen) + QStringLiteral(" Datensätze gelesen.") + CRLF +
                    CRLF);
    }

    // --- PH tables and lookups ---

    bool readPhTables()
    {
        const std::vector<std::pair<QString, std::vector<PhSatz>*>> ph = {
            {QStringLiteral("PHLLROLL"), &llroll_},
            {QStringLiteral("PHADRESS"), &adress_},
            {QStringLiteral("PHBETRIE"), &betrie_},
            {QStringLiteral("PHPRTEIL"), &prteil_}};
        for (const auto& [name, ziel] : ph) {
            const QString pfad = a_.ordner + name + QStringLiteral(".DBF");
            QString warum;
            if (!phLesen(context_, pfad, *ziel, &warum)) {
                db_->closeUnchanged();
                if (warum.isEmpty())
                    context_.ui().error(fenster_, QString(),
                                        QStringLiteral("Datei-Öffnungs-Fehler") + CRLF + pfad);
                else
                    nichtEingelesen(warum);
                return false;
            }
            if (ziel->empty())
                context_.ui().information(fenster_, QStringLiteral("Wichtiger Hinweis"),
                                          QStringLiteral("Keine Datensätze in") + CRLF + pfad);
        }
        const auto perKey = [](const PhSatz& s) { return s.t(QStringLiteral("PERSNUMMER")); };
        person_ = ersteJeSchluessel(adress_, perKey);
        teilnehmer_ = ersteJeSchluessel(prteil_, perKey);
        firma_ = ersteJeSchluessel(betrie_, firmenSchluessel);
        return true;
    }
    // A run that could not read what it needs stops before its first write: the protocol and
    // a box say why (naming the table) and that nothing was read in.
    void nichtEingelesen(const QString& warum)
    {
        const QString folge =
            QStringLiteral("Der Import wurde nicht ausgeführt: es wurden keine Daten eingelesen.");
        writeOrTell(warum + CRLF + folge + CRLF);
        tables::ordnungFehltMelden(context_, fenster_, warum, folge);
    }
    // The lookups of the stored candidates (and the stored exam numbers). A record that cannot
    // be read may hold any AV number or exam number: the run stops before its first write.
    bool buildLookups()
    {
        const auto stopp = [&](const QString& warum) {
            db_->closeUnchanged();
            nichtEingelesen(warum);
            return false;
        };
        for (uint32_t r = 1, n = db_->recordCount(); r <= n; ++r) {
            if (!db_->goTo(r))
                return stopp(tables::satzNichtLesbarText(*db_, r));
            if (db_->deleted())
                continue;
            const QString avnr = db_->str(QStringLiteral("AVNR")).trimmed();
            if (!avnr.isEmpty() && !nachAvnr_.contains(avnr))
                nachAvnr_.insert(avnr, r);
            rememberPersnr(r, db_->str(QStringLiteral("PERSNR")).trimmed());
        }
        if (const QString warum = nummern_->unlesbar(); !warum.isEmpty())
            return stopp(warum);
        return true;
    }
    // Record `r` now carries `persnr`: the lookups forget its former one.
    void rememberPersnr(uint32_t r, const QString& persnr)
    {
        const auto alt = persnrVon_.constFind(r);
        if (alt != persnrVon_.cend())
            nachStamm_[stamm(*alt)].erase(r);
        persnrVon_.insert(r, persnr);
        if (persnr.isEmpty())
            return;
        nachStamm_[stamm(persnr)].insert(r);
    }

    // --- the record loop ---

    void importRecords()
    {
        cancel_.reset();
        if (laeuft_)
            *laeuft_ = true;
        zeitraum_ = escZeitraum(a_.jahr, a_.periode);
        beruf_ = context_.settings().Beruf.trimmed();
        if (llroll_.size() != prteil_.size())
            line(QStringLiteral("Hinweis: PHLLROLL enthält ") + QString::number(llroll_.size()) +
                 QStringLiteral(" Datensätze, PHPRTEIL ") + QString::number(prteil_.size()) +
                 QStringLiteral(". Alle Datensätze von PHLLROLL werden gelesen."));
        int pos = 0;
        for (const PhSatz& ll : llroll_) {
            if (abbruch_)
                break;
            ++pos;
            ++e_.gelesen;
            importRecord(ll, pos);
        }
    }

    // One training contract; returns early where the record is passed over or the loop ends
    // (abbruch_ set by a failed protocol line).
    void importRecord(const PhSatz& ll, int pos)
    {
        const QString persnummer = ll.t(QStringLiteral("PERSNUMMER"));
        const QString avnr =
            ll.t(QStringLiteral("BAV_NR")) + QLatin1Char('_') + ll.t(QStringLiteral("BAV_INTERN"));
        const PhSatz* tn = persnummer.isEmpty() ? nullptr : teilnehmer_.value(persnummer);
        const bool wdh = tn && tn->z(QStringLiteral("WIEDERHOLE")) > 0;
        const QString pnrEscape =
            tn ? mitNullen(qint64(tn->z(QStringLiteral("LFD_NUMMER"))), a_.nrStellen) : QString();

        uint32_t ziel = nachAvnr_.value(avnr);
        if (ziel && wdh) {
            noteRepeater(ziel, avnr, *tn, pnrEscape);
            return;
        }
        const bool neu = !ziel;
        // (A repeater without a stored record is passed over by appendCandidate with its own
        // line.)
        const PhSatz* person = persnummer.isEmpty() ? nullptr : person_.value(persnummer);
        const Texte texte = fileTexts(ll, person, tn, persnummer, avnr, pnrEscape);
        if (!(neu && wdh) && heldBack(ll, person, texte, neu, persnummer, avnr, pos))
            return;
        if (!wdh && numberTaken(texte, ziel, avnr, pos))
            return;
        if (neu && !appendCandidate(persnummer, avnr, wdh, pos, ziel))
            return;
        if (!lockTarget(ziel, avnr, neu))
            return;
        if (neu && !startNewRecord(ziel, avnr, pos))
            return;
        if (!writeFields(texte, ll, tn, person, avnr, pos, ziel)) {
            ++e_.nichtGeschrieben;
            if (neu)
                --e_.zugefuegt; // counted when it was started: it was not written
            return;
        }
        const QString persnr = db_->str(QStringLiteral("PERSNR")).trimmed();
        const QString name = db_->str(QStringLiteral("NAME"));
        const bool verknuepft = db_->num(QStringLiteral("VRECNO")) != 0;
        rememberPersnr(ziel, persnr);
        if (!line(QStringLiteral("Satz >") + satzText(ziel) + QStringLiteral("< AVNr.>") + avnr +
                  QStringLiteral("< Prüfling >") + nameText(name) +
                  QStringLiteral("< Daten wurden geschrieben: ")))
            return;
        reportSamePerson(ziel, persnr, verknuepft);
    }

    // The texts of the chamber software's tables that a contract's record takes, by field.
    using Texte = std::vector<std::pair<QString, QString>>;
    Texte fileTexts(const PhSatz& ll, const PhSatz* p, const PhSatz* tn, const QString& persnummer,
                    const QString& avnr, const QString& pnrEscape) const
    {
        Texte t{{QStringLiteral("AVNR"), avnr}};
        if (p) {
            QString anrede = p->t(QStringLiteral("ANREDE"));
            const qsizetype h = anrede.indexOf(QLatin1String("HERRN"), 0, Qt::CaseInsensitive);
            if (h >= 0)
                anrede.remove(h + 4, 1);
            const bool postfach = !p->t(QStringLiteral("POSTFACH")).isEmpty();
            t.insert(t.end(), {{QStringLiteral("ANREDE"), anrede},
                               {QStringLiteral("NAME"), p->t(QStringLiteral("NAME1")) +
                                                            QStringLiteral(", ") +
                                                            p->t(QStringLiteral("VNAME"))},
                               {QStringLiteral("STRASSE"), p->t(QStringLiteral("STRASSE"))},
                               {QStringLiteral("PLZ"), p->t(postfach ? QStringLiteral("PLZ_PF")
                                                                     : QStringLiteral("PLZ_STR"))},
                               {QStringLiteral("ORT"), p->t(QStringLiteral("ORT"))}});
        }
        if (const PhSatz* f = firma_.value(firmenSchluessel(ll)))
            t.insert(t.end(), {{QStringLiteral("FIRMA"), f->t(QStringLiteral("NAME1"))},
                               {QStringLiteral("FIRMA2"), f->t(QStringLiteral("NAME2"))},
                               {QStringLiteral("FSTRASSE"), f->t(QStringLiteral("STRASSE"))},
                               {QStringLiteral("FPLZ"), f->t(QStringLiteral("PLZ_STR"))},
                               {QStringLiteral("FORT"), f->t(QStringLiteral("ORT"))},
                               {QStringLiteral("FINH"), f->t(QStringLiteral("INHABER"))}});
        if (tn) {
            t.push_back({QStringLiteral("PERSNR"),
                         persnummer + QLatin1Char('_') + tn->t(QStringLiteral("P_NUMMER"))});
            if (a_.nrEscape && tn->z(QStringLiteral("LFD_NUMMER")) > 0)
                t.push_back({QStringLiteral("PNR") + sfx_, pnrEscape});
        }
        return t;
    }

    // A contract that would make a candidate without a name (a new one without its person in
    // PHADRESS, or a person without a name), that carries a date that cannot be read, or a text
    // that would not arrive as written (the check of every import) is held back: nothing is
    // written for it, the protocol names it and the closing box counts it.
    bool heldBack(const PhSatz& ll, const PhSatz* person, const Texte& texte, bool neu,
                  const QString& persnummer, const QString& avnr, int pos)
    {
        QStringList befunde;
        if (neu && !person)
            befunde << QStringLiteral("keine Personendaten in PHADRESS (Personal-Nr. >") +
                           persnummer + QStringLiteral("<)");
        else if (person &&
                 nameFehlt(person->t(QStringLiteral("NAME1")) + person->t(QStringLiteral("VNAME"))))
            befunde << nameBefund() + QStringLiteral(" (PHADRESS, Personal-Nr. >") + persnummer +
                           QStringLiteral("<)");
        const auto datum = [&](const PhSatz& s, const char* feld, const char* text) {
            const QString roh = s.datumText.value(QLatin1String(feld));
            if (!importDatum(roh).lesbar)
                befunde << datumBefund(QLatin1String(text), roh);
        };
        // A text of a table without a code-page mark that fits two code pages equally, or
        // another code page, is named in both readings, never stored as read.
        for (const PhSatz* s : {&ll, person, firma_.value(firmenSchluessel(ll))})
            if (s)
                for (auto it = s->zeichensatz.cbegin(); it != s->zeichensatz.cend(); ++it)
                    befunde << tables::feldBefund(it.key(), it.value());
        if (person)
            if (const QString b = geburtsdatumBefund(
                    person->datumText.value(QStringLiteral("GEBURTSTAG")), pruefung_.heute());
                !b.isEmpty())
                befunde << b;
        datum(ll, "A0_R_VON", "Beginn der Ausbildung");
        datum(ll, "A0_R_BIS", "Ende der Ausbildung");
        befunde << pruefung_.zeile(texte);
        if (befunde.isEmpty())
            return false;
        ++e_.zurueckgehalten;
        zurueck_.merken(Zurueckgehaltene::satz(pos, avnr), befunde.join(QStringLiteral(", ")));
        line(QStringLiteral("Datensatz ") + QString::number(pos) +
             QStringLiteral(": Für Ausb.VertragNr. > ") + gezeigterWert(avnr) +
             QStringLiteral(" ") + befunde.join(QStringLiteral(", ")) +
             QStringLiteral(". Der Datensatz wurde nicht übernommen !"));
        return true;
    }

    // The exam number the contract would get in its period (the file's, the automatic one for a
    // record without a number, or the stored one) held by another record or by an earlier
    // contract of the run: the contract is held back, named in the protocol, and nothing is
    // written for it. `ziel`: the stored record of the contract, 0 for a new one.
    bool numberTaken(const Texte& texte, uint32_t ziel, const QString& avnr, int pos)
    {
        const QString pnrFeld = QStringLiteral("PNR") + sfx_;
        QString gespeichert, periode = istZeitraum(zeitraum_) ? zeitraum_ : QString();
        if (ziel && db_->goTo(ziel)) {
            gespeichert = db_->str(pnrFeld).trimmed();
            if (periode.isEmpty())
                periode = db_->str(QStringLiteral("JAHR") + sfx_).trimmed();
        }
        QString nummer = gespeichert;
        for (const auto& [feld, wert] : texte)
            if (feld == pnrFeld)
                nummer = wert;
        if (nummer.trimmed().isEmpty() && a_.autoNr)
            nummer = mitNullen(a_.start + pos - 1, a_.autoStellen);
        tables::Pruefnummer zeile;
        (teil2_ ? zeile.jahrG : zeile.jahr) = periode;
        (teil2_ ? zeile.pnrG : zeile.pnr) = nummer;
        zeile.wer = QStringLiteral("Datensatz ") + QString::number(pos) +
                    QStringLiteral(" der ESCAPE-Dateien (Ausb.VertragNr. ") + avnr +
                    QLatin1Char(')');
        const QString befund = nummern_->nehmen(zeile, ziel).trimmed();
        if (befund.isEmpty())
            return false;
        ++e_.zurueckgehalten;
        zurueck_.merken(Zurueckgehaltene::satz(pos, avnr),
                        QStringLiteral("Prüfnummer im Zeitraum schon vergeben"));
        line(QStringLiteral("Datensatz ") + QString::number(pos) +
             QStringLiteral(": Für Ausb.VertragNr. > ") + gezeigterWert(avnr) +
             QStringLiteral(" ") + befund +
             QStringLiteral(" Der Datensatz wurde nicht übernommen !"));
        return true;
    }

    // A known candidate marked as repeater is collected for the repeat dialogs after the loop.
    void noteRepeater(uint32_t ziel, const QString& avnr, const PhSatz& tn,
                      const QString& pnrEscape)
    {
        db_->goTo(ziel);
        line(QStringLiteral("Satz >") + satzText(ziel) + QStringLiteral("< AVNr.>") + avnr +
             QStringLiteral("< Prüfling >") + nameText(db_->str(QStringLiteral("NAME"))) +
             QStringLiteral("< Daten haben Wiederholer-Kennzeichen ") +
             tn.t(QStringLiteral("WIEDERHOLE")) + QStringLiteral(" !"));
        wiederholer_.push_back({QString::number(ziel), pnrEscape, tn.t(QStringLiteral("P_NUMMER")),
                                tn.t(QStringLiteral("WIEDERHOLE"))});
    }

    // An unknown AV number: a new blank record, its number in `ziel`. False when the contract
    // is passed over (an unknown repeater, a failed append) or the loop ends.
    bool appendCandidate(const QString& persnummer, const QString& avnr, bool wdh, int pos,
                         uint32_t& ziel)
    {
        // The stored person number is the ESCAPE one alone or followed by "_" and an exam
        // number ("6000_1"): the part before the last "_" must match exactly.
        const auto gleichePerson =
            persnummer.isEmpty() ? nachStamm_.end() : nachStamm_.find(persnummer);
        if (gleichePerson != nachStamm_.end() && !gleichePerson->second.empty())
            if (const uint32_t p = *gleichePerson->second.begin()) {
                db_->goTo(p);
                if (!line(QStringLiteral("Datensatz ") + QString::number(pos) +
                          QStringLiteral(" Ein Datensatz mit der Personal-Nummer ") +
                          db_->str(QStringLiteral("PERSNR")).trimmed() + QStringLiteral(" (") +
                          db_->str(QStringLiteral("NAME")).trimmed() +
                          QStringLiteral(") ist unter einer anderen AV-Nummer ") +
                          db_->str(QStringLiteral("AVNR")).trimmed() +
                          QStringLiteral(" gespeichert.  Bitte prüfen Sie die logische "
                                         "Verknüpfung.")))
                    return false;
            }
        if (wdh) {
            line(QStringLiteral("Daten zu Prüfling mit Ausb.VertragNr. > ") + avnr +
                 QStringLiteral(" (Wiederholer) wurden nicht gefunden !"));
            return false;
        }
        if (!tables::ADD_REC(context_, fenster_, db_)) {
            ++e_.nichtGeschrieben;
            line(QStringLiteral("Datensatz ") + QString::number(pos) +
                 QStringLiteral(": Für Ausb.VertragNr. > ") + avnr +
                 QStringLiteral(" konnte kein neuer Satz angehängt werden, der Datensatz "
                                "wurde übergangen !"));
            return false;
        }
        ziel = db_->recno();
        return true;
    }

    // Locks record `ziel` for the writes; false (told) when it cannot be locked.
    bool lockTarget(uint32_t ziel, const QString& avnr, bool neu)
    {
        db_->goTo(ziel);
        if (tables::LOCK(context_, fenster_, db_, QStringLiteral("R"))) {
            satzOk_ = true;
            return true;
        }
        line(QStringLiteral("Satz >") + satzText(ziel) + QStringLiteral("< AVNr.>") + avnr +
             QStringLiteral("< konnte nicht verriegelt werden, die Daten wurden nicht "
                            "geschrieben !"));
        if (neu && db_->lockRecord()) {
            // The blank record appended for the candidate goes; the closing re-index packs
            // it away. The line above has told the failure; a blank record left by a failing
            // take-back holds no data.
            (void)(db_->deleteRecord() && db_->flush());
            (void)db_->unlockAll();
        }
        return false;
    }

    // The keys of a record appended for the candidate (locked).
    bool startNewRecord(uint32_t ziel, const QString& avnr, int pos)
    {
        ++e_.zugefuegt;
        nachAvnr_.insert(avnr, ziel);
        if (!line(QStringLiteral("AVNummer nicht im Datenbestand gefunden, neuer Satz "
                                 "angehangen !"))) {
            (void)db_->unlockAll(); // the loop ends: the blank record holds no data
            return false;
        }
        put(QStringLiteral("VERSION"), QStringLiteral("VO2021"));
        satzOk_ = db_->putNum(QStringLiteral("VRECNO"), 0) && satzOk_;
        if (db_->str(QStringLiteral("TINDEX")).trimmed().isEmpty()) {
            const QDate d = db_->date(QStringLiteral("DATUM"));
            put(QStringLiteral("TINDEX"),
                tables::neuerZeitindex(d.isValid() ? d : heute(), uint32_t(pos), jetzt().time()));
        }
        return true;
    }

    // Writes the contract's texts (fileTexts), dates and participant data into the locked
    // record and unlocks it. False when a write failed (told) or the loop ends.
    bool writeFields(const Texte& texte, const PhSatz& ll, const PhSatz* tn, const PhSatz* person,
                     const QString& avnr, int pos, uint32_t ziel)
    {
        tables::Db& db = *db_;
        for (const auto& [feld, wert] : texte)
            put(feld, wert);
        satzOk_ =
            db.putDate(QStringLiteral("LZ1DATUM"), ll.datum.value(QStringLiteral("A0_R_VON"))) &&
            satzOk_;
        satzOk_ =
            db.putDate(QStringLiteral("LZ2DATUM"), ll.datum.value(QStringLiteral("A0_R_BIS"))) &&
            satzOk_;
        if (person)
            satzOk_ = db.putDate(QStringLiteral("GEBDATUM"),
                                 person->datum.value(QStringLiteral("GEBURTSTAG"))) &&
                      satzOk_;
        put(QStringLiteral("VERSION"), QStringLiteral("VO2021"));
        if (tn)
            writeParticipant(*tn, avnr);
        const QString jahr = db.str(QStringLiteral("JAHR")).trimmed();
        if (!jahr.isEmpty() && db.str(QStringLiteral("JAHR_G")).trimmed().isEmpty())
            put(QStringLiteral("JAHR_G"), teil2Zeitraum(jahr));
        if (!a_.zusatz.trimmed().isEmpty() || innungLeeren_)
            put(QStringLiteral("INNUNG"), a_.zusatz.trimmed());
        if (!db.date(QStringLiteral("DATUM")).isValid())
            satzOk_ = db.putDate(QStringLiteral("DATUM"), heute()) && satzOk_;
        if (a_.autoNr && db.str(QStringLiteral("PNR") + sfx_).trimmed().isEmpty())
            put(QStringLiteral("PNR") + sfx_, mitNullen(a_.start + pos - 1, a_.autoStellen));
        put(QStringLiteral("BERUF"), beruf_);
        // The Teil-1 credit may have come in: the pass flag follows the record's parts.
        satzOk_ = bestehenFestlegen(db) && satzOk_;
        satzOk_ = db.flush() && satzOk_;
        QString grund = db.lastError();
        // The unlock may be where the record reaches the disk: its failure fails the record.
        if (!db.unlockAll() && satzOk_) {
            satzOk_ = false;
            grund = db.lastError();
        }
        context_.mainWindow().noteDataSaved();
        if (satzOk_)
            return true;
        line(QStringLiteral("Satz >") + satzText(ziel) + QStringLiteral("< AVNr.>") + avnr +
             QStringLiteral("< die Daten konnten nicht vollständig geschrieben werden: ") + grund);
        return false;
    }

    // The participant's points and group (its person and exam numbers are among the texts).
    void writeParticipant(const PhSatz& tn, const QString& avnr)
    {
        if (teil2_ && tn.z(QStringLiteral("T1_PUNKTE")) == 0)
            line(QStringLiteral("WARNUNG! Prüfling mit Ausb.VertragNr. > ") + avnr +
                 QStringLiteral(" hat den Wert 0,00 im Prüfungsteil 1"));
        const double pp = db_->str(QStringLiteral("PP"))
                              .trimmed()
                              .replace(QLatin1Char(','), QLatin1Char('.'))
                              .toDouble();
        const double t1 = tn.z(QStringLiteral("T1_ERGEB"));
        if (pp == 0 && t1 > 0) {
            put(QStringLiteral("PP"), kommaZahl(t1));
            line(QStringLiteral("Prüfling mit Ausb.VertragNr. > ") + avnr +
                 QStringLiteral(", kein Eintrag T1 Punkte. Punkte Teil1 (unter Vorbehalt) "
                                "aus ESCAPE übernommen."));
        }
        double g = tn.z(QStringLiteral("GRUPPE2"));
        if (g == 0)
            g = tn.z(QStringLiteral("GRUPPE1"));
        if (a_.gruppe && g > 0)
            put(QStringLiteral("PGRP") + sfx_, mitNullen(qint64(g), a_.gruppeStellen));
        if (istZeitraum(zeitraum_))
            put(QStringLiteral("JAHR") + sfx_, zeitraum_);
    }

    // Same person under other records: the part before the last "_" compared exactly.
    void reportSamePerson(uint32_t ziel, const QString& persnr, bool verknuepft)
    {
        if (persnr.isEmpty())
            return;
        const QString s = stamm(persnr);
        for (const uint32_t anderer : nachStamm_[s]) {
            if (anderer == ziel)
                continue;
            db_->goTo(anderer);
            QString t =
                QStringLiteral("Satz >") + satzText(anderer) + QStringLiteral("< AVNr.>") +
                db_->str(QStringLiteral("AVNR")).trimmed() + QStringLiteral("< Prüfling >") +
                nameText(db_->str(QStringLiteral("NAME"))) + QStringLiteral("< - PersonalNr. >") +
                s + QStringLiteral("< ist bereits vorhanden!");
            if (!verknuepft)
                t += QStringLiteral(" Satz >") + QString::number(ziel) +
                     QStringLiteral("< muss mit Satz >") + QString::number(anderer) +
                     QStringLiteral("< manuell verknüpft werden! -");
            if (!line(t))
                return;
        }
    }

    // --- after the loop ---

    // The repeat dialogs for the collected repeaters, then the open candidate window reloaded.
    void runRepeatDialogs()
    {
        QStringList eintraege;
        for (const EscWiederholer& w : wiederholer_)
            eintraege << w.recno + QLatin1Char('|') + w.pnr + QLatin1Char('|') + w.pNummer +
                             QLatin1Char('|') + w.wiederholung + QLatin1Char('|');
        const QString liste = eintraege.isEmpty() ? QString() : eintraege.join(CRLF) + CRLF;
        // The run's protocol lists them all.
        context_.ui().information(nullptr, QStringLiteral("Wiederholungsprüfung"),
                                  QString::number(e_.gelesen) +
                                      QStringLiteral(" Datensätze gelesen.") + QStringLiteral(",") +
                                      CRLF + QStringLiteral("Es werden jetzt ") +
                                      QString::number(wiederholer_.size()) +
                                      QStringLiteral(" Wiederholer-Datensätze zugefügt.") + CRLF +
                                      kastenListe(eintraege, KastenRest::SieheProtokoll));
        QString bericht = QStringLiteral("Nachfolgende Wiederholer sollen zugefügt werden:") +
                          CRLF + liste + CRLF;
        int i = 0;
        for (const EscWiederholer& w : wiederholer_) {
            ++i;
            const int r = wiederholerDialog(w);
            if (r == 1) {
                ++e_.zugefuegt;
                ++e_.wiederholerZugefuegt;
            }
            bericht +=
                QString::number(i) +
                QStringLiteral(". Dialog zu Wiederholer-Datensatz von Prüfling ") + w.recno +
                QLatin1Char(' ') + w.pnr + QLatin1Char(' ') + w.pNummer + QLatin1Char(' ') +
                w.wiederholung + QLatin1Char(' ') + QStringLiteral(" wurde ") +
                (r < 0 ? QStringLiteral("nicht ") : QString()) + QStringLiteral("aufgerufen.") +
                (r == 0 ? QStringLiteral(" Der Vorgang wurde aber nicht ausgeführt.") : QString()) +
                CRLF;
        }
        writeOrTell(bericht + CRLF + QString::number(e_.wiederholerZugefuegt) +
                    QStringLiteral(" Wiederholer-Datensätze zur Datenbank hinzugefügt.") + CRLF +
                    CRLF);
        for (QWidget* w : context_.mainWindow().childWindows())
            if (w->objectName().compare(QLatin1String("Such_wnd"), Qt::CaseInsensitive) == 0) {
                if (dienste_)
                    dienste_->reloadCandidateList(w, teil2_);
                else
                    shell::setUpOwner(w);
            }
    }

    // The repeat dialog for one repeater: -1 not shown, 1 a record was stored, 0 none.
    int wiederholerDialog(const EscWiederholer& w)
    {
        if (!dienste_)
            return -1;
        const int r =
            dienste_->openRepeatDialog(fenster_, w.recno, w.pnr, w.pNummer, teil(), w.wiederholung);
        return r < 0 ? -1 : (r == 1 ? 1 : 0);
    }

    RunContext& context_;
    QWidget* fenster_;
    const EscImportAuftrag& a_;
    bool* laeuft_;
    candidates::Services* dienste_;
    CancelToken& cancel_;
    const bool teil2_;
    const QString sfx_; // "_G" for Teil 2: the field suffix of the part's number, group, period
    EscImportErgebnis e_;
    Zurueckgehaltene zurueck_;  // the contracts held back, for the closing box
    bool abbruch_ = false;      // a protocol line of the loop could not be written
    bool innungLeeren_ = false; // the user let an empty additional text empty INNUNG

    // PRUEFUNG while the run has it open: the run's own, since its questions and notices let
    // other windows (the pick list) open and close the table's shared slot meanwhile.
    std::unique_ptr<tables::Db> eigen_;
    tables::Db* db_ = nullptr;
    QHash<QString, int> breite_;                              // field widths of PRUEFUNG
    tables::Importwerte pruefung_{{}, sys::CodePage::Oem850}; // its check of incoming texts
    std::unique_ptr<tables::Pruefnummern> nummern_;           // the exam numbers taken per period
    bool satzOk_ = true; // every write of the record in work succeeded
    QString zeitraum_, beruf_;

    // The PH tables and their first record per key (pointers into the vectors).
    std::vector<PhSatz> llroll_, adress_, betrie_, prteil_;
    QHash<QString, const PhSatz*> person_, teilnehmer_, firma_;

    // The candidate table's lookups.
    QHash<QString, uint32_t> nachAvnr_;
    std::map<QString, std::set<uint32_t>> nachStamm_;
    QHash<uint32_t, QString> persnrVon_;

    std::vector<EscWiederholer> wiederholer_;
};

} // namespace

EscImportErgebnis ESCAPEIMPORTLAUF(RunContext& context, QWidget* fenster, const EscImportAuftrag& a,
                                   bool* laeuft, candidates::Services* dienste,
                                   CancelToken* abbruch)
{
    CancelToken eigener;
    return EscapeImportRun(context, fenster, a, laeuft, dienste, abbruch ? *abbruch : eigener)
        .run();
}

} // namespace edk::escape
