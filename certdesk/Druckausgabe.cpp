#include "certdesk/Druckausgabe.h"

#include "certdesk/Context.h"
#include "certdesk/Druckausgabe_CSV.h"
#include "certdesk/Einstellungen_Druck.h"
#include "certdesk/Kandidatensatz.h"
#include "certdesk/Tabellen_Druck.h"
#include "certdesk/Vorlagen_Suche.h"
#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/Kastenliste.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/Tempordner.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/tables/Berufe.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cmath>

namespace edk::certdesk
{

namespace
{
const QString CRLF = QStringLiteral("\r\n");
// The bookmark that receives the candidate's name; a form without it identifies nobody.
const QString kNamensmarke = QStringLiteral("AZUBI");

// Closes the run's own candidate table.
void schliesse(std::unique_ptr<tables::Db>& tabelle)
{
    if (tabelle)
        tabelle->closeUnchanged();
    tabelle.reset();
}

// Ends a word run at once: table closed, documents discarded, the working files this run
// made removed, run no longer active.
void abbrechenOhneMeldung(DruckFenster& w, std::unique_ptr<tables::Db>& tabelle,
                          const QStringList& arbeitsdateien)
{
    schliesse(tabelle);
    if (w.OWORD_)
        w.OWORD_->QUIT_();
    for (const QString& f : arbeitsdateien)
        QFile::remove(f);
    w.LTURN_ = false;
}

// True when the template file holds the bookmark of the candidate's name. The document's own
// bookmarks cannot tell: the forms of earlier candidates left theirs behind. A template that only
// LibreOffice reads is taken as it is.
bool hatNamensmarke(const QString& datei)
{
    if (wordproc::Document::needsConversion(datei))
        return true;
    const std::unique_ptr<wordproc::Document> doc = wordproc::Document::open(datei);
    return !doc || doc->hasBookmark(kNamensmarke);
}

// The closing line of a run's "Fertig" box: where the file lies, and that it is opened next
// when a program for it is set up (no promise that one is).
QString gespeichertUnter(const QString& datei)
{
    return QStringLiteral("Gespeichert unter:") + CRLF + QDir::toNativeSeparators(datei) + CRLF +
           CRLF +
           QStringLiteral("Nach OK wird die Datei mit dem dafür eingerichteten Programm "
                          "geöffnet, falls eines eingerichtet ist.");
}

QString zahlText(double v)
{
    QString s = QString::number(v, 'f', 2);
    while (s.contains(QLatin1Char('.')) &&
           (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}
} // namespace

DruckFenster::~DruckFenster() = default;

void DruckFenster::formularUnvollstaendig(const QString&) {}

Laufeinstellungen laufEinstellungen(Context& kontext)
{
    const edk::Settings& s = kontext.run().settings();
    Laufeinstellungen e;
    e.datenpfad = tables::dataPath(kontext.run());
    e.tempPfad = kontext.run().tempFolder();
    e.beruf = s.Beruf;
    e.berufe = kontext.run().runTables().BERUFSLISTE;
    e.officeDocx = kontext.einstellungen().Office_DOCX;
    e.schutzPasswort = DOKUMENTPASSWORT(kontext.run());
    return e;
}

bool DruckFenster::TEXTMARKE(const Werteliste& werte)
{
    return OWORD_ && certdesk::TEXTMARKE(*OWORD_, werte);
}

edk::Textzeilen DruckFenster::holeGruppe(const QString& zeitraum, const QString& beruf,
                                         const QString& vo)
{
    edk::Tabellenadapter db(context(), widget());
    edk::GruppenAbfrage a;
    a.alle = true;
    a.gruppe = QStringLiteral("1");
    a.zeitraum = zeitraum;
    a.teil2 = true;
    a.beruf = beruf;
    a.vo = vo;
    bool abbruch = false;
    edk::Textzeilen t = edk::HOLEGRUPPE(context(), db, edk::gradingSettings(context()), abbruch, a);
    cancel.requestIf(abbruch);
    return t;
}

QString DruckFenster::wichtungsvergleich(tables::Db& satz, const std::vector<double>& gewichte)
{
    return edk::WICHTUNGSVERGLEICH(gewichte, Kandidatensatz(satz), 4);
}

edk::Ergebnismatrix DruckFenster::ausgabematrix(tables::Db& satz, bool teil2,
                                                const QString& zeitraum)
{
    edk::Tabellenadapter adapter(context(), widget());
    bool abbruch = false;
    edk::Ergebnismatrix m = edk::AUSGABEMATRIX(context(), Kandidatensatz(satz), teil2, zeitraum,
                                               adapter, edk::gradingSettings(context()), abbruch);
    cancel.requestIf(abbruch);
    return m;
}

QString freierName(const QString& folder, const QString& stem, const QString& ext)
{
    QString name = folder + stem + ext;
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = folder + stem + QStringLiteral("_%1").arg(i) + ext;
    return name;
}

std::unique_ptr<VBA_WORD> OPENWORD(edk::RunContext& context, QWidget* owner,
                                   const QString& startDokument)
{
    QString start = startDokument;
    bool neu = start.isEmpty();
    if (!neu && !QFileInfo(start).isFile()) {
        if (!context.ui().askYesNo(owner, QStringLiteral("Microsoft-Word"),
                                   QStringLiteral("die Datei") + CRLF + start + CRLF +
                                       QStringLiteral("konnte nicht gefunden werden.") + CRLF +
                                       CRLF +
                                       QStringLiteral("Soll diese Datei neu angelegt werden ?"),
                                   ui::Reply::Yes))
            return nullptr;
        start.clear();
        neu = true;
    }
    auto word = std::make_unique<VBA_WORD>(context, owner, true);
    word->setFENSTERFORMAT(2);
    if (word->DOCCOUNT() > 0) {
        // A session of this layer never holds documents of the user; kept for a layer that does.
        if (context.ui().askYesNo(
                owner, QStringLiteral("Microsoft-Word ist bereits aktiv !"),
                QStringLiteral("Es ist sinnvoll WORD bzw. alle geöffneten Dokumente") + CRLF +
                    QStringLiteral(" vor der weiteren Bearbeitung zu speichern und zu "
                                   "schließen.") +
                    CRLF + CRLF +
                    QStringLiteral("Soll Winword jetzt geschlossen und neu gestartet "
                                   "werden ?"),
                ui::Reply::No)) {
            word->DOKUMENTALLESCHLIESSEN();
            word->QUIT_();
            context.ui().processEvents();
            word = std::make_unique<VBA_WORD>(context, owner, true);
        }
    }
    const bool ok = neu ? word->DOKUMENTNEU(QString()) : word->DOKUMENTOEFFNEN(start);
    if (!ok)
        return nullptr;
    return word;
}

namespace
{

// The print run as a class with one method per step: the checks and the output opened before
// the first candidate, one candidate after another (weights, template, form or table rows),
// then the document protected, saved under its final name and shown. A step that returns false
// has ended the run; what it already wrote is given up by the step itself.
class Formularlauf
{
  public:
    Formularlauf(DruckFenster& w, const Laufeinstellungen& e)
        : context_(w.context()), w_(w), e_(e), owner_(w.widget()), art_(w.formularArt()),
          wort_(art_ == FormularArt::Niederschrift || art_ == FormularArt::Zeugnis),
          zeugnis_(art_ == FormularArt::Zeugnis),
          tempOrdner_(e.datenpfad + QStringLiteral("Temp/")), tabelle_(context_, owner_)
    {
    }

    void lauf();

  private:
    enum class Weiter { Naechster, Abbrechen, Ende }; // after one candidate

    bool wordOeffnen();       // office check, template pre-check, Temp folder, the document
    bool tabelleAnlegen();    // the CSV or escape table file
    bool kandidatenDrucken(); // false: a candidate's step ended the run
    Weiter kandidat(int i);
    bool wichtungenPruefen(); // false: the candidate is left out (no group definition)
    bool formularEinfuegen(bool& vollstaendig); // template of the candidate into the document
    bool formularSchreiben();                   // the form or the table rows of the candidate
    void abschliessen();
    void dokumentSpeichern();

    edk::RunContext& context_;
    DruckFenster& w_;
    const Laufeinstellungen& e_;
    QWidget* owner_;
    const FormularArt art_;
    const bool wort_;
    const bool zeugnis_;
    VorlagenAnfrage anfrage_;
    const QString tempOrdner_;
    std::unique_ptr<tables::Db> pruefung_; // the run's own candidate table
    Ergebnistabelle tabelle_;              // the CSV or escape table
    int druckbar_ = 0;
    int erstellt_ = 0;
    bool ausgegeben_ = false; // the document was saved, or the table file is handed over
    QString artWort_;
    bool fehler_ = false;
    QString ort_;
    QString vorlage_;
    QString arbeitsname_; // the document's working name in "Temp/"; empty until the first form
    QStringList arbeitsdateien_; // working files this run wrote
    QString feldPP_, feldGrp_, gruppe_;
    QStringList ohneNamen_;   // candidates whose form lacks the bookmark of the name
    QStringList ausgelassen_; // candidates left out of a table for a stored control character
    QHash<QString, bool> namensmarke_; // per template file: it has the bookmark of the name
};

void Formularlauf::lauf()
{
    w_.fortschritt(0, QString());
    w_.LGP_ = w_.teil2Angekreuzt();
    if (edk::Tabellenadapter weights(w_.context(), owner_); !edk::PRUEFWICHTUNG(
            w_.context(), owner_, weights, w_.zeitraum(), edk::Wichtungsumfang::teil(w_.LGP_)))
        return;
    anfrage_ = VorlagenAnfrage{e_.datenpfad, e_.beruf, e_.berufe, w_.LGP_, false};
    if (wort_ ? !wordOeffnen() : !tabelleAnlegen())
        return;
    pruefung_ = openOwn(context_, QStringLiteral("PRUEFUNG"));
    if (!pruefung_) {
        // Nothing was made: the empty document is discarded.
        if (w_.OWORD_)
            w_.OWORD_->QUIT_();
        return;
    }
    if (kandidatenDrucken())
        abschliessen();
    schliesse(pruefung_);
    // The count beside "gedruckt" ends at the forms or table blocks that reached the output the
    // user gets: 0, with the bar back at its start, when none did.
    w_.fortschritt(ausgegeben_ ? 100 : 0, QString::number(ausgegeben_ ? erstellt_ : 0));
}

bool Formularlauf::wordOeffnen()
{
    if (!ISOFFICE(context_, owner_, e_.officeDocx))
        return false;
    // The pre-check only has to show that a template of the chosen form exists before
    // anything starts: for certificates it asks for the certificate of a passed candidate
    // (kind 2); a failed candidate's template is looked up when that candidate comes.
    anfrage_.bestanden = true;
    if (VORLAGEN(context_, owner_, anfrage_, zeugnis_).isEmpty())
        return false;
    if (!edk::ordnerAnlegen(tempOrdner_)) {
        context_.ui().error(owner_, QStringLiteral("Fehler"),
                            QStringLiteral("Der Ordner kann nicht angelegt werden:") + CRLF +
                                tempOrdner_);
        return false;
    }
    w_.OWORD_ =
        OPENWORD(context_, owner_, startDokument(e_.datenpfad, w_.druckVorlage(), e_.officeDocx));
    if (!w_.OWORD_)
        return false;
    VBA_WORD& o = *w_.OWORD_;
    o.setSAVEFORMAT(e_.officeDocx ? QStringLiteral("DOCX") : QStringLiteral("DOC"));
    o.setFONTNAME(QStringLiteral("Arial"));
    o.setFONTSIZE(10);
    o.setSEITENRANDOBEN(1.0);
    o.setSEITENRANDUNTEN(1.0);
    o.setSEITENRANDLINKS(1.5);
    o.setSEITENRANDRECHTS(1.0);
    o.setDEFAULTTABSTOP(4.0);
    o.ABSATZ();
    return true;
}

bool Formularlauf::tabelleAnlegen()
{
    // The table is a result of the board, kept where its documents are kept: in the data
    // path's folder of the period (made when missing), never in the temp path that is cleared.
    const QString ordner = ergebnisOrdner(e_.datenpfad, w_.zeitraum());
    if (!edk::ordnerAnlegen(ordner)) {
        context_.ui().error(owner_, QStringLiteral("Fehler"),
                            QStringLiteral("Der Ordner für die Ergebnistabelle kann nicht angelegt "
                                           "werden:") +
                                CRLF + QDir::toNativeSeparators(ordner));
        return false;
    }
    return tabelle_.anlegen(ordner);
}

bool Formularlauf::kandidatenDrucken()
{
    w_.cancel.reset();
    ort_ = w_.ortUndDatum() ? w_.ortText() + QStringLiteral(", ") +
                                  w_.pruefungsTag().toString(QStringLiteral("dd.MM.yyyy"))
                            : QStringLiteral("    ");
    w_.LTURN_ = true;
    feldPP_ = w_.LGP_ ? QStringLiteral("PP_G") : QStringLiteral("PP");
    feldGrp_ = w_.LGP_ ? QStringLiteral("PGRP_G") : QStringLiteral("PGRP");
    gruppe_ = w_.gruppenFeld().trimmed();
    const int zeilen = static_cast<int>(w_.liste().size());
    for (int i = 0; i < zeilen; ++i) {
        const Weiter weiter = kandidat(i);
        if (weiter == Weiter::Abbrechen)
            break;
        if (weiter == Weiter::Ende)
            return false;
    }
    return true;
}

Formularlauf::Weiter Formularlauf::kandidat(int i)
{
    tables::Db& db = *pruefung_;
    const Zeilen& liste = w_.liste();
    const int zeilen = static_cast<int>(liste.size());
    const auto satz = static_cast<uint32_t>(liste[static_cast<size_t>(i)].satz);
    if (!db.goTo(satz)) {
        // A candidate that cannot be read is no candidate without points: the run ends, and
        // what it made so far (the document, the table file) is given up, not handed over
        // without that candidate.
        const QString warum = tables::satzNichtLesbarText(db, satz);
        if (wort_) {
            abbrechenOhneMeldung(w_, pruefung_, arbeitsdateien_);
        } else {
            tabelle_.aufgeben();
            schliesse(pruefung_);
            w_.LTURN_ = false;
        }
        tables::ordnungFehltMelden(context_, owner_, warum,
                                   wort_ ? tables::druckNichtErstellt()
                                         : tables::dateiNichtErstellt());
        return Weiter::Ende;
    }
    context_.ui().processEvents();
    if (w_.nurAusgewaehlte()) {
        if (!w_.zeileAusgewaehlt(i))
            return Weiter::Naechster;
    } else if (!gruppe_.isEmpty() && gruppe_.toInt() != db.str(feldGrp_).trimmed().toInt()) {
        return Weiter::Naechster;
    }
    if (w_.cancel.requested())
        return Weiter::Abbrechen;
    const double punkte =
        db.str(feldPP_).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    if (db.deleted() || !(punkte > 0)) {
        context_.ui().information(owner_, QStringLiteral("Formulardruck"),
                                  db.str(QStringLiteral("NAME")).trimmed() + CRLF +
                                      QStringLiteral("kein Formulardruck möglich, Punktesumme = ") +
                                      zahlText(punkte));
        fehler_ = true;
        return Weiter::Naechster;
    }
    // The certificate, the minutes and the CSV table of Teil 2 state the whole examination's
    // result: without a result of Teil 1 there is none, so the candidate is named and left out
    // and the run goes on with the others. The escape table hands over the examiners' points
    // only and is made as before.
    if (const edk::DbSatz satz(db);
        w_.LGP_ && art_ != FormularArt::TabelleEscape && !teil1Ergebnis(satz)) {
        const QString gruppen = teil1GruppenOhnePunkteText(satz);
        context_.ui().information(owner_, QStringLiteral("Formulardruck"),
                                  db.str(QStringLiteral("NAME")).trimmed() + CRLF +
                                      QStringLiteral("kein Formulardruck möglich, Teil 1 hat kein "
                                                     "Ergebnis.") +
                                      CRLF + (gruppen.isEmpty() ? QString() : gruppen + CRLF) +
                                      ohneTeil1KeinGesamtergebnis());
        fehler_ = true;
        return Weiter::Naechster;
    }
    ++druckbar_;
    if (w_.LGP_ && !wichtungenPruefen())
        return Weiter::Naechster;
    // Passed as the result list decides it: from the stored parts, never from the flag OK.
    w_.LBESTANDEN_ = w_.LGP_ && gespeichertBestanden(edk::DbSatz(db));

    bool vollstaendig = true;
    if (wort_ && !formularEinfuegen(vollstaendig))
        return Weiter::Ende;
    // A form without the bookmark of the name stays empty and counts as failed (named once, in
    // the box at the end): values written now would land at the bookmarks an earlier
    // candidate's form left in the document.
    if (vollstaendig) {
        if (!formularSchreiben())
            return Weiter::Ende;
        if (wort_ && w_.TEXTMARKE({{QStringLiteral("ORT"), ort_}}))
            w_.formularUnvollstaendig(db.str(QStringLiteral("NAME")).trimmed());
    }
    // The bar in one step, so that more than 100 rows still move it.
    w_.fortschritt((i + 1) * 100 / zeilen, QString::number(druckbar_));
    context_.ui().processEvents();
    return Weiter::Naechster;
}

bool Formularlauf::wichtungenPruefen()
{
    tables::Db& db = *pruefung_;
    const edk::Textzeilen def =
        w_.holeGruppe(db.str(QStringLiteral("JAHR_G")).trimmed(), db.str(QStringLiteral("BERUF")),
                      db.str(QStringLiteral("VERSION")).trimmed());
    if (def.size() < 31) {
        context_.ui().information(owner_, QStringLiteral("Fehler"),
                                  db.str(QStringLiteral("NAME")).trimmed() + CRLF +
                                      QStringLiteral("die Gruppendefinitionsdatei fehlt für den "
                                                     "Zeitraum der Prüfung."));
        return false;
    }
    const bool befreit = db.str(QStringLiteral("G4_G")).startsWith(QLatin1Char('F'));
    std::vector<double> gewichte;
    for (int r : {28, 29, 30, 31})
        gewichte.push_back(std::round(edk::zellwert(def, r, 3) * 10000.0) / 10000.0);
    if (befreit)
        gewichte[3] = 0;
    const QString diff = w_.wichtungsvergleich(db, gewichte);
    if (!diff.isEmpty())
        context_.ui().information(
            owner_, QStringLiteral("Fehler im Wichtungsvergleich"),
            db.str(QStringLiteral("NAME")).trimmed() + CRLF +
                QStringLiteral("Die Werte der Wichtungen stimmen nicht. "
                               "Vermutlich wurde die Verordnung für diesen "
                               "Prüfling umgeschaltet.") +
                CRLF + QStringLiteral("Rechnen und speichern Sie im T2-Dialog neu.") + CRLF + diff);
    return true;
}

bool Formularlauf::formularEinfuegen(bool& vollstaendig)
{
    tables::Db& db = *pruefung_;
    VBA_WORD& o = *w_.OWORD_;
    anfrage_.bestanden = w_.LBESTANDEN_;
    vorlage_ = VORLAGEN(context_, owner_, anfrage_, zeugnis_);
    if (vorlage_.isEmpty()) {
        abbrechenOhneMeldung(w_, pruefung_, arbeitsdateien_);
        return false;
    }
    arbeitsname_ = tempOrdner_ + edk::DELEXPRESSION(vorlage_) +
                   (e_.officeDocx ? QStringLiteral(".DOCX") : QStringLiteral(".DOC"));
    // An existing working file is left as it is (the save refuses it).
    if (o.SAVEAS(arbeitsname_))
        arbeitsdateien_ << arbeitsname_;
    else if (!QFileInfo::exists(arbeitsname_)) {
        context_.ui().error(owner_, QStringLiteral("Datei-Speichern"),
                            QStringLiteral("Das Dokument konnte nicht gespeichert werden.") + CRLF +
                                o.lastError());
        abbrechenOhneMeldung(w_, pruefung_, arbeitsdateien_);
        return false;
    }
    if (druckbar_ > 1) {
        o.TEXTMARKEGEHE(QStringLiteral("TAB"));
        o.TYPETEXT(QString(QChar(12)));
        context_.ui().processEvents();
    }
    const QString datei = formularDatei(e_.datenpfad, vorlage_);
    if (datei.isEmpty() || !o.INSERTFILE(datei)) {
        context_.ui().error(owner_, QStringLiteral("Fehler"),
                            QStringLiteral("Kann die Dokumentenvorlage ") + CRLF + vorlage_ + CRLF +
                                QStringLiteral("nicht einfügen. Abbruch!") +
                                (o.lastError().isEmpty() ? QString() : CRLF + o.lastError()));
        abbrechenOhneMeldung(w_, pruefung_, arbeitsdateien_);
        return false;
    }
    context_.ui().processEvents();
    // A form without the candidate's name would be handed out blank: it counts as failed.
    if (!namensmarke_.contains(datei))
        namensmarke_.insert(datei, hatNamensmarke(datei));
    vollstaendig = namensmarke_.value(datei);
    if (!vollstaendig)
        ohneNamen_ << db.str(QStringLiteral("NAME")).trimmed();
    o.TEXTMARKESETZ(QStringLiteral("TAB"));
    return true;
}

bool Formularlauf::formularSchreiben()
{
    tables::Db& db = *pruefung_;
    if (art_ == FormularArt::Niederschrift) {
        artWort_ = QStringLiteral("Niederschrift/en");
        w_.DRUCK_NIEDERSCHRIFT(db);
        ++erstellt_;
    } else if (art_ == FormularArt::Zeugnis) {
        artWort_ = QStringLiteral("Zeugniss/e");
        w_.DRUCK_ZEUGNIS(db);
        ++erstellt_;
    } else {
        CsvKandidat k{db.str(QStringLiteral("AVNR")), db.str(QStringLiteral("NAME")),
                      db.str(w_.LGP_ ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR")),
                      db.str(QStringLiteral("WH"))};
        // A stored text with a control character never goes into the table: named instead.
        if (const QString b = tables::ausgabeBefunde({{QStringLiteral("AVNR"), k.avnr},
                                                      {QStringLiteral("NAME"), k.name},
                                                      {QStringLiteral("WH"), k.wh}});
            !b.isEmpty()) {
            ausgelassen_ << gezeigterWert(k.name.trimmed()) + QStringLiteral(": ") + b;
            return true;
        }
        bool ok = true;
        if (art_ == FormularArt::TabelleCsv) {
            const edk::Ergebnismatrix m = w_.ausgabematrix(db, w_.LGP_, w_.zeitraum());
            ok = tabelle_.schreiben(csvBlock(k, m));
            if (ok)
                ++erstellt_;
        } else {
            ok = tabelle_.schreiben(escapeKopf(k));
            if (ok) {
                ++erstellt_;
                const edk::Ergebnismatrix m = w_.ausgabematrix(db, w_.LGP_, w_.zeitraum());
                for (const QString& line : escapeZeilen(m, w_.LGP_))
                    if (!(ok = tabelle_.schreiben(line)))
                        break;
            }
        }
        if (!ok) { // the write's own box named the file and why
            schliesse(pruefung_);
            w_.LTURN_ = false;
            return false;
        }
    }
    return true;
}

// The document under its final name (a free suffix when that name is taken), the summary and
// the document shown; a failed save gives the working files up.
void Formularlauf::dokumentSpeichern()
{
    VBA_WORD& o = *w_.OWORD_;
    const QString ext = e_.officeDocx ? QStringLiteral(".DOCX") : QStringLiteral(".DOC");
    const QString basis = edk::DELEXPRESSION(edk::FILENAME(arbeitsname_));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString endname = tempOrdner_ + basis + QLatin1Char('_') + stamp + ext;
    bool gespeichert = o.SAVEAS(endname);
    if (!gespeichert && QFileInfo::exists(endname)) {
        o.setFENSTERFORMAT(2);
        const QString name = o.DOKUMENTNAME(false);
        context_.ui().information(
            owner_, QStringLiteral("Datei-Speichern"),
            QStringLiteral("ACHTUNG ! Die Datei konnte nicht von dem generierten "
                           "Namen") +
                CRLF + name + CRLF + QStringLiteral(" in") + CRLF + edk::FILENAME(endname) + CRLF +
                QStringLiteral("umbenannt und gespeichert werden,") + CRLF +
                QStringLiteral("da diese bereits vorhanden ist.") + CRLF +
                QStringLiteral("Die Datei wird jetzt unter einem anderen Namen "
                               "gespeichert."));
        // The second name: a free suffix, so it cannot be taken as well.
        endname = freierName(tempOrdner_, basis + QLatin1Char('_') + stamp, ext);
        gespeichert = o.SAVEAS(endname);
    }
    if (!gespeichert) {
        context_.ui().error(owner_, QStringLiteral("Datei-Speichern"),
                            QStringLiteral("Das Dokument konnte nicht gespeichert werden:") + CRLF +
                                edk::FILENAME(endname) + CRLF + o.lastError());
        abbrechenOhneMeldung(w_, pruefung_, arbeitsdateien_);
    } else {
        context_.ui().information(nullptr, QStringLiteral("Fertig"),
                                  QStringLiteral("Druckvorgang mit ") + QString::number(druckbar_) +
                                      QStringLiteral(" Prüflingen ausgeführt") + CRLF +
                                      QStringLiteral("Davon konnten ") +
                                      QString::number(erstellt_) + QLatin1Char(' ') + artWort_ +
                                      QStringLiteral(" erstellt werden.") + CRLF +
                                      QString::number(druckbar_ - erstellt_) +
                                      QStringLiteral(" Datensätze sind fehlerhaft.") + CRLF + CRLF +
                                      gespeichertUnter(endname));
        o.setFENSTERFORMAT(0);
        // The document now lives under its final name: the working copies are done with.
        for (const QString& f : arbeitsdateien_)
            if (f != endname)
                QFile::remove(f);
        arbeitsdateien_.clear();
        ausgegeben_ = true;
        w_.oeffne(endname);
    }
}

void Formularlauf::abschliessen()
{
    w_.LTURN_ = false;
    if (w_.nurAusgewaehlte() && w_.anzahlAusgewaehlt() == 1 && fehler_)
        w_.cancel.request();
    if (wort_) {
        VBA_WORD& o = *w_.OWORD_;
        o.ALLESMARKIEREN();
        o.setFONTNAME(QStringLiteral("Arial"));
        o.DOKUMENTSCHUETZEN(e_.schutzPasswort);
        o.HOMEKEY();
    }
    schliesse(pruefung_);

    if (wort_ && !ohneNamen_.isEmpty() && !w_.cancel.requested()) {
        const QString kopf = QStringLiteral("Der Vorlage fehlt die Textmarke \"") + kNamensmarke +
                             QStringLiteral("\" für den Namen des Prüflings. Diese Formulare "
                                            "sind leer geblieben und zählen als fehlerhaft:");
        context_.ui().error(
            owner_, QStringLiteral("Formulardruck"),
            kopf + CRLF +
                kastenListe(context_, owner_, QStringLiteral("Formulardruck"), kopf, ohneNamen_));
        if (erstellt_ == 0) {
            // Nothing but blank forms: no document is kept and no success is reported.
            abbrechenOhneMeldung(w_, pruefung_, arbeitsdateien_);
            w_.cancel.reset();
            return;
        }
    }

    if (!ausgelassen_.isEmpty())
        context_.ui().information(
            owner_, QStringLiteral("Formulardruck"),
            QStringLiteral("Diese Prüflinge wurden nicht in die Tabelle geschrieben, ein "
                           "gespeicherter Wert enthält ein Steuerzeichen (bitte im Prüfling "
                           "korrigieren):") +
                CRLF + ausgelassen_.join(CRLF));

    if (w_.cancel.requested()) {
        if (wort_)
            abbrechenOhneMeldung(w_, pruefung_, arbeitsdateien_);
        context_.ui().information(nullptr, QStringLiteral("Abbruch"),
                                  QStringLiteral("Druckvorgang abgebrochen"));
    } else if (wort_) {
        dokumentSpeichern();
    } else if (const QString tabelle = tabelle_.fertig(); !tabelle.isEmpty()) {
        ausgegeben_ = true;
        // Where the table lies is said before it is opened: where no program opens it, the
        // user still finds it. (A run without candidates only opens its empty table.)
        if (druckbar_ > 0)
            context_.ui().information(nullptr, QStringLiteral("Fertig"),
                                      QStringLiteral("Druckvorgang mit ") +
                                          QString::number(druckbar_) +
                                          QStringLiteral(" Prüflingen ausgeführt.") + CRLF + CRLF +
                                          gespeichertUnter(tabelle));
        w_.oeffne(tabelle);
    }
    w_.cancel.reset();
}

} // namespace

void FORMULARDRUCK(DruckFenster& w, const Laufeinstellungen& e)
{
    Formularlauf(w, e).lauf();
}

} // namespace edk::certdesk
