#include "examdesk/escape_odav/ESC_Export.h"
#include "examdesk/escape_odav/ESC_Ordner.h"

#include "common/foundation/CancelToken.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Keine_Ausgabe.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Seite.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/grading/Zahl.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Engine.h"
#include "platform/ui/ui.h"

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

namespace
{

// The map key of a candidate's contract, intern and person numbers in the copy.
QString blockSchluessel(double x, double y, double z)
{
    return QString::number(x, 'f', 4) + QLatin1Char('/') + QString::number(y, 'f', 4) +
           QLatin1Char('/') + QString::number(z, 'f', 4);
}

// One export run. Its steps are the methods below, called in order by run(); the protocol, the
// candidate table, the working copy and its pieces read once are members, and so is the block
// of the candidate in work. A candidate counts as written only when every piece of it was.
class EscapeExportRun
{
  public:
    EscapeExportRun(RunContext& context, QWidget* owner, const EscExportAuftrag& a,
                    const std::function<void()>& pump, const std::function<void(int)>& zaehler,
                    CancelToken& cancel)
        : context_(context), owner_(owner), a_(a), pump_(pump), zaehler_(zaehler), cancel_(cancel),
          zugang_(context, owner)
    {
    }

    EscExportErgebnis run()
    {
        cancel_.reset();
        if (Tabellenadapter weights(context_, owner_);
            !PRUEFWICHTUNG(context_, owner_, weights, a_.zeitraum, Wichtungsumfang::teil(a_.teil2)))
            return e_;
        // Without the candidate table (its opening told why) or without a listed candidate
        // that has a result, nothing is written: no protocol, the copy untouched.
        s_ = gradingSettings(context_);
        k_ = zugang_.open(QStringLiteral("PRUEFUNG"));
        if (!k_ || !ergebnisseGelistet() || !openProtocol() || !openCopy()) {
            k_.reset();
            return e_;
        }
        e_.gestartet = true;
        readPieces();
        for (size_t j = 1; k_ && j <= a_.liste.size(); ++j) {
            if (pump_)
                pump_();
            if (cancel_.requested() || abbruch_ || !exportCandidate(j))
                break;
        }
        finish();
        return e_;
    }

  private:
    // One record of the copy: its keys and piece code.
    struct Stueck {
        double bav = 0, intern = 0, pers = 0;
        QString code;
        bool geloescht = false;
    };

    // --- protocol ---

    bool openProtocol()
    {
        const EscProtokollKopf kopf{QStringLiteral("EXP"),
                                    QStringLiteral("Protokoll zum ESCAPE-Export"),
                                    a_.kreis,
                                    a_.art,
                                    a_.jahr,
                                    a_.periode};
        return escProtokollAnlegen(context_, owner_, kopf, e_.protokoll);
    }
    // One protocol line; after the first failure (told once, by the write's own box naming the
    // file and why) nothing more is written.
    bool line(const QString& text)
    {
        if (abbruch_)
            return false;
        if (WRITE_STREAM(context_, owner_, protokollAnsi(text + CRLF), e_.protokoll))
            return true;
        abbruch_ = true;
        return false;
    }

    // --- tables ---

    // Whether a listed candidate has a result to export; when none has, one box says so.
    bool ergebnisseGelistet()
    {
        const QString feld = a_.teil2 ? QStringLiteral("PP_G") : QStringLiteral("PP");
        // Every listed record is read before anything is written: one that cannot be read
        // stops the run here, and the table is not changed without him.
        bool gelistet = false;
        for (const int recno : a_.liste) {
            if (k_->goTo(recno)) {
                gelistet = gelistet || !k_->text(feld).trimmed().isEmpty();
            } else if (const QString warum = k_->lesefehler(); !warum.isEmpty()) {
                tables::ordnungFehltMelden(
                    context_, owner_, warum,
                    QStringLiteral("Es wurde nichts in die ESCAPE-Tabelle geschrieben."));
                return false;
            }
        }
        if (gelistet)
            return true;
        keineAusgabe(context_.ui(), owner_,
                     (a_.liste.empty()
                          ? QStringLiteral("Die Liste enthält keinen Prüfling.")
                          : QStringLiteral("Keiner der ") + QString::number(a_.liste.size()) +
                                QStringLiteral(" gelisteten Prüflinge hat einen Ergebniseintrag "
                                               "für Teil ") +
                                (a_.teil2 ? QStringLiteral("2") : QStringLiteral("1")) +
                                QLatin1Char('.')));
        return false;
    }
    // The working copy, exclusively.
    bool openCopy()
    {
        const QString kopie = a_.ordner + QStringLiteral("PZPRNIED.DBF");
        pz_ = context_.engine().open(kopie, tables::Share::Exclusive, false);
        if (pz_ && pz_->isOpen())
            return true;
        context_.ui().error(owner_, QString(),
                            QStringLiteral("Datei-Öffnungs-Fehler") + CRLF + kopie);
        return false;
    }
    // The copy's keys and piece codes, read once: the block of a candidate is the run of
    // consecutive records from the first one with its keys.
    void readPieces()
    {
        anzahl_ = pz_ ? pz_->recordCount() : 0;
        for (uint32_t r = 1; r <= anzahl_; ++r) {
            Stueck st;
            if (pz_->goTo(r)) {
                st.geloescht = pz_->deleted();
                st.bav = pz_->num(QStringLiteral("BAV_NR"));
                st.intern = pz_->num(QStringLiteral("BAV_INTERN"));
                st.pers = pz_->num(QStringLiteral("PERSNUMMER"));
                std::vector<long long> num;
                for (int n = 1; n <= 5; ++n)
                    num.push_back(qRound64(pz_->num(QStringLiteral("NUM%1").arg(n))));
                st.code = stueckCode(num);
            }
            if (!st.geloescht) {
                const QString key = blockSchluessel(st.bav, st.intern, st.pers);
                if (!erster_.contains(key))
                    erster_.insert(key, r);
            }
            stuecke_.push_back(st);
        }
    }

    // --- one candidate ---

    // The candidate at list position `j`; false ends the run.
    bool exportCandidate(size_t j)
    {
        const bool da = k_->goTo(a_.liste[j - 1]);
        // A record that could be read a moment ago and now cannot ends the run with its name.
        if (const QString warum = da ? QString() : k_->lesefehler(); !warum.isEmpty()) {
            (void)line(warum);
            unlesbar_ = warum;
            return false;
        }
        const QString teilErgebnis =
            da ? k_->text(a_.teil2 ? QStringLiteral("PP_G") : QStringLiteral("PP")) : QString();
        if (teilErgebnis.trimmed().isEmpty()) {
            line(QStringLiteral("keinen Ergebniseintrag gefunden in Satz: ") + QString::number(j));
            return true;
        }
        if (!line(QStringLiteral("Ergebniseintrag gefunden in Satz: ") + QString::number(j)))
            return false;
        nameOhne_ = k_->text(QStringLiteral("NAME"));
        while (nameOhne_.endsWith(QLatin1Char(' ')))
            nameOhne_.chop(1);
        QString st;
        if (!findBlock(st)) {
            line(QStringLiteral("vom Prüfling >") + nameOhne_ +
                 QStringLiteral("< keine Ausb.VertragNr/Personalnr. gefunden in Satz ") +
                 QString::number(j) + QStringLiteral(" > ") + st);
            return true;
        }
        if (!line(QStringLiteral("Prüfling >") + nameOhne_ +
                  QStringLiteral("< mit Ausb.VertragNr/Personalnr. gefunden: ") + st))
            return false;
        alle_ = true;
        const QString ggw = k_->text(a_.teil2 ? QStringLiteral("GGW_G") : QStringLiteral("GGW"));
        const int gruppen = a_.teil2 ? 4 : 5;
        for (int g = 1; g <= gruppen && !gebrochen_; ++g)
            exportGroup(g, ggw);
        if (gebrochen_ || abbruch_)
            return false;
        if (!alle_)
            return true;
        ++e_.geschrieben;
        if (zaehler_)
            zaehler_(e_.geschrieben);
        return line(QStringLiteral("Daten geschrieben, Satz ") + QString::number(j));
    }

    // The candidate's block of pieces in the copy (anfang_..ende_); false without one. `st` gets
    // the key text the protocol shows.
    bool findBlock(QString& st)
    {
        double avnr = 0, intern = 0, pers = 0, eintrag = 0;
        const bool hatSchluessel = teile(k_->text(QStringLiteral("AVNR")), true, avnr, intern) &
                                   teile(k_->text(QStringLiteral("PERSNR")), false, pers, eintrag);
        st = schluesselText(avnr, intern, pers, eintrag);
        anfang_ = hatSchluessel ? erster_.value(blockSchluessel(avnr, intern, pers)) : 0;
        if (!anfang_)
            return false;
        const auto gleich = [&](uint32_t r) {
            const Stueck& x = stuecke_[r - 1];
            return !x.geloescht && x.bav == avnr && x.intern == intern && x.pers == pers;
        };
        ende_ = anfang_;
        while (ende_ + 1 <= anzahl_ && gleich(ende_ + 1))
            ++ende_;
        return true;
    }
    // The first record of the block with `code`, or 0.
    uint32_t findPiece(const QString& code) const
    {
        for (uint32_t r = anfang_; r <= ende_; ++r)
            if (stuecke_[r - 1].code == code.trimmed())
                return r;
        return 0;
    }
    void missingPiece(const QString& code, int gruppe)
    {
        alle_ = false;
        line(QStringLiteral("Prüfling >") + nameOhne_ + QStringLiteral("< Stück ") +
             code.trimmed() + QStringLiteral(" (") +
             (a_.teil2 ? QStringLiteral("Bereich ") : QStringLiteral("Gruppe ")) +
             QString::number(gruppe) +
             QStringLiteral(") nicht in den ESCAPE-Daten gefunden, nichts geschrieben."));
    }
    // The three examiners' values into piece record `r`, marked as captured.
    bool writePiece(uint32_t r, const std::array<double, 3>& p)
    {
        pz_->goTo(r);
        bool ok = true;
        for (int ex = 0; ex < 3; ++ex)
            ok = pz_->putNum(QStringLiteral("P%1").arg(ex + 1), p[size_t(ex)]) && ok;
        return pz_->putLog(QStringLiteral("ERFASST"), true) && ok;
    }

    // Group (Teil 1) or area (Teil 2) `g` of the candidate; a missing group definition ends
    // the run (gebrochen_).
    void exportGroup(int g, const QString& ggw)
    {
        const QString satz =
            k_->text(a_.teil2 ? QStringLiteral("G%1_G").arg(g) : QStringLiteral("G%1").arg(g));
        bool fehlend = false;
        GruppenAbfrage q;
        q.gruppe = QString::number(g);
        q.zeitraum = a_.zeitraum;
        q.teil2 = a_.teil2;
        q.vo = k_->text(QStringLiteral("VERSION")).trimmed();
        const Textzeilen def = HOLEGRUPPE(context_, zugang_, s_, fehlend, q);
        if (def.empty() || fehlend) {
            gebrochen_ = true;
            cancel_.request();
            return;
        }
        const Gruppenpunkte gp = LIESDATEN(satz);
        const Seitenergebnis erg = RECHNEARRAY(gp, def, a_.teil2);
        const bool flagge = gp.gefuehrt1 || gp.gefuehrt2;
        std::array<double, 3> werte{};
        for (int ex = 1; ex <= 3; ++ex) {
            int pos = 0;
            double v = 0;
            if (!a_.teil2) {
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
        if (a_.teil2)
            exportArea(g, gp, werte, flagge);
        else
            exportPart1Group(g, def, werte);
    }

    void exportPart1Group(int g, const Textzeilen& def, const std::array<double, 3>& werte)
    {
        const QString code = a_.para1.value(g - 1);
        const uint32_t r = findPiece(code);
        if (!r || !writePiece(r, werte)) {
            missingPiece(code, g);
            return;
        }
        const double faktor = runde2(zellwert(def, 8, 3) / 100.0);
        if (runde2(pz_->num(QStringLiteral("FAKTOR"))) != faktor &&
            !(pz_->putNum(QStringLiteral("FAKTOR"), faktor) &
              pz_->putNum(QStringLiteral("MX_GEWICHT"), faktor * 300) &
              pz_->putNum(QStringLiteral("MXPLUS_GEW"), faktor * 300))) {
            alle_ = false;
            line(QStringLiteral("Prüfling >") + nameOhne_ + QStringLiteral("< Stück ") +
                 code.trimmed() + QStringLiteral(" (Gruppe ") + QString::number(g) +
                 QStringLiteral(") die Felder FAKTOR, MX_GEWICHT und MXPLUS_GEW konnten "
                                "nicht geschrieben werden."));
        }
    }

    // Teil 2: the area's weighted sums, then its sixth row; the second piece is looked for from
    // the block start again.
    void exportArea(int g, const Gruppenpunkte& gp, const std::array<double, 3>& werte, bool flagge)
    {
        const QString code1 = a_.para2.value(2 * g - 2);
        const QString code2 = a_.para2.value(2 * g - 1);
        const uint32_t r1 = findPiece(code1);
        if (!r1 || !writePiece(r1, werte)) {
            missingPiece(code1, g); // without its first piece the area's second is not written
            return;
        }
        const uint32_t r2 = findPiece(code2);
        const std::array<double, 3> muendlich{gp.wert(16), gp.wert(17), gp.wert(18)};
        if (!r2 || !writePiece(r2, muendlich)) {
            missingPiece(code2, g);
            return;
        }
        if (g > 1 && flagge &&
            !(pz_->putStr(QString::fromUtf8("MÜNDL_J_N"), QStringLiteral("J")) &
              pz_->putStr(QString::fromUtf8("MÜND_WEGEN"), QString::fromUtf8("auf Beschluß")))) {
            alle_ = false;
            line(QStringLiteral("Prüfling >") + nameOhne_ + QStringLiteral("< Stück ") +
                 code2.trimmed() + QStringLiteral(" (Bereich ") + QString::number(g) +
                 QString::fromUtf8(") die Felder MÜNDL_J_N und MÜND_WEGEN konnten nicht "
                                   "geschrieben werden."));
        }
    }

    // --- end ---

    // The last changes reach the file here; when they do not, the run is not reported as done.
    void finish()
    {
        // The exclusive copy writes what waited for it at its close.
        bool gesichert = !pz_ || pz_->flush();
        if (pz_)
            gesichert = pz_->close() && gesichert;
        if (!gesichert)
            line(QStringLiteral(
                     "Die Daten konnten nicht in die ESCAPE-Tabelle geschrieben werden: ") +
                 pz_->lastError());
        // A failed write tells its own box.
        if (k_)
            (void)WRITE_STREAM(context_, owner_,
                               protokollAnsi(QStringLiteral("Ende ! Daten von ") +
                                             QString::number(e_.geschrieben) +
                                             QStringLiteral(" Prüfling/en exportiert.") + CRLF),
                               e_.protokoll);
        k_.reset();
        e_.abgebrochen = cancel_.requested() || gebrochen_;
        if (!gesichert) {
            context_.ui().information(
                owner_, QStringLiteral("Fehler"),
                QStringLiteral("Die Daten wurden nicht vollständig in die ESCAPE-Tabelle "
                               "geschrieben !"));
        } else if (!unlesbar_.isEmpty()) {
            tables::ordnungFehltMelden(context_, owner_, unlesbar_,
                                       QStringLiteral("Der Export wurde bei diesem Datensatz "
                                                      "angehalten; die Prüflinge davor stehen in "
                                                      "der ESCAPE-Tabelle."));
        } else if (abbruch_) {
            // a protocol line that could not be written stopped the run and told its own box
        } else if (e_.abgebrochen) {
            context_.ui().information(owner_, QStringLiteral("Abbruch"),
                                      QStringLiteral("Ausgabe-Vorgang abgebrochen"));
        } else if (e_.geschrieben == 0) {
            keineAusgabe(context_.ui(), owner_,
                         QStringLiteral("Keiner der gelisteten Prüflinge mit Ergebniseintrag "
                                        "wurde in der ESCAPE-Tabelle geschrieben; die Gründe "
                                        "nennt das Protokoll ") +
                             e_.protokoll + QLatin1Char('.'));
        } else {
            e_.fertig = true;
            context_.ui().information(owner_, QStringLiteral("Fertig"),
                                      QStringLiteral("Ausgabe-Vorgang beendet") + CRLF +
                                          QStringLiteral("es wurden die Daten von ") +
                                          QString::number(e_.geschrieben) +
                                          QStringLiteral(" Prüflingen ausgegeben."));
        }
        cancel_.reset();
    }

    RunContext& context_;
    QWidget* owner_;
    const EscExportAuftrag& a_;
    const std::function<void()>& pump_;
    const std::function<void(int)>& zaehler_;
    CancelToken& cancel_;
    EscExportErgebnis e_;
    bool abbruch_ = false;   // a protocol line could not be written
    bool gebrochen_ = false; // a group definition is missing
    QString unlesbar_;       // why a listed candidate could not be read: the run stopped on him

    GradingSettings s_;
    Tabellenadapter zugang_;
    std::unique_ptr<Tabelle> k_;      // PRUEFUNG
    std::unique_ptr<tables::Db> pz_;  // the working copy PZPRNIED
    std::vector<Stueck> stuecke_;     // its records, index recno - 1
    QHash<QString, uint32_t> erster_; // first record per candidate key
    uint32_t anzahl_ = 0;

    // The candidate in work: its name without trailing blanks, its block of pieces and whether
    // every piece so far was written.
    QString nameOhne_;
    uint32_t anfang_ = 0, ende_ = 0;
    bool alle_ = true;
};

} // namespace

EscExportErgebnis ESCAPEEXPORTLAUF(RunContext& context, QWidget* owner, const EscExportAuftrag& a,
                                   const std::function<void()>& pump,
                                   const std::function<void(int)>& zaehler, CancelToken* abbruch)
{
    CancelToken eigener;
    return EscapeExportRun(context, owner, a, pump, zaehler, abbruch ? *abbruch : eigener).run();
}

} // namespace edk::escape
