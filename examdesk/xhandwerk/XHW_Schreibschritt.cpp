// The write step of the participant import: one participant element stored into the current,
// locked candidate record, field by field in a fixed order, with every decision in the log.
// A value is stored as it is or not at all (Felder); the run has held back a participant whose
// values the check of every import refuses. A record whose writes did not all reach the file
// says so in its closing line.
#include "examdesk/xhandwerk/XHW_Import.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Erfassungsregeln.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Zahl.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/xhandwerk/Funktionen_XML.h"
#include "examdesk/xhandwerk/XHW_Satz.h"
#include "platform/ui/ui.h"

namespace edk::xhw
{

namespace
{

const QString CRLF = QStringLiteral("\r\n");
// Automatic numbers stop at the largest number the exam-number field holds.
constexpr long long kNummernGrenze = 99999;

// Points in the six-two form: two decimals, decimal comma, right-aligned in six characters.
QString sechsZwei(double v)
{
    return formatFixed(v, 2, 6);
}

// Writes fields of the current record. A value the record cannot take as it is (the check of
// every import: a control character, a character the table's code page cannot hold, more than
// the field holds) is not written and the log names it; the run has held back a participant
// whose file values meet the check, so only a value the write step makes itself can.
class Felder
{
  public:
    Felder(tables::Db& db, const ImportKontext& k, QString& log, QString wer)
        : db_(db), pruefung_(db.structure(), k.codepage), log_(log), wer_(std::move(wer))
    {
    }
    QString lies(const QString& feld) { return db_.hasField(feld) ? db_.str(feld) : QString(); }
    void text(const QString& feld, const QString& wert)
    {
        if (!db_.hasField(feld))
            return;
        if (const QString b = pruefung_.befund(feld, wert); !b.isEmpty()) {
            log_ += tables::feldBefund(feld, b) + QStringLiteral(" (") + wer_ +
                    QStringLiteral("): der Wert wird nicht gespeichert.") + CRLF;
            fehlend_ << tables::feldBefund(feld, b);
            return;
        }
        ok_ = db_.putStr(feld, wert) && ok_;
    }
    // A value the file carries; an empty one keeps what the record holds.
    void getragen(const QString& feld, const QString& wert)
    {
        if (!wert.trimmed().isEmpty())
            text(feld, wert);
    }
    void datum(const QString& feld, const QDate& d)
    {
        if (db_.hasField(feld))
            ok_ = db_.putDate(feld, d) && ok_;
    }
    void zahl(const QString& feld, double v)
    {
        if (db_.hasField(feld))
            ok_ = db_.putNum(feld, v) && ok_;
    }
    // False once a write of a field failed.
    bool gespeichert() const { return ok_; }
    // The findings of the values the record did not take, and of others the step names.
    QStringList& fehlend() { return fehlend_; }

  private:
    tables::Db& db_;
    const tables::Importwerte pruefung_;
    QString& log_;
    QString wer_;
    bool ok_ = true;
    QStringList fehlend_;
};

// The write step for one participant: the steps are the methods below, called in order by
// run(), in the order the fields and log lines have always had. The participant's scanned
// values and what earlier steps found (repetition, pieces, period and part) are members.
class ParticipantWriter
{
  public:
    ParticipantWriter(RunContext& context, QWidget* owner, tables::Db& db, Tabellenzugang& grading,
                      const ImportKontext& k, const Teilnehmer& t, int pos, bool neu,
                      const QString& avnr, QString& log, std::vector<Wiederholer>& wiederholer,
                      bool& abbruch)
        : context_(context), owner_(owner), db_(db), grading_(grading), k_(k), pos_(pos), neu_(neu),
          avnr_(avnr), log_(log), wiederholer_(wiederholer), abbruch_(abbruch),
          f_(db, k, log, QStringLiteral("Prüfling ") + avnr), t_(t), zeitraum_(k.zeitraum),
          teil_(k.teil)
    {
    }

    QStringList run()
    {
        writePersonalData();
        writeFirm();
        readRepetition();
        takeEarlierPieces();
        periodAndPart();
        part2Messages();
        noteRepetition();
        writeExamNumber();
        writeTradeAndPeriod();
        markWisoExemption();
        closingLines();
        return f_.fehlend();
    }

  private:
    void writePersonalData()
    {
        f_.text(QStringLiteral("AVNR"), avnr_);
        f_.text(QStringLiteral("NAME"), t_.name());
        // A field the file does not carry keeps the stored value; the run has held back a
        // participant whose birth date cannot be read.
        if (!t_.geburt.trimmed().isEmpty())
            f_.datum(QStringLiteral("GEBDATUM"), importDatum(t_.geburt, heute()).datum);
        f_.getragen(QStringLiteral("STRASSE"), t_.strasse);
        f_.getragen(QStringLiteral("ORT"), t_.ort);
        if (neu_ || !t_.geschlecht.trimmed().isEmpty())
            f_.text(QStringLiteral("ANREDE"), t_.geschlecht == QLatin1String("1")
                                                  ? QStringLiteral("Herr")
                                                  : QStringLiteral("Frau"));
        f_.getragen(QStringLiteral("PLZ"), t_.plz);
        f_.datum(QStringLiteral("DATUM"), heute());
    }

    void writeFirm()
    {
        if (!t_.firmenadresse)
            log_ += QStringLiteral("Die Adresse des Betriebs konnte nicht gelesen werden.") + CRLF;
        // The file carries no second firm name and no owner: FIRMA2 and FINH keep their values,
        // as does every firm field the file leaves empty.
        f_.getragen(QStringLiteral("BETRNR"), t_.betriebsnummer);
        f_.getragen(QStringLiteral("FIRMA"), t_.betriebsname);
        f_.getragen(QStringLiteral("FSTRASSE"), t_.fStrasse);
        f_.getragen(QStringLiteral("FPLZ"), t_.fPlz);
        f_.getragen(QStringLiteral("FORT"), t_.fOrt);
    }

    void readRepetition()
    {
        wiederholung_ = t_.wiederholung;
        bool zahlOk = false;
        n_ = std::max(0, wiederholung_.trimmed().toInt(&zahlOk));
    }

    // Earlier examination pieces: Teil-1 points into PP100/PP, Teil-2 points into XHW_G.
    void takeEarlierPieces()
    {
        if (t_.uebernahmen.empty())
            return;
        log_ += QString::number(t_.uebernahmen.size()) +
                QStringLiteral(" Ablegungen im Import-Datensatz ") + QString::number(pos_) +
                QStringLiteral(" gefunden.") + CRLF;
        QString teil2 = XHW_G_START();
        int gefuelltT2 = 0;
        for (const Uebernahme& u : t_.uebernahmen) {
            const QString& punkteText = u.punkte;
            const double punkte = toDouble(punkteText);
            // Read as a number, a text with letters would count as its leading digits.
            const bool zahl = wertZulaessig(punkteText, 100);
            if (u.referenz.contains(QLatin1String("/PR/1"))) {
                ++anzahlT1_;
                takePart1Points(punkteText, punkte, zahl);
            } else if (const int slot = XHW_G_SLOT(u.referenz); slot > 0) {
                ++anzahlT2_;
                if (zahl && XHW_G_SETZE(teil2, slot, punkte))
                    ++gefuelltT2;
                else
                    log_ += QStringLiteral("Die Punkte >") + punkteText +
                            QStringLiteral("< aus T2 liegen nicht zwischen 0 und 100 und werden "
                                           "nicht übernommen.") +
                            CRLF;
            }
        }
        if (f_.lies(QStringLiteral("XHW_G")).trimmed().isEmpty() && gefuelltT2 > 0) {
            f_.text(QStringLiteral("XHW_G"), teil2);
            log_ += teil2 +
                    QStringLiteral(" Punkte aus T2 gelesen und in Datenfeld XHG_G importiert.") +
                    CRLF;
        }
    }
    // `zahl`: the points text is a number from 0 to 100.
    void takePart1Points(const QString& punkteText, double punkte, bool zahl)
    {
        const QString pp100 = f_.lies(QStringLiteral("PP100"));
        if (!zahl) {
            log_ += QStringLiteral("Die Punkte >") + punkteText +
                    QStringLiteral("< aus T1 liegen nicht zwischen 0 und 100 und werden "
                                   "nicht übernommen.") +
                    CRLF;
        } else if (pp100.trimmed().isEmpty()) {
            const double anrechnung = punkte * k_.settings.wichtungT1 / 100.0;
            f_.text(QStringLiteral("PP100"), punkteText);
            f_.text(QStringLiteral("PP"), formatFixed(anrechnung, 2));
            log_ += sechsZwei(punkte) + QStringLiteral(" (") + sechsZwei(anrechnung) +
                    QStringLiteral(") Punkte aus T1 übernommen.") + CRLF;
        } else if (toDouble(pp100) != punkte) {
            log_ += QStringLiteral("Die bereits gespeicherten Punkte ") + pp100 +
                    QStringLiteral(" sind ungleich der Punkte ") + sechsZwei(punkte) +
                    QStringLiteral(" aus der Import-Datei. Bitte prüfen.") + CRLF;
        }
    }

    // Period and part of the participant: its own "<Ablegung>" tag overrides the file's.
    void periodAndPart()
    {
        if (t_.uebernahmen.empty() || !t_.ablegung)
            return;
        if (!t_.ablegungZeitraum.isEmpty())
            zeitraum_ = t_.ablegungZeitraum;
        if (!t_.ablegungTeil.isEmpty())
            teil_ = t_.ablegungTeil;
    }

    void part2Messages()
    {
        if (teil_ != QLatin1String("2"))
            return;
        if (anzahlT1_ == 0)
            log_ += QStringLiteral("Keine Teil 1 Punkte zur Übernahme vorhanden.") + CRLF;
        if (anzahlT2_ == 0 && n_ > 0)
            log_ += QStringLiteral("Keine Teil 2 Punkte zur Übernahme vorhanden.") + CRLF;
    }

    // A repeating participant: the stored count mended and the repeater collected.
    void noteRepetition()
    {
        if (n_ <= 0)
            return;
        if (teil_ == QLatin1String("1") || teil_ == QLatin1String("2"))
            log_ += wiederholung_ + QStringLiteral(". Wiederholung in Teil ") + teil_ +
                    QStringLiteral(" wird durchgeführt.") + CRLF;
        const QString wh = f_.lies(QStringLiteral("WH"));
        const int gespeichert = wh.right(1).trimmed().toInt();
        if (n_ >= 2 && gespeichert != n_ - 1) {
            log_ +=
                QStringLiteral("Wiederholungs-Zahl -1 >") + QString::number(n_ - 1) +
                QStringLiteral("< ist ungleich der im Datensatz gespeicherten Wiederholungen >") +
                QString::number(gespeichert) + QStringLiteral("<") + CRLF;
            const QString neuWh = teil_ + QString::number(n_ - 1);
            f_.text(QStringLiteral("WH"), neuWh);
            log_ += QStringLiteral("Wiederholungszahl >") + neuWh.right(1) +
                    QStringLiteral("< für aktuellen Teil ") + neuWh.left(1) +
                    QStringLiteral(" übernommen.") + CRLF;
        }
        wiederholer_.push_back({int(db_.recno()), teil_.toInt(), wiederholung_, avnr_, t_.name()});
    }

    // The automatic number of the participant at place `nr` of the file.
    QString generiert(long long nr) const
    {
        return k_.nummer.prefix +
               QStringLiteral("%1").arg(nr, k_.nummer.stellen, 10, QLatin1Char('0'));
    }

    void writeExamNumber()
    {
        const bool t1 = teil_ == QLatin1String("1"), t2 = teil_ == QLatin1String("2");
        QString nummer = t_.nummer;
        if (nummer.isEmpty() && k_.nummer.automatisch) {
            // The participant's place in the file gives the number, unless a record of the
            // period (or an earlier participant) holds it: then the next free one.
            long long nr = k_.nummer.start + pos_ - 1;
            nummer = generiert(nr);
            // Stored numbers that could not be read free none: no search for a free one then
            // (nummerFrei names the table).
            while ((t1 || t2) && k_.nummern && k_.nummern->unlesbar().isEmpty() &&
                   nr < kNummernGrenze &&
                   !k_.nummern->pruefen(nummernZeile(t1, nummer), db_.recno()).isEmpty())
                nummer = generiert(++nr);
            log_ += QStringLiteral("Prüfnummer >") + nummer +
                    QStringLiteral("< im Programm generiert.") + CRLF;
        } else {
            log_ += QStringLiteral("Prüfnummer >") + gezeigterWert(nummer) +
                    QStringLiteral("< aus Import-Datei übernommen.") + CRLF;
        }
        if (nummer.isEmpty())
            return;
        if ((t1 || t2) && !nummerFrei(t1, nummer))
            return;
        if (t1 || t2) {
            const QString eigen = t1 ? QStringLiteral("PNR") : QStringLiteral("PNR_G");
            const QString andere = t1 ? QStringLiteral("PNR_G") : QStringLiteral("PNR");
            f_.text(eigen, nummer);
            if (k_.nummer.andererTeil && f_.lies(andere).trimmed().isEmpty())
                f_.text(andere, nummer);
        }
    }

    // The numbers the participant's record would carry with `nummer`, in their periods: its
    // part's, and the other part's when that one is taken over too.
    tables::Pruefnummer nummernZeile(bool t1, const QString& nummer)
    {
        const auto periode = [&](const char* feld, bool eigenerTeil) {
            const QString p = f_.lies(QString::fromLatin1(feld)).trimmed();
            return p.isEmpty() && eigenerTeil ? zeitraum_ : p;
        };
        const bool andere =
            k_.nummer.andererTeil &&
            f_.lies(t1 ? QStringLiteral("PNR_G") : QStringLiteral("PNR")).trimmed().isEmpty();
        tables::Pruefnummer n;
        n.jahr = periode("JAHR", t1);
        n.jahrG = periode("JAHR_G", !t1);
        n.pnr = t1 || andere ? nummer : QString();
        n.pnrG = !t1 || andere ? nummer : QString();
        n.wer = QStringLiteral("Prüfling ") + avnr_ + QStringLiteral(" (") + t_.name() +
                QLatin1Char(')');
        return n;
    }

    // False, with the finding in the log, when the number (and the other part's, when it is
    // taken over too) is taken in its period by another record or an earlier participant.
    bool nummerFrei(bool t1, const QString& nummer)
    {
        if (!k_.nummern)
            return true;
        const QString befund = k_.nummern->nehmen(nummernZeile(t1, nummer), db_.recno());
        if (befund.isEmpty())
            return true;
        log_ += QStringLiteral("Prüfnummer nicht übernommen: ") + befund;
        f_.fehlend() << befund.trimmed();
        return false;
    }

    // Trade area, regulation, period. A stored period is never replaced (the candidate's
    // results, exam numbers and repeat records belong to it); where the file names another one,
    // the log says which period the record keeps, so that it never reads as moved.
    void writeTradeAndPeriod()
    {
        f_.text(QStringLiteral("BERUF"), k_.settings.beruf);
        f_.text(QStringLiteral("VERSION"), QStringLiteral("VO2021"));
        const bool t1 = teil_ == QLatin1String("1");
        if (!t1 && teil_ != QLatin1String("2"))
            return;
        const QString feld = t1 ? QStringLiteral("JAHR") : QStringLiteral("JAHR_G");
        const QString gespeichert = f_.lies(feld).trimmed();
        if (gespeichert.isEmpty())
            f_.text(feld, zeitraum_);
        else if (gespeichert != zeitraum_)
            log_ += zeitraumBleibt(teil_, gespeichert, zeitraum_) + CRLF;
    }

    // WiSo exemption of a new record: the Teil-2 groups marked from the group definition.
    void markWisoExemption()
    {
        if (!neu_ || t_.befreiungWiso.toUpper() != QLatin1String("JA"))
            return;
        const QString jahrG = f_.lies(QStringLiteral("JAHR_G")).trimmed();
        if (jahrG.isEmpty()) {
            // Without a Teil-2 period no group definition can be read; nothing is marked.
            log_ +=
                QStringLiteral("-Wiso befreit- kann nicht eingetragen werden: der Datensatz hat "
                               "keinen Zeitraum für Teil 2.") +
                CRLF;
            return;
        }
        GruppenAbfrage q;
        q.gruppe = QStringLiteral("1");
        q.alle = true;
        q.zeitraum = jahrG;
        q.teil2 = true;
        q.beruf = f_.lies(QStringLiteral("BERUF")).trimmed();
        q.vo = f_.lies(QStringLiteral("VERSION")).trimmed();
        const Textzeilen def = HOLEGRUPPE(context_, grading_, k_.settings, abbruch_, q);
        if (def.size() < 31) {
            context_.ui().information(
                owner_, QStringLiteral("Fehler"),
                f_.lies(QStringLiteral("NAME")).trimmed() + CRLF +
                    QStringLiteral("die Gruppendefinitionsdatei fehlt für den "
                                   "Zeitraum der Prüfung."));
            return;
        }
        for (int g = 1; g <= 3; ++g) {
            const QString w = zelltext(def, 27 + g, 3);
            f_.text(QStringLiteral("G%1_G").arg(g), QString(63, QLatin1Char(' ')) +
                                                        QStringLiteral("F  ") + w.left(2) +
                                                        QStringLiteral("   0,00") + w);
        }
        f_.text(QStringLiteral("G4_G"), QStringLiteral("F") + QString(70, QLatin1Char(' ')) +
                                            QStringLiteral("0,00x 0,000"));
        log_ += QStringLiteral("-Wiso befreit- Merker eingetragen.") + CRLF;
    }

    // Closing lines; the record is written first, so that they say what was stored.
    void closingLines()
    {
        // The points written may change the verdict: the pass flag follows the record's parts.
        const bool festgelegt = bestehenFestlegen(db_);
        const bool gespeichert = festgelegt && db_.flush() && f_.gespeichert();
        if (gespeichert)
            log_ += QStringLiteral("Daten zu Prüfling mit Ausb.VertragNr. >") +
                    f_.lies(QStringLiteral("AVNR")).trimmed() + QStringLiteral("< ") +
                    (neu_ ? QStringLiteral("ge") : QStringLiteral("über")) +
                    QStringLiteral("schrieben.") + CRLF;
        else
            log_ += QStringLiteral("Daten zu Prüfling mit Ausb.VertragNr. >") +
                    f_.lies(QStringLiteral("AVNR")).trimmed() +
                    QStringLiteral("< konnten nicht vollständig gespeichert werden: ") +
                    db_.lastError() + CRLF;
        if (!gespeichert)
            f_.fehlend() << QStringLiteral("nicht vollständig gespeichert: ") + db_.lastError();
        log_ += gezeigterWert(t_.ausbildungsnummer) + QStringLiteral(", ") +
                gezeigterWert(t_.nachname) + CRLF;
    }

    RunContext& context_;
    QWidget* owner_;
    tables::Db& db_;
    Tabellenzugang& grading_;
    const ImportKontext& k_;
    const int pos_;
    const bool neu_;
    const QString& avnr_;
    QString& log_;
    std::vector<Wiederholer>& wiederholer_;
    bool& abbruch_;
    Felder f_;

    const Teilnehmer& t_;  // the participant's values
    QString wiederholung_; // the repetition text as in the file
    int n_ = 0;            // the repetition as a number, 0 for none
    int anzahlT1_ = 0, anzahlT2_ = 0;
    QString zeitraum_, teil_; // the file's, or the participant's own
};

} // namespace

std::vector<std::pair<QString, QString>> Teilnehmer::texte(const QString& avnrText,
                                                           const QString& teil) const
{
    std::vector<std::pair<QString, QString>> out{{QStringLiteral("AVNR"), avnrText},
                                                 {QStringLiteral("NAME"), name()}};
    const auto getragen = [&](const char* feld, const QString& wert) {
        if (!wert.trimmed().isEmpty())
            out.emplace_back(QString::fromLatin1(feld), wert);
    };
    getragen("STRASSE", strasse);
    getragen("ORT", ort);
    getragen("PLZ", plz);
    getragen("BETRNR", betriebsnummer);
    getragen("FIRMA", betriebsname);
    getragen("FSTRASSE", fStrasse);
    getragen("FPLZ", fPlz);
    getragen("FORT", fOrt);
    // The number goes into the part's field, PNR or PNR_G, and is named by the field written.
    getragen(teil == QLatin1String("2") ? "PNR_G" : "PNR", nummer);
    return out;
}

QStringList SCHREIBSCHRITT(RunContext& context, QWidget* owner, tables::Db& db,
                           Tabellenzugang& grading, const ImportKontext& k, const Teilnehmer& t,
                           int pos, bool neu, const QString& avnr, QString& log,
                           std::vector<Wiederholer>& wiederholer, bool& abbruch)
{
    return ParticipantWriter(context, owner, db, grading, k, t, pos, neu, avnr, log, wiederholer,
                             abbruch)
        .run();
}

} // namespace edk::xhw
