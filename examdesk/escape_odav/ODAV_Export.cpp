#include "examdesk/escape_odav/ODAV_Export.h"

#include "common/foundation/CancelToken.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/Keine_Ausgabe.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Matrix.h"
#include "common/grading/Noten.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QFile>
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
    // The period's records in exam-number order: without that order (missing, refused, or
    // unreadable part-way) nothing is exported, rather than a file that lacks candidates.
    const QString ordnung = teil2 ? QStringLiteral("INNRG2") : QStringLiteral("INNR");
    const tables::Ordnungen orders = tables::ordnungenAnhaengen(context, db, {ordnung});
    const tables::Suche s = tables::durchlaufe(
        db, orders, ordnung, zeitraum,
        [&](tables::Db& d) { return d.str(QStringLiteral("JAHR") + sfx).trimmed() == zeitraum; },
        [&](tables::Db& d) {
            if (passt())
                liste.push_back(int(d.recno()));
        });
    // Why the order could not be used, read while the table is open.
    const QString warum = tables::ordnungFehltText(s, db, orders, ordnung);
    db.closeUnchanged();
    if (s == tables::Suche::OrdnungFehlt) {
        liste.clear();
        tables::ordnungFehltMelden(context, nullptr, warum, tables::listeNichtErstellt());
        return false;
    }
    return true;
}

namespace
{

// One ODAV export run, one method per step: the weighting check, the protocol head, the result
// file, every listed candidate (checks, the file line, the protocol block) and the closing
// counts and boxes. The protocol is collected here and written once at the end.
class OdavLauf
{
  public:
    OdavLauf(RunContext& context, QWidget* owner, const OdavAuftrag& a,
             const std::function<void()>& pump, CancelToken& abbruch)
        : context_(context), owner_(owner), a_(a), pump_(pump), abbruch_(abbruch)
    {
    }

    OdavErgebnis lauf()
    {
        abbruch_.reset();
        if (a_.liste.empty()) {
            keineAusgabe(context_.ui(), owner_,
                         keinPrueflingGelistet(a_.zeitraum, a_.teil2, a_.gruppe));
            return e_;
        }
        if (!gewichtungPasst())
            return e_;
        s_ = gradingSettings(context_);
        dn_ = s_.displayNull;
        protokollKopf(jetzt());
        if (!dateiAnlegen())
            return e_;
        kandidaten();
        dateiAbschliessen();
        protokollFuss();
        abschluss();
        abbruch_.reset();
        return e_;
    }

  private:
    RunContext& context_;
    QWidget* owner_;
    const OdavAuftrag& a_;
    const std::function<void()>& pump_;
    CancelToken& abbruch_;
    OdavErgebnis e_;
    GradingSettings s_;
    bool dn_ = false;
    QString name_, ausgabeOrdner_, prot_;
    QString arbeit_; // the file under its working name until it holds its last line
    bool umbenennenFehler_ = false;
    QString unlesbar_; // why a listed candidate could not be read: the run stopped on him
    int bearbeitet_ = 0, andererBeruf_ = 0, geschlossen_ = 0, fehlend_ = 0, erreicht_ = 0;
    const Tabelle* satz_ = nullptr; // the candidate the run stands on

    QString feld(const char* name) const { return satz_->text(QString::fromLatin1(name)); }

    // A weighting whose groups do not add up to 100 % produces no result: nothing is written.
    bool gewichtungPasst()
    {
        Tabellenadapter weights(context_, owner_);
        return PRUEFWICHTUNG(context_, owner_, weights, a_.zeitraum,
                             Wichtungsumfang::teil(a_.teil2));
    }

    void protokollKopf(const QDateTime& start)
    {
        name_ = odavDateiname(a_, start);
        e_.protokoll = context_.tempFolder() + QStringLiteral("Prot_ODAV_EXP_") +
                       start.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".TXT");
        prot_ = QStringLiteral("Protokoll zum ODAV-Export") + CRLF + DTOC(start.date()) +
                QStringLiteral(" Zeit:") + start.time().toString(QStringLiteral("hh:mm:ss")) +
                CRLF + QStringLiteral("Zeitraum: ") + a_.zeitraum +
                QStringLiteral("  Prüfung Teil:") +
                (a_.teil2 ? QStringLiteral("2") : QStringLiteral("1")) + CRLF;
        if (!a_.gruppe.trimmed().isEmpty())
            prot_ += QStringLiteral("nur Prüfgruppe: ") + a_.gruppe.trimmed() + CRLF;
        prot_ += QStringLiteral("Prüfdatum: ") + DTOC(a_.pruefdatum) + CRLF + CRLF;
    }

    // An unreachable exchange folder sends this file to the temp path; the setting stays, so
    // that later runs and the other exchange windows still use the exchange folder.
    bool dateiAnlegen()
    {
        ausgabeOrdner_ = context_.settings().ImExportPath;
        if (!PFADPRUEF(context_, owner_, ausgabeOrdner_)) {
            context_.ui().information(
                owner_, QStringLiteral("Pfadwechsel"),
                QStringLiteral("Der Import-Export-Pfad ist nicht erreichbar. Es wird zur "
                               "Ausgabe der Datei auf den Temporär-Pfad gewechselt."));
            ausgabeOrdner_ = context_.tempFolder();
        }
        e_.datei = ausgabeOrdner_ + name_;
        // The lines go into a file under a working name, which gets the file's name only when
        // it holds a candidate: a run that hands over nobody leaves no file.
        arbeit_ = arbeitsname(e_.datei);
        // A failed write tells its own box, naming the file and why.
        return WRITE_STREAM(context_, owner_, QString(), arbeit_, true, true);
    }

    // The working file becomes the result file when it holds a line; otherwise, and after a
    // failed write, it goes.
    void dateiAbschliessen()
    {
        const bool uebergeben = e_.geschrieben > 0 && !e_.dateiFehler && unlesbar_.isEmpty();
        if (const int fehler = arbeitsdateiAbschliessen(arbeit_, e_.datei, uebergeben);
            fehler != 0) {
            umbenennenFehler_ = true;
            DOS_ERRORBOX(context_, owner_, dosFehlerAusErrno(fehler, e_.datei), e_.datei,
                         QStringLiteral("Die ODAV-Export-Datei konnte nicht vollständig "
                                        "geschrieben werden und wurde entfernt."));
            return;
        }
        e_.dateiAngelegt = uebergeben;
    }

    void kandidaten()
    {
        Tabellenadapter db(context_, owner_);
        std::unique_ptr<Tabelle> t = db.open(QStringLiteral("PRUEFUNG"));
        for (size_t n = 0; t && n < a_.liste.size(); ++n) {
            if (pump_)
                pump_();
            if (abbruch_.requested())
                break;
            ++erreicht_;
            if (!t->goTo(a_.liste[n])) {
                // A record that cannot be read ends the run: no file goes out without it.
                if (!(unlesbar_ = t->lesefehler()).isEmpty())
                    break;
                continue; // deleted: no trace
            }
            bool abbruch = false;
            const Ergebnismatrix m =
                AUSGABEMATRIX(context_, *t, a_.teil2, a_.zeitraum, db, s_, abbruch);
            abbruch_.requestIf(abbruch);
            ++bearbeitet_;
            satz_ = t.get();
            kandidat(m, n + 1 < a_.liste.size());
            if (e_.dateiFehler)
                break;
        }
        satz_ = nullptr;
        if (!unlesbar_.isEmpty())
            prot_ += CRLF + unlesbar_ + CRLF + tables::dateiNichtErstellt() + CRLF;
        // A file that lacks lines would hand the chamber an incomplete list: it goes (when the
        // run ends).
        if (e_.dateiFehler) {
            prot_ += CRLF + QStringLiteral("Die ODAV-Export-Datei ") + e_.datei +
                     QStringLiteral(" konnte nicht vollständig geschrieben werden und wurde "
                                    "entfernt.") +
                     CRLF;
        }
    }

    // The candidate the run stands on: its protocol block and, when it may be handed over,
    // its line of the file (`weitere`: another line follows).
    void kandidat(const Ergebnismatrix& m, bool weitere)
    {
        const bool zu1 = feld("ZU1").trimmed() == QLatin1String("T");
        const bool zu2 = feld("ZU2").trimmed() == QLatin1String("T");
        const bool wisoFrei = feld("G4_G").startsWith(QLatin1Char('F'));
        prot_ += CRLF + gezeigterWert(feld("NAME").trimmed()) + QStringLiteral(" | ") +
                 gezeigterWert(feld("AVNR").trimmed()) + QStringLiteral(" | ") +
                 (wisoFrei ? QStringLiteral("WISO befreit|") : QString());
        // A stored text with a control character never goes into the chamber's file.
        if (const QString b = tables::ausgabeBefunde({{QStringLiteral("NAME"), feld("NAME")},
                                                      {QStringLiteral("AVNR"), feld("AVNR")},
                                                      {QStringLiteral("BETRNR"), feld("BETRNR")}});
            !b.isEmpty()) {
            prot_ += QStringLiteral("*** keine Übergabe, ") + b + CRLF;
            return;
        }
        const QString gesperrt = zu1   ? QStringLiteral("Datensatz ist in T1 gesperrt.")
                                 : zu2 ? QStringLiteral("Datensatz ist in T2 gesperrt.")
                                       : QString();
        if (!uebergeben(zu1 && zu2, gesperrt))
            return;

        bool kurz = false;
        const QDate geb = CTOD(feld("GEBDATUM"));
        const std::array<QString, 2> nv = TRENNNAME(feld("NAME").trimmed());
        QStringList spalten = {nv[1], nv[0], DTOC(geb),
                               odavVtnr(a_, feld("AVNR"), feld("BETRNR"), geb, &kurz),
                               DTOC(a_.pruefdatum)};
        if (kurz)
            prot_ += QStringLiteral("mögliche fehlerhafte AVNr | ");
        bool zweifel = false;
        const QString note1 = teil1(spalten, zweifel);
        QString zeile;
        if (!a_.teil2 || m.empty()) {
            for (QString& v : spalten)
                v = odavWert(v);
            zeile = spalten.join(B) + B + QStringLiteral("0|0|0|0|0|0|2||") + odavWert(note1) + B;
        } else {
            zeile = teil2Zeile(m, spalten);
            teil2Protokoll(m, wisoFrei);
        }
        if (weitere)
            zeile += CRLF;
        if (WRITE_STREAM(context_, owner_, zeile, arbeit_)) // a failure tells its own box
            ++e_.geschrieben;
        else
            e_.dateiFehler = true;
        if (zweifel)
            prot_ +=
                QStringLiteral("Werte möglicherweise fehlerhaft, ") +
                (gesperrt.isEmpty() ? QStringLiteral("Prüfling in T1/T2-Dialog neu berechnen.")
                                    : gesperrt) +
                (feld("WH").trimmed().isEmpty() ? QString() : QStringLiteral(" (Wiederholer)")) +
                CRLF;
        else
            prot_ += QStringLiteral(" Übergabe - OK") + CRLF;
        prot_ += CRLF;
    }

    // Whether the candidate is handed over; when not, the protocol says why and it is counted.
    bool uebergeben(bool geschlossen, const QString& gesperrt)
    {
        if (feld("VERSION").trimmed() != QLatin1String("VO2021")) {
            prot_ += QStringLiteral("*** keine Übergabe, keine oder falsche Verordnung.") + CRLF;
            ++andererBeruf_;
            return false;
        }
        if (feld("BERUF").trimmed() != s_.beruf.trimmed()) {
            prot_ += QStringLiteral("*** keine Übergabe, falscher Ausbildungsberuf.") + CRLF;
            ++andererBeruf_;
            return false;
        }
        if (geschlossen) {
            prot_ += QStringLiteral("*** keine Übergabe, geschlossener Datensatz, vermutlich "
                                    "existiert Wiederholer.") +
                     CRLF;
            ++geschlossen_;
            return false;
        }
        const bool fehlt = a_.teil2 ? (zahl(feld("PP_G")) == 0 || feld("GGW_G").trimmed().isEmpty())
                                    : zahl(feld("PP")) == 0;
        if (fehlt) {
            prot_ +=
                QStringLiteral("*** keine Übergabe, Berechnungswerte fehlen. ") +
                (gesperrt.isEmpty() ? QStringLiteral("Prüfling in ") +
                                          (a_.teil2 ? QStringLiteral("T2") : QStringLiteral("T1")) +
                                          QStringLiteral("-Dialog neu berechnen.")
                                    : gesperrt) +
                CRLF;
            ++fehlend_;
            return false;
        }
        return true;
    }

    // The Teil 1 grade and points: appended to `spalten` and the protocol; returns the grade.
    // `zweifel` is set when the points had to be derived or are missing.
    QString teil1(QStringList& spalten, bool& zweifel)
    {
        double r1 = zahl(feld("PP100"));
        if (r1 == 0) {
            r1 = teile(zahl(feld("PP")), s_.wichtungT1) * 100;
            zweifel = s_.wichtungT1 == 0;
        }
        const QString note1 = NOTE(r1, 1);
        const QString punkte1 = NULLTRIM(Number(r1), dn_, 2);
        prot_ += CRLF + QStringLiteral("T1 ") + B + note1 + B + punkte1 + H;
        if (feld("PP100").trimmed().isEmpty()) {
            prot_ += QStringLiteral("kein 100% Punkteeintrag Teil 1 | ");
            zweifel = true;
        }
        spalten << note1 << punkte1;
        return note1;
    }

    // The line of a Teil 2 candidate: `spalten` with the Teil 2 grades, points and status.
    QString teil2Zeile(const Ergebnismatrix& m, QStringList spalten) const
    {
        const auto c = [&](int r, int col) { return m(r, col); };
        const auto punkt = [&](int r) { return NULLTRIM(c(r, 12), dn_, 2, true); };
        const QString wh = feld("WH").trimmed();
        const int wdh = wh.isEmpty() ? 0 : wh.right(1).toInt();
        const QString part = QString::number(wdh > 0 ? 3 + wdh : 3);
        const bool ok = gespeichertBestanden(*satz_);
        const QString bestd =
            ok ? QStringLiteral("J")
               : (part == QLatin1String("5") ? QStringLiteral("9") : QStringLiteral("N"));
        const QString zulass =
            feld("ZULASS").trimmed().isEmpty() ? QStringLiteral("4") : feld("ZULASS").trimmed();
        spalten << c(10, 13) << punkt(10) << c(9, 13) << punkt(9) << c(13, 13) << punkt(13) << part
                << bestd << zulass << DTOC(teil1Pruefungstag(feld("JAHR")));
        for (QString& v : spalten)
            v = odavWert(v);
        return spalten.join(B);
    }

    // The Teil 2 block of the protocol: the customer order, the three areas, B2, Teil 2 and the
    // total, each with grade, points and weight.
    void teil2Protokoll(const Ergebnismatrix& m, bool wisoFrei)
    {
        const auto c = [&](int r, int col) { return m(r, col); };
        const auto P = [&](int r) { return NULLTRIM(c(r, 12), dn_, 2); };
        const auto w = [&](double x) { return NULLTRIM(Number(x), dn_, 2); };
        const auto W = [&](int r) { return c(r, 16); };
        const double w11 = zahl(W(11));
        prot_ += CRLF + QStringLiteral("KA ") + B + c(10, 13) + B + P(10) + H +
                 w(teile(zahl(c(10, 12)) * zahl(W(10)), w11)) + B + W(10) + B;
        for (int ar = 2; ar <= 4; ++ar) {
            const int r = 2 * ar;
            const bool leer = ar == 4 && wisoFrei;
            const double pz = zahl(c(r - 1, 7)) + zahl(c(r, 7));
            const double mx = zahl(c(r - 1, 8)) + zahl(c(r, 8));
            prot_ += CRLF + QString::number(ar) + QStringLiteral(": ") + B + c(r, 13) + B +
                     (leer ? QStringLiteral("     ") : w(teile(pz, mx) * 100)) + H +
                     (leer ? QStringLiteral("     ") : w(zahl(c(r, 12)) * zahl(W(r)) / 100)) + B +
                     (leer ? QStringLiteral("  ") : W(r)) + B;
        }
        prot_ += CRLF + QStringLiteral("B2 ") + B + c(9, 13) + B + P(9) + H +
                 w(teile(zahl(c(9, 12)) * zahl(W(9)), w11)) + B + W(9) + B;
        prot_ += CRLF + QStringLiteral("T2 ") + B + c(11, 13) + B + P(11) + H +
                 w(zahl(c(11, 12)) * w11 / 100) + B + W(11) + B;
        prot_ += CRLF + QStringLiteral("GS ") + B + c(13, 13) + B + P(13) + H + P(13) + H;
    }

    // The counts at the end of the protocol, which is then written.
    void protokollFuss()
    {
        prot_ += CRLF + QStringLiteral("bearbeitete Datensätze: ") + QString::number(bearbeitet_) +
                 QStringLiteral(" von ") + QString::number(erreicht_) + CRLF +
                 QStringLiteral("davon") + CRLF;
        if (andererBeruf_ > 0)
            prot_ += QStringLiteral("anderer Beruf ") + QString::number(andererBeruf_) + CRLF;
        if (geschlossen_ > 0)
            prot_ += QStringLiteral("waren geschlossen ") + QString::number(geschlossen_) + CRLF;
        if (fehlend_ > 0)
            prot_ += QStringLiteral("fehlende Punkte ") + QString::number(fehlend_) + CRLF;
        prot_ += QStringLiteral("wurden bewertet ") + QString::number(e_.geschrieben);
        // A failed write tells its own box.
        e_.protokollGeschrieben =
            WRITE_STREAM(context_, owner_, protokollAnsi(prot_), e_.protokoll, true, true);
    }

    // Shows the protocol, then the closing box; the file is opened when the user asks.
    void abschluss()
    {
        if (e_.protokollGeschrieben)
            context_.mainWindow().openThroughMainWindow(owner_, e_.protokoll);
        e_.abgebrochen = abbruch_.requested();
        if (e_.dateiFehler || umbenennenFehler_) {
            // the write's or the rename's own box named the file and why; nothing is done to
            // report
        } else if (!unlesbar_.isEmpty()) {
            tables::ordnungFehltMelden(context_, owner_, unlesbar_, tables::dateiNichtErstellt());
        } else if (e_.abgebrochen) {
            context_.ui().information(owner_, QStringLiteral("Abbruch"),
                                      QStringLiteral("Ausgabe-Vorgang abgebrochen"));
        } else if (e_.geschrieben == 0) {
            keineAusgabe(context_.ui(), owner_,
                         keinerUebergeben(qsizetype(a_.liste.size()),
                                          e_.protokollGeschrieben ? e_.protokoll : QString()));
        } else if (context_.ui().askYesNo(
                       owner_, QStringLiteral("Fertig"),
                       QStringLiteral("Ausgabe-Vorgang beendet") + CRLF +
                           QStringLiteral("Sie finden die ODAV-Export-Datei ") + CRLF + name_ +
                           CRLF + QStringLiteral(" im Verzeichnis") + CRLF + ausgabeOrdner_ + CRLF +
                           CRLF +
                           QStringLiteral("Möchten Sie die Datei mit Ihrem Text-System öffnen ?"),
                       ui::Reply::Yes) &&
                   QFileInfo::exists(e_.datei)) {
            context_.mainWindow().openThroughMainWindow(owner_, e_.datei);
        }
    }
};

} // namespace

OdavErgebnis ODAVLAUF(RunContext& context, QWidget* owner, const OdavAuftrag& a,
                      const std::function<void()>& pump, CancelToken* abbruch)
{
    CancelToken eigener;
    return OdavLauf(context, owner, a, pump, abbruch ? *abbruch : eigener).lauf();
}

} // namespace edk::escape
