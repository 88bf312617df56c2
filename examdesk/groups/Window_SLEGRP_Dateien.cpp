// SLEGRP_WND, second part: the table files (names, reading, building, writing), the file
// commands of the window (save, load, the unsaved-changes question, the folder, drops, task
// texts) and printing. The window itself, the hand-over and the task entry are in
// Window_SLEGRP.cpp.
#include "examdesk/groups/Window_SLEGRP.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/ListLayout.h"
#include "common/foundation/print/PrintSettings.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellenschluessel.h"
#include "examdesk/groups/Aufgabentabelle_Druck.h"
#include "examdesk/groups/Services.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"
#include "ui_SLEGRP_WND.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>

namespace edk::groups
{

namespace
{

const QString kTabFilter = QStringLiteral("*.TAB (*.TAB);;Alle Dateien (*.*)");

} // namespace

// ---- table files --------------------------------------------------------------------------------

QString SLEGRP_WND::TABELLENNAME(const QString& kind)
{
    AufgabentabelleErfassung* e = erfassung();
    if (!e || zeilenNummer() == 0)
        return {};
    const QString kurz = kurzZeitraumAusTitel(e->ZEITRAUM());
    const QString ordner = TABPATHCONTROL(context_, kurz);
    if (ordner.isEmpty())
        return {};
    const Textzeilen gruppe = seite_->GRUPPE();
    const QString titel = seite_->seitenTitel();
    const QString ug = zelltext(gruppe, zeilenNummer(), 1);
    // The current name, or the one a table written before umlauts were written out carries.
    const auto pfad = [&](const QString& unterbereich, const QString& endung) {
        return tables::taskTablePath(
            ordner, tabellenDateiname(context_, kurz, e->FENSTER(), titel, unterbereich, endung),
            tabellenDateiname(context_, kurz, e->FENSTER(), titel, unterbereich, endung,
                              tables::Umlaute::Weglassen));
    };
    if (kind == QLatin1String("LEER")) {
        const QString nachUg = pfad(ug, QStringLiteral("LEER"));
        // Masters of the configuration window carry the designation in place of the UG entry.
        const QString nachBezeichnung = pfad(bezeichnung(), QStringLiteral("LEER"));
        return QFileInfo::exists(nachUg) || !QFileInfo::exists(nachBezeichnung) ? nachUg
                                                                                : nachBezeichnung;
    }
    const QStringList p = e->PRUEFUNG();
    return pfad(ug, TABELLENSCHLUESSEL(p.value(0), p.value(6)));
}

bool SLEGRP_WND::TESTNAME()
{
    const QString name = TABELLENNAME(QStringLiteral("NAME"));
    return !name.isEmpty() && QFileInfo::exists(vorhandeneTabelle(name));
}

std::optional<GeleseneTabelle> SLEGRP_WND::TABELLELESEN()
{
    std::optional<GeleseneTabelle> t = groups::TABELLELESEN(context_, this, cDatei_);
    if (t) {
        atexte_ = t->texte;
        ui_->SLE5->setText(QString::number(t->zeilen.size()));
    }
    return t;
}

bool SLEGRP_WND::keinOrdner(const QString& datei, const QString& folge)
{
    if (!QFileInfo(datei).isDir())
        return true;
    // A folder is no table: said as such, not as a file the user may not open.
    context_.ui().information(
        this, QStringLiteral("Hinweis"),
        QStringLiteral("Unter dem Namen der Tabelle") + kCrLf + datei + kCrLf +
            QStringLiteral("liegt ein Ordner, keine Tabellen-Datei.") + kCrLf + folge);
    return false;
}

std::optional<GeleseneTabelle> SLEGRP_WND::ladbar(const QString& datei)
{
    if (!keinOrdner(datei, QStringLiteral("Die Tabelle wurde nicht geladen.")))
        return std::nullopt;
    // A file that cannot be read has been named by the reader's own box.
    std::optional<GeleseneTabelle> t = groups::TABELLELESEN(context_, this, datei);
    if (t && t->zeilen.empty()) {
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("Die Tabelle") + kCrLf + datei + kCrLf +
                                      QStringLiteral("enthält keine Aufgaben und wurde nicht "
                                                     "geladen."));
        t.reset();
    }
    if (t) {
        atexte_ = t->texte;
        ui_->SLE5->setText(QString::number(t->zeilen.size()));
    }
    return t;
}

void SLEGRP_WND::TABELLECREATE(const std::vector<QStringList>* lines)
{
    CREATELISTVIEW();
    const bool geladen = lines && !lines->empty();
    alist_ = geladen ? zeilenAusDatei(*lines, chk(5)->isChecked())
                     : neueTabelle(static_cast<int>(toDouble(ui_->SLE5->text())));
    nItem_ = alist_.empty() ? 0 : 1;
    if (nItem_)
        DATEN2SLE();
    RECHNE();
    if (seite_) {
        ui_->PSHSAVE->setEnabled(true);
        eingabe_.mark();
    }
}

bool SLEGRP_WND::alleDaten(const QString& datei) const
{
    // A master never carries points, whichever name the save dialog was given.
    return chk(5)->isChecked() && !istLeereTabelle(datei);
}

QString SLEGRP_WND::tabellenInhalt(const QString& datei) const
{
    AufgabentabelleErfassung* e = erfassung();
    const bool alle = alleDaten(datei);
    QStringList kopf;
    kopf << jetzt().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    kopf << (e ? e->FENSTER() : QString()) + QLatin1Char(';') + berufsName(context_) +
                QLatin1Char(';') + zeitraumTitel();
    kopf << (seite_ ? seite_->seitenTitel() : QString()) + QStringLiteral(" Zeile ") +
                QString::number(zeilenNummer()) + QStringLiteral(": ") + bezeichnung();
    if (alle && e)
        kopf << QStringList(e->PRUEFUNG().mid(0, 5)).join(QLatin1Char(';'));
    return tabellenText(kopf, alist_, alle);
}

bool SLEGRP_WND::ersetzenErlaubt(const QString& ziel)
{
    if (!keinOrdner(ziel, QStringLiteral("Die Tabelle wurde nicht gespeichert.")))
        return false;
    // A save under the current name also replaces the same table under its former name.
    const QString datei = QFileInfo(ziel).isFile() ? ziel : tables::formerTaskTable(ziel);
    if (datei.isEmpty())
        return true;
    const std::optional<GeleseneTabelle> vorhanden = groups::TABELLELESEN(context_, this, datei);
    if (!vorhanden) {
        // Nobody can tell what the file holds (the reader has said why): it stays as it is.
        context_.ui().information(this, QStringLiteral("Tabelle schreiben"),
                                  QStringLiteral("Die Tabelle wurde nicht gespeichert: die "
                                                 "vorhandene Datei") +
                                      kCrLf + datei + kCrLf +
                                      QStringLiteral("konnte nicht gelesen werden."));
        return false;
    }
    const QString verloren = verlorenBeimErsetzen(
        prueflingsdaten(*vorhanden), prueflingsdaten(tabelleAusText(tabellenInhalt(datei))));
    if (verloren.isEmpty())
        return true;
    const QString warum =
        alleDaten(datei)
            ? QStringLiteral("Die Tabelle im Fenster enthält keine Punkte.")
            : QStringLiteral("\"alle erfassten Daten der Tabelle laden/speichern\" ist nicht "
                             "angehakt: gespeichert würden nur Nummern, Wichtungen und Texte.");
    return context_.ui().askYesNo(
        this, QStringLiteral("Wichtiger Hinweis !"),
        QStringLiteral("Die Datei") + kCrLf + datei + kCrLf + QStringLiteral("enthält ") +
            verloren + QStringLiteral(".") + kCrLf + kCrLf + warum + kCrLf +
            QStringLiteral("Wird sie ersetzt, gehen ") + verloren + QStringLiteral(" verloren.") +
            kCrLf + kCrLf + QStringLiteral("Soll die Datei trotzdem ersetzt werden ?"),
        ui::Reply::No);
}

bool SLEGRP_WND::TABELLESCHREIBEN()
{
    if (!shell::requireRight(context_, this, context_.RECHTESTRING, shell::Right::Capture))
        return false;
    context_.ui().processEvents();
    const bool alle = alleDaten(cDatei_);
    // A failed write is told by the writer's own box, naming the file and why.
    const bool ok = tabelleSchreiben(context_, this, cDatei_, tabellenInhalt(cDatei_));
    // The file of the same table under its former name goes once the new one is on the disk.
    const QString alt = ok ? tables::formerTaskTable(cDatei_) : QString();
    if (!alt.isEmpty() && !tables::retireFormerTaskTable(cDatei_))
        context_.ui().information(this, QStringLiteral("Tabelle schreiben"),
                                  QStringLiteral("Die Datei") + kCrLf + alt + kCrLf +
                                      QStringLiteral("mit dem früheren Namen der Tabelle konnte "
                                                     "nicht entfernt werden !"));
    if (ok)
        context_.ui().information(this, QStringLiteral("Tabelle schreiben"),
                                  QStringLiteral("die Tabelle wurde geschrieben !") +
                                      anderswoHinweis());
    // The window shows the file it was saved to (a table loaded under its former name has just
    // left that name).
    if (ok && !ui_->TXT5->text().isEmpty())
        ui_->TXT5->setText(pfadAnzeige(cDatei_));
    // A save that wrote everything the rows hold ends the unsaved state: with all data, or a
    // table without points. Points left out of the file stay unsaved.
    if (ok && (alle || !hatPunkte(alist_)))
        eingabe_.clear();
    return ok && alle;
}

// ---- file commands
// -------------------------------------------------------------------------------

void SLEGRP_WND::ordnerMerken(const QString& file)
{
    const QString ordner = PFADNAME(file);
    if (ordner == context_.settings().TabPath)
        return;
    context_.settings().TabPath = ordner;
    SAVEREG_EINZELWERT(context_, this, QStringLiteral("HKCU"), QString(), QStringLiteral("TabPath"),
                       ordner, false);
}

QString SLEGRP_WND::anderswoHinweis()
{
    const QString ziel = speicherZiel();
    const auto voll = [](const QString& p) {
        return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
    };
    if (ziel.isEmpty() || voll(ziel) == voll(cDatei_))
        return {};
    // A table written under another name or into another folder is not the one the window
    // loads for this row: said so, with where it lies.
    return kCrLf + kCrLf + QStringLiteral("Sie liegt in") + kCrLf + cDatei_ + kCrLf +
           (hatPunkte(alist_)
                ? QStringLiteral("und nicht unter dem Namen des Prüflings: \"Tabelle des "
                                 "Prüflings laden\" findet sie dort nicht.")
                : QStringLiteral("und nicht als leere Tabelle der Anforderung: \"leere Tabelle "
                                 "laden\" findet sie dort nicht."));
}

QString SLEGRP_WND::speicherZiel()
{
    // A table with points is a candidate's: it goes under the candidate's name, complete or
    // not, never over the master that every other candidate of the sub-area loads.
    return TABELLENNAME(hatPunkte(alist_) ? QStringLiteral("NAME") : QStringLiteral("LEER"));
}

bool SLEGRP_WND::PSHSAVE()
{
    if (!seite_)
        return false;
    const bool band = imWichtungsband(toDouble(ui_->TXT4->text()));
    const QString ziel = speicherZiel();
    if (hatPunkte(alist_)) {
        if (!band)
            context_.ui().information(
                this, QStringLiteral("Wichtiger Hinweis"),
                QStringLiteral("Die Summe der Wichtungen muss im Bereich 99.99 bis 100.009 "
                               "liegen.\r\nDie Tabelle wird unter dem Namen des Prüflings "
                               "gespeichert; übergeben werden können die Werte erst, wenn die "
                               "Summe stimmt."));
    } else {
        if (!band)
            context_.ui().information(
                this, QStringLiteral("Wichtiger Hinweis"),
                QStringLiteral("Die Summe der Wichtungen muss im Bereich 99.99 bis 100.009 "
                               "liegen.\r\nAndernfalls kann die Tabelle nur als temporäre "
                               "LEER-Tabelle gespeichert werden."));
        if (QFileInfo(ziel).isFile() &&
            !context_.ui().askYesNo(
                this, QStringLiteral("Wichtiger Hinweis !"),
                QStringLiteral("Die Tabelle kann erst unter dem Namen des Prüflings "
                               "gespeichert werden, wenn alle Eingabe-Zeilen gefüllt "
                               "sind !\r\nDie leere Master-Tabelle ist bereits "
                               "vorhanden !\r\n\r\nSoll die leere Datei erneut "
                               "gespeichert werden ?"),
                ui::Reply::No))
            return false;
    }
    // The dialog opens in the folder the table belongs in: a period whose table folder is not
    // there yet gets it first.
    if (!ziel.isEmpty() && !ordnerAnlegen(QFileInfo(ziel).absolutePath())) {
        context_.ui().information(this, QStringLiteral("Tabelle schreiben"),
                                  QStringLiteral("Der Tabellen-Ordner") + kCrLf +
                                      QFileInfo(ziel).absolutePath() + kCrLf +
                                      QStringLiteral("konnte nicht angelegt werden. Die Tabelle "
                                                     "wurde nicht gespeichert."));
        return false;
    }
    context_.ui().processEvents();
    const Zeilen kopie = alist_;
    const QString datei = context_.ui().saveFileName(this,
                                                     QStringLiteral("Tabelle speichern in Pfad: ") +
                                                         ordnerHinweis(context_.settings().TabPath),
                                                     ziel, kTabFilter);
    alist_ = kopie;
    FILLLISTVIEW();
    // Whatever name the dialog was given: a file holding points is replaced by one without
    // them only when the user says so.
    if (datei.isEmpty() || !ersetzenErlaubt(datei))
        return false;
    cDatei_ = datei;
    ordnerMerken(datei);
    const bool gespeichert = TABELLESCHREIBEN();
    ui_->PSHRECHNE->setEnabled(false);
    return gespeichert;
}

void SLEGRP_WND::PSHLADE()
{
    // The rows on show are replaced: unsaved ones only after the question the close asks.
    const bool offen = eingabe_.pending();
    if (offen && WARNSAVE())
        return;
    // The table under its current name, or under a name that tables written before carry.
    QString datei = TABELLENNAME(QStringLiteral("NAME"));
    if (!datei.isEmpty())
        datei = vorhandeneTabelle(datei);
    bool andererOrdner = false;
    if (!QFileInfo::exists(datei)) {
        if (!context_.ui().askYesNo(
                this, QStringLiteral("Hinweis !"),
                QStringLiteral("Unter dem Namen des Prüflings ist in diesem Pfad noch "
                               "keine Tabelle gespeichert !\r\n\r\nSoll eine Datei aus "
                               "einem anderen Pfad geladen werden ?"),
                ui::Reply::Yes)) {
            nichtGeladen(offen);
            return;
        }
        datei = context_.ui().openFileName(
            this,
            QStringLiteral("Prüfling-Tabelle auswählen-Pfad: ") +
                ordnerHinweis(context_.settings().TabPath),
            context_.settings().TabPath,
            QStringLiteral("Aufgaben-Tabellen *.TAB (*.TAB);;Alle Dateien (*.*)"));
        if (datei.isEmpty()) {
            nichtGeladen(offen);
            ui_->SLE5->setFocus();
            return;
        }
        andererOrdner = true;
    }
    context_.ui().processEvents();
    const std::optional<GeleseneTabelle> t = ladbar(datei);
    if (!t) {
        nichtGeladen(offen);
        return;
    }
    cDatei_ = datei;
    if (andererOrdner) {
        ui_->SLE5->setEnabled(false);
        ordnerMerken(datei);
    }
    ui_->TXT5->setText(pfadAnzeige(cDatei_));
    chk(5)->setChecked(true);
    TABELLECREATE(&t->zeilen);
    // The rows are what the file holds: nothing to save until they are changed.
    eingabe_.clear();
}

void SLEGRP_WND::PSHLADELEER()
{
    // A load that finds no file or no task changes nothing: the rows, the file they came from
    // and the box that decides whether a save keeps their points stay as they are.
    QString datei = seite_ ? TABELLENNAME(QStringLiteral("LEER")) : QString();
    if (seite_ && (datei.isEmpty() || !QFileInfo::exists(datei))) {
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("Die Tabelle") + kCrLf + datei + kCrLf +
                                      QStringLiteral("gibt es nocht nicht !") + kCrLf +
                                      QStringLiteral("Die leere Tabelle muss erst einmal generiert "
                                                     "werden."));
        ui_->SLE5->setFocus();
        return;
    }
    const bool offen = eingabe_.pending();
    if (offen && WARNSAVE())
        return;
    if (!seite_) {
        datei = context_.ui().openFileName(
            this,
            QStringLiteral("Leere Tabelle auswählen-Pfad: ") +
                ordnerHinweis(context_.settings().TabPath),
            context_.settings().TabPath,
            QStringLiteral("Aufgaben-Tabellen *LEER.TAB (*LEER.TAB);;Alle Dateien (*.*)"));
        if (datei.isEmpty())
            return;
    }
    const std::optional<GeleseneTabelle> t = ladbar(datei);
    if (!t) {
        nichtGeladen(offen);
        return;
    }
    if (!seite_) {
        ui_->SLE5->setEnabled(false);
        ordnerMerken(datei);
    }
    chk(5)->setChecked(false);
    cDatei_ = datei;
    ui_->TXT5->setText(pfadAnzeige(cDatei_));
    TABELLECREATE(&t->zeilen);
    eingabe_.clear();
}

void SLEGRP_WND::nichtGeladen(bool offen)
{
    // "Nein" to the unsaved-changes question let the rows go for the load; with nothing loaded
    // they are still on show and still unsaved.
    if (offen && verworfen_)
        eingabe_.mark();
}

bool SLEGRP_WND::WARNSAVE()
{
    verworfen_ = false;
    if (!seite_)
        return false;
    // An emptied window holds nothing to save.
    if (alist_.empty()) {
        eingabe_.clear();
        return false;
    }
    // The question names what "Ja" writes: the candidate's table when the rows hold points
    // (whatever file they were loaded from), else the sub-area's master.
    const bool punkte = hatPunkte(alist_);
    const QString ziel = speicherZiel();
    const ui::Reply r = context_.ui().box(
        this, ui::Kind::Question, QStringLiteral("Wichtige Warnung !"),
        QStringLiteral("Sie haben die Tabelle") +
            (punkte ? QStringLiteral(" des Prüflings") : QString()) +
            QStringLiteral(" seit letztem Aufruf nicht erneut gespeichert!") + kCrLf + kCrLf +
            QStringLiteral("Ja: Tabelle speichern unter") + kCrLf +
            (ziel.isEmpty() ? QStringLiteral("(Name im folgenden Dialog wählen)") : ziel) + kCrLf +
            QStringLiteral("Nein: Änderungen verwerfen") + kCrLf + kCrLf +
            QStringLiteral("Hinweis: Bei Abbrechen bleibt das Fenster offen."),
        ui::Buttons::YesNoCancel, ui::Reply::Yes);
    if (r == ui::Reply::Yes) {
        // The action goes on once the save has left nothing unsaved; a save that was cancelled
        // or kept the points out of the file keeps the window as it is.
        PSHSAVE();
        return eingabe_.pending();
    }
    if (r == ui::Reply::No) {
        eingabe_.clear();
        verworfen_ = true;
        return false;
    }
    return true;
}

void SLEGRP_WND::PSHEXPLORER()
{
    const QString ordner = context_.settings().TabPath.isEmpty() ? context_.settings().UserPath
                                                                 : context_.settings().TabPath;
    if (openFolder_)
        openFolder_(this, ordner);
}

void SLEGRP_WND::DROP(QWidget* target, const QStringList& files)
{
    if ((target != ui_->LISTVIEW1 && target != ui_->LISTVIEW1->viewport() && target != ui_->TXT5) ||
        files.isEmpty() || !QFileInfo(files.first()).isFile())
        return;
    // A dropped table replaces the rows on show as the load buttons do: unsaved ones only after
    // the question the close asks ("Abbrechen" keeps rows and file).
    const bool offen = eingabe_.pending();
    if (offen && WARNSAVE())
        return;
    // A file that is no table changes nothing in the window.
    const std::optional<GeleseneTabelle> t = groups::TABELLELESEN(context_, this, files.first());
    if (!t || t->zeilen.empty()) {
        context_.ui().information(this, QStringLiteral("Fehler"),
                                  QStringLiteral("Keine gültige Tabelle !"));
        nichtGeladen(offen);
        return;
    }
    cDatei_ = files.first();
    atexte_ = t->texte;
    ui_->SLE5->setText(QString::number(t->zeilen.size()));
    TABELLECREATE(&t->zeilen);
    ui_->TXT5->setText(cDatei_);
    ui_->SLE5->setEnabled(false);
}

void SLEGRP_WND::PSHAUTO()
{
    QString basis = ui_->SLE6->text().remove(QLatin1Char(';'));
    if (basis.isEmpty())
        basis = QStringLiteral("Aufgabe ");
    for (size_t i = 0; i < alist_.size(); ++i)
        alist_[i][AUFG] = basis + QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    FILLLISTVIEW();
    waehleZeile(nItem_);
    eingabe_.mark();
}

void SLEGRP_WND::PSHTEXT()
{
    if (nItem_ >= 1 && nItem_ <= static_cast<int>(alist_.size()))
        alist_[nItem_ - 1][AUFG] = ui_->SLE6->text().remove(QLatin1Char(';'));
    FILLLISTVIEW();
    waehleZeile(nItem_);
    NAECHSTERITEM();
    ui_->SLE6->setFocus();
    eingabe_.mark();
}

// ---- printing
// ------------------------------------------------------------------------------------

void SLEGRP_WND::PSHDRUCK(const QStringList* files)
{
    if (files && files->isEmpty())
        return;
    const int anzahl = files ? static_cast<int>(files->size()) : 1;
    // The values go to the page only when they could be handed over by OK; the print says
    // whether they went (a table read from a file for the print goes nowhere).
    const bool uebergeben = seite_ && summen_.uebergabe() && PSHOK(true);
    const bool uebernommen = uebergeben && !files;
    if (eingabe_.pending() && WARNSAVE())
        return;
    QPointer<SLEGRP_WND> self(this);
    QStringList ohneAufgaben;
    auto doc = std::make_shared<AUSGABE>(context_, QStringLiteral("Stapel"));
    QWidget* hauptfenster = context_.mainWindow().window();
    const bool bestaetigt =
        doc->DOC_DRUCKER_DIALOG(hauptfenster ? hauptfenster : this, 1022, nullptr) &&
        doc->DOC_DRUCKEN_TRUE();
    if (bestaetigt) {
        // The page set-up as the print dialog leaves it ("Eigenschaften..." may have changed it).
        const PrintSettings ps = tabellenDruckEinstellungen(context_);
        Druckseite seite = pageValues(ps, ps.SG2, lineHeight(ps.SG2));
        PageHeadLogo logo(context_);
        doc->DOC_SEITEN_MODUS();
        for (int i = 0; i < anzahl && self; ++i) {
            if (files) {
                cDatei_ = files->at(i);
                ui_->TXT5->setText(pfadAnzeige(cDatei_));
                if (!cDatei_.contains(QLatin1String(".TAB"), Qt::CaseInsensitive))
                    continue;
                chk(5)->setChecked(!cDatei_.toUpper().contains(QLatin1String("LEER.TAB")));
                context_.ui().processEvents();
                const std::optional<GeleseneTabelle> t = TABELLELESEN();
                if (!t || t->zeilen.empty()) {
                    ohneAufgaben << cDatei_;
                    continue;
                }
                TABELLECREATE(&t->zeilen);
            }
            AufgabentabelleErfassung* e = erfassung();
            const DruckKopf kopf = e ? kopfSeitenModus(context_, e->PRUEFUNG(), e->FENSTER(),
                                                       bezeichnung(), windowTitle())
                                     : kopfMenueModus(context_, atexte_);
            tabelleDrucken(context_, this, *doc, kopf, alist_, {chk(5)->isChecked(), uebernommen},
                           logo, ps, seite);
        }
    }
    const bool ausgegeben = doc->DOC_VERARBEITEN();
    if (!self)
        return;
    if (!ohneAufgaben.isEmpty())
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Diese Dateien enthalten keine Aufgaben und wurden nicht "
                           "gedruckt:") +
                kCrLf + ohneAufgaben.join(kCrLf));
    // Only a print that went out closes the window: a cancelled one leaves it as it was.
    if (merkwerte_.CHK6_MERKER && bestaetigt && ausgegeben)
        schliessen();
}

void SLEGRP_WND::PSHDRUCKSERIE()
{
    const QStringList files = context_.ui().openFileNames(
        this,
        QStringLiteral("Tabelle auswählen-Pfad: ") + ordnerHinweis(context_.settings().TabPath),
        context_.settings().TabPath,
        QStringLiteral("Aufgaben-Tabellen *LEER.TAB (*LEER.TAB);;Alle Tabellen (*.TAB);;"
                       "Alle Dateien (*.*)"));
    if (files.isEmpty())
        return;
    QPointer<SLEGRP_WND> self(this);
    ui_->PSHDRUCKSERIE->setEnabled(false);
    ordnerMerken(files.first());
    PSHDRUCK(&files);
    if (self)
        ui_->PSHDRUCKSERIE->setEnabled(true);
}

} // namespace edk::groups
