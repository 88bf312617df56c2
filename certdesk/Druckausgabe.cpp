#include "certdesk/Druckausgabe.h"

#include "certdesk/Druckausgabe_CSV.h"
#include "certdesk/Einstellungen_Druck.h"
#include "certdesk/Kandidatensatz.h"
#include "certdesk/Tabellen_Druck.h"
#include "certdesk/Vorlagen_Suche.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Berufe.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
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

tables::Db* pruefung() { return tables::SERVER_PRUEFUNG.get(); }

void schliessePruefung()
{
    if (tables::SERVER_PRUEFUNG)
        tables::SERVER_PRUEFUNG->close();
}

// Ends a word run at once: table closed, documents discarded, the working files this run
// made removed, run no longer active.
void abbrechenOhneMeldung(DruckFenster& w, const QStringList& arbeitsdateien)
{
    schliessePruefung();
    if (w._OWORD)
        w._OWORD->_QUIT();
    for (const QString& f : arbeitsdateien)
        QFile::remove(f);
    w._LTURN = false;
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

QString zahlText(double v)
{
    QString s = QString::number(v, 'f', 2);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}
} // namespace

DruckFenster::~DruckFenster() = default;

void DruckFenster::formularUnvollstaendig(const QString&) {}

Laufeinstellungen laufEinstellungen()
{
    const edk::Settings& s = edk::settings();
    Laufeinstellungen e;
    e.datenpfad = tables::dataPath();
    e.tempPfad = edk::TEMPPFAD;
    e.beruf = s.Beruf;
    e.berufe = tables::BERUFSLISTE;
    e.officeDocx = einstellungen().Office_DOCX;
    e.schutzPasswort = DOKUMENTPASSWORT();
    return e;
}

bool DruckFenster::TEXTMARKE(const Werteliste& werte)
{
    return _OWORD && certdesk::TEXTMARKE(*_OWORD, werte);
}

edk::Textzeilen DruckFenster::holeGruppe(const QString& zeitraum, const QString& beruf,
                                         const QString& vo)
{
    edk::Tabellenadapter db(widget());
    edk::GruppenAbfrage a;
    a.alle = true;
    a.gruppe = QStringLiteral("1");
    a.zeitraum = zeitraum;
    a.teil2 = true;
    a.beruf = beruf;
    a.vo = vo;
    bool abbruch = false;
    edk::Textzeilen t = edk::HOLEGRUPPE(db, edk::gradingSettings(), abbruch, a);
    if (abbruch)
        edk::ABBRUCH_ANGEFORDERT = true;
    return t;
}

QString DruckFenster::wichtungsvergleich(const std::vector<double>& gewichte)
{
    tables::Db* db = pruefung();
    return db ? edk::WICHTUNGSVERGLEICH(gewichte, DbSatz(*db), 4) : QString();
}

edk::Ergebnismatrix DruckFenster::ausgabematrix(bool teil2, const QString& zeitraum)
{
    tables::Db* db = pruefung();
    if (!db)
        return {};
    edk::Tabellenadapter adapter(widget());
    bool abbruch = false;
    edk::Ergebnismatrix m = edk::AUSGABEMATRIX(DbSatz(*db), teil2, zeitraum, adapter,
                                               edk::gradingSettings(), abbruch);
    if (abbruch)
        edk::ABBRUCH_ANGEFORDERT = true;
    return m;
}

QString freierName(const QString& folder, const QString& stem, const QString& ext)
{
    QString name = folder + stem + ext;
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = folder + stem + QStringLiteral("_%1").arg(i) + ext;
    return name;
}

std::unique_ptr<VBA_WORD> OPENWORD(QWidget* owner, const QString& startDokument)
{
    QString start = startDokument;
    bool neu = start.isEmpty();
    if (!neu && !QFileInfo(start).isFile()) {
        if (!ui::askYesNo(owner, QStringLiteral("Microsoft-Word"),
                          QStringLiteral("die Datei") + CRLF + start + CRLF
                              + QStringLiteral("konnte nicht gefunden werden.") + CRLF + CRLF
                              + QStringLiteral("Soll diese Datei neu angelegt werden ?")))
            return nullptr;
        start.clear();
        neu = true;
    }
    auto word = std::make_unique<VBA_WORD>(owner, true);
    word->setFENSTERFORMAT(2);
    if (word->DOCCOUNT() > 0) {
        // A session of this layer never holds documents of the user; kept for a layer that does.
        if (ui::askYesNo(owner, QStringLiteral("Microsoft-Word ist bereits aktiv !"),
                         QStringLiteral("Es ist sinnvoll WORD bzw. alle geöffneten Dokumente") + CRLF
                             + QStringLiteral(" vor der weiteren Bearbeitung zu speichern und zu "
                                              "schließen.")
                             + CRLF + CRLF
                             + QStringLiteral("Soll Winword jetzt geschlossen und neu gestartet "
                                              "werden ?"))) {
            word->DOKUMENTALLESCHLIESSEN();
            word->_QUIT();
            ui::current().processEvents();
            word = std::make_unique<VBA_WORD>(owner, true);
        }
    }
    const bool ok = neu ? word->DOKUMENTNEU(QString()) : word->DOKUMENTOEFFNEN(start);
    if (!ok)
        return nullptr;
    return word;
}

void FORMULARDRUCK(DruckFenster& w, const Laufeinstellungen& e)
{
    QWidget* owner = w.widget();
    w.fortschritt(0, QString());
    w._LGP = w.teil2Angekreuzt();
    if (edk::Tabellenadapter weights(owner); !edk::PRUEFWICHTUNG(
            owner, weights, w.zeitraum(), edk::Wichtungsumfang::teil(w._LGP)))
        return;
    const FormularArt art = w.formularArt();
    const bool wort = art == FormularArt::Niederschrift || art == FormularArt::Zeugnis;
    const bool zeugnis = art == FormularArt::Zeugnis;
    VorlagenAnfrage anfrage{e.datenpfad, e.beruf, e.berufe, w._LGP, false};
    const QString tempOrdner = e.datenpfad + QStringLiteral("Temp/");

    if (wort) {
        if (!ISOFFICE(owner, e.officeDocx))
            return;
        // The pre-check only has to show that a template of the chosen form exists before
        // anything starts: for certificates it asks for the certificate of a passed candidate
        // (kind 2); a failed candidate's template is looked up when that candidate comes.
        anfrage.bestanden = true;
        if (VORLAGEN(owner, anfrage, zeugnis).isEmpty())
            return;
        if (!QDir().mkpath(tempOrdner)) {
            ui::error(owner, QStringLiteral("Fehler"),
                      QStringLiteral("Der Ordner kann nicht angelegt werden:") + CRLF + tempOrdner);
            return;
        }
        w._OWORD = OPENWORD(owner, startDokument(e.datenpfad, w.druckVorlage(), e.officeDocx));
        if (!w._OWORD)
            return;
        VBA_WORD& o = *w._OWORD;
        o.setSAVEFORMAT(e.officeDocx ? QStringLiteral("DOCX") : QStringLiteral("DOC"));
        o.setFONTNAME(QStringLiteral("Arial"));
        o.setFONTSIZE(10);
        o.setSEITENRANDOBEN(1.0);
        o.setSEITENRANDUNTEN(1.0);
        o.setSEITENRANDLINKS(1.5);
        o.setSEITENRANDRECHTS(1.0);
        o.setDEFAULTTABSTOP(4.0);
        o.ABSATZ();
    }

    QString tabelle;
    if (!wort) {
        // Without a temp path the table goes where the documents go.
        const QString ordner = e.tempPfad.isEmpty() ? tempOrdner : e.tempPfad;
        QDir().mkpath(ordner);
        tabelle = csvDateiname(ordner, QDateTime::currentDateTime());
        if (!edk::WRITE_STREAM(owner, QString(), tabelle, true, true)) {
            ui::information(owner, QStringLiteral("Fehler"),
                            QStringLiteral("Kann Protokolldatei nicht erzeugen !"));
            return;
        }
    }

    if (!OPENDB(QStringLiteral("PRUEFUNG"))) {
        // Nothing was made: the empty document is discarded.
        if (w._OWORD)
            w._OWORD->_QUIT();
        return;
    }
    tables::Db& db = *pruefung();

    edk::ABBRUCH_ANGEFORDERT = false;
    int druckbar = 0;
    int erstellt = 0;
    QString artWort;
    bool fehler = false;
    const QString ort = w.ortUndDatum()
        ? w.ortText() + QStringLiteral(", ") + w.pruefungsTag().toString(QStringLiteral("dd.MM.yyyy"))
        : QStringLiteral("    ");
    w._LTURN = true;
    const Zeilen& liste = w.liste();
    const int zeilen = static_cast<int>(liste.size());
    QString vorlage;
    QString arbeitsname;     // the document's working name in "Temp/"; empty until the first form
    QStringList arbeitsdateien; // working files this run wrote
    const QString feldPP = w._LGP ? QStringLiteral("PP_G") : QStringLiteral("PP");
    const QString feldGrp = w._LGP ? QStringLiteral("PGRP_G") : QStringLiteral("PGRP");
    const QString gruppe = w.gruppenFeld().trimmed();
    QStringList ohneNamen; // candidates whose form lacks the bookmark of the name
    QHash<QString, bool> namensmarke; // per template file: it has the bookmark of the name

    for (int i = 0; i < zeilen; ++i) {
        db.goTo(liste[static_cast<size_t>(i)].satz);
        ui::current().processEvents();
        if (w.nurAusgewaehlte()) {
            if (!w.zeileAusgewaehlt(i))
                continue;
        } else if (!gruppe.isEmpty()
                   && gruppe.toInt() != db.str(feldGrp).trimmed().toInt()) {
            continue;
        }
        if (edk::ABBRUCH_ANGEFORDERT)
            break;
        const double punkte = db.str(feldPP).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        if (db.deleted() || !(punkte > 0)) {
            ui::information(owner, QStringLiteral("Formulardruck"),
                            db.str(QStringLiteral("NAME")).trimmed() + CRLF
                                + QStringLiteral("kein Formulardruck möglich, Punktesumme = ")
                                + zahlText(punkte));
            fehler = true;
            continue;
        }
        ++druckbar;

        if (w._LGP) {
            const edk::Textzeilen def =
                w.holeGruppe(db.str(QStringLiteral("JAHR_G")).trimmed(),
                             db.str(QStringLiteral("BERUF")), db.str(QStringLiteral("VERSION")).trimmed());
            if (def.size() < 31) {
                ui::information(owner, QStringLiteral("Fehler"),
                                db.str(QStringLiteral("NAME")).trimmed() + CRLF
                                    + QStringLiteral("die Gruppendefinitionsdatei fehlt für den "
                                                     "Zeitraum der Prüfung."));
                continue;
            }
            const bool befreit = db.str(QStringLiteral("G4_G")).startsWith(QLatin1Char('F'));
            std::vector<double> gewichte;
            for (int r : {28, 29, 30, 31})
                gewichte.push_back(std::round(edk::zellwert(def, r, 3) * 10000.0) / 10000.0);
            if (befreit)
                gewichte[3] = 0;
            const QString diff = w.wichtungsvergleich(gewichte);
            if (!diff.isEmpty())
                ui::information(owner, QStringLiteral("Fehler im Wichtungsvergleich"),
                                db.str(QStringLiteral("NAME")).trimmed() + CRLF
                                    + QStringLiteral("Die Werte der Wichtungen stimmen nicht. "
                                                     "Vermutlich wurde die Verordnung für diesen "
                                                     "Prüfling umgeschaltet.")
                                    + CRLF
                                    + QStringLiteral("Rechnen und speichern Sie im T2-Dialog neu.")
                                    + CRLF + diff);
        }
        w._LBESTANDEN = w._LGP ? db.log(QStringLiteral("OK")) : false;

        bool vollstaendig = true;
        if (wort) {
            VBA_WORD& o = *w._OWORD;
            anfrage.bestanden = w._LBESTANDEN;
            vorlage = VORLAGEN(owner, anfrage, zeugnis);
            if (vorlage.isEmpty()) {
                abbrechenOhneMeldung(w, arbeitsdateien);
                return;
            }
            arbeitsname = tempOrdner + edk::DELEXPRESSION(vorlage)
                + (e.officeDocx ? QStringLiteral(".DOCX") : QStringLiteral(".DOC"));
            // An existing working file is left as it is (the save refuses it).
            if (o.SAVEAS(arbeitsname))
                arbeitsdateien << arbeitsname;
            else if (!QFileInfo::exists(arbeitsname)) {
                ui::error(owner, QStringLiteral("Datei-Speichern"),
                          QStringLiteral("Das Dokument konnte nicht gespeichert werden.") + CRLF
                              + o.lastError());
                abbrechenOhneMeldung(w, arbeitsdateien);
                return;
            }
            if (druckbar > 1) {
                o.TEXTMARKEGEHE(QStringLiteral("TAB"));
                o.TYPETEXT(QString(QChar(12)));
                ui::current().processEvents();
            }
            const QString datei = formularDatei(e.datenpfad, vorlage);
            if (datei.isEmpty() || !o.INSERTFILE(datei)) {
                ui::error(owner, QStringLiteral("Fehler"),
                          QStringLiteral("Kann die Dokumentenvorlage ") + CRLF + vorlage + CRLF
                              + QStringLiteral("nicht einfügen. Abbruch!")
                              + (o.lastError().isEmpty() ? QString() : CRLF + o.lastError()));
                abbrechenOhneMeldung(w, arbeitsdateien);
                return;
            }
            ui::current().processEvents();
            // A form without the candidate's name would be handed out blank: it counts as failed.
            if (!namensmarke.contains(datei))
                namensmarke.insert(datei, hatNamensmarke(datei));
            vollstaendig = namensmarke.value(datei);
            if (!vollstaendig)
                ohneNamen << db.str(QStringLiteral("NAME")).trimmed();
            o.TEXTMARKESETZ(QStringLiteral("TAB"));
        }

        if (art == FormularArt::Niederschrift) {
            artWort = QStringLiteral("Niederschrift/en");
            w.DRUCK_NIEDERSCHRIFT();
            erstellt += vollstaendig ? 1 : 0;
        } else if (art == FormularArt::Zeugnis) {
            artWort = QStringLiteral("Zeugniss/e");
            w.DRUCK_ZEUGNIS();
            erstellt += vollstaendig ? 1 : 0;
        } else {
            CsvKandidat k{db.str(QStringLiteral("AVNR")), db.str(QStringLiteral("NAME")),
                          db.str(w._LGP ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR")),
                          db.str(QStringLiteral("WH"))};
            bool ok = true;
            if (art == FormularArt::TabelleCsv) {
                const edk::Ergebnismatrix m = w.ausgabematrix(w._LGP, w.zeitraum());
                ok = edk::WRITE_STREAM(owner, csvBlock(k, m), tabelle);
                if (ok)
                    ++erstellt;
            } else {
                ok = edk::WRITE_STREAM(owner, escapeKopf(k), tabelle);
                if (ok) {
                    ++erstellt;
                    const edk::Ergebnismatrix m = w.ausgabematrix(w._LGP, w.zeitraum());
                    for (const QString& line : escapeZeilen(m, w._LGP))
                        if (!(ok = edk::WRITE_STREAM(owner, line, tabelle)))
                            break;
                }
            }
            if (!ok) {
                schliessePruefung();
                ui::information(owner, QStringLiteral("Fehler"),
                                QStringLiteral("Kann nicht in die Protokolldatei schreiben !"));
                w._LTURN = false;
                return;
            }
        }
        if (wort && w.TEXTMARKE({{QStringLiteral("ORT"), ort}}))
            w.formularUnvollstaendig(db.str(QStringLiteral("NAME")).trimmed());
        // The bar in one step, so that more than 100 rows still move it.
        w.fortschritt((i + 1) * 100 / zeilen, QString::number(druckbar));
        ui::current().processEvents();
    }

    w._LTURN = false;
    if (w.nurAusgewaehlte() && w.anzahlAusgewaehlt() == 1 && fehler)
        edk::ABBRUCH_ANGEFORDERT = true;
    if (wort) {
        VBA_WORD& o = *w._OWORD;
        o.ALLESMARKIEREN();
        o.setFONTNAME(QStringLiteral("Arial"));
        o.DOKUMENTSCHUETZEN(e.schutzPasswort);
        o.HOMEKEY();
    }
    schliessePruefung();

    if (wort && !ohneNamen.isEmpty() && !edk::ABBRUCH_ANGEFORDERT) {
        ui::error(owner, QStringLiteral("Formulardruck"),
                  QStringLiteral("Der Vorlage fehlt die Textmarke \"") + kNamensmarke
                      + QStringLiteral("\" für den Namen des Prüflings. Diese Formulare sind leer "
                                       "geblieben und zählen als fehlerhaft:")
                      + CRLF + ohneNamen.join(CRLF));
        if (erstellt == 0) {
            // Nothing but blank forms: no document is kept and no success is reported.
            abbrechenOhneMeldung(w, arbeitsdateien);
            edk::ABBRUCH_ANGEFORDERT = false;
            return;
        }
    }

    if (edk::ABBRUCH_ANGEFORDERT) {
        if (wort)
            abbrechenOhneMeldung(w, arbeitsdateien);
        ui::information(nullptr, QStringLiteral("Abbruch"),
                        QStringLiteral("Druckvorgang abgebrochen"));
    } else if (wort) {
        VBA_WORD& o = *w._OWORD;
        const QString ext = e.officeDocx ? QStringLiteral(".DOCX") : QStringLiteral(".DOC");
        const QString basis = edk::DELEXPRESSION(edk::FILENAME(arbeitsname));
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        QString endname = tempOrdner + basis + QLatin1Char('_') + stamp + ext;
        bool gespeichert = o.SAVEAS(endname);
        if (!gespeichert && QFileInfo::exists(endname)) {
            o.setFENSTERFORMAT(2);
            const QString name = o.DOKUMENTNAME(false);
            ui::information(owner, QStringLiteral("Datei-Speichern"),
                            QStringLiteral("ACHTUNG ! Die Datei konnte nicht von dem generierten "
                                           "Namen")
                                + CRLF + name + CRLF + QStringLiteral(" in") + CRLF
                                + edk::FILENAME(endname) + CRLF
                                + QStringLiteral("umbenannt und gespeichert werden,") + CRLF
                                + QStringLiteral("da diese bereits vorhanden ist.") + CRLF
                                + QStringLiteral("Die Datei wird jetzt unter einem anderen Namen "
                                                 "gespeichert."));
            // The second name: a free suffix, so it cannot be taken as well.
            endname = freierName(tempOrdner, basis + QLatin1Char('_') + stamp, ext);
            gespeichert = o.SAVEAS(endname);
        }
        if (!gespeichert) {
            ui::error(owner, QStringLiteral("Datei-Speichern"),
                      QStringLiteral("Das Dokument konnte nicht gespeichert werden:") + CRLF
                          + edk::FILENAME(endname) + CRLF + o.lastError());
            abbrechenOhneMeldung(w, arbeitsdateien);
        } else {
            ui::information(nullptr, QStringLiteral("Fertig"),
                            QStringLiteral("Druckvorgang mit ") + QString::number(druckbar)
                                + QStringLiteral(" Prüflingen ausgeführt") + CRLF
                                + QStringLiteral("Davon konnten ") + QString::number(erstellt)
                                + QLatin1Char(' ') + artWort + QStringLiteral(" erstellt werden.")
                                + CRLF + QString::number(druckbar - erstellt)
                                + QStringLiteral(" Datensätze sind fehlerhaft.") + CRLF + CRLF
                                + QStringLiteral("Wichtig ! Bestätigen Sie erst diesen OK-Button, "
                                                 "bevor Sie mit der Bearbeitung der Druckausgabe "
                                                 "fortschreiten.")
                                + CRLF
                                + QStringLiteral("Es kann sonst zu einem Laufzeitfehler des "
                                                 "Winword-Automation-Servers kommen."));
            o.setFENSTERFORMAT(0);
            w.oeffne(endname);
        }
    } else if (QFileInfo::exists(tabelle)) {
        w.oeffne(tabelle);
    }
    edk::ABBRUCH_ANGEFORDERT = false;
}

} // namespace edk::certdesk
